#include "status/status_read.h"

#include "controller/command_routine.h"

namespace zmk {
namespace {

// The MCU state values watched between polls, in watch order, with the event code each reports.
struct WatchedValue {
    HRESULT (STDMETHODCALLTYPE IUccMcuState::*read)(std::int32_t*);
    std::uint8_t eventCode;
};

const WatchedValue watchedValues[7] = {
    {&IUccMcuState::mcuValue1, 4},  {&IUccMcuState::mcuValue3, 5},  {&IUccMcuState::mcuValue5, 6},
    {&IUccMcuState::mcuValue7, 7},  {&IUccMcuState::mcuValue53, 1}, {&IUccMcuState::mcuValue23, 3},
    {&IUccMcuState::mcuValue21, 2},
};

// An MCU state that cannot be read, whether the server reports it or the call itself fails, is not an
// error: the detection stops there and the status read goes on. Events found before are kept.
void detectMcuEvents(DriverContext& ctx, std::uint8_t& mcuEvent) {
    DriverState& st = ctx.state;
    ComPtr<IUccMcuState> state;
    std::int32_t ok = 0;
    if (FAILED(st.mcuAssessorObject->readMcuState(state.put(), &ok)) || ok == 0 || !state)
        return;
    for (std::size_t i = 0; i < 7; ++i) {
        IUccMcuState* mcu = state.get();
        const auto read = watchedValues[i].read;
        std::int32_t value = 0;
        if (FAILED((mcu->*read)(&value)))
            return;
        if (value == st.mcuWatchedValues[i])
            continue;
        std::int32_t remembered = 0;
        if (FAILED((mcu->*read)(&remembered)))
            return;
        st.mcuWatchedValues[i] = remembered;
        if (FAILED((mcu->*read)(&value)))
            return;
        if (value != 0)
            mcuEvent = watchedValues[i].eventCode;
    }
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
