#pragma once
// What the settings dialog's "Test" says about the plotter it asked.
#include "output/plotter_identity.h"

#include <wx/string.h>

#include <string>

// asked: the line could be opened and asked (see vellum::IdentifyPlotter).
wxString IdentifyMessage(const std::string& device, bool asked, const vellum::PlotterIdentity& identity,
                         const vellum::ChannelFailure& failure);
