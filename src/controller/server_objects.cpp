#include "controller/server_objects.h"

#include <cstdio>

namespace zmk {

namespace {

std::string failureText(HRESULT hr, const std::string& what) {
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
    return what + " failed (HRESULT 0x" + code + ")";
}

} // namespace

ServerCallFailed::ServerCallFailed(HRESULT hr, const std::string& what)
    : std::runtime_error(failureText(hr, what)), hresult_(hr) {}

void throwServerCallFailed(HRESULT hr, const char* what) {
    throw ServerCallFailed(hr, what != nullptr ? what : "server call");
}

ComPtr<IDispatch> createServerObject(Platform& platform, const ServerClass& serverClass) {
    void* object = nullptr;
    const HRESULT hr = platform.createObject(serverClass.clsid, serverClass.iid, &object);
    auto result = ComPtr<IDispatch>::adopt(static_cast<IDispatch*>(object));
    check(hr, serverClass.name);
    if (!result)
        throw ServerCallFailed(E_POINTER, std::string(serverClass.name) + " creation gave no object");
    return result;
}

ComPtr<IUccError> createError(Platform& platform) {
    return createServerObject<IUccError>(platform);
}
ComPtr<IUccLink> createLink(Platform& platform) {
    return createServerObject<IUccLink>(platform);
}
ComPtr<IUccMcuAssessor> createMcuAssessor(Platform& platform) {
    return createServerObject<IUccMcuAssessor>(platform);
}
ComPtr<IUccConfiguration> createConfiguration(Platform& platform) {
    return createServerObject<IUccConfiguration>(platform);
}
ComPtr<IErrorCorrections> createErrorCorrections(Platform& platform) {
    return createServerObject<IErrorCorrections>(platform);
}
ComPtr<IHoming> createHoming(Platform& platform) {
    return createServerObject<IHoming>(platform);
}
ComPtr<IUccAxisPositionAndStatus> createAxisPositionAndStatus(Platform& platform) {
    return createServerObject<IUccAxisPositionAndStatus>(platform);
}
ComPtr<IUccHome> createHome(Platform& platform) {
    return createServerObject<IUccHome>(platform);
}
ComPtr<IUccPh10Commands> createPh10Commands(Platform& platform) {
    return createServerObject<IUccPh10Commands>(platform);
}
ComPtr<IUccScanningProbeCalibration> createScanningProbeCalibration(Platform& platform) {
    return createServerObject<IUccScanningProbeCalibration>(platform);
}
ComPtr<IUccScanningProbeCalibrationInformation>
createScanningProbeCalibrationInformation(Platform& platform) {
    return createServerObject<IUccScanningProbeCalibrationInformation>(platform);
}
ComPtr<IUccCmdBlendedMove> createBlendedMove(Platform& platform) {
    return createServerObject<IUccCmdBlendedMove>(platform);
}
ComPtr<IUccCmdDisengageServoMotors> createDisengageServoMotors(Platform& platform) {
    return createServerObject<IUccCmdDisengageServoMotors>(platform);
}
ComPtr<IUccCmdEngageServoMotors> createEngageServoMotors(Platform& platform) {
    return createServerObject<IUccCmdEngageServoMotors>(platform);
}
ComPtr<IUccCmdAbort> createAbort(Platform& platform) {
    return createServerObject<IUccCmdAbort>(platform);
}
ComPtr<IUccCmdSetPartDatum> createSetPartDatum(Platform& platform) {
    return createServerObject<IUccCmdSetPartDatum>(platform);
}
ComPtr<IUccCmdEnterPositionalTolerance> createEnterPositionalTolerance(Platform& platform) {
    return createServerObject<IUccCmdEnterPositionalTolerance>(platform);
}
ComPtr<IUccCmdJoystickEnable> createJoystickEnable(Platform& platform) {
    return createServerObject<IUccCmdJoystickEnable>(platform);
}
ComPtr<IUccCmdReadSystemStatus> createReadSystemStatus(Platform& platform) {
    return createServerObject<IUccCmdReadSystemStatus>(platform);
}
ComPtr<IUccCmdCircularMove> createCircularMove(Platform& platform) {
    return createServerObject<IUccCmdCircularMove>(platform);
}
ComPtr<IUccCmdEnterBackoffParameters> createEnterBackoffParameters(Platform& platform) {
    return createServerObject<IUccCmdEnterBackoffParameters>(platform);
}
ComPtr<IUccCmdMcuReadStatus> createMcuReadStatus(Platform& platform) {
    return createServerObject<IUccCmdMcuReadStatus>(platform);
}
ComPtr<IUccCmdMcuSetMode> createMcuSetMode(Platform& platform) {
    return createServerObject<IUccCmdMcuSetMode>(platform);
}
ComPtr<IUccCmdJoystickReadEnableState> createJoystickReadEnableState(Platform& platform) {
    return createServerObject<IUccCmdJoystickReadEnableState>(platform);
}

Bstr::Bstr(std::string_view text) {
    std::basic_string<OLECHAR> wide;
    wide.reserve(text.size());
    for (char ch : text)
        wide.push_back(static_cast<OLECHAR>(static_cast<unsigned char>(ch)));
    text_ = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (text_ == nullptr)
        throw ServerCallFailed(E_OUTOFMEMORY, "text allocation");
}

Bstr::Bstr(Bstr&& other) noexcept : text_(other.text_) {
    other.text_ = nullptr;
}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
    if (this != &other) {
        reset();
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

BSTR* Bstr::put() {
    reset();
    return &text_;
}

void Bstr::reset() {
    if (text_ != nullptr) {
        SysFreeString(text_);
        text_ = nullptr;
    }
}

std::string narrowText(BSTR text) {
    std::string result;
    const UINT length = SysStringLen(text);
    result.reserve(length);
    for (UINT i = 0; i < length; ++i) {
        const auto unit = static_cast<std::uint16_t>(text[i]);
        result.push_back(unit <= 0xFF ? static_cast<char>(static_cast<unsigned char>(unit)) : '?');
    }
    return result;
}

std::string errorText(Platform& platform, std::int32_t code) {
    ComPtr<IUccError> errorObject = createError(platform);
    Bstr text;
    check(errorObject->errorText(code, text.put()), "CoUCC_error.errorText");
    return narrowText(text.get());
}

} // namespace zmk
