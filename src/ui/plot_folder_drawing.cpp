#include "ui/plot_folder_drawing.h"

#include "readers/drawing_loader.h"
#include "ui/ui_context.h"

#include <wx/filename.h>

namespace vellum {

wxString PlotFolderPath(const wxString& folder, const wxString& name) { return wxFileName(folder, name).GetFullPath(); }

void LoadPlotDrawing(const UiContext& context, const wxString& name, bool turned, bool mirrored,
                     CPolylineArray& drawing)
{
    LoadDrawing(std::string(PlotFolderPath(context.GetPlotFolder(), name).fn_str()), context.GetReadContext(),
                Orientation{turned, mirrored}, drawing);
}

} // namespace vellum
