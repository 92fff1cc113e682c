#pragma once
// Asking a plotter who it is over its serial line, each question with a short time limit:
//
//   OI;     the model                          "7475A\r"
//   ESC.A   the model and its options          "7475A,0\r"
//   ESC.L   the buffer size, once it is empty  "1024\r"
//   OS;     the status byte                    "24\r"
//
// The line's own flow control is off while it asks, so a plotter without hardware handshake
// still answers.
#include "model/plotter_settings.h"
#include "output/buffer_handshake.h"
#include "output/channel.h"
#include "output/channel_factory.h"
#include "output/clock.h"

#include <string>

namespace vellum {

// What answered; an empty text is a question nothing answered in time.
struct PlotterIdentity {
    std::string model;          // OI;
    std::string identification; // ESC.A
    std::string bufferSize;     // ESC.L
    std::string status;         // OS;

    bool AnyAnswer() const
    {
        return !model.empty() || !identification.empty() || !bufferSize.empty() || !status.empty();
    }
};

// Asks over line, reading with read; each answer is what came up to its CR, waited for at most
// answerMs. Bytes that cannot be shown are given as '?'.
PlotterIdentity AskIdentity(Channel& line, const AnswerReader& read, Clock& clock, uint32_t answerMs);

// Opens the serial destination of the settings' port as a plot would, with its flow control off,
// and asks. False, with failure set, when it cannot be opened or is no serial line (a network
// plotter, a plain device), or when the line failed while asking.
bool IdentifyPlotter(const PlotterSettings& settings, const PlotterChannels& channels, PlotterIdentity& identity,
                     ChannelFailure& failure);

constexpr uint32_t kIdentifyAnswerMs = 500;

} // namespace vellum
