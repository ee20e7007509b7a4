#pragma once
// The driver's axis status word (mot_GetAxisStatus, mot_GetErrorStatus) as a host reads it, and how the
// session turns the word at the end of a move into success or a clear error.

#include "session/result.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zmkhost::status {

inline constexpr std::uint32_t engaging = 0x1;        // the controller is engaging the motors
inline constexpr std::uint32_t servosEngaged = 0x2;   // servo motors engaged
inline constexpr std::uint32_t stopped = 0x4;         // motion stopped: the move has ended
inline constexpr std::uint32_t fatalFault = 0x8;      // crash switch, air, scales, e-stop or controller error
inline constexpr std::uint32_t scalesError = 0x10;    // scales error
inline constexpr std::uint32_t endFlag04 = 0x60;      // the move ended with end flag 0x04 (bits 5 and 6)
inline constexpr std::uint32_t datumRequired = 0x100; // a datum search is required
inline constexpr std::uint32_t fastStopOrBackOff = 0x200; // fast stop or back-off in progress
inline constexpr std::uint32_t endFlag20 = 0x400;         // the move ended with end flag 0x20
inline constexpr std::uint32_t airPressureLow = 0x800;    // air pressure low
inline constexpr std::uint32_t emergencyStop = 0x2000;    // emergency stop active
inline constexpr std::uint32_t probeDeflected = 0x4000;   // probe deflected during a move with probing off
inline constexpr std::uint32_t noMeasuredPoint = 0x20000; // a probing move ended without a point (NoDPError)

// The word as eight upper-case hexadecimal digits, as the driver logs it.
std::string hex(std::uint32_t word);
// The set bits in words ("servos engaged, motion stopped"); "none" for 0.
std::string describe(std::uint32_t word);

// A fault that forbids moving: emergency stop or another fatal fault. Nothing when there is none.
std::optional<Error> faultIn(std::uint32_t word);

// What the session knows when a move has ended.
struct MoveEnd {
    std::uint32_t word = 0;      // mot_GetAxisStatus at the end
    std::uint32_t errorWord = 0; // mot_GetErrorStatus read right after
    bool touchMove = false;      // probing was on: the move was to end in a touch
    bool pointReceived = false;  // a data point was announced during the move
    bool servosLost = false;     // the servos were engaged when the move began and are not now
};

// Nothing when the move ended as it should (a touch move with its point, a positioning move without a
// deflection); otherwise the error, in this order of precedence: emergency stop, fatal fault, servos
// lost, collision (probe deflected with probing off), abnormal move end, no touch.
std::optional<Error> classifyMoveEnd(const MoveEnd& end);

} // namespace zmkhost::status
