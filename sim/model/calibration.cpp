// Scanning-probe calibration: prepared, then running (one period per calibration point), computing
// (500 ms), then finished with results derived from the configured probe, or failed for a probe that
// cannot scan.
//
// Results: per-axis values = the probe's configured gain per axis; R1 = the effective tip diameter,
// 2 * (tip radius - mean pre-travel), the mean pre-travel being preTravel + lobing / 2 with realism on
// and 0 without; R2 = the stylus length; R3 = the number of points, the setting "C4" rounded when it is
// positive, else 50.

#include "machine_model.h"

#include <cmath>

namespace uccsim {
namespace {

constexpr double computingMs = 500.0;
constexpr std::int32_t defaultPoints = 50;

} // namespace

void MachineModel::setCalibrationSetting(const std::string& name, int index, double value) {
    std::lock_guard lock(mutex_);
    const std::string key = name + "[" + std::to_string(index) + "]";
    for (auto& setting : calibrationSettings_) {
        if (setting.first == key) {
            setting.second = value;
            return;
        }
    }
    calibrationSettings_.emplace_back(key, value);
}

std::int32_t MachineModel::prepareCalibration() {
    std::lock_guard lock(mutex_);
    sync();
    calibrationPrepared_ = true;
    calibrationStarted_ = false;
    return 1;
}

void MachineModel::startCalibration() {
    std::lock_guard lock(mutex_);
    sync();
    calibrationStarted_ = true;
    calibrationStartMs_ = nowMs_;
}

namespace {

std::int32_t calibrationPoints(const std::vector<std::pair<std::string, double>>& settings) {
    for (const auto& setting : settings)
        if (setting.first == "C4[0]" && setting.second > 0.0 && setting.second < 1e6)
            return static_cast<std::int32_t>(std::lround(setting.second));
    return defaultPoints;
}

} // namespace

std::int32_t MachineModel::calibrationState() {
    std::lock_guard lock(mutex_);
    sync();
    if (!calibrationStarted_)
        return calibrationPrepared_ ? calibrationPrepared : calibrationIdle;
    const double running = calibrationPoints(calibrationSettings_) * config_.calibrationPointMs;
    const double elapsed = nowMs_ - calibrationStartMs_;
    if (elapsed < running)
        return calibrationRunning;
    if (elapsed < running + computingMs)
        return calibrationComputing;
    return config_.scanningProbe ? calibrationFinished : calibrationFailed;
}

CalibrationResults MachineModel::calibrationResults() {
    const std::int32_t state = calibrationState();
    std::lock_guard lock(mutex_);
    CalibrationResults results;
    if (state != calibrationFinished)
        return results;
    const RealismConfig& realism = config_.realism;
    const double meanPreTravel = realism.enabled ? realism.preTravel + 0.5 * realism.lobing : 0.0;
    results.perAxis = config_.probeGain;
    results.r1 = 2.0 * (config_.tipRadius - meanPreTravel);
    results.r2 = config_.stylusLength;
    results.r3 = calibrationPoints(calibrationSettings_);
    return results;
}

} // namespace uccsim
