/*
 * Loads drawings, measures them and writes block counts, sizes and ranges into the rows of a list.
 * Adding, turning and recounting go through Compute, which resets the block range to the whole
 * drawing, so a caller that wants to keep a range puts it back afterwards. Rows are addressed by
 * position, and a removal moves every later row down by one. Ranges count from 1 here and become
 * zero-based when the plot job's entries are built.
 */
#include "plotlist/plot_list.h"

#include "model/polyline.h"
#include "model/units.h"

namespace vellum {

std::optional<size_t> PlotList::Find(const std::string& name) const
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name) return i;
    return std::nullopt;
}

void PlotList::Compute(PlotListRow& row, const PlotterSettings& settings, const ListedDrawingLoader& load,
                       CPolylineArray& drawing)
{
    // The load comes first, with the turn and mirror already set in the row, because the measuring
    // and the size check below read the drawing it fills.
    row.stamp = load(row.name, row.turned, row.mirrored, drawing).stamp;
    const DrawingSize size = MeasureDrawing(drawing, BlockWidthUnits(settings), BlockLengthUnits(settings));
    row.refusal = CheckPlotSize(drawing, settings);
    // A refused drawing counts as 0 blocks and gets the range 0 to 0, while its measured size is
    // still stored; one of 5 blocks gets 1 to 5.
    const int count = row.refusal ? 0 : static_cast<int>(size.blocks);
    row.totalBlocks = count;
    row.beginBlock = count != 0 ? 1 : 0;
    row.stopBlock = count;
    row.widthMm = UnitsToMillimetres(SaturateToUnit(size.extentX), settings.resolution);
    row.heightMm = UnitsToMillimetres(SaturateToUnit(size.extentY), settings.resolution);
}

size_t PlotList::Add(const std::string& name, const PlotterSettings& settings, const ListedDrawingLoader& load)
{
    size_t index = rows.size();
    if (const std::optional<size_t> found = Find(name)) {
        index = *found;
    } else {
        PlotListRow row;
        row.name = name;
        rows.push_back(row);
    }
    CPolylineArray drawing;
    Compute(rows[index], settings, load, drawing);
    return index;
}

void PlotList::Recompute(const PlotterSettings& settings, const ListedDrawingLoader& load)
{
    for (PlotListRow& row : rows) {
        CPolylineArray drawing;
        Compute(row, settings, load, drawing);
    }
}

std::vector<RecountedRow> PlotList::RecountChanged(const PlotterSettings& settings, const ListedDrawingLoader& load,
                                                   const PlotFolderPathOf& pathOf)
{
    std::vector<RecountedRow> recounted;
    for (size_t i = 0; i < rows.size(); ++i) {
        PlotListRow& row = rows[i];
        if (StampOfPath(pathOf(row.name)) == row.stamp) continue;
        // Compute overwrites the range and the total in place, so the old values are copied first.
        const PlotListRow before = row;
        CPolylineArray drawing;
        Compute(row, settings, load, drawing);
        // A row without blocks (0 to 0 of 0) counts as whole too, so it takes the full range once
        // its file yields blocks. A range of 2 to 3 out of 5 survives a new total of 4, but a new
        // total of 2 leaves the reset range 1 to 2.
        const bool wasWhole = before.beginBlock <= 1 && before.stopBlock >= before.totalBlocks;
        if (!wasWhole && before.beginBlock >= 1 && before.stopBlock <= row.totalBlocks) {
            row.beginBlock = before.beginBlock;
            row.stopBlock = before.stopBlock;
        }
        recounted.push_back(RecountedRow{i, before.totalBlocks});
    }
    return recounted;
}

bool PlotList::Remove(size_t index)
{
    if (index >= rows.size()) return false;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool PlotList::Rotate(size_t index, const PlotterSettings& settings, const ListedDrawingLoader& load,
                      CPolylineArray& drawing)
{
    if (index >= rows.size()) return false;
    // Flipped before Compute, which passes the row's flag to the loader.
    rows[index].turned = !rows[index].turned;
    Compute(rows[index], settings, load, drawing);
    return true;
}

bool PlotList::Mirror(size_t index)
{
    if (index >= rows.size()) return false;
    rows[index].mirrored = !rows[index].mirrored;
    return true;
}

bool PlotList::SetBlockRange(size_t index, int begin, int stop)
{
    if (index >= rows.size()) return false;
    PlotListRow& row = rows[index];
    // With a total of 0 no range can pass, since begin must be at least 1 and stop at most 0.
    if (!(1 <= begin && begin <= stop && stop <= row.totalBlocks)) return false;
    row.beginBlock = begin;
    row.stopBlock = stop;
    return true;
}

std::vector<PlotItem> PlotList::Items(const PlotFolderPathOf& pathOf) const
{
    std::vector<PlotItem> items;
    items.reserve(rows.size());
    for (const PlotListRow& row : rows) {
        PlotItem item;
        item.path = pathOf(row.name);
        // Blocks 2 to 4 become 1 to 3.
        item.firstBlock = row.beginBlock - 1;
        item.lastBlock = row.stopBlock - 1;
        item.rotate = row.turned;
        item.mirror = row.mirrored;
        items.push_back(item);
    }
    return items;
}

std::optional<size_t> PlotList::FindPath(const std::string& path, const PlotFolderPathOf& pathOf) const
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (pathOf(rows[i].name) == path) return i;
    return std::nullopt;
}

} // namespace vellum
