#include "status/status_read.h"

#include "controller/command_routine.h"

namespace zmk {
namespace {

// One MCU state value watched between polls: a change to a non-zero value reports `eventCode`. The read
// is a template argument, so each value is read by a direct call rather than through a table of member
// pointers (this runs on every poll). False when a read fails: the detection stops there.
template <HRESULT (STDMETHODCALLTYPE IUccMcuState::*Read)(std::int32_t*)>
bool watchValue(IUccMcuState& mcu, std::int32_t& watched, std::uint8_t eventCode, std::uint8_t& mcuEvent) {
    std::int32_t value = 0;
    const HRESULT hr = (mcu.*Read)(&value);
    if (value == watched && SUCCEEDED(hr)) [[likely]]
        return true;
    if (FAILED(hr))
        return false;
    std::int32_t remembered = 0;
    if (FAILED((mcu.*Read)(&remembered)))
        return false;
    watched = remembered;
    if (FAILED((mcu.*Read)(&value)))
        return false;
    if (value != 0)
        mcuEvent = eventCode;
    return true;
}

// An MCU state that cannot be read, whether the server reports it or the call itself fails, is not an
// error: the detection stops there and the status read goes on. Events found before are kept.
void detectMcuEvents(DriverContext& ctx, std::uint8_t& mcuEvent) {
    DriverState& st = ctx.state;
    IUccMcuState* received = nullptr;
    std::int32_t ok = 0;
    const HRESULT hr = st.mcuAssessorObject->readMcuState(&received, &ok);
    const auto state = ComPtr<IUccMcuState>::adopt(received); // released on every path, a failing one too
    if (FAILED(hr) || ok == 0 || !state)
        return;
    // The values in watch order, with the event code each reports.
    IUccMcuState& mcu = *state.get();
    auto& watched = st.mcuWatchedValues;
    if (!watchValue<&IUccMcuState::mcuValue1>(mcu, watched[0], 4, mcuEvent))
        return;
    if (!watchValue<&IUccMcuState::mcuValue3>(mcu, watched[1], 5, mcuEvent))
        return;
    if (!watchValue<&IUccMcuState::mcuValue5>(mcu, watched[2], 6, mcuEvent))
        return;
    if (!watchValue<&IUccMcuState::mcuValue7>(mcu, watched[3], 7, mcuEvent))
        return;
    if (!watchValue<&IUccMcuState::mcuValue53>(mcu, watched[4], 1, mcuEvent))
        return;
    if (!watchValue<&IUccMcuState::mcuValue23>(mcu, watched[5], 3, mcuEvent))
        return;
    watchValue<&IUccMcuState::mcuValue21>(mcu, watched[6], 2, mcuEvent);
}

std::int32_t statusFailure(DriverContext& ctx, std::string_view prefix) {
    return reportLastError(ctx, ctx.state.positionStatusObject.get(), MessageForm::codeAndText, prefix);
}

} // namespace

std::int32_t readControllerStatus(DriverContext& ctx, Triple& positionMm,
                                  std::array<std::uint8_t, 8>& extendedStatus, std::uint8_t& mcuEvent) {
    DriverState& st = ctx.state;
    mcuEvent = 0;
    if (!st.positionStatusObject || !st.mcuAssessorObject)
        throw ServerCallFailed(E_POINTER, "status read without the status objects");
    if (!st.datumSearchActive)
        detectMcuEvents(ctx, mcuEvent);
    std::int32_t ok = 0;
    check(st.positionStatusObject->updateStatus(&ok), "UCC_axis_position_and_status.updateStatus");
    if (ok == 0)
        return statusFailure(ctx, "*** Error in update status is: ");
    ok = 0;
    check(st.positionStatusObject->readPosition(&positionMm[0], &positionMm[1], &positionMm[2], &ok),
          "UCC_axis_position_and_status.readPosition");
    if (ok == 0)
        return statusFailure(ctx, "*** Error in read position is: ");
    std::array<std::uint8_t, 8> bytes{};
    ok = 0;
    check(st.positionStatusObject->readExtendedStatus(bytes.data(), &ok),
          "UCC_axis_position_and_status.readExtendedStatus");
    if (ok == 0)
        return statusFailure(ctx, "*** Error in read extended status is: ");
    extendedStatus = bytes;
    return 0;
}

} // namespace zmk
