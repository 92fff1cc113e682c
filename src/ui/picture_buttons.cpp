#include "ui/picture_buttons.h"

#include "ui/button_images.h"

#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/panel.h>

namespace vellum {

wxBoxSizer* StartButtonPanel(wxPanel* panel, wxBoxSizer*& row)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(sizer);
    // A border given without side flags adds no space; the rows keep that.
    row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxEXPAND, 5);
    return sizer;
}

void AddPictureButton(wxWindow* parent, wxSizer* row, int id, const char* image, const wxString& help)
{
    // Flat and as small as the picture: GTK's framed buttons are twice its size and would leave
    // the find box no room.
    auto* button = new wxBitmapButton(parent, id, LoadButtonImage(image), wxDefaultPosition, wxDefaultSize,
                                      wxBU_AUTODRAW | wxBU_EXACTFIT | wxBORDER_NONE, wxDefaultValidator, "button");
    button->SetHelpText(help);
    button->SetToolTip(help);
    row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    button->Bind(wxEVT_ENTER_WINDOW, [button, help](wxMouseEvent& event) {
        auto* frame = wxDynamicCast(wxGetTopLevelParent(button), wxFrame);
        if (frame && frame->GetStatusBar()) frame->SetStatusText(help, 0);
        event.Skip();
    });
}

} // namespace vellum
