#include "ui/plot_folder_drawing.h"

#include "readers/drawing_loader.h"
#include "ui/ui_context.h"

#include <wx/filename.h>
#include <wx/intl.h>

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

} // namespace vellum
