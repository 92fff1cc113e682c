#pragma once
// The calculator's calibration plot in the window: the operator chooses the frame's lengths, the
// frame goes to the plotter with the progress dialog, and whatever kept it from the plotter is
// said as after a plot.
#include "output/calibration_plot.h"
#include "output/plotter.h"

#include <wx/font.h>
#include <wx/window.h>

// settings: the line and plotter as set now; channels: where its ports go. True once the plotter
// took the whole frame; frame then holds the lengths chosen.
bool RunCalibrationPlot(const PlotterSettings& settings, vellum::BufferHandshake handshake,
                        const vellum::PlotterChannels& channels, const wxFont& font, wxWindow* parent,
                        vellum::CalibrationFrame& frame);

// "1000 x 500" (an 'x' or a '*' between, blanks allowed) into the two lengths; false unless both
// are lengths a frame may have.
bool ParseFrameLengths(const wxString& text, vellum::CalibrationFrame& frame);
