/*
 * Turns axis status words into text and, at the end of a move, into an Error or nothing.
 * describe() names the set bits for logs. faultIn() finds the conditions that forbid moving, and
 * classifyMoveEnd() builds on it to judge a finished move from the status word and the error word
 * together.
 */
#include "session/status_bits.h"

#include <cstdio>

namespace zmkhost::status {

std::string hex(std::uint32_t word) {
    char text[9];
    // Eight hex digits plus the terminating null fill the nine-byte buffer exactly; for example
    // 0x2004 gives "00002004".
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(word));
    return text;
}

std::string describe(std::uint32_t word) {
    static const struct {
        std::uint32_t bit;
        const char* name;
    } names[] = {
        {engaging, "engaging motors"},
        {servosEngaged, "servos engaged"},
        {stopped, "motion stopped"},
        {fatalFault, "fatal fault"},
        {scalesError, "scales error"},
        {0x20, "end flag 0x04"},
        {datumRequired, "datum search required"},
        {fastStopOrBackOff, "fast stop or back-off"},
        {endFlag20, "end flag 0x20"},
        {airPressureLow, "air pressure low"},
        {emergencyStop, "emergency stop"},
        {probeDeflected, "probe deflected"},
        {noMeasuredPoint, "no measured point"},
    };
    std::string text;
    // Names follow the table's order, not the bit order of the word, and are joined by commas; for
    // example 0x6 gives "servos engaged, motion stopped".
    for (const auto& n : names) {
        if ((word & n.bit) == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += n.name;
    }
    return text.empty() ? "none" : text;
}

std::optional<Error> faultIn(std::uint32_t word) {
    // Emergency stop is checked first, so a word with both it and the fatal-fault bit reports
    // EmergencyStop.
    if ((word & emergencyStop) != 0)
        return makeError(ErrorKind::EmergencyStop, "The emergency stop is active.", word);
    if ((word & fatalFault) != 0) {
        std::string what;
        // The cause bits are read only under the fatal-fault bit; when neither air nor scales is
        // set, the cause is given generically.
        if ((word & airPressureLow) != 0)
            what = "air pressure low";
        if ((word & scalesError) != 0)
            what += std::string(what.empty() ? "" : ", ") + "scales error";
        if (what.empty())
            what = "crash switch or controller error";
        return makeError(ErrorKind::MachineFault, "The machine reports a fatal fault (" + what + ").", word);
    }
    return std::nullopt;
}

std::optional<Error> classifyMoveEnd(const MoveEnd& end) {
    // The two words are ORed, so a bit set in either one counts.
    const std::uint32_t word = end.word | end.errorWord;
    if (auto fault = faultIn(word))
        return fault;
    if (end.servosLost)
        return makeError(ErrorKind::MachineFault, "The servo motors were disengaged during the move.", word);
    if ((word & probeDeflected) != 0)
        return makeError(ErrorKind::Collision,
                         "Collision: the probe was deflected during a positioning move; the machine stopped.",
                         word);
    if ((word & (endFlag04 | endFlag20)) != 0) {
        const char* flag = (word & endFlag04) != 0 ? "0x04" : "0x20";
        return makeError(ErrorKind::AbnormalMoveEnd,
                         std::string("The controller ended the move abnormally (end flag ") + flag + ").",
                         word);
    }
    // NoTouch comes last, so a touch move that also hit a fault reports the fault, not the missing
    // point.
    if (end.touchMove && !end.pointReceived)
        return makeError(ErrorKind::NoTouch,
                         "No touch: the probe met nothing before the end of the touch move.", word);
    return std::nullopt;
}

} // namespace zmkhost::status
