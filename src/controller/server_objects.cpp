/*
 * Turns failed HRESULTs into ServerCallFailed exceptions that carry both the code and the
 * operation's name. It creates server objects through Platform::createObject from a ServerClass
 * description, and owns BSTRs through Bstr, which frees them with SysFreeString. The typed createX
 * functions only fix the interface type for createServerObject. errorText brings these together:
 * it creates an error object, lets a Bstr own the returned text, and hands a wide view of it to
 * the platform for conversion.
 */
#include "controller/server_objects.h"

#include <cstdio>

namespace zmk {

namespace {

// The HRESULT is cast to unsigned so that failure codes, which are negative as signed values,
// print as eight hex digits. For example, E_FAIL with "Open" gives "Open failed (HRESULT
// 0x80004005)". The 16-byte buffer holds those eight digits and the terminating NUL.
std::string failureText(HRESULT hr, const std::string& what) {
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
    return what + " failed (HRESULT 0x" + code + ")";
}

} // namespace

// The message is built once, for what(). The raw code and the operation name are also kept, so
// that serverFailureText can format them again.
ServerCallFailed::ServerCallFailed(HRESULT hr, const std::string& operation)
    : std::runtime_error(failureText(hr, operation)), hresult_(hr), operation_(operation) {}

// Unlike what(), this adds the platform's system description of the HRESULT after a colon, so it
// needs a Platform at hand.
std::string serverFailureText(Platform& platform, const ServerCallFailed& failure) {
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(failure.hresult()));
    return failure.operation() + " failed, HRESULT 0x" + code + ": " +
           platform.systemErrorText(failure.hresult());
}

// A null operation name falls back to the text "server call" rather than building a std::string
// from a null pointer.
void throwServerCallFailed(HRESULT hr, const char* what) {
    throw ServerCallFailed(hr, what != nullptr ? what : "server call");
}

// The returned pointer is adopted before hr is tested. If a failing call still handed back an
// object, the ComPtr then releases it while the exception propagates. A success code with a null
// object is reported as E_POINTER.
ComPtr<IDispatch> createServerObject(Platform& platform, const ServerClass& serverClass) {
    void* object = nullptr;
    const HRESULT hr = platform.createObject(serverClass.clsid, serverClass.iid, &object);
    auto result = ComPtr<IDispatch>::adopt(static_cast<IDispatch*>(object));
    if (FAILED(hr))
        throw ServerCallFailed(hr, std::string(serverClass.name) + " creation");
    if (!result)
        throw ServerCallFailed(E_POINTER, std::string(serverClass.name) + " creation gave no object");
    return result;
}

// Each createX function differs only in the interface type it passes to createServerObject.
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

// SysAllocStringLen copies exactly text.size() UTF-16 units, so the text needs no terminating NUL
// of its own. The static_assert guards the reinterpret_cast between char16_t and OLECHAR. A null
// result is reported as E_OUTOFMEMORY.
Bstr::Bstr(std::u16string_view text) {
    static_assert(sizeof(OLECHAR) == sizeof(char16_t));
    text_ = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
    if (text_ == nullptr)
        throw ServerCallFailed(E_OUTOFMEMORY, "text allocation");
}

Bstr::Bstr(Bstr&& other) noexcept : text_(other.text_) {
    other.text_ = nullptr;
}

// The self-move check prevents reset() from freeing the very string that is about to be taken
// over.
Bstr& Bstr::operator=(Bstr&& other) noexcept {
    if (this != &other) {
        reset();
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

// The current string is freed before its address is handed out, so a server call that overwrites
// the out-parameter cannot leak it.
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

// A null BSTR is treated as empty text. The length comes from SysStringLen, not from a NUL scan,
// so embedded NULs are kept.
std::u16string_view wideView(BSTR text) {
    if (text == nullptr)
        return {};
    return {reinterpret_cast<const char16_t*>(text), SysStringLen(text)};
}

// Each call creates its own error object. The BSTR stays owned by text until the function returns,
// after fromWideText has produced the narrow copy.
std::string errorText(Platform& platform, std::int32_t code) {
    ComPtr<IUccError> errorObject = createError(platform);
    Bstr text;
    check(errorObject->errorText(code, text.put()), "CoUCC_error.errorText");
    return platform.fromWideText(wideView(text.get()));
}

} // namespace zmk
