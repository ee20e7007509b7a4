// The simulated UCC server classes: every operation is recorded and answered from the controller's
// scripts (see sim_controller.h). Placeholder operations are recorded and answer E_NOTIMPL.

#include "sim_classes.h"
#include "sim_object.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace uccsim {
namespace {

// The machine model when it is on and the call was accepted; null otherwise.
std::shared_ptr<MachineModel> acceptedByModel(const Outcome& outcome) {
    if (FAILED(outcome.hr) || outcome.result.ok == 0)
        return nullptr;
    return controller().machineModel();
}

class SimUccMcuState final : public SimObject<zmk::IUccMcuState> {
public:
    SimUccMcuState() : SimObject("MCUState", zmk::iidIDispatch) {}

    HRESULT STDMETHODCALLTYPE mcuValue1(std::int32_t* value) override {
        const Outcome outcome = invoke("mcuValue1", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved2() override { return reserved("reserved2"); }
    HRESULT STDMETHODCALLTYPE mcuValue3(std::int32_t* value) override {
        const Outcome outcome = invoke("mcuValue3", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved4() override { return reserved("reserved4"); }
    HRESULT STDMETHODCALLTYPE mcuValue5(std::int32_t* value) override {
        const Outcome outcome = invoke("mcuValue5", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved6() override { return reserved("reserved6"); }
    HRESULT STDMETHODCALLTYPE mcuValue7(std::int32_t* value) override {
        const Outcome outcome = invoke("mcuValue7", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved8() override { return reserved("reserved8"); }
    HRESULT STDMETHODCALLTYPE reserved9() override { return reserved("reserved9"); }
    HRESULT STDMETHODCALLTYPE reserved10() override { return reserved("reserved10"); }
    HRESULT STDMETHODCALLTYPE reserved11() override { return reserved("reserved11"); }
    HRESULT STDMETHODCALLTYPE reserved12() override { return reserved("reserved12"); }
    HRESULT STDMETHODCALLTYPE reserved13() override { return reserved("reserved13"); }
    HRESULT STDMETHODCALLTYPE reserved14() override { return reserved("reserved14"); }
    HRESULT STDMETHODCALLTYPE reserved15() override { return reserved("reserved15"); }
    HRESULT STDMETHODCALLTYPE reserved16() override { return reserved("reserved16"); }
    HRESULT STDMETHODCALLTYPE reserved17() override { return reserved("reserved17"); }
    HRESULT STDMETHODCALLTYPE reserved18() override { return reserved("reserved18"); }
    HRESULT STDMETHODCALLTYPE reserved19() override { return reserved("reserved19"); }
    HRESULT STDMETHODCALLTYPE reserved20() override { return reserved("reserved20"); }
    HRESULT STDMETHODCALLTYPE mcuValue21(std::int32_t* value) override {
        const Outcome outcome = invoke("mcuValue21", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved22() override { return reserved("reserved22"); }
    HRESULT STDMETHODCALLTYPE mcuValue23(std::int32_t* value) override {
        const Outcome outcome = invoke("mcuValue23", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved24() override { return reserved("reserved24"); }
    HRESULT STDMETHODCALLTYPE reserved25() override { return reserved("reserved25"); }
    HRESULT STDMETHODCALLTYPE reserved26() override { return reserved("reserved26"); }
    HRESULT STDMETHODCALLTYPE reserved27() override { return reserved("reserved27"); }
    HRESULT STDMETHODCALLTYPE reserved28() override { return reserved("reserved28"); }
    HRESULT STDMETHODCALLTYPE reserved29() override { return reserved("reserved29"); }
    HRESULT STDMETHODCALLTYPE reserved30() override { return reserved("reserved30"); }
    HRESULT STDMETHODCALLTYPE reserved31() override { return reserved("reserved31"); }
    HRESULT STDMETHODCALLTYPE reserved32() override { return reserved("reserved32"); }
    HRESULT STDMETHODCALLTYPE reserved33() override { return reserved("reserved33"); }
    HRESULT STDMETHODCALLTYPE reserved34() override { return reserved("reserved34"); }
    HRESULT STDMETHODCALLTYPE reserved35() override { return reserved("reserved35"); }
    HRESULT STDMETHODCALLTYPE reserved36() override { return reserved("reserved36"); }
    HRESULT STDMETHODCALLTYPE reserved37() override { return reserved("reserved37"); }
    HRESULT STDMETHODCALLTYPE reserved38() override { return reserved("reserved38"); }
    HRESULT STDMETHODCALLTYPE reserved39() override { return reserved("reserved39"); }
    HRESULT STDMETHODCALLTYPE reserved40() override { return reserved("reserved40"); }
    HRESULT STDMETHODCALLTYPE reserved41() override { return reserved("reserved41"); }
    HRESULT STDMETHODCALLTYPE reserved42() override { return reserved("reserved42"); }
    HRESULT STDMETHODCALLTYPE reserved43() override { return reserved("reserved43"); }
    HRESULT STDMETHODCALLTYPE reserved44() override { return reserved("reserved44"); }
    HRESULT STDMETHODCALLTYPE reserved45() override { return reserved("reserved45"); }
    HRESULT STDMETHODCALLTYPE reserved46() override { return reserved("reserved46"); }
    HRESULT STDMETHODCALLTYPE reserved47() override { return reserved("reserved47"); }
    HRESULT STDMETHODCALLTYPE reserved48() override { return reserved("reserved48"); }
    HRESULT STDMETHODCALLTYPE reserved49() override { return reserved("reserved49"); }
    HRESULT STDMETHODCALLTYPE reserved50() override { return reserved("reserved50"); }
    HRESULT STDMETHODCALLTYPE reserved51() override { return reserved("reserved51"); }
    HRESULT STDMETHODCALLTYPE reserved52() override { return reserved("reserved52"); }
    HRESULT STDMETHODCALLTYPE mcuValue53(std::int32_t* value) override {
        const Outcome outcome = invoke("mcuValue53", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
};

class SimUccError final : public SimObject<zmk::IUccError> {
public:
    SimUccError() : SimObject("CoUCC_error", zmk::iidUccError) {}

    HRESULT STDMETHODCALLTYPE errorText(std::int32_t code, BSTR* text) override {
        const Outcome outcome = invoke("errorText", {arg(code)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        if (text != nullptr)
            *text = makeBstr(controller().errorText(code));
        return outcome.hr;
    }
};

class SimUccLink final : public SimObject<zmk::IUccLink> {
public:
    SimUccLink() : SimObject("CoUCC_link", zmk::iidUccLink) {}

    HRESULT STDMETHODCALLTYPE Open(std::int32_t* ok) override {
        const Outcome outcome = invoke("Open", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved2() override { return reserved("reserved2"); }
    HRESULT STDMETHODCALLTYPE reserved3() override { return reserved("reserved3"); }
    HRESULT STDMETHODCALLTYPE reserved4() override { return reserved("reserved4"); }
    HRESULT STDMETHODCALLTYPE Reset(std::int32_t* ok) override {
        const Outcome outcome = invoke("Reset", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved6() override { return reserved("reserved6"); }
    HRESULT STDMETHODCALLTYPE SearchAndSetAddress(std::int16_t* result) override {
        const Outcome outcome = invoke("SearchAndSetAddress", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(result, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved8() override { return reserved("reserved8"); }
    HRESULT STDMETHODCALLTYPE lastError(std::int32_t* code) override {
        const Outcome outcome = invoke("lastError", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
};

class SimUccMcuAssessor final : public SimObject<zmk::IUccMcuAssessor> {
public:
    SimUccMcuAssessor() : SimObject("CoUCC_MCUAssessor", zmk::iidUccMcuAssessor) {}

    HRESULT STDMETHODCALLTYPE readMcuState(zmk::IUccMcuState** state, std::int32_t* ok) override {
        const Outcome outcome = invoke("readMcuState", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        if (state != nullptr)
            *state = outcome.result.ok != 0 ? new SimUccMcuState() : nullptr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE attach(zmk::IUccLink* link) override {
        return invoke("attach", {arg(link)}).hr;
    }
};

class SimUccConfiguration final : public SimObject<zmk::IUccConfiguration> {
public:
    SimUccConfiguration() : SimObject("CoUCC_configuration", zmk::iidUccConfiguration) {}

    HRESULT STDMETHODCALLTYPE reserved1() override { return reserved("reserved1"); }
    HRESULT STDMETHODCALLTYPE configureController(std::int32_t* ok) override {
        const Outcome outcome = invoke("configureController", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE configureForMetrology(std::int32_t* ok) override {
        const Outcome outcome = invoke("configureForMetrology", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved4() override { return reserved("reserved4"); }
    HRESULT STDMETHODCALLTYPE lastError(std::int32_t* code) override {
        const Outcome outcome = invoke("lastError", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved6() override { return reserved("reserved6"); }
    HRESULT STDMETHODCALLTYPE reserved7() override { return reserved("reserved7"); }
    HRESULT STDMETHODCALLTYPE initialiseObject(zmk::IUccLink* link, BSTR setupFile, std::int32_t firstOption,
                                               std::int32_t secondOption, std::int32_t* ok) override {
        const Outcome outcome =
            invoke("initialiseObject", {arg(link), arg(setupFile), arg(firstOption), arg(secondOption)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
};

class SimErrorCorrections final : public SimObject<zmk::IErrorCorrections> {
public:
    SimErrorCorrections() : SimObject("CoError_corrections", zmk::iidErrorCorrections) {}

    HRESULT STDMETHODCALLTYPE initialise(BSTR setupFile, std::int32_t* ok) override {
        const Outcome outcome = invoke("initialise", {arg(setupFile)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved2() override { return reserved("reserved2"); }
    HRESULT STDMETHODCALLTYPE reserved3() override { return reserved("reserved3"); }
    HRESULT STDMETHODCALLTYPE readState(std::int32_t* state) override {
        const Outcome outcome = invoke("readState", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(state, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE enable(std::int32_t on) override { return invoke("enable", {arg(on)}).hr; }
};

class SimHoming final : public SimObject<zmk::IHoming> {
public:
    SimHoming() : SimObject("CoHoming", zmk::iidHoming) {}

    HRESULT STDMETHODCALLTYPE initialise(BSTR setupFile, std::int32_t* result) override {
        const Outcome outcome = invoke("initialise", {arg(setupFile)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(result, outcome, 0);
        return outcome.hr;
    }
};

class SimUccAxisPositionAndStatus final : public SimObject<zmk::IUccAxisPositionAndStatus> {
public:
    SimUccAxisPositionAndStatus()
        : SimObject("CoUCC_axis_position_and_status", zmk::iidUccAxisPositionAndStatus) {}

    HRESULT STDMETHODCALLTYPE lastError(std::int32_t* code) override {
        const Outcome outcome = invoke("lastError", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE updateStatus(std::int32_t* ok) override {
        const Outcome outcome = invoke("updateStatus", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        if (auto model = acceptedByModel(outcome))
            model->updateStatus();
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE initialise(zmk::IUccLink* link, std::int32_t* ok) override {
        const Outcome outcome = invoke("initialise", {arg(link)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readPosition(double* x, double* y, double* z, std::int32_t* ok) override {
        const Outcome outcome = invoke("readPosition", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        if (auto model = acceptedByModel(outcome)) {
            const Point position = model->lastReport().position;
            if (x != nullptr)
                *x = position[0];
            if (y != nullptr)
                *y = position[1];
            if (z != nullptr)
                *z = position[2];
        } else if (outcome.result.ok != 0) {
            putValue(x, outcome, 0);
            putValue(y, outcome, 1);
            putValue(z, outcome, 2);
        }
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved5() override { return reserved("reserved5"); }
    HRESULT STDMETHODCALLTYPE reserved6() override { return reserved("reserved6"); }
    HRESULT STDMETHODCALLTYPE reserved7() override { return reserved("reserved7"); }
    HRESULT STDMETHODCALLTYPE reserved8() override { return reserved("reserved8"); }
    HRESULT STDMETHODCALLTYPE reserved9() override { return reserved("reserved9"); }
    HRESULT STDMETHODCALLTYPE reserved10() override { return reserved("reserved10"); }
    HRESULT STDMETHODCALLTYPE reserved11() override { return reserved("reserved11"); }
    HRESULT STDMETHODCALLTYPE reserved12() override { return reserved("reserved12"); }
    HRESULT STDMETHODCALLTYPE reserved13() override { return reserved("reserved13"); }
    HRESULT STDMETHODCALLTYPE reserved14() override { return reserved("reserved14"); }
    HRESULT STDMETHODCALLTYPE phcCompletion(std::int32_t* value) override {
        const Outcome outcome = invoke("phcCompletion", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved16() override { return reserved("reserved16"); }
    HRESULT STDMETHODCALLTYPE reserved17() override { return reserved("reserved17"); }
    HRESULT STDMETHODCALLTYPE reserved18() override { return reserved("reserved18"); }
    HRESULT STDMETHODCALLTYPE phcPreCheck(std::int32_t* value) override {
        const Outcome outcome = invoke("phcPreCheck", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved20() override { return reserved("reserved20"); }
    HRESULT STDMETHODCALLTYPE reserved21() override { return reserved("reserved21"); }
    HRESULT STDMETHODCALLTYPE reserved22() override { return reserved("reserved22"); }
    HRESULT STDMETHODCALLTYPE reserved23() override { return reserved("reserved23"); }
    HRESULT STDMETHODCALLTYPE reserved24() override { return reserved("reserved24"); }
    HRESULT STDMETHODCALLTYPE reserved25() override { return reserved("reserved25"); }
    HRESULT STDMETHODCALLTYPE reserved26() override { return reserved("reserved26"); }
    HRESULT STDMETHODCALLTYPE reserved27() override { return reserved("reserved27"); }
    HRESULT STDMETHODCALLTYPE reserved28() override { return reserved("reserved28"); }
    HRESULT STDMETHODCALLTYPE reserved29() override { return reserved("reserved29"); }
    HRESULT STDMETHODCALLTYPE reserved30() override { return reserved("reserved30"); }
    HRESULT STDMETHODCALLTYPE reserved31() override { return reserved("reserved31"); }
    HRESULT STDMETHODCALLTYPE reserved32() override { return reserved("reserved32"); }
    HRESULT STDMETHODCALLTYPE reserved33() override { return reserved("reserved33"); }
    HRESULT STDMETHODCALLTYPE readExtendedStatus(std::uint8_t* status, std::int32_t* ok) override {
        const Outcome outcome = invoke("readExtendedStatus", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        if (auto model = acceptedByModel(outcome)) {
            const auto bytes = model->lastReport().status;
            if (status != nullptr)
                std::copy(bytes.begin(), bytes.end(), status);
        } else if (outcome.result.ok != 0) {
            if (status != nullptr)
                for (std::size_t i = 0; i < 8; ++i)
                    putValue(status + i, outcome, i);
        }
        putOk(ok, outcome);
        return outcome.hr;
    }
};

class SimUccHome final : public SimObject<zmk::IUccHome> {
public:
    SimUccHome() : SimObject("CoUCC_Home", zmk::iidUccHome) {}

    HRESULT STDMETHODCALLTYPE initialise(zmk::IUccLink* link, zmk::IUccAxisPositionAndStatus* positionStatus,
                                         zmk::IHoming* homing) override {
        return invoke("initialise", {arg(link), arg(positionStatus), arg(homing)}).hr;
    }
    HRESULT STDMETHODCALLTYPE startHoming(std::int32_t* first, std::int32_t* second) override {
        return invoke("startHoming", {argRef(first), argRef(second)}).hr;
    }
    HRESULT STDMETHODCALLTYPE homingStatus(std::int32_t* status) override {
        const Outcome outcome = invoke("homingStatus", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(status, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE stopHoming() override { return invoke("stopHoming", {}).hr; }
};

class SimUccPh10Commands final : public SimObject<zmk::IUccPh10Commands> {
public:
    SimUccPh10Commands() : SimObject("CoUCC_PH10Commands", zmk::iidUccPh10Commands) {}

    HRESULT STDMETHODCALLTYPE reserved1() override { return reserved("reserved1"); }
    HRESULT STDMETHODCALLTYPE reserved2() override { return reserved("reserved2"); }
    HRESULT STDMETHODCALLTYPE reserved3() override { return reserved("reserved3"); }
    HRESULT STDMETHODCALLTYPE reserved4() override { return reserved("reserved4"); }
    HRESULT STDMETHODCALLTYPE moveTo(double angleA, double angleB, std::int32_t* ok) override {
        const Outcome outcome = invoke("moveTo", {arg(angleA), arg(angleB)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE InitialiseObject(zmk::IUccLink* link,
                                               zmk::IUccAxisPositionAndStatus* positionStatus) override {
        return invoke("InitialiseObject", {arg(link), arg(positionStatus)}).hr;
    }
    HRESULT STDMETHODCALLTYPE setAutoMode(std::int32_t* ok) override {
        const Outcome outcome = invoke("setAutoMode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE setManualMode(std::int32_t* ok) override {
        const Outcome outcome = invoke("setManualMode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readAngles(double* angleA, double* angleB, std::int32_t* ok) override {
        const Outcome outcome = invoke("readAngles", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        if (outcome.result.ok != 0) {
            putValue(angleA, outcome, 0);
            putValue(angleB, outcome, 1);
        }
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE setupPhc1050(std::int32_t first, std::int32_t probeTriggerEnable,
                                           std::int32_t dampingEnable) override {
        return invoke("setupPhc1050", {arg(first), arg(probeTriggerEnable), arg(dampingEnable)}).hr;
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
};

class SimUccScanningProbeCalibration final : public SimObject<zmk::IUccScanningProbeCalibration> {
public:
    SimUccScanningProbeCalibration()
        : SimObject("CoUCC_scanning_probe_calibration", zmk::iidUccScanningProbeCalibration) {}

    HRESULT STDMETHODCALLTYPE prepare(zmk::IUccLink* link, zmk::IUccAxisPositionAndStatus* positionStatus,
                                      zmk::IUccScanningProbeCalibrationInformation* information,
                                      std::int32_t* ok) override {
        const Outcome outcome = invoke("prepare", {arg(link), arg(positionStatus), arg(information)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE start() override { return invoke("start", {}).hr; }
    HRESULT STDMETHODCALLTYPE reserved3() override { return reserved("reserved3"); }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved5() override { return reserved("reserved5"); }
    HRESULT STDMETHODCALLTYPE setC1(double value) override { return invoke("setC1", {arg(value)}).hr; }
    HRESULT STDMETHODCALLTYPE reserved7() override { return reserved("reserved7"); }
    HRESULT STDMETHODCALLTYPE setC2(double value) override { return invoke("setC2", {arg(value)}).hr; }
    HRESULT STDMETHODCALLTYPE reserved9() override { return reserved("reserved9"); }
    HRESULT STDMETHODCALLTYPE setC3(double value) override { return invoke("setC3", {arg(value)}).hr; }
    HRESULT STDMETHODCALLTYPE reserved11() override { return reserved("reserved11"); }
    HRESULT STDMETHODCALLTYPE setC4(double value) override { return invoke("setC4", {arg(value)}).hr; }
    HRESULT STDMETHODCALLTYPE reserved13() override { return reserved("reserved13"); }
    HRESULT STDMETHODCALLTYPE setC5(double value) override { return invoke("setC5", {arg(value)}).hr; }
    HRESULT STDMETHODCALLTYPE reserved15() override { return reserved("reserved15"); }
    HRESULT STDMETHODCALLTYPE setC6(double value) override { return invoke("setC6", {arg(value)}).hr; }
    HRESULT STDMETHODCALLTYPE reserved17() override { return reserved("reserved17"); }
    HRESULT STDMETHODCALLTYPE setC7(double value) override { return invoke("setC7", {arg(value)}).hr; }
    HRESULT STDMETHODCALLTYPE reserved19() override { return reserved("reserved19"); }
    HRESULT STDMETHODCALLTYPE setV2(std::int32_t index, double value) override {
        return invoke("setV2", {arg(index), arg(value)}).hr;
    }
    HRESULT STDMETHODCALLTYPE reserved21() override { return reserved("reserved21"); }
    HRESULT STDMETHODCALLTYPE setFileName(BSTR setupFile) override {
        return invoke("setFileName", {arg(setupFile)}).hr;
    }
    HRESULT STDMETHODCALLTYPE readState(std::int32_t* state) override {
        const Outcome outcome = invoke("readState", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(state, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved24() override { return reserved("reserved24"); }
    HRESULT STDMETHODCALLTYPE reserved25() override { return reserved("reserved25"); }
    HRESULT STDMETHODCALLTYPE reserved26() override { return reserved("reserved26"); }
    HRESULT STDMETHODCALLTYPE reserved27() override { return reserved("reserved27"); }
    HRESULT STDMETHODCALLTYPE reserved28() override { return reserved("reserved28"); }
    HRESULT STDMETHODCALLTYPE reserved29() override { return reserved("reserved29"); }
    HRESULT STDMETHODCALLTYPE reserved30() override { return reserved("reserved30"); }
    HRESULT STDMETHODCALLTYPE setC8(double value) override { return invoke("setC8", {arg(value)}).hr; }
};

class SimUccScanningProbeCalibrationInformation final
    : public SimObject<zmk::IUccScanningProbeCalibrationInformation> {
public:
    SimUccScanningProbeCalibrationInformation()
        : SimObject("CoUCC_scanning_probe_calibration_information",
                    zmk::iidUccScanningProbeCalibrationInformation) {}

    HRESULT STDMETHODCALLTYPE reserved1() override { return reserved("reserved1"); }
    HRESULT STDMETHODCALLTYPE reserved2() override { return reserved("reserved2"); }
    HRESULT STDMETHODCALLTYPE axisResult(std::uint8_t index, double* value) override {
        const Outcome outcome = invoke("axisResult", {arg(index)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE setA1(std::uint8_t index, double value) override {
        return invoke("setA1", {arg(index), arg(value)}).hr;
    }
    HRESULT STDMETHODCALLTYPE readR1(double* value) override {
        const Outcome outcome = invoke("readR1", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE setS2(double value) override { return invoke("setS2", {arg(value)}).hr; }
    HRESULT STDMETHODCALLTYPE reserved7() override { return reserved("reserved7"); }
    HRESULT STDMETHODCALLTYPE reserved8() override { return reserved("reserved8"); }
    HRESULT STDMETHODCALLTYPE reserved9() override { return reserved("reserved9"); }
    HRESULT STDMETHODCALLTYPE reserved10() override { return reserved("reserved10"); }
    HRESULT STDMETHODCALLTYPE reserved11() override { return reserved("reserved11"); }
    HRESULT STDMETHODCALLTYPE setV1(std::int32_t index, double value) override {
        return invoke("setV1", {arg(index), arg(value)}).hr;
    }
    HRESULT STDMETHODCALLTYPE reserved13() override { return reserved("reserved13"); }
    HRESULT STDMETHODCALLTYPE setM1(std::int32_t value) override { return invoke("setM1", {arg(value)}).hr; }
    HRESULT STDMETHODCALLTYPE reserved15() override { return reserved("reserved15"); }
    HRESULT STDMETHODCALLTYPE setS1(double value) override { return invoke("setS1", {arg(value)}).hr; }
    HRESULT STDMETHODCALLTYPE reserved17() override { return reserved("reserved17"); }
    HRESULT STDMETHODCALLTYPE setK1(std::int32_t index, double value) override {
        return invoke("setK1", {arg(index), arg(value)}).hr;
    }
    HRESULT STDMETHODCALLTYPE reserved19() override { return reserved("reserved19"); }
    HRESULT STDMETHODCALLTYPE reserved20() override { return reserved("reserved20"); }
    HRESULT STDMETHODCALLTYPE reserved21() override { return reserved("reserved21"); }
    HRESULT STDMETHODCALLTYPE reserved22() override { return reserved("reserved22"); }
    HRESULT STDMETHODCALLTYPE readR3(std::int32_t* value) override {
        const Outcome outcome = invoke("readR3", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved24() override { return reserved("reserved24"); }
    HRESULT STDMETHODCALLTYPE reserved25() override { return reserved("reserved25"); }
    HRESULT STDMETHODCALLTYPE reserved26() override { return reserved("reserved26"); }
    HRESULT STDMETHODCALLTYPE reserved27() override { return reserved("reserved27"); }
    HRESULT STDMETHODCALLTYPE reserved28() override { return reserved("reserved28"); }
    HRESULT STDMETHODCALLTYPE reserved29() override { return reserved("reserved29"); }
    HRESULT STDMETHODCALLTYPE reserved30() override { return reserved("reserved30"); }
    HRESULT STDMETHODCALLTYPE reserved31() override { return reserved("reserved31"); }
    HRESULT STDMETHODCALLTYPE reserved32() override { return reserved("reserved32"); }
    HRESULT STDMETHODCALLTYPE reserved33() override { return reserved("reserved33"); }
    HRESULT STDMETHODCALLTYPE reserved34() override { return reserved("reserved34"); }
    HRESULT STDMETHODCALLTYPE reserved35() override { return reserved("reserved35"); }
    HRESULT STDMETHODCALLTYPE reserved36() override { return reserved("reserved36"); }
    HRESULT STDMETHODCALLTYPE reserved37() override { return reserved("reserved37"); }
    HRESULT STDMETHODCALLTYPE reserved38() override { return reserved("reserved38"); }
    HRESULT STDMETHODCALLTYPE reserved39() override { return reserved("reserved39"); }
    HRESULT STDMETHODCALLTYPE reserved40() override { return reserved("reserved40"); }
    HRESULT STDMETHODCALLTYPE readR2(double* value) override {
        const Outcome outcome = invoke("readR2", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
};

class SimUccCmdBlendedMove final : public SimObject<zmk::IUccCmdBlendedMove> {
public:
    SimUccCmdBlendedMove() : SimObject("CoUCC_cmd_blended_move", zmk::iidUccCmdBlendedMove) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, double speed, double touchSpeed, double blendValue,
                                      double x, double y, double z, std::int32_t* ok) override {
        const Outcome outcome = invoke(
            "execute", {arg(link), arg(speed), arg(touchSpeed), arg(blendValue), arg(x), arg(y), arg(z)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        if (auto model = acceptedByModel(outcome))
            model->startMove({Point{x, y, z}}, speed, touchSpeed);
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved3() override { return reserved("reserved3"); }
    HRESULT STDMETHODCALLTYPE reserved4() override { return reserved("reserved4"); }
    HRESULT STDMETHODCALLTYPE reserved5() override { return reserved("reserved5"); }
    HRESULT STDMETHODCALLTYPE reserved6() override { return reserved("reserved6"); }
    HRESULT STDMETHODCALLTYPE reserved7() override { return reserved("reserved7"); }
    HRESULT STDMETHODCALLTYPE reserved8() override { return reserved("reserved8"); }
    HRESULT STDMETHODCALLTYPE reserved9() override { return reserved("reserved9"); }
    HRESULT STDMETHODCALLTYPE reserved10() override { return reserved("reserved10"); }
    HRESULT STDMETHODCALLTYPE reserved11() override { return reserved("reserved11"); }
    HRESULT STDMETHODCALLTYPE executeArray(zmk::IUccLink* link, double speed, double touchSpeed,
                                           double blendValue, const double* x, const double* y,
                                           const double* z, std::int32_t count, std::int32_t* ok) override {
        const Outcome outcome =
            invoke("executeArray", {arg(link), arg(speed), arg(touchSpeed), arg(blendValue),
                                    argArray(x, count), argArray(y, count), argArray(z, count), arg(count)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        if (auto model = acceptedByModel(outcome)) {
            std::vector<Point> points;
            if (x != nullptr && y != nullptr && z != nullptr)
                for (std::int32_t i = 0; i < count; ++i)
                    points.push_back({x[i], y[i], z[i]});
            model->startMove(points, speed, touchSpeed);
        }
        putOk(ok, outcome);
        return outcome.hr;
    }
};

class SimUccCmdDisengageServoMotors final : public SimObject<zmk::IUccCmdDisengageServoMotors> {
public:
    SimUccCmdDisengageServoMotors()
        : SimObject("CoUCC_cmd_disengage_servo_motors", zmk::iidUccCmdDisengageServoMotors) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::int32_t* ok) override {
        const Outcome outcome = invoke("execute", {arg(link)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
};

class SimUccCmdEngageServoMotors final : public SimObject<zmk::IUccCmdEngageServoMotors> {
public:
    SimUccCmdEngageServoMotors()
        : SimObject("CoUCC_cmd_engage_servo_motors", zmk::iidUccCmdEngageServoMotors) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::int32_t* ok) override {
        const Outcome outcome = invoke("execute", {arg(link)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
};

class SimUccCmdAbort final : public SimObject<zmk::IUccCmdAbort> {
public:
    SimUccCmdAbort() : SimObject("CoUCC_cmd_abort", zmk::iidUccCmdAbort) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::int32_t* ok) override {
        const Outcome outcome = invoke("execute", {arg(link)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        if (auto model = acceptedByModel(outcome))
            model->abort();
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
};

class SimUccCmdSetPartDatum final : public SimObject<zmk::IUccCmdSetPartDatum> {
public:
    SimUccCmdSetPartDatum() : SimObject("CoUCC_cmd_set_part_datum", zmk::iidUccCmdSetPartDatum) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::uint8_t axis, double value,
                                      std::int32_t* ok) override {
        const Outcome outcome = invoke("execute", {arg(link), arg(axis), arg(value)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
};

class SimUccCmdEnterPositionalTolerance final : public SimObject<zmk::IUccCmdEnterPositionalTolerance> {
public:
    SimUccCmdEnterPositionalTolerance()
        : SimObject("CoUCC_cmd_enter_positional_tolerance", zmk::iidUccCmdEnterPositionalTolerance) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, double tolerance, std::int32_t* ok) override {
        const Outcome outcome = invoke("execute", {arg(link), arg(tolerance)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
};

class SimUccCmdJoystickEnable final : public SimObject<zmk::IUccCmdJoystickEnable> {
public:
    SimUccCmdJoystickEnable() : SimObject("CoUCC_cmd_joystick_enable", zmk::iidUccCmdJoystickEnable) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::uint8_t enable, std::int32_t* ok) override {
        const Outcome outcome = invoke("execute", {arg(link), arg(enable)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
};

class SimUccCmdReadSystemStatus final : public SimObject<zmk::IUccCmdReadSystemStatus> {
public:
    SimUccCmdReadSystemStatus() : SimObject("CoUCC_cmd_read_system_status", zmk::iidUccCmdReadSystemStatus) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::int32_t* ok) override {
        const Outcome outcome = invoke("execute", {arg(link)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved3() override { return reserved("reserved3"); }
    HRESULT STDMETHODCALLTYPE readSystemUnits(std::uint8_t* value) override {
        const Outcome outcome = invoke("readSystemUnits", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readMachineType(std::uint8_t* value) override {
        const Outcome outcome = invoke("readMachineType", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readProbeType(std::uint8_t* value) override {
        const Outcome outcome = invoke("readProbeType", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readProbeHeadType(std::uint8_t* value) override {
        const Outcome outcome = invoke("readProbeHeadType", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readAutoChanger(std::uint8_t* value) override {
        const Outcome outcome = invoke("readAutoChanger", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readJoystickType(std::uint8_t* value) override {
        const Outcome outcome = invoke("readJoystickType", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readPencilMode(std::uint8_t* value) override {
        const Outcome outcome = invoke("readPencilMode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readDatumStatus(std::uint8_t* value) override {
        const Outcome outcome = invoke("readDatumStatus", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readErrorCorrections(std::uint8_t* value) override {
        const Outcome outcome = invoke("readErrorCorrections", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readProbeLimitOverride(std::uint8_t* value) override {
        const Outcome outcome = invoke("readProbeLimitOverride", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readProbeCalibStatus(std::uint8_t* value) override {
        const Outcome outcome = invoke("readProbeCalibStatus", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readDataFiltering(std::uint8_t* value) override {
        const Outcome outcome = invoke("readDataFiltering", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved16() override { return reserved("reserved16"); }
    HRESULT STDMETHODCALLTYPE reserved17() override { return reserved("reserved17"); }
    HRESULT STDMETHODCALLTYPE reserved18() override { return reserved("reserved18"); }
    HRESULT STDMETHODCALLTYPE reserved19() override { return reserved("reserved19"); }
    HRESULT STDMETHODCALLTYPE reserved20() override { return reserved("reserved20"); }
    HRESULT STDMETHODCALLTYPE reserved21() override { return reserved("reserved21"); }
    HRESULT STDMETHODCALLTYPE reserved22() override { return reserved("reserved22"); }
    HRESULT STDMETHODCALLTYPE readXySquareness(double* value) override {
        const Outcome outcome = invoke("readXySquareness", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readYzSquareness(double* value) override {
        const Outcome outcome = invoke("readYzSquareness", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readZxSquareness(double* value) override {
        const Outcome outcome = invoke("readZxSquareness", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorX0(double* value) override {
        const Outcome outcome = invoke("readOrthoVectorX0", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorX1(double* value) override {
        const Outcome outcome = invoke("readOrthoVectorX1", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorX2(double* value) override {
        const Outcome outcome = invoke("readOrthoVectorX2", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorY0(double* value) override {
        const Outcome outcome = invoke("readOrthoVectorY0", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorY1(double* value) override {
        const Outcome outcome = invoke("readOrthoVectorY1", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorY2(double* value) override {
        const Outcome outcome = invoke("readOrthoVectorY2", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorZ0(double* value) override {
        const Outcome outcome = invoke("readOrthoVectorZ0", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorZ1(double* value) override {
        const Outcome outcome = invoke("readOrthoVectorZ1", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readOrthoVectorZ2(double* value) override {
        const Outcome outcome = invoke("readOrthoVectorZ2", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readXFilterConstant1(double* value) override {
        const Outcome outcome = invoke("readXFilterConstant1", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readXFilterConstant2(double* value) override {
        const Outcome outcome = invoke("readXFilterConstant2", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readXFilterConstant3(double* value) override {
        const Outcome outcome = invoke("readXFilterConstant3", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readXFilterConstant4(double* value) override {
        const Outcome outcome = invoke("readXFilterConstant4", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readYFilterConstant1(double* value) override {
        const Outcome outcome = invoke("readYFilterConstant1", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readYFilterConstant2(double* value) override {
        const Outcome outcome = invoke("readYFilterConstant2", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readYFilterConstant3(double* value) override {
        const Outcome outcome = invoke("readYFilterConstant3", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readYFilterConstant4(double* value) override {
        const Outcome outcome = invoke("readYFilterConstant4", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readZFilterConstant1(double* value) override {
        const Outcome outcome = invoke("readZFilterConstant1", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readZFilterConstant2(double* value) override {
        const Outcome outcome = invoke("readZFilterConstant2", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readZFilterConstant3(double* value) override {
        const Outcome outcome = invoke("readZFilterConstant3", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readZFilterConstant4(double* value) override {
        const Outcome outcome = invoke("readZFilterConstant4", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readProbeFilterConstant1(double* value) override {
        const Outcome outcome = invoke("readProbeFilterConstant1", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readProbeFilterConstant2(double* value) override {
        const Outcome outcome = invoke("readProbeFilterConstant2", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readProbeFilterConstant3(double* value) override {
        const Outcome outcome = invoke("readProbeFilterConstant3", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readProbeFilterConstant4(double* value) override {
        const Outcome outcome = invoke("readProbeFilterConstant4", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readXProportionalGain(double* value) override {
        const Outcome outcome = invoke("readXProportionalGain", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readYProportionalGain(double* value) override {
        const Outcome outcome = invoke("readYProportionalGain", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readZProportionalGain(double* value) override {
        const Outcome outcome = invoke("readZProportionalGain", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE readProbeProportionalGain(double* value) override {
        const Outcome outcome = invoke("readProbeProportionalGain", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(value, outcome, 0);
        return outcome.hr;
    }
};

class SimUccCmdCircularMove final : public SimObject<zmk::IUccCmdCircularMove> {
public:
    SimUccCmdCircularMove() : SimObject("CoUCC_cmd_circular_move", zmk::iidUccCmdCircularMove) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, double angle, double speed, double centreX,
                                      double centreY, double centreZ, double axisI, double axisJ,
                                      double axisK, std::int32_t* ok) override {
        const Outcome outcome =
            invoke("execute", {arg(link), arg(angle), arg(speed), arg(centreX), arg(centreY), arg(centreZ),
                               arg(axisI), arg(axisJ), arg(axisK)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
};

class SimUccCmdEnterBackoffParameters final : public SimObject<zmk::IUccCmdEnterBackoffParameters> {
public:
    SimUccCmdEnterBackoffParameters()
        : SimObject("CoUCC_cmd_enter_backoff_parameters", zmk::iidUccCmdEnterBackoffParameters) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, double backoffSpeed, double backoffDistance,
                                      std::int32_t* ok) override {
        const Outcome outcome = invoke("execute", {arg(link), arg(backoffSpeed), arg(backoffDistance)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        if (auto model = acceptedByModel(outcome))
            model->setBackOff(backoffSpeed, backoffDistance);
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
};

class SimUccCmdMcuReadStatus final : public SimObject<zmk::IUccCmdMcuReadStatus> {
public:
    SimUccCmdMcuReadStatus() : SimObject("CoUCC_cmd_mcu_read_status", zmk::iidUccCmdMcuReadStatus) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::int32_t* ok) override {
        const Outcome outcome = invoke("execute", {arg(link)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved3() override { return reserved("reserved3"); }
    HRESULT STDMETHODCALLTYPE reserved4() override { return reserved("reserved4"); }
    HRESULT STDMETHODCALLTYPE reserved5() override { return reserved("reserved5"); }
    HRESULT STDMETHODCALLTYPE reserved6() override { return reserved("reserved6"); }
    HRESULT STDMETHODCALLTYPE reserved7() override { return reserved("reserved7"); }
    HRESULT STDMETHODCALLTYPE reserved8() override { return reserved("reserved8"); }
    HRESULT STDMETHODCALLTYPE mcuMode(std::int32_t* mode) override {
        const Outcome outcome = invoke("mcuMode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(mode, outcome, 0);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE reserved10() override { return reserved("reserved10"); }
    HRESULT STDMETHODCALLTYPE mcuType(std::int32_t* type) override {
        const Outcome outcome = invoke("mcuType", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(type, outcome, 0);
        return outcome.hr;
    }
};

class SimUccCmdMcuSetMode final : public SimObject<zmk::IUccCmdMcuSetMode> {
public:
    SimUccCmdMcuSetMode() : SimObject("CoUCC_cmd_mcu_set_mode", zmk::iidUccCmdMcuSetMode) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::uint8_t mode, std::int32_t constant,
                                      std::int32_t* ok) override {
        const Outcome outcome = invoke("execute", {arg(link), arg(mode), arg(constant)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
};

class SimUccCmdJoystickReadEnableState final : public SimObject<zmk::IUccCmdJoystickReadEnableState> {
public:
    SimUccCmdJoystickReadEnableState()
        : SimObject("CoUCC_cmd_joystick_read_enable_state", zmk::iidUccCmdJoystickReadEnableState) {}

    HRESULT STDMETHODCALLTYPE execute(zmk::IUccLink* link, std::int32_t* ok) override {
        const Outcome outcome = invoke("execute", {arg(link)});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putOk(ok, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE errorCode(std::int32_t* code) override {
        const Outcome outcome = invoke("errorCode", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putCode(code, outcome);
        return outcome.hr;
    }
    HRESULT STDMETHODCALLTYPE enableState(std::uint8_t* state) override {
        const Outcome outcome = invoke("enableState", {});
        if (FAILED(outcome.hr))
            return outcome.hr;
        putValue(state, outcome, 0);
        return outcome.hr;
    }
};

} // namespace

IUnknown* makeSimObject(const zmk::Guid& clsid) {
    if (clsid == zmk::clsidUccError)
        return (new SimUccError())->unknown();
    if (clsid == zmk::clsidUccLink)
        return (new SimUccLink())->unknown();
    if (clsid == zmk::clsidUccMcuAssessor)
        return (new SimUccMcuAssessor())->unknown();
    if (clsid == zmk::clsidUccConfiguration)
        return (new SimUccConfiguration())->unknown();
    if (clsid == zmk::clsidErrorCorrections)
        return (new SimErrorCorrections())->unknown();
    if (clsid == zmk::clsidHoming)
        return (new SimHoming())->unknown();
    if (clsid == zmk::clsidUccAxisPositionAndStatus)
        return (new SimUccAxisPositionAndStatus())->unknown();
    if (clsid == zmk::clsidUccHome)
        return (new SimUccHome())->unknown();
    if (clsid == zmk::clsidUccPh10Commands)
        return (new SimUccPh10Commands())->unknown();
    if (clsid == zmk::clsidUccScanningProbeCalibration)
        return (new SimUccScanningProbeCalibration())->unknown();
    if (clsid == zmk::clsidUccScanningProbeCalibrationInformation)
        return (new SimUccScanningProbeCalibrationInformation())->unknown();
    if (clsid == zmk::clsidUccCmdBlendedMove)
        return (new SimUccCmdBlendedMove())->unknown();
    if (clsid == zmk::clsidUccCmdDisengageServoMotors)
        return (new SimUccCmdDisengageServoMotors())->unknown();
    if (clsid == zmk::clsidUccCmdEngageServoMotors)
        return (new SimUccCmdEngageServoMotors())->unknown();
    if (clsid == zmk::clsidUccCmdAbort)
        return (new SimUccCmdAbort())->unknown();
    if (clsid == zmk::clsidUccCmdSetPartDatum)
        return (new SimUccCmdSetPartDatum())->unknown();
    if (clsid == zmk::clsidUccCmdEnterPositionalTolerance)
        return (new SimUccCmdEnterPositionalTolerance())->unknown();
    if (clsid == zmk::clsidUccCmdJoystickEnable)
        return (new SimUccCmdJoystickEnable())->unknown();
    if (clsid == zmk::clsidUccCmdReadSystemStatus)
        return (new SimUccCmdReadSystemStatus())->unknown();
    if (clsid == zmk::clsidUccCmdCircularMove)
        return (new SimUccCmdCircularMove())->unknown();
    if (clsid == zmk::clsidUccCmdEnterBackoffParameters)
        return (new SimUccCmdEnterBackoffParameters())->unknown();
    if (clsid == zmk::clsidUccCmdMcuReadStatus)
        return (new SimUccCmdMcuReadStatus())->unknown();
    if (clsid == zmk::clsidUccCmdMcuSetMode)
        return (new SimUccCmdMcuSetMode())->unknown();
    if (clsid == zmk::clsidUccCmdJoystickReadEnableState)
        return (new SimUccCmdJoystickReadEnableState())->unknown();
    return nullptr;
}

} // namespace uccsim
