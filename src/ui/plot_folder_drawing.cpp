/*
 * Finds a plot folder file, loads it through the shared reader and shows it in a preview, with a
 * caption when it was not read whole. ShowReadDrawing takes the reading as a function, so each
 * caller decides how its file is loaded while the release, read and show order stays the same.
 */
#include "ui/plot_folder_drawing.h"

#include "readers/drawing_loader.h"
#include "ui/plotterview.h"
#include "ui/ui_context.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/utils.h>

namespace vellum {

wxString PlotFolderPath(const wxString& folder, const wxString& name) { return wxFileName(folder, name).GetFullPath(); }

DrawingRead LoadPlotDrawing(const UiContext& context, const wxString& name, bool turned, bool mirrored,
                            CPolylineArray& drawing)
{
    return LoadDrawing(std::string(PlotFolderPath(context.GetPlotFolder(), name).fn_str()), context.GetReadContext(),
                       Orientation{turned, mirrored}, drawing);
}

wxString NotWholeText(DrawingRead::Status status)
{
    if (status == DrawingRead::kChanged) return _("the file changed while it was read");
    if (status == DrawingRead::kCutShort) return _("the file is cut short");
    return wxString();
}

wxString RefusalWords(const ReadRefusal& refusal)
{
    // Made into text first, so the translated formats can use %s whatever integer type the count
    // has. A count of 5000 with kMoreThan gives "more than 5000 points".
    const wxString points = std::to_string(refusal.points);
    switch (refusal.kind) {
    case ReadRefusal::Kind::kNone: break;
    case ReadRefusal::Kind::kTooLarge:
        if (refusal.asked == Asked::kAtLeast)
            return wxString::Format(_("too large: the file asks for at least %s points"), points);
        if (refusal.asked == Asked::kMoreThan)
            return wxString::Format(_("too large: the file asks for more than %s points"), points);
        return wxString::Format(_("too large: the file asks for %s points"), points);
    case ReadRefusal::Kind::kTooDeep: return wxString::Format(_("nested deeper than %d"), kMaxNesting);
    }
    // Reached for kNone, which leaves the loop of cases by break.
    return wxString();
}

DrawingRead ShowReadDrawing(CPlotterView& view, const wxString& name, const DrawingReader& read)
{
    wxBusyCursor busy;
    view.ReleaseDrawing();
    CPolylineArray drawing;
    const DrawingRead result = read(drawing);
    // A refusal takes the caption before the status; a file read whole gets an empty one. The
    // drawing is moved, not copied, and must not be used after this.
    view.SetDrawing(name, std::move(drawing),
                    result.refusal ? RefusalWords(result.refusal) : NotWholeText(result.status));
    return result;
}

} // namespace vellum
