#include "ui/plot_folder_drawing.h"

#include "app/plotterapp.h"
#include "readers/drawing_loader.h"

#include <wx/filename.h>

wxString PlotFolderPath(const wxString& name)
{
    return wxFileName(wxGetApp().GetPlotFolder(), name).GetFullPath();
}

void LoadPlotDrawing(const wxString& name, bool turned, bool mirrored, CPolylineArray& drawing)
{
    LoadDrawing(std::string(PlotFolderPath(name).fn_str()), wxGetApp().GetReadContext(),
                Orientation{turned, mirrored}, drawing);
}
