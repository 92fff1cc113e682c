#pragma once
// The plot list: the plot folder's drawings queued for the next plot job, each with its print
// block count at the current block size, the range of blocks to plot, its turn and mirror, and
// its size. No drawing is kept: every computation has the caller load the file again.
#include "model/plot_size.h"
#include "model/plotter_settings.h"
#include "output/plot_job.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CPolylineArray;

namespace vellum {

struct PlotListRow {
    std::string name; // the file's name in the plot folder, UTF-8
    bool turned = false;
    bool mirrored = false;
    int totalBlocks = 0;
    int beginBlock = 0; // counted from 1; 0 for a drawing without blocks
    int stopBlock = 0;
    int widthMm = 0;  // along the paper, after turning
    int heightMm = 0; // across the paper
    FileStamp stamp;  // the file as it was when the row was computed
    // Why the drawing cannot be plotted, if it cannot; it then has no blocks to choose from.
    SizeRefusal refusal;
};

// A row counted again because its file changed, with the block count it had before.
struct RecountedRow {
    size_t index = 0;
    int oldTotal = 0;
};

// Fills drawing with the named file of the plot folder, turned by 90 degrees and mirrored as
// asked and moved to the origin. A file that cannot be read leaves it empty.
using ListedDrawingLoader =
    std::function<DrawingRead(const std::string& name, bool turned, bool mirrored, CPolylineArray& drawing)>;
// The full path of a name of the plot folder, as the plot job opens it.
using PlotFolderPathOf = std::function<std::string(const std::string& name)>;

class PlotList {
public:
    size_t Count() const { return rows.size(); }
    const PlotListRow& Row(size_t index) const { return rows[index]; }
    // The row of exactly this name: LABEL.plt and label.plt are two files, so two rows.
    std::optional<size_t> Find(const std::string& name) const;

    // Appends the named file, or refreshes the row it already has, which keeps its turn and
    // mirror. Either way the row is computed anew and its range becomes the whole drawing.
    // Returns the row's index.
    size_t Add(const std::string& name, const PlotterSettings& settings, const ListedDrawingLoader& load);
    // Every row computed anew, as after a change of the block size or the resolution.
    void Recompute(const PlotterSettings& settings, const ListedDrawingLoader& load);
    // The rows whose file is no longer the one they were computed from (its size, modification
    // time or identity differ, as for a file still being written when it was added) are computed
    // again before a plot. A range over the whole drawing then covers the whole new one; a
    // narrower range stays where it still fits the new count. Returns those rows.
    std::vector<RecountedRow> RecountChanged(const PlotterSettings& settings, const ListedDrawingLoader& load,
                                             const PlotFolderPathOf& pathOf);

    // False, and nothing removed, for an index out of range.
    bool Remove(size_t index);
    void Clear() { rows.clear(); }

    // Toggles the turn and computes the row anew (range reset). drawing is left holding the
    // drawing as now turned, so that it need not be read again to be shown.
    bool Rotate(size_t index, const PlotterSettings& settings, const ListedDrawingLoader& load,
                CPolylineArray& drawing);
    // Toggles the mirror. A flip changes neither the extents nor the blocks: the range stays.
    bool Mirror(size_t index);
    // Takes the range only when 1 <= begin <= stop <= total; otherwise the row stays as it was.
    bool SetBlockRange(size_t index, int begin, int stop);

    // The plot job's entries, top to bottom, with zero-based block ranges (-1 for no blocks).
    std::vector<PlotItem> Items(const PlotFolderPathOf& pathOf) const;
    // The first row whose full path is exactly path (letter case counts).
    std::optional<size_t> FindPath(const std::string& path, const PlotFolderPathOf& pathOf) const;

private:
    static void Compute(PlotListRow& row, const PlotterSettings& settings, const ListedDrawingLoader& load,
                        CPolylineArray& drawing);

    std::vector<PlotListRow> rows;
};

} // namespace vellum
