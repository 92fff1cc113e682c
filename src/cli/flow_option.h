#pragma once
// --flow NAME: the line's flow control for one run, by the names of the settings' six modes or
// one of the plotter's buffer handshakes.
#include "output/buffer_handshake.h"

#include <string>

namespace vellum::cli {

struct FlowChoice {
    int flowControl = -1; // the settings' position, or -1 to keep the settings' own
    BufferHandshake handshake = BufferHandshake::kNone;
};

// none, cts-rts, cts-dtr, dsr-rts, dsr-dtr, xon-xoff, buffer-query or enq-ack; false for others.
bool ParseFlowOption(const std::string& name, FlowChoice& out);

extern const char* const kFlowOptionUsage;

} // namespace vellum::cli
