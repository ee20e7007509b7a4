/*
 * Fixtures for the benchmarks: two fixed settings texts in CRLF-separated INI form and a driver
 * started against a simulator. StartedDriver's constructor resets the simulator, routes object
 * creation to it, loads the driver, places both texts in the platform's in-memory files, sets a
 * status and a position, then initialises the hardware; the destructor unloads and resets again.
 * The settings text names the machine file by path, and the constructor stores the machine text
 * under that same path, so the two must agree. serverCallsOfOnePoll makes a fixed sequence of
 * server calls on the objects it is given.
 */
#include "bench_support.h"

namespace zmk::bench {

// Built on the first call and returned by reference, so every caller shares one copy and later
// calls do not allocate.
const std::string& benchSettingsFile() {
    // The MachineSetupFile value must equal the key under which the constructor stores
    // benchMachineFile, or the driver would not find the machine text.
    static const std::string text = "[Setup]\r\n"
                                    "Installed=1\r\n"
                                    "MachineSetupFile=C:\\CMM\\INI\\machine.ini\r\n"
                                    "Accurate Positional Tolerance=0.01\r\n"
                                    "Approximate Positional Tolerance=0.1\r\n"
                                    "MinimumUnderrun=5\r\n"
                                    "MinimumSplitDistance=1\r\n"
                                    "DirTrackingMs=200\r\n"
                                    "DirTrackingDn=0.2\r\n"
                                    "ConfigureForMetrology=1\r\n"
                                    "NoDPError=0\r\n"
                                    "PHC1050_DampingEnabled=1\r\n"
                                    "PHC1050_Initialize=1\r\n"
                                    "PHC1050_CheckStatus=1\r\n"
                                    "Use397JoystickCmd=0\r\n"
                                    "JoystickCmdDelay=0\r\n"
                                    "ShortMoveLength=2.5\r\n"
                                    "ShortMoveSpeed=5\r\n"
                                    "ShortMoveAccel=5\r\n"
                                    "UseArcMove=1\r\n"
                                    "\r\n"
                                    "[messages]\r\n"
                                    "EmergencyStop=Emergency stop pressed\r\n"
                                    "AirPressure=Check the air supply\r\n";
    return text;
}

// Built once, like the settings text; the constructor stores it under the path that the settings
// name.
const std::string& benchMachineFile() {
    static const std::string text = "[MachineDescription]\r\n"
                                    "Description=Bench machine 1000x800x600\r\n"
                                    "[MachineConfiguration]\r\n"
                                    "MeasuringUnits=0\r\n"
                                    "MachineType=1\r\n"
                                    "ProbeType=1\r\n"
                                    "JoystickType=1\r\n"
                                    "ProbeHeadType=2\r\n"
                                    "Autochanger=0\r\n"
                                    "XScaleIncrement=0.0005\r\n"
                                    "YScaleIncrement=0.0005\r\n"
                                    "ZScaleIncrement=0.0005\r\n"
                                    "XTravel=1000\r\n"
                                    "YTravel=800\r\n"
                                    "ZTravel=600\r\n"
                                    "[MoveConfiguration]\r\n"
                                    "OverspeedFactor=1.2\r\n"
                                    "MaximumMoveSpeed=300\r\n"
                                    "MaximumMoveAcceleration=500\r\n"
                                    "MaximumTouchSpeed=10\r\n"
                                    "MaximumTouchAcceleration=50\r\n"
                                    "[ServoConfiguration]\r\n"
                                    "XAxisProportionalGain=1.5\r\n"
                                    "YAxisProportionalGain=1.5\r\n"
                                    "ZAxisProportionalGain=1.8\r\n"
                                    "XFilterConstant1=0.1\r\n"
                                    "XFilterConstant2=0.2\r\n"
                                    "ZFilterConstant4=0.4\r\n"
                                    "[JoystickConfiguration]\r\n"
                                    "JoystickMaxFastSpeed=50\r\n"
                                    "StandardBeepTime=0.2\r\n"
                                    "RemeasureMode=1\r\n";
    return text;
}

// ctx is constructed over platform, which relies on platform being declared before ctx, as members
// are initialised in declaration order.
StartedDriver::StartedDriver() : ctx(platform) {
    // Reset first so that no state left by an earlier StartedDriver carries into this one.
    sim().reset();
    // Set before onLoad and cntInitHardware, so any object creation during those calls goes to the
    // simulator.
    platform.create = [](const Guid& clsid, const Guid& iid, void** out) {
        return uccsim::createObject(clsid, iid, out);
    };
    api::onLoad(ctx);
    // driverBaseDir is read only after onLoad has run, so the settings path is built from the
    // state loading left behind.
    platform.files[ctx.state.driverBaseDir + "INI\\vav1_drv.ini"] = benchSettingsFile();
    platform.files["C:\\CMM\\INI\\machine.ini"] = benchMachineFile();
    // setExtendedStatus is given eight bytes copied from holding, which must hold at least eight
    // elements.
    std::uint8_t status[8];
    for (std::size_t i = 0; i < 8; ++i)
        status[i] = holding[i];
    sim().setExtendedStatus(status);
    sim().setPosition(100.25, 200.5, -50.125);
    // started records whether initialisation succeeded; the constructor carries on either way and
    // throws nothing of its own.
    started = api::cntInitHardware(ctx);
    // Assigned after cntInitHardware, so that call runs with whatever receiver window onLoad left.
    ctx.state.msgReceiverWindow = hostWindow;
    bindLog(ctx);
}

StartedDriver::~StartedDriver() {
    // Unloads before resetting the simulator, the reverse order of construction.
    api::onUnload(ctx);
    sim().reset();
}

void StartedDriver::useNullController(NullController& controller) {
    // Replaces the context's two server objects with those of the controller, which therefore must
    // outlive their use through ctx.
    ctx.state.mcuAssessorObject = ComPtr<IUccMcuAssessor>(controller.mcuAssessor());
    ctx.state.positionStatusObject = ComPtr<IUccAxisPositionAndStatus>(controller.positionStatus());
}

void serverCallsOfOnePoll(IUccMcuAssessor* assessor, IUccAxisPositionAndStatus* positionStatus,
                          ServerAnswers& answers) {
    // mcu stays null if readMcuState gives no state, and then the value reads are skipped; when
    // present it is released after the reads.
    IUccMcuState* mcu = nullptr;
    assessor->readMcuState(&mcu, &answers.ok);
    if (mcu != nullptr) {
        // Every value read is added into answers.values, so all seven reads feed one accumulated
        // result.
        std::int32_t value = 0;
        mcu->mcuValue1(&value);
        answers.values += value;
        mcu->mcuValue3(&value);
        answers.values += value;
        mcu->mcuValue5(&value);
        answers.values += value;
        mcu->mcuValue7(&value);
        answers.values += value;
        mcu->mcuValue53(&value);
        answers.values += value;
        mcu->mcuValue23(&value);
        answers.values += value;
        mcu->mcuValue21(&value);
        answers.values += value;
        mcu->Release();
    }
    // Each of these calls writes answers.ok again, so after the poll it holds only the flag of the
    // last call.
    positionStatus->updateStatus(&answers.ok);
    positionStatus->readPosition(&answers.position[0], &answers.position[1], &answers.position[2],
                                 &answers.ok);
    positionStatus->readExtendedStatus(answers.status, &answers.ok);
}

} // namespace zmk::bench
