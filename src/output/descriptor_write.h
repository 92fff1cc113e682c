#pragma once
// The write loop of the channels over a non-blocking descriptor (a network socket, a plain device):
// hand over what the descriptor takes, and wait for room while it is full, within one time limit.
#include "output/clock.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vellum {

struct DescriptorWrite {
    size_t taken = 0;
    int error = 0;       // errno of a write the system refused; taken is then not to be used
    bool hungUp = false; // the other end went away while the loop waited for room
};

// Writes bytes to fd for at most ms. A socket is written with send, so a peer that went away
// shows as an error rather than a signal.
DescriptorWrite WriteDescriptor(int fd, bool socket, std::string_view bytes, uint32_t ms, Clock& clock);

} // namespace vellum
