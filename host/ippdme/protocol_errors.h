#pragma once
// The error numbers of I++ DME 1.4 with their default severity classes and texts, plus the few numbers
// this server defines in the server's own range (8000-8999).

#include <string_view>

namespace ippdme {

enum class ErrorCode : int {
    bufferFull = 0,
    illegalTag = 1,
    noSpaceAtPos6 = 2,
    transactionAborted = 6,
    illegalCharacter = 7,
    protocolError = 8,
    emergencyStop = 500,
    unsupportedCommand = 501,
    incorrectArguments = 502,
    controllerCommunicationsFailure = 503,
    argumentOutOfRange = 504,
    argumentNotRecognized = 505,
    argumentNotSupported = 506,
    illegalCommand = 507,
    badContext = 508,
    badArgument = 509,
    badProperty = 510,
    errorProcessingMethod = 511,
    noDaemonsAreActive = 512,
    daemonDoesNotExist = 513,
    useClearAllErrorsToContinue = 514,
    daemonAlreadyExists = 515,
    machineInErrorState = 1000,
    illegalTouch = 1001,
    axisDoesNotExist = 1002,
    noTouch = 1003,
    numberOfAnglesNotSupported = 1004,
    errorDuringHome = 1005,
    surfaceNotFound = 1006,
    thetaOutOfRange = 1007,
    targetPositionOutOfMachineVolume = 1008,
    airPressureOutOfRange = 1009,
    vectorHasNoNorm = 1010,
    unableToMove = 1011,
    badLockCombinations = 1012,
    failedToReseatHead = 1500,
    probeNotArmed = 1501,
    toolNotFound = 1502,
    toolNotDefined = 1503,
    toolNotCalibrated = 2000,
    headErrorExcessiveForce = 2001,
    probeTypeDoesNotAllowOperation = 2002,
    machineLimitEncountered = 2500,
    axisNotActive = 2501,
    axisPositionError = 2502,
    scaleReadHeadFailure = 2503,
    collision = 2504,
    specifiedAngleOutOfRange = 2505,
    partNotAligned = 2506,
    // Server-defined numbers.
    anotherClientConnected = 8001,
};

// The default severity class: 0 info, 1 warning, 2 error the client can repair, 3 error that needs the
// user, 9 fatal. Classes 2 and above put the server in the error state (ClearAllErrors() needed).
int defaultSeverity(ErrorCode code);

// The error's text as the standard lists it (the error response must carry exactly this text).
std::string_view errorText(ErrorCode code);

// True for the numbers this server knows (the standard's list and the server-defined ones).
bool isKnownError(int number);

} // namespace ippdme
