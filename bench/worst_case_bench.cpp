// The worst cases of reading against the budget of read_limits.h: a drawing's peak memory is to
// stay within its file's size, 64 MB and 16 bytes a point drawn, and its time to grow with what it
// draws. Label-heavy HP-GL (a million labels) and LINE-heavy DXF (a million lines) are read; an
// insert array of 32767 x 32767 copies and an insert tree of 10^12 lines are refused at once.
// Each load runs in a child process of its own (gen/fresh_load.h).
#include "gen/fresh_load.h"
#include "gen/kept_markers.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

using vellum::Reading;

namespace {

namespace fs = std::filesystem;

// Written once into the benchmarks' marker folder and kept.
std::string KeptFile(const std::string& name, const std::function<void(std::ofstream&)>& write)
{
    const char* dir = std::getenv("VELLUM_BENCH_DIR");
    const fs::path folder = dir && *dir ? dir : "/tmp/vellum-bench-markers";
    fs::create_directories(folder);
    const fs::path path = folder / name;
    if (!fs::exists(path) || fs::file_size(path) == 0) {
        std::ofstream out(path, std::ios::binary);
        write(out);
    }
    return path.string();
}

// A million labels of six letters, each at its own place: about 23 MB.
std::string LabelHeavyHpgl()
{
    return KeptFile("worst-labels.plt", [](std::ofstream& out) {
        std::mt19937 random(1);
        out << "IN;SP1;";
        char label[64];
        for (int i = 0; i < 1000000; ++i) {
            std::snprintf(label, sizeof label, "PU%u,%u;LBP%05d\x03", static_cast<unsigned>(random() % 400000),
                          static_cast<unsigned>(random() % 60000), i % 100000);
            out << label;
        }
        out << "PU;SP0;";
    });
}

// A million LINEs in millimetres, after a header: about 60 MB.
std::string LineHeavyDxf()
{
    return KeptFile("worst-lines.dxf", [](std::ofstream& out) {
        std::mt19937 random(1);
        std::uniform_real_distribution<double> x(0.0, 9000.0), y(0.0, 1500.0);
        out << "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        char line[160];
        for (int i = 0; i < 1000000; ++i) {
            std::snprintf(line, sizeof line, "0\nLINE\n8\n0\n10\n%.3f\n20\n%.3f\n11\n%.3f\n21\n%.3f\n", x(random),
                          y(random), x(random), y(random));
            out << line;
        }
        out << "0\nENDSEC\n0\nEOF\n";
    });
}

std::string Blocks(const std::string& blocks, const std::string& entities)
{
    return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities +
           "0\nENDSEC\n0\nEOF\n";
}
std::string Block(const std::string& name, const std::string& body)
{
    return "0\nBLOCK\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n" + body + "0\nENDBLK\n";
}
std::string Insert(const std::string& name, const std::string& more = "")
{
    return "0\nINSERT\n8\n0\n2\n" + name + "\n10\n0\n20\n0\n" + more;
}
const char* const kLine = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n";

std::string InsertArrayDxf()
{
    return KeptFile("worst-insert-array.dxf", [](std::ofstream& out) {
        out << Blocks(Block("A", kLine), Insert("A", "70\n32767\n71\n32767\n44\n1\n45\n1\n"));
    });
}

// Ten inserts a level over twelve levels.
std::string InsertTreeDxf()
{
    return KeptFile("worst-insert-tree.dxf", [](std::ofstream& out) {
        std::string blocks = Block("B0", kLine);
        for (int level = 1; level <= 11; ++level) {
            std::string body;
            for (int i = 0; i < 10; ++i) body += Insert("B" + std::to_string(level - 1));
            blocks += Block("B" + std::to_string(level), body);
        }
        std::string model;
        for (int i = 0; i < 10; ++i) model += Insert("B11");
        out << Blocks(blocks, model);
    });
}

void BM_WorstCase(benchmark::State& state, std::string (*file)(), Reading reading)
{
    const std::string path = file();
    ReadContext context = benchgen::BenchReadContext();
    context.reading = reading;
    for (auto _ : state) {
        const benchgen::FreshLoad load = benchgen::LoadInChild(path, context);
        if (!load.ran) {
            state.SkipWithError("the child did not report");
            break;
        }
        state.SetIterationTime(load.seconds);
        const double fileMB = static_cast<double>(fs::file_size(path)) / 1e6;
        const double budgetMB = fileMB + 64.0 * 1048576 / 1e6 + 16.0 * load.points / 1e6;
        state.counters["file_MB"] = fileMB;
        state.counters["points"] = load.points;
        state.counters["polylines"] = load.polylines;
        state.counters["peak_MB"] = load.peakBytes / 1e6;
        state.counters["budget_MB"] = budgetMB;
        state.counters["within"] = load.peakBytes / 1e6 <= budgetMB ? 1 : 0;
        state.counters["refused"] = load.refusal ? 1 : 0;
        state.counters["load_ms"] = load.seconds * 1e3;
    }
}

BENCHMARK_CAPTURE(BM_WorstCase, labels_classic, LabelHeavyHpgl, Reading::Classic)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_WorstCase, labels_extended, LabelHeavyHpgl, Reading::Extended)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_WorstCase, lines_classic, LineHeavyDxf, Reading::Classic)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_WorstCase, lines_extended, LineHeavyDxf, Reading::Extended)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_WorstCase, insert_array, InsertArrayDxf, Reading::Extended)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_WorstCase, insert_tree, InsertTreeDxf, Reading::Extended)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
