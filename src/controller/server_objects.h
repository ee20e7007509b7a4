#pragma once
// Creating the UCC server's objects, checking the status of every server call, and the server's error
// texts. A failed creation or a failing status is a failure of the call itself: it throws
// ServerCallFailed, which aborts the operation in progress and is caught at the export boundary.

#include "controller/com_ptr.h"
#include "controller/server_classes.h"
#include "controller/server_interfaces.h"
#include "platform/platform.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zmk {

class ServerCallFailed : public std::runtime_error {
public:
    ServerCallFailed(HRESULT hr, const std::string& operation);
    HRESULT hresult() const { return hresult_; }
    // What failed: the class whose object could not be made ("CoUCC_link creation") or the operation.
    const std::string& operation() const { return operation_; }

private:
    HRESULT hresult_;
    std::string operation_;
};

// Throws ServerCallFailed naming `what`.
[[noreturn]] void throwServerCallFailed(HRESULT hr, const char* what);

// The text naming a failed server call: what failed, the HRESULT in hex and the system's text for it,
// e.g. "CoUCC_link creation failed, HRESULT 0x80040154: Class not registered".
std::string serverFailureText(Platform& platform, const ServerCallFailed& failure);

// Throws ServerCallFailed naming `what` when hr is a failure status; success statuses (S_OK, S_FALSE) pass.
// Inline: every server call goes through it, eleven times per idle poll.
inline void check(HRESULT hr, const char* what) {
    if (FAILED(hr)) [[unlikely]]
        throwServerCallFailed(hr, what);
}

// The same for an operation of interface I, named in the failure as "<class>.<operation>".
template <class I> void checkOn(HRESULT hr, const char* operation) {
    if (FAILED(hr))
        throw ServerCallFailed(hr, std::string(ServerClassOf<I>::name) + "." + operation);
}

// Creates an object of the interface's class (class context 5 on Windows) and asks it for its interface.
// Throws ServerCallFailed when the creation fails or yields no object.
ComPtr<IDispatch> createServerObject(Platform& platform, const ServerClass& serverClass);
template <class I> ComPtr<I> createServerObject(Platform& platform) {
    using Class = ServerClassOf<I>;
    void* object = nullptr;
    const HRESULT hr = platform.createObject(Class::clsid, Class::iid, &object);
    auto result = ComPtr<I>::adopt(static_cast<I*>(object));
    if (FAILED(hr))
        throw ServerCallFailed(hr, std::string(Class::name) + " creation");
    if (!result)
        throw ServerCallFailed(E_POINTER, std::string(Class::name) + " creation gave no object");
    return result;
}

// One creation routine per class.
ComPtr<IUccError> createError(Platform& platform);
ComPtr<IUccLink> createLink(Platform& platform);
ComPtr<IUccMcuAssessor> createMcuAssessor(Platform& platform);
ComPtr<IUccConfiguration> createConfiguration(Platform& platform);
ComPtr<IErrorCorrections> createErrorCorrections(Platform& platform);
ComPtr<IHoming> createHoming(Platform& platform);
ComPtr<IUccAxisPositionAndStatus> createAxisPositionAndStatus(Platform& platform);
ComPtr<IUccHome> createHome(Platform& platform);
ComPtr<IUccPh10Commands> createPh10Commands(Platform& platform);
ComPtr<IUccScanningProbeCalibration> createScanningProbeCalibration(Platform& platform);
ComPtr<IUccScanningProbeCalibrationInformation> createScanningProbeCalibrationInformation(Platform& platform);
ComPtr<IUccCmdBlendedMove> createBlendedMove(Platform& platform);
ComPtr<IUccCmdDisengageServoMotors> createDisengageServoMotors(Platform& platform);
ComPtr<IUccCmdEngageServoMotors> createEngageServoMotors(Platform& platform);
ComPtr<IUccCmdAbort> createAbort(Platform& platform);
ComPtr<IUccCmdSetPartDatum> createSetPartDatum(Platform& platform);
ComPtr<IUccCmdEnterPositionalTolerance> createEnterPositionalTolerance(Platform& platform);
ComPtr<IUccCmdJoystickEnable> createJoystickEnable(Platform& platform);
ComPtr<IUccCmdReadSystemStatus> createReadSystemStatus(Platform& platform);
ComPtr<IUccCmdCircularMove> createCircularMove(Platform& platform);
ComPtr<IUccCmdEnterBackoffParameters> createEnterBackoffParameters(Platform& platform);
ComPtr<IUccCmdMcuReadStatus> createMcuReadStatus(Platform& platform);
ComPtr<IUccCmdMcuSetMode> createMcuSetMode(Platform& platform);
ComPtr<IUccCmdJoystickReadEnableState> createJoystickReadEnableState(Platform& platform);

// A BSTR owned by this holder (freed with SysFreeString).
class Bstr {
public:
    Bstr() = default;
    // A copy of the wide text (8-bit texts are widened by the platform, in the system code page).
    explicit Bstr(std::u16string_view text);
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept;
    Bstr& operator=(Bstr&& other) noexcept;
    ~Bstr() { reset(); }

    BSTR get() const { return text_; }
    // For an out parameter: frees the current text and returns the slot to receive a new one.
    BSTR* put();
    void reset();

private:
    BSTR text_ = nullptr;
};

// The units of a BSTR as a view (null gives an empty view); valid while the BSTR lives.
std::u16string_view wideView(BSTR text);

// The server's text for an error code: creates a CoUCC_error object, looks the code up, converts the text
// to 8-bit in the system code page, frees it and releases the object.
std::string errorText(Platform& platform, std::int32_t code);

} // namespace zmk
