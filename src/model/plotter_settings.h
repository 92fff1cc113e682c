#pragma once
// The plotter settings record and its fourteen-line text form (the stored "/Plotter" value).
#include <cstdint>
#include <string>

struct PlotterSettings {
    bool useSerialPort = true;
    int portNumber = 1;
    int plotterLanguage = 1; // 1 HP-GL, 2 DMPL
    float horzCompensation = 1.0f;
    float vertCompensation = 1.0f;
    float blockWidth = 1.2f; // metres across the paper (Y)
    int baudRate = 9600;
    int dataBits = 8;
    int parity = 2;      // 0 even, 1 odd, 2 none, 3 mark, 4 space
    int stopBits = 0;    // 0 one, 1 one and a half, 2 two
    int flowControl = 1; // 0 none, 1 CTS/RTS, 2 CTS/DTR, 3 DSR/RTS, 4 DSR/DTR, 5 XON/XOFF
    int resolution = 1000;
    float blockLength = 0.4f; // metres along the paper (X)
    bool showBlock = true;
};

// Reads fields in order until one does not match; the rest keep what the record held.
// Returns the number of fields read.
int ParseSettings(const std::string& text, PlotterSettings& record);

namespace vellum {

std::string FormatSettings(const PlotterSettings& record);

// Metres to drawing units: metres x 39.37008 x resolution, halves away from zero.
int32_t BlockUnits(float metres, int resolution);
inline int32_t BlockLengthUnits(const PlotterSettings& s) { return BlockUnits(s.blockLength, s.resolution); }
inline int32_t BlockWidthUnits(const PlotterSettings& s) { return BlockUnits(s.blockWidth, s.resolution); }

} // namespace vellum
