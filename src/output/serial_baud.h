#pragma once
// Line speeds through the Linux arbitrary-rate interface, for rates outside the standard termios set.
// Kept apart because its kernel header cannot live beside <termios.h>.

namespace vellum {

// Both directions at baud; false when the driver refuses it (errno set).
bool SetLineBaud(int fd, int baud);
// The output speed, or -1 (errno set).
int GetLineBaud(int fd);

} // namespace vellum
