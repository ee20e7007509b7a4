/*
 * Turns an error into operator text. Each error kind has a fixed name, and describe() joins that
 * name, the message and, when one was recorded, the status word in hex.
 */
#include "session/result.h"

#include "session/status_bits.h"

namespace zmkhost {

const char* errorKindName(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::LibraryNotLoaded:
        return "driver not loaded";
    case ErrorKind::HostSetup:
        return "host set-up failed";
    case ErrorKind::NotStarted:
        return "not started";
    case ErrorKind::InvalidArgument:
        return "invalid argument";
    case ErrorKind::InvalidState:
        return "invalid state";
    case ErrorKind::StartUpFailed:
        return "start-up failed";
    case ErrorKind::CommandRefused:
        return "command refused";
    case ErrorKind::NoTouch:
        return "no touch";
    case ErrorKind::Collision:
        return "collision";
    case ErrorKind::AbnormalMoveEnd:
        return "abnormal move end";
    case ErrorKind::EmergencyStop:
        return "emergency stop";
    case ErrorKind::MachineFault:
        return "machine fault";
    case ErrorKind::Timeout:
        return "time-out";
    case ErrorKind::HeadError:
        return "probe head error";
    case ErrorKind::Aborted:
        return "aborted";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return "error";
}

std::string describe(const Error& error) {
    std::string text = std::string(errorKindName(error.kind)) + ": " + error.message;
    if (error.statusWord != 0)
        text += " (status word " + status::hex(error.statusWord) + ")";
    return text;
}

} // namespace zmkhost
