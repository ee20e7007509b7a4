#pragma once
// Results of the host session's operations: a value, or an error saying what went wrong in terms an
// operator and a measuring program can act on. No operation of the session throws; every failure comes
// back as an Error.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace zmkhost {

enum class ErrorKind {
    LibraryNotLoaded, // the driver library is missing, or lacks an export
    HostSetup,        // the host's window, message hook or COM could not be set up
    NotStarted,       // an operation that needs the controller before start() (or after shutDown())
    InvalidArgument,  // a coordinate, speed or distance that is not a finite, sensible number
    InvalidState,     // the operation does not fit the session's state (joystick mode, head not set up)
    StartUpFailed,    // cnt_InitHardware reported failure (the boxes tell why)
    CommandRefused,   // the driver refused a move or command (a box shows the controller's reason)
    NoTouch,          // a touch move ended at its target without a touch: nothing within the distance
    Collision,        // the probe was deflected during a positioning move
    AbnormalMoveEnd,  // the controller ended the move abnormally (end flags in the status word)
    EmergencyStop,    // the emergency stop is active
    MachineFault,     // fatal fault: crash switch, air pressure, scales, controller error; servos off
    Timeout,          // the machine did not finish within the allowed time (the axes were stopped)
    HeadError,        // the probe head could not be initialised or moved, or reported an error
    Aborted,          // the host's wait observer asked to abort (the axes or the datum search were stopped)
};

// The name used in messages and logs ("no touch", "emergency stop", ...).
const char* errorKindName(ErrorKind kind);

struct Error {
    ErrorKind kind = ErrorKind::InvalidState;
    std::string message;          // a complete sentence for the operator
    std::uint32_t statusWord = 0; // the axis status word when the error was seen (0 when none applies)
};

// "<kind>: <message> (status word XXXXXXXX)".
std::string describe(const Error& error);

// A value of type T, or an Error.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : content_(std::move(value)) {}
    Result(Error error) : content_(std::move(error)) {}

    bool ok() const { return content_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    T& value() & { return std::get<0>(content_); }
    const T& value() const& { return std::get<0>(content_); }
    T&& value() && { return std::get<0>(std::move(content_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // Only when !ok().
    const Error& error() const { return std::get<1>(content_); }

private:
    std::variant<T, Error> content_;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }

private:
    Error error_;
    bool failed_ = false;
};

inline Error makeError(ErrorKind kind, std::string message, std::uint32_t statusWord = 0) {
    return Error{kind, std::move(message), statusWord};
}

} // namespace zmkhost
