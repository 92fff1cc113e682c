/*
 * Turns the name after --flow into either a position among the settings' six modes or one of the
 * plotter's own handshakes. The two exclude each other: a mode comes with kNone, a handshake with
 * position -1.
 */
#include "cli/flow_option.h"

namespace vellum::cli {

const char* const kFlowOptionUsage =
    "  --flow NAME         the serial line's flow control: none, cts-rts, cts-dtr, dsr-rts,\n"
    "                      dsr-dtr or xon-xoff (the modes of the settings), or buffer-query\n"
    "                      (ESC.B) or enq-ack, the plotter's own handshakes over the data line\n"
    "                      for plotters without hardware flow control; the user's choice when\n"
    "                      not given\n";

bool ParseFlowOption(const std::string& name, FlowChoice& out)
{
    // In the order of the settings' flow-control positions.
    static const char* const kModes[] = {"none", "cts-rts", "cts-dtr", "dsr-rts", "dsr-dtr", "xon-xoff"};
    // The index is itself the value stored, so dsr-rts gives flowControl 3.
    for (int i = 0; i < 6; ++i) {
        if (name == kModes[i]) {
            out = FlowChoice{i, BufferHandshake::kNone};
            return true;
        }
    }
    BufferHandshake handshake = BufferHandshake::kNone;
    if (name == "none" || !ParseBufferHandshake(name, handshake)) return false;
    // out is written only on success; a name that matches nothing leaves the caller's choice as it
    // was.
    out = FlowChoice{-1, handshake};
    return true;
}

} // namespace vellum::cli
