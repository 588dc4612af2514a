// Whether a bus answers, found without the D-Bus library, whose connect waits without end for a
// daemon that accepts and never answers (a stopped one, a silent socket).
// - The probe connects to the address's socket and begins the authentication a client begins;
//   any word back is an answer. It blocks, so it runs off the main thread, and ends early when
//   its stop descriptor becomes readable.
// - Transports it cannot open itself are reported as such, for the caller to connect unprobed.
#pragma once

#include <string>

namespace sys::live {

enum class ProbeResult {
    answered,     // the bus said its first word
    missing,      // no socket, refused, or closed before a word
    unsupported,  // no transport of the address is one the probe opens
    stopped,      // the stop descriptor became readable
};

ProbeResult probeBus(const std::string& address, int stopFd);

// The socket file of the address's first unix:path= entry, or empty.
std::string busSocketPath(const std::string& address);

}  // namespace sys::live
