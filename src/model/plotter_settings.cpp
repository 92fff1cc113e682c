/*
 * Writes and reads the settings record as text and converts metres to drawing units.
 * FormatSettings and ParseSettings must keep the same fields in the same order, as a value is
 * known by its position alone.
 */
#include "model/plotter_settings.h"

#include "model/units.h"

#include <cstdio>

namespace vellum {

std::string FormatSettings(const PlotterSettings& r)
{
    // The longest %f of a float takes 47 characters and %d takes 11, so the fourteen fields stay
    // below 300.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%d\n%d\n%d\n%f\n%f\n%f\n%d\n%d\n%d\n%d\n%d\n%d\n%f\n%d\n", r.useSerialPort ? 1 : 0,
                  r.portNumber, r.plotterLanguage, static_cast<double>(r.horzCompensation),
                  static_cast<double>(r.vertCompensation), static_cast<double>(r.blockWidth), r.baudRate, r.dataBits,
                  r.parity, r.stopBits, r.flowControl, r.resolution, static_cast<double>(r.blockLength),
                  r.showBlock ? 1 : 0);
    return buf;
}

} // namespace vellum

int ParseSettings(const std::string& text, PlotterSettings& r)
{
    // These start from the record's values, so that fields sscanf does not reach are written back
    // unchanged below.
    int useSerial = r.useSerialPort ? 1 : 0;
    int language = r.plotterLanguage;
    int parity = r.parity;
    int stopBits = r.stopBits;
    int flow = r.flowControl;
    int showBlock = r.showBlock ? 1 : 0;
    // sscanf stops at the first field that does not match; later fields keep their values.
    const int n =
        std::sscanf(text.c_str(), "%d\n%d\n%d\n%f\n%f\n%f\n%d\n%d\n%d\n%d\n%d\n%d\n%f\n%d", &useSerial, &r.portNumber,
                    &language, &r.horzCompensation, &r.vertCompensation, &r.blockWidth, &r.baudRate, &r.dataBits,
                    &parity, &stopBits, &flow, &r.resolution, &r.blockLength, &showBlock);
    // Empty text gives EOF, which is negative; callers get 0 fields instead.
    if (n == EOF) return 0;
    r.useSerialPort = useSerial != 0;
    r.plotterLanguage = language;
    r.parity = parity;
    r.stopBits = stopBits;
    r.flowControl = flow;
    r.showBlock = showBlock != 0;
    return n;
}

namespace vellum {

int32_t BlockUnits(float metres, int resolution)
{
    const float inchesPerMetre = 39.37008f;
    // 0.4 metres at resolution 1000 gives about 15748.03, so 15748 units.
    return RoundToUnit(static_cast<double>(metres * inchesPerMetre * static_cast<float>(resolution)));
}

} // namespace vellum
