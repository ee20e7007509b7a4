// Scanning-probe calibration: the host's parameter record goes to the server's two calibration objects
// (with this driver's defaults where the host leaves a value out), the controller runs the calibration,
// and the idle poll collects its state and, once it has finished, its results for the host.

#include "probe/calibration.h"

#include "controller/command_messages.h"
#include "controller/server_objects.h"
#include "driver/api.h"
#include "driver/operator_messages.h"

#include <cstring>

namespace zmk {
namespace {

constexpr std::int32_t stateFinished = 4;
constexpr std::int32_t stateFailed = 5;

// A value the host gives when it is positive, otherwise the default.
double positiveOr(double value, double fallback) {
    return value > 0.0 ? value : fallback;
}

bool anyNonZero(const std::array<double, 17>& p, std::size_t first) {
    return p[first] != 0.0 || p[first + 1] != 0.0 || p[first + 2] != 0.0;
}

// Fills both calibration objects from the parameter record, prepares and starts the calibration.
// Returns whether it was started; a refused prepare is reported to the operator and counts as not started
// whatever code the server gives for it.
bool startSequence(DriverContext& ctx) {
    DriverState& st = ctx.state;
    if (!st.calibrationObject)
        st.calibrationObject = createScanningProbeCalibration(ctx.platform);
    if (!st.calibrationInformationObject)
        st.calibrationInformationObject = createScanningProbeCalibrationInformation(ctx.platform);
    IUccScanningProbeCalibration* calibration = st.calibrationObject.get();
    IUccScanningProbeCalibrationInformation* information = st.calibrationInformationObject.get();
    const std::array<double, 17>& p = st.calibrationParameters;

    check(information->setM1(0), "calibration information M1");
    check(information->setK1(0, 0.2), "calibration information K1");
    check(information->setK1(1, 0.5), "calibration information K1");
    if (p[0] > 0.0)
        check(information->setS1(p[0]), "calibration information S1");
    if (anyNonZero(p, 1))
        for (std::int32_t i = 0; i < 3; ++i)
            check(information->setV1(i, p[1 + static_cast<std::size_t>(i)]), "calibration information V1");
    if (p[4] > 0.0)
        check(information->setS2(p[4]), "calibration information S2");
    for (std::uint8_t i = 0; i < 3; ++i)
        check(information->setA1(i, p[5 + std::size_t{i}]), "calibration information A1");

    check(calibration->setC5(100.0), "calibration C5");
    check(calibration->setC4(positiveOr(p[9], 50.0)), "calibration C4");
    check(calibration->setC3(positiveOr(p[10], 10.0)), "calibration C3");
    // A negative value is a valid setting here; only 0 means "not given".
    check(calibration->setC1(p[11] != 0.0 ? p[11] : 10.0), "calibration C1");
    check(calibration->setC2(positiveOr(p[8], 10.0)), "calibration C2");
    if (anyNonZero(p, 12))
        for (std::int32_t i = 0; i < 3; ++i)
            check(calibration->setV2(i, p[12 + static_cast<std::size_t>(i)]), "calibration V2");
    check(calibration->setC7(positiveOr(p[15], 10.0)), "calibration C7");
    check(calibration->setC6(positiveOr(p[16], 4.0)), "calibration C6");
    check(calibration->setC8(0.5), "calibration C8");
    check(calibration->setC8(0.5), "calibration C8");
    const Bstr fileName(ctx.platform.toWideText(st.machineSetupFileName));
    check(calibration->setFileName(fileName.get()), "calibration file name");

    std::int32_t prepared = 0;
    check(calibration->prepare(st.linkObject.get(), st.positionStatusObject.get(), information, &prepared),
          "calibration prepare");
    if (prepared != 0) {
        check(calibration->start(), "calibration start");
        return true;
    }
    std::int32_t code = 0;
    check(calibration->errorCode(&code), "calibration error code");
    showWarning(ctx, codeMessage(ctx, "*** Error in update status is: ", code));
    return false;
}

} // namespace

void calibrationPoll(DriverContext& ctx) {
    DriverState& st = ctx.state;
    if (!st.calibrationRunning)
        return;
    // The new record is assembled aside and stored whole, so a server call failing half-way never leaves
    // a finished state beside the results of an earlier calibration.
    CalibrationResults record = st.calibrationResults;
    record.state = 0;
    if (st.calibrationObject)
        check(st.calibrationObject->readState(&record.state), "calibration state");
    if (record.state == stateFinished && st.calibrationInformationObject) {
        IUccScanningProbeCalibrationInformation* information = st.calibrationInformationObject.get();
        for (std::uint8_t i = 0; i < 3; ++i)
            check(information->axisResult(i, &record.axisResults[i]), "calibration axis result");
        check(information->readR1(&record.r1), "calibration R1");
        check(information->readR2(&record.r2), "calibration R2");
        check(information->readR3(&record.r3), "calibration R3");
    }
    st.calibrationResults = record;
    if (record.state == stateFinished)
        st.calibrationRunning = false;
    else if (record.state == stateFailed)
        showWarning(ctx, "error in spccalib");
}

namespace api {

bool probStartCalibrate(DriverContext& ctx, const void* parameters) {
    DriverState& st = ctx.state;
    if (parameters != nullptr)
        std::memcpy(st.calibrationParameters.data(), parameters, sizeof st.calibrationParameters);
    if (!st.driverInitialised)
        return false;
    st.calibrationRunning = startSequence(ctx);
    return st.calibrationRunning;
}

bool probCalibGetResults(DriverContext& ctx, void* results) {
    if (results == nullptr)
        return false;
    std::memcpy(results, &ctx.state.calibrationResults, sizeof ctx.state.calibrationResults);
    return true;
}

} // namespace api
} // namespace zmk
