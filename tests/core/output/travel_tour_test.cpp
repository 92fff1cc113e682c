/*
 * Checks ShortenTour, which rearranges a tour of stops in place to cut the travel between them.
 * Each test builds stops, a first order and rules on which stop goes before which, then runs the
 * function and examines the order and the reversed flags it leaves. Travel measures a tour
 * independently, and Rules packs pairs into the form the function takes. The first order has to
 * keep the rules, except in the small case that starts out in the wrong turn on purpose or by
 * chance of its rule.
 */
#include "output/travel_tour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using vellum::ShortenTour;
using vellum::TourRules;
using vellum::TourStop;

namespace {

// Sums the moves between strokes, not the strokes themselves. The flags in reversed go by position
// in the tour, not by stop number. For the four strokes below, the order 0, 2, 1, 3 costs 0 + 30 +
// 30 + 30 = 90, and 0, 1, 2, 3 costs 30.
double Travel(const std::vector<TourStop>& stops, PlotPoint pen, const std::vector<uint32_t>& order,
              const std::vector<uint8_t>& reversed)
{
    double travel = 0;
    for (size_t p = 0; p < order.size(); ++p) {
        const TourStop& s = stops[order[p]];
        const PlotPoint in = reversed[p] ? s.out : s.in;
        travel += std::hypot(double(in.x) - pen.x, double(in.y) - pen.y);
        pen = reversed[p] ? s.in : s.out;
    }
    return travel;
}

// Stop i goes before each stop of its list.
TourRules Rules(size_t count, const std::vector<std::pair<uint32_t, uint32_t>>& beforeAfter)
{
    TourRules rules;
    // Counts go one place to the right, so the running sum turns them into offsets: the list of
    // stop i lies from start[i] up to start[i + 1]. Four stops with the pair (2, 1) give start 0,
    // 0, 0, 1, 1 and before 1.
    rules.start.assign(count + 1, 0);
    for (const auto& [b, a] : beforeAfter) ++rules.start[b + 1];
    for (size_t i = 1; i <= count; ++i) rules.start[i] += rules.start[i - 1];
    rules.before.resize(beforeAfter.size());
    // A separate copy of the offsets moves on as lists fill, leaving start intact.
    std::vector<uint32_t> fill(rules.start.begin(), rules.start.end() - 1);
    for (const auto& [b, a] : beforeAfter) rules.before[fill[b]++] = a;
    return rules;
}

TEST(ShortenTour, UntanglesAGreedyDetourUnlessARuleForbidsIt)
{
    // Short strokes along a line, taken out of turn: 0, 2, 1, 3 from the pen at the left.
    const std::vector<TourStop> stops = {
        {{0, 0}, {10, 0}, true}, {{20, 0}, {30, 0}, true}, {{40, 0}, {50, 0}, true}, {{60, 0}, {70, 0}, true}};
    std::vector<uint32_t> order = {0, 2, 1, 3};
    std::vector<uint8_t> reversed(4, 0);
    ShortenTour(stops, Rules(4, {}), PlotPoint{0, 0}, order, reversed);
    EXPECT_DOUBLE_EQ(Travel(stops, PlotPoint{0, 0}, order, reversed), 30);
    // Stop 2 must go before stop 1: the best the rules allow draws 2 backwards after 0, then 1.
    order = {0, 2, 1, 3};
    reversed.assign(4, 0);
    ShortenTour(stops, Rules(4, {{2, 1}}), PlotPoint{0, 0}, order, reversed);
    EXPECT_LT(std::find(order.begin(), order.end(), 2u), std::find(order.begin(), order.end(), 1u));
}

TEST(ShortenTour, KeepsEveryStopOnceAndEveryRuleAndNeverLengthensOnRandomTours)
{
    std::mt19937 random(3);
    const auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 100; ++round) {
        const size_t n = static_cast<size_t>(pick(2, 80));
        std::vector<TourStop> stops(n);
        for (TourStop& s : stops) {
            s.in = {pick(0, 500), pick(0, 500)};
            // Some stops are entered and left at one place and are never turned round.
            s.reversible = pick(0, 3) > 0;
            s.out = s.reversible ? PlotPoint{s.in.x + pick(-40, 40), s.in.y + pick(-40, 40)} : s.in;
        }
        // Rules that follow the first order, so that it keeps them.
        std::vector<uint32_t> order(n);
        for (uint32_t i = 0; i < n; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (int r = pick(0, int(n)); r > 0; --r) {
            const size_t a = static_cast<size_t>(pick(0, int(n) - 1)), b = static_cast<size_t>(pick(0, int(n) - 1));
            // Taking pairs only from an earlier to a later position also rules out cycles, so the
            // rules can always be met.
            if (a < b) pairs.emplace_back(order[a], order[b]);
        }
        std::vector<uint8_t> reversed(n, 0);
        const PlotPoint pen{pick(0, 500), pick(0, 500)};
        // Measured now because ShortenTour overwrites order and reversed.
        const double before = Travel(stops, pen, order, reversed);
        ShortenTour(stops, Rules(n, pairs), pen, order, reversed);
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<uint32_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i);
        std::vector<size_t> position(n);
        for (size_t p = 0; p < n; ++p) position[order[p]] = p;
        for (const auto& [b, a] : pairs) EXPECT_LT(position[b], position[a]);
        for (size_t p = 0; p < n; ++p) {
            if (!stops[order[p]].reversible) {
                EXPECT_EQ(reversed[p], 0);
            }
        }
        // The margin allows for rounding, as the same distances added in another order may differ
        // slightly.
        EXPECT_LE(Travel(stops, pen, order, reversed), before + 1e-6);
    }
}

} // namespace
