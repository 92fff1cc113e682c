/*
 * Asks for the two lengths of a calibration frame, plots that frame as a job of one item and
 * reports how it went. The drawing is made in memory by a callback handed to PlotToDevice. The
 * caller's frame supplies the suggested lengths and takes the accepted ones before plotting
 * starts, so it keeps them even when the plot then fails.
 */
#include "ui/calibration_run.h"

#include "output/plot_job.h"
#include "ui/plot_job_messages.h"
#include "ui/plotprogressdlg.h"

#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/tokenzr.h>

// "1000 X 500" is lowered and split into "1000 " and " 500", then trimmed to 1000 along and 500
// across. A missing length or a second separator makes the text fail.
bool ParseFrameLengths(const wxString& text, vellum::CalibrationFrame& frame)
{
    wxStringTokenizer parts(text.Lower(), "x*");
    if (parts.CountTokens() != 2) return false;
    double along = 0, across = 0;
    if (!parts.GetNextToken().Trim().Trim(false).ToCDouble(&along) ||
        !parts.GetNextToken().Trim().Trim(false).ToCDouble(&across))
        return false;
    // The frame is written only after both lengths pass, so a refused text leaves it unchanged.
    if (!vellum::CalibrationLengthFits(along) || !vellum::CalibrationLengthFits(across)) return false;
    frame.alongMm = along;
    frame.acrossMm = across;
    return true;
}

bool RunCalibrationPlot(const PlotterSettings& settings, vellum::BufferHandshake handshake,
                        const vellum::PlotterChannels& channels, const wxFont& font, wxWindow* parent,
                        vellum::CalibrationFrame& frame)
{
    wxTextEntryDialog ask(parent,
                          _("The calibration plot is a frame with a millimetre scale at its ends, plotted with both "
                            "factors at 1. Its length along and across the paper, in millimetres:"),
                          _("Calibration plot"), wxString::Format("%g x %g", frame.alongMm, frame.acrossMm));
    if (ask.ShowModal() != wxID_OK) return false;
    if (!ParseFrameLengths(ask.GetValue(), frame)) {
        wxMessageBox(_("Give the two lengths as along x across, each from 30 to 100000 millimetres, for example "
                       "1000 x 500."),
                     _("Information"), wxOK | wxICON_INFORMATION, parent);
        return false;
    }
    const vellum::CalibrationFrame chosen = frame;
    // The callback below ignores the name it is given and draws the frame itself.
    const std::vector<PlotItem> items = {PlotItem{"calibration", 0, 0}};
    vellum::PlotJobResult result;
    {
        // This scope ends the plotter and then the progress dialog before any message box opens.
        CPlotProgressDlg progress(font, parent);
        CPlotter plotter(channels);
        plotter.SetHandshake(handshake);
        const int resolution = settings.resolution;
        result = vellum::PlotToDevice(
            vellum::CalibrationSettings(settings, chosen), items, plotter, progress,
            [chosen, resolution](const std::string&, CPolylineArray& drawing) {
                drawing = vellum::CalibrationDrawing(chosen, resolution);
                return true;
            },
            nullptr);
        progress.Show(false);
    }
    const wxString message = DevicePlotMessage(result, items);
    if (!message.empty()) wxMessageBox(message, _("Information"), wxOK | wxICON_INFORMATION | wxCENTRE, parent);
    // All three must hold: the job ran through, its single item was finished and the end of the
    // plot was delivered.
    return result.outcome == vellum::PlotOutcome::kDone && result.finished == 1 &&
           result.end == vellum::EndOutcome::kDelivered;
}
