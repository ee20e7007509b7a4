/*
 * Maps each protocol error number to its default severity class and its exact text through one
 * constant table that is searched by number. defaultSeverity and errorText both go through find,
 * and when a code has no row they fall back to class 3 and the text "Error processing method".
 * isKnownError runs the same lookup on a raw integer, which may not be any enumerator of
 * ErrorCode.
 */
#include "protocol_errors.h"

#include <array>

namespace ippdme {

namespace {

// One table row: the enum value, its severity class on the header's 0/1/2/3/9 scale, and the text
// that an error response carries word for word.
struct ErrorEntry {
    ErrorCode code;
    int severity;
    std::string_view text;
};

// Row order carries no meaning because find scans every row, so a new code needs only a new row
// here. If a code appeared twice, the first row would win and the second would never be returned.
// The 50 rows fix the array's size through class template argument deduction.
constexpr std::array errorTable{
    ErrorEntry{ErrorCode::bufferFull, 0, "Buffer full"},
    ErrorEntry{ErrorCode::illegalTag, 2, "Illegal tag"},
    ErrorEntry{ErrorCode::noSpaceAtPos6, 2, "No space at pos. 6"},
    ErrorEntry{ErrorCode::transactionAborted, 2, "Transaction aborted (Use ClearAllErrors To Continue)"},
    ErrorEntry{ErrorCode::illegalCharacter, 3, "Illegal character"},
    ErrorEntry{ErrorCode::protocolError, 3, "Protocol error"},
    ErrorEntry{ErrorCode::emergencyStop, 3, "Emergency stop"},
    ErrorEntry{ErrorCode::unsupportedCommand, 3, "Unsupported command"},
    ErrorEntry{ErrorCode::incorrectArguments, 3, "Incorrect arguments"},
    ErrorEntry{ErrorCode::controllerCommunicationsFailure, 9, "Controller communications failure"},
    ErrorEntry{ErrorCode::argumentOutOfRange, 1, "Argument out of range"},
    ErrorEntry{ErrorCode::argumentNotRecognized, 3, "Argument not recognized"},
    ErrorEntry{ErrorCode::argumentNotSupported, 3, "Argument not supported"},
    ErrorEntry{ErrorCode::illegalCommand, 3, "Illegal command"},
    ErrorEntry{ErrorCode::badContext, 3, "Bad context"},
    ErrorEntry{ErrorCode::badArgument, 3, "Bad argument"},
    ErrorEntry{ErrorCode::badProperty, 3, "Bad property"},
    ErrorEntry{ErrorCode::errorProcessingMethod, 3, "Error processing method"},
    ErrorEntry{ErrorCode::noDaemonsAreActive, 1, "No daemons are active"},
    ErrorEntry{ErrorCode::daemonDoesNotExist, 2, "Daemon does not exist"},
    ErrorEntry{ErrorCode::useClearAllErrorsToContinue, 2, "Use ClearAllErrors to continue"},
    ErrorEntry{ErrorCode::daemonAlreadyExists, 2, "Daemon already exists"},
    ErrorEntry{ErrorCode::machineInErrorState, 3, "Machine in error state"},
    ErrorEntry{ErrorCode::illegalTouch, 2, "Illegal touch"},
    ErrorEntry{ErrorCode::axisDoesNotExist, 9, "Axis does not exist"},
    ErrorEntry{ErrorCode::noTouch, 2, "No touch"},
    ErrorEntry{ErrorCode::numberOfAnglesNotSupported, 9, "Number of angles not supported on current device"},
    ErrorEntry{ErrorCode::errorDuringHome, 3, "Error during home"},
    ErrorEntry{ErrorCode::surfaceNotFound, 2, "Surface not found"},
    ErrorEntry{ErrorCode::thetaOutOfRange, 3, "Theta out of range"},
    ErrorEntry{ErrorCode::targetPositionOutOfMachineVolume, 3, "Target position out of machine volume"},
    ErrorEntry{ErrorCode::airPressureOutOfRange, 3, "Air pressure out of range"},
    ErrorEntry{ErrorCode::vectorHasNoNorm, 2, "Vector has no norm"},
    ErrorEntry{ErrorCode::unableToMove, 2, "Unable to move"},
    ErrorEntry{ErrorCode::badLockCombinations, 2, "Bad lock combinations"},
    ErrorEntry{ErrorCode::failedToReseatHead, 3, "Failed to re-seat head"},
    ErrorEntry{ErrorCode::probeNotArmed, 3, "Probe not armed"},
    ErrorEntry{ErrorCode::toolNotFound, 3, "Tool not found"},
    ErrorEntry{ErrorCode::toolNotDefined, 3, "Tool not defined"},
    ErrorEntry{ErrorCode::toolNotCalibrated, 3, "Tool not calibrated"},
    ErrorEntry{ErrorCode::headErrorExcessiveForce, 2, "Head error excessive force"},
    ErrorEntry{ErrorCode::probeTypeDoesNotAllowOperation, 3, "Type of probe does not allow this operation"},
    ErrorEntry{ErrorCode::machineLimitEncountered, 3, "Machine limit encountered [Move Out Of Limits]"},
    ErrorEntry{ErrorCode::axisNotActive, 3, "Axis not active"},
    ErrorEntry{ErrorCode::axisPositionError, 3, "Axis position error"},
    ErrorEntry{ErrorCode::scaleReadHeadFailure, 9, "Scale read head failure"},
    ErrorEntry{ErrorCode::collision, 3, "Collision"},
    ErrorEntry{ErrorCode::specifiedAngleOutOfRange, 2, "Specified angle out of range"},
    ErrorEntry{ErrorCode::partNotAligned, 2, "Part not aligned"},
    ErrorEntry{ErrorCode::anotherClientConnected, 3, "Another client is connected"},
};

// Compares the integer value of each row, so it also accepts numbers that are not enumerators. It
// takes at most 50 comparisons and returns a pointer into the static table, or null when no row
// matches.
const ErrorEntry* find(int number) {
    for (const auto& entry : errorTable)
        if (static_cast<int>(entry.code) == number)
            return &entry;
    return nullptr;
}

} // namespace

// An unlisted code gets class 3; for example, static_cast<ErrorCode>(9999) yields 3, which by the
// header's scale puts the server in the error state.
int defaultSeverity(ErrorCode code) {
    const auto* entry = find(static_cast<int>(code));
    return entry ? entry->severity : 3;
}

// For an unlisted code the text falls back to that of errorProcessingMethod (511), while the code
// itself is passed on unchanged.
std::string_view errorText(ErrorCode code) {
    const auto* entry = find(static_cast<int>(code));
    return entry ? entry->text : std::string_view("Error processing method");
}

// Takes a plain int so that a number, for example one read from input, can be checked before it is
// cast to ErrorCode: 8001 is known, 3 is not.
bool isKnownError(int number) {
    return find(number) != nullptr;
}

} // namespace ippdme
