#pragma once
// The plotter settings record and its fourteen-line text form (the stored "/Plotter" value).
#include "model/plotter_dialect.h"

#include <cstdint>
#include <string>

namespace vellum {

// The serial line's choices, stored as their positions in the settings dialog's lists.
enum class Parity {
    kEven,
    kOdd,
    kNone,
    kMark,
    kSpace
};
enum class StopBits {
    kOne,
    kOneAndHalf,
    kTwo
};
enum class FlowControl {
    kNone,
    kCtsRts,
    kCtsDtr,
    kDsrRts,
    kDsrDtr,
    kXonXoff
};
// The line's flow control modes; the dialog lists the plotter's buffer handshakes after them.
constexpr int kFlowControlModes = static_cast<int>(FlowControl::kXonXoff) + 1;

} // namespace vellum

struct PlotterSettings {
    bool useSerialPort = true;
    int portNumber = 1;
    int plotterLanguage = static_cast<int>(vellum::PlotterLanguage::kHpgl); // as stored: see DialectOf
    float horzCompensation = 1.0f;
    float vertCompensation = 1.0f;
    float blockWidth = 1.2f; // metres across the paper (Y)
    int baudRate = 9600;
    int dataBits = 8;
    // The positions of vellum::Parity, StopBits and FlowControl; kept as stored, so that a value
    // outside the lists can be told and set back.
    int parity = static_cast<int>(vellum::Parity::kNone);
    int stopBits = static_cast<int>(vellum::StopBits::kOne);
    int flowControl = static_cast<int>(vellum::FlowControl::kCtsRts);
    int resolution = 1000;
    float blockLength = 0.4f; // metres along the paper (X)
    bool showBlock = true;
};

// Reads fields in order until one does not match; the rest keep what the record held.
// Returns the number of fields read.
int ParseSettings(const std::string& text, PlotterSettings& record);

namespace vellum {

std::string FormatSettings(const PlotterSettings& record);

// The line's choices of a record; a stored position outside its list stays as it is, which the
// serial line ignores.
inline Parity ParityOf(const PlotterSettings& s) { return static_cast<Parity>(s.parity); }
inline StopBits StopBitsOf(const PlotterSettings& s) { return static_cast<StopBits>(s.stopBits); }
inline FlowControl FlowControlOf(const PlotterSettings& s) { return static_cast<FlowControl>(s.flowControl); }

// Metres to drawing units: metres x 39.37008 x resolution, halves away from zero.
int32_t BlockUnits(float metres, int resolution);
inline int32_t BlockLengthUnits(const PlotterSettings& s) { return BlockUnits(s.blockLength, s.resolution); }
inline int32_t BlockWidthUnits(const PlotterSettings& s) { return BlockUnits(s.blockWidth, s.resolution); }

} // namespace vellum
