#include "ui/plot_folder_drawing.h"

#include "app/plotterapp.h"

#include <wx/filename.h>

wxString PlotFolderPath(const wxString& name)
{
    return wxFileName(wxGetApp().GetPlotFolder(), name).GetFullPath();
}

void LoadPlotDrawing(const wxString& name, bool turned, bool mirrored, CPolylineArray& drawing)
{
    drawing.Load(std::string(PlotFolderPath(name).fn_str()), wxGetApp().GetReadContext());
    if (turned) drawing.Rotate(90.0f);
    if (mirrored) drawing.Mirror();
    drawing.MoveToOrigin();
}
