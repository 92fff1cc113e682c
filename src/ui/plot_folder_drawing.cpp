#include "ui/plot_folder_drawing.h"

#include "ui/ui_context.h"

#include <wx/filename.h>

wxString PlotFolderPath(const wxString& folder, const wxString& name)
{
    return wxFileName(folder, name).GetFullPath();
}

void LoadPlotDrawing(const UiContext& context, const wxString& name, bool turned, bool mirrored,
                     CPolylineArray& drawing)
{
    drawing.Load(std::string(PlotFolderPath(context.GetPlotFolder(), name).fn_str()), context.GetReadContext());
    if (turned) drawing.Rotate(90.0f);
    if (mirrored) drawing.Mirror();
    drawing.MoveToOrigin();
}
