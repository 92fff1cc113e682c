/*
 * Turns the list of corrected settings into one message, a line for each in the form "name:
 * default". SettingName gives the left side and DefaultShown the right, both keyed by the same
 * field, so a new field needs a name here and, where its plain stored text would not suit the
 * operator, a case in DefaultShown too.
 */
#include "ui/settings_message.h"

#include <wx/intl.h>
#include <wx/utils.h>

namespace vellum {
namespace {

// The setting's name in the operator's words.
wxString SettingName(SettingsField field)
{
    switch (field) {
    case SettingsField::kUseSerialPort: return _("Communication port");
    case SettingsField::kPortNumber: return _("Port number");
    case SettingsField::kPlotterLanguage: return _("Plotter language");
    case SettingsField::kHorzCompensation: return _("Horizontal compensating factor");
    case SettingsField::kVertCompensation: return _("Vertical compensating factor");
    case SettingsField::kBlockWidth: return _("Print block width");
    case SettingsField::kBaudRate: return _("Baud Rate");
    case SettingsField::kDataBits: return _("Data Bits");
    case SettingsField::kParity: return _("Parity");
    case SettingsField::kStopBits: return _("Stop Bits");
    case SettingsField::kFlowControl: return _("Flow control");
    case SettingsField::kResolution: return _("Resolution");
    case SettingsField::kBlockLength: return _("Print block length");
    case SettingsField::kShowBlock: return _("Show block");
    }
    // Reached only by a field without a case above; its line in the message would then have no
    // name before the colon.
    return wxString();
}

// The field's default as the settings dialog shows it.
wxString DefaultShown(SettingsField field)
{
    // A freshly constructed PlotterSettings holds the defaults, so the numbers below follow any
    // change made there. The language, parity, stop bits and flow control are fixed words instead
    // and must be changed by hand along with their defaults.
    const PlotterSettings d;
    switch (field) {
    // The text carries a menu mnemonic; stripping it turns "&HP/GL2" into "HP/GL2".
    case SettingsField::kPlotterLanguage: return wxStripMenuCodes(_("&HP/GL2"));
    case SettingsField::kHorzCompensation: return wxString::FromCDouble(d.horzCompensation, 6);
    case SettingsField::kVertCompensation: return wxString::FromCDouble(d.vertCompensation, 6);
    // Times 1000 for millimetres, with two decimals: a width of 0.5 reads "500.00 MM". FromCDouble
    // writes a decimal point whatever the locale.
    case SettingsField::kBlockWidth: return wxString::FromCDouble(d.blockWidth * 1000.0f, 2) + " " + _("MM");
    case SettingsField::kBlockLength: return wxString::FromCDouble(d.blockLength * 1000.0f, 2) + " " + _("MM");
    case SettingsField::kParity: return _("NoParity");
    case SettingsField::kStopBits: return _("OneStopBit");
    case SettingsField::kFlowControl: return _("CtsRtsFlowControl");
    case SettingsField::kResolution: return wxString::Format("%d ", d.resolution) + _("DPI");
    default: break;
    }
    // The port, baud rate, data bits and the two on/off fields come here and show the text
    // SettingsFieldText gives for them.
    return wxString::FromUTF8(SettingsFieldText(d, field));
}

} // namespace

wxString SettingsCorrectedMessage(const std::vector<SettingsCorrection>& corrections, bool overlongText)
{
    wxString message;
    if (overlongText) message = _("The stored plotter settings are longer than any real ones: the defaults are used.");
    // With neither trouble the message is empty, which tells the caller there is nothing to show.
    if (corrections.empty()) return message;
    // Where both apply, a blank line parts the two paragraphs.
    if (!message.empty()) message += "\n\n";
    message += _("These settings made no sense and are set to their defaults:");
    for (const SettingsCorrection& correction : corrections)
        message += "\n" + wxString::Format(_("%s: %s"), SettingName(correction.field), DefaultShown(correction.field));
    return message;
}

} // namespace vellum
