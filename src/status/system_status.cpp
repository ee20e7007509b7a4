/*
 * Reads the controller's long system status. It executes a read-system-status command over the
 * link object, then pulls 12 byte fields and 32 real fields through two tables of member-function
 * pointers into a SystemStatusRecord. A failure that the command reports itself goes through
 * reportCommandError. The field reads fill a copy, and the caller's record is replaced only after
 * all of them have run.
 */
#include "status/system_status.h"

#include "controller/command_routine.h"

namespace zmk {
namespace {

using ByteRead = HRESULT (STDMETHODCALLTYPE IUccCmdReadSystemStatus::*)(std::uint8_t*);
using RealRead = HRESULT (STDMETHODCALLTYPE IUccCmdReadSystemStatus::*)(double*);

// Entry i is read into bytes[i], so the order and the count of 12 must match
// SystemStatusRecord::bytes and its comment.
constexpr ByteRead byteReads[12] = {
    &IUccCmdReadSystemStatus::readSystemUnits,      &IUccCmdReadSystemStatus::readMachineType,
    &IUccCmdReadSystemStatus::readProbeType,        &IUccCmdReadSystemStatus::readProbeHeadType,
    &IUccCmdReadSystemStatus::readAutoChanger,      &IUccCmdReadSystemStatus::readJoystickType,
    &IUccCmdReadSystemStatus::readPencilMode,       &IUccCmdReadSystemStatus::readDatumStatus,
    &IUccCmdReadSystemStatus::readErrorCorrections, &IUccCmdReadSystemStatus::readProbeLimitOverride,
    &IUccCmdReadSystemStatus::readProbeCalibStatus, &IUccCmdReadSystemStatus::readDataFiltering,
};

// Entry i fills reals[i]: 3 squareness values, 9 orthogonality components, 16 filter constants and
// 4 gains, 32 in all, matching SystemStatusRecord::reals.
constexpr RealRead realReads[32] = {
    &IUccCmdReadSystemStatus::readXySquareness,         &IUccCmdReadSystemStatus::readYzSquareness,
    &IUccCmdReadSystemStatus::readZxSquareness,         &IUccCmdReadSystemStatus::readOrthoVectorX0,
    &IUccCmdReadSystemStatus::readOrthoVectorX1,        &IUccCmdReadSystemStatus::readOrthoVectorX2,
    &IUccCmdReadSystemStatus::readOrthoVectorY0,        &IUccCmdReadSystemStatus::readOrthoVectorY1,
    &IUccCmdReadSystemStatus::readOrthoVectorY2,        &IUccCmdReadSystemStatus::readOrthoVectorZ0,
    &IUccCmdReadSystemStatus::readOrthoVectorZ1,        &IUccCmdReadSystemStatus::readOrthoVectorZ2,
    &IUccCmdReadSystemStatus::readXFilterConstant1,     &IUccCmdReadSystemStatus::readXFilterConstant2,
    &IUccCmdReadSystemStatus::readXFilterConstant3,     &IUccCmdReadSystemStatus::readXFilterConstant4,
    &IUccCmdReadSystemStatus::readYFilterConstant1,     &IUccCmdReadSystemStatus::readYFilterConstant2,
    &IUccCmdReadSystemStatus::readYFilterConstant3,     &IUccCmdReadSystemStatus::readYFilterConstant4,
    &IUccCmdReadSystemStatus::readZFilterConstant1,     &IUccCmdReadSystemStatus::readZFilterConstant2,
    &IUccCmdReadSystemStatus::readZFilterConstant3,     &IUccCmdReadSystemStatus::readZFilterConstant4,
    &IUccCmdReadSystemStatus::readProbeFilterConstant1, &IUccCmdReadSystemStatus::readProbeFilterConstant2,
    &IUccCmdReadSystemStatus::readProbeFilterConstant3, &IUccCmdReadSystemStatus::readProbeFilterConstant4,
    &IUccCmdReadSystemStatus::readXProportionalGain,    &IUccCmdReadSystemStatus::readYProportionalGain,
    &IUccCmdReadSystemStatus::readZProportionalGain,    &IUccCmdReadSystemStatus::readProbeProportionalGain,
};

} // namespace

std::int32_t readSystemStatus(DriverContext& ctx, SystemStatusRecord& record) {
    auto command = createReadSystemStatus(ctx.platform);
    std::int32_t ok = 0;
    // Here ok == 0 is the command's own failure, separate from a failing HRESULT, which check
    // handles.
    check(command->execute(ctx.state.linkObject.get(), &ok), "UCC_cmd_read_system_status.execute");
    if (ok == 0) {
        std::int32_t code = 0;
        check(command->errorCode(&code), "UCC_cmd_read_system_status.errorCode");
        return reportCommandError(ctx, "Error in read position is: ", code);
    }
    // Read into a copy so that a failing read leaves the caller's record as it was.
    SystemStatusRecord fresh = record;
    // A raw pointer is needed for the ->* call through the tables.
    IUccCmdReadSystemStatus* status = command.get();
    // The loop bounds come from the record's arrays, whose sizes equal the table sizes (12 and
    // 32).
    for (std::size_t i = 0; i < fresh.bytes.size(); ++i)
        check((status->*byteReads[i])(&fresh.bytes[i]), "UCC_cmd_read_system_status byte field");
    for (std::size_t i = 0; i < fresh.reals.size(); ++i)
        check((status->*realReads[i])(&fresh.reals[i]), "UCC_cmd_read_system_status real field");
    // Reached only after all 44 reads have passed through check.
    record = fresh;
    return 0;
}

} // namespace zmk
