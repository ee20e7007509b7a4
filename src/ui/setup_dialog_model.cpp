/*
 * Builds the data of the setup dialog from the driver state. The constructor fills four pages in a
 * fixed order: the controller setup edits, the machine class edits, the servo parameter grid, and
 * a two-page status grid read from the system status. A status button toggles which half of the
 * status items the grid shows, re-reading the status each time. accept() writes only the
 * controller setup values back and saves the settings. runSetupDialog builds a model, shows it
 * modally, accepts it on OK, and reports any error from these steps in a single message box.
 */
#include "ui/setup_dialog_model.h"

#include "config/driver_settings.h"
#include "config/ini_values.h"
#include "driver/operator_messages.h"

#include <exception>
#include <stdexcept>

namespace zmk {
namespace {

// Where a status page value comes from.
enum class Source { byteField, realField, text };

// index is zero-based into systemStatus.bytes or systemStatus.reals. text is used only for
// Source::text.
struct StatusItem {
    const char* name; // 20 characters, blank-padded
    Source source;
    std::size_t index;
    const char* text;
};

// n is the one-based field number: byteItem(name, 1) reads bytes.at(0).
constexpr StatusItem byteItem(const char* name, std::size_t n) {
    return {name, Source::byteField, n - 1, ""};
}
constexpr StatusItem realItem(const char* name, std::size_t n) {
    return {name, Source::realField, n - 1, ""};
}
constexpr StatusItem textItem(const char* name, const char* text) {
    return {name, Source::text, 0, text};
}

// Items 1 to 28 ("Next" shown): 1 to 14 in the left list, 15 to 28 in the right one.
constexpr StatusItem firstPage[28] = {
    byteItem("System Units        ", 1),    byteItem("MachineType         ", 2),
    byteItem("Probe Type          ", 3),    byteItem("Probe Head Type     ", 4),
    byteItem("AutoChanger         ", 5),    byteItem("Joystick Type       ", 6),
    byteItem("Pencil Mode         ", 7),    byteItem("Datum Status        ", 8),
    byteItem("Error Corrections   ", 9),    byteItem("Probe/Limit override", 10),
    byteItem("Probe Calib Status  ", 11),   byteItem("Data Filtering      ", 12),
    textItem("ReadHead LimitSwitch", "ND"), textItem("Undefined 2         ", "0"),
    textItem("Undefined 3         ", "0"),  textItem("Undefined 4         ", "0"),
    realItem("XY Squareness       ", 1),    realItem("YZ Squareness       ", 2),
    realItem("ZX Squareness       ", 3),    realItem("O. vector X dir [0] ", 4),
    realItem("O. vector X dir [1] ", 5),    realItem("O. vector X dir [2] ", 6),
    realItem("O. vector Y dir [0] ", 7),    realItem("O. vector Y dir [1] ", 8),
    realItem("O. vector Y dir [2] ", 9),    realItem("O. vector Z dir [0] ", 10),
    realItem("O. vector Z dir [1] ", 11),   realItem("O. vector Z dir [2] ", 12),
};

// Items 29 to 56 ("Previous" shown).
constexpr StatusItem secondPage[28] = {
    realItem("X Filter Constant 1 ", 13),  realItem("X Filter Constant 2 ", 14),
    realItem("X Filter Constant 3 ", 15),  realItem("X Filter Constant 4 ", 16),
    realItem("Y Filter Constant 1 ", 17),  realItem("Y Filter Constant 2 ", 18),
    realItem("Y Filter Constant 3 ", 19),  realItem("Y Filter Constant 4 ", 20),
    realItem("Z Filter Constant 1 ", 21),  realItem("Z Filter Constant 2 ", 22),
    realItem("Z Filter Constant 3 ", 23),  realItem("Z Filter Constant 4 ", 24),
    realItem("Probe Filter Const 1", 25),  realItem("Probe Filter Const 2", 26),
    realItem("Probe Filter Const 3", 27),  realItem("Probe Filter Const 4", 28),
    realItem("X Proprtional Gain  ", 29),  realItem("Y Proprtional Gain  ", 30),
    realItem("Z Proprtional Gain  ", 31),  realItem("Probe Proport.Gain  ", 32),
    textItem("Undefined           ", "0"), textItem("Undefined           ", "0"),
    textItem("Undefined           ", "0"), textItem("Undefined           ", "0"),
    textItem("Undefined           ", "0"), textItem("Undefined           ", "0"),
    textItem("Undefined           ", "0"), textItem("Undefined           ", "0"),
};

constexpr std::size_t itemsPerList = 14;

// Only 0 and 2 have their own names; any other value, such as 1 or 7, shows "Powered".
std::string machineTypeText(std::uint8_t type) {
    if (type == 0)
        return "Vuzezoz";
    if (type == 2)
        return "Non Powered";
    return "Powered";
}

// Each bound is checked against the other one, so the order matters. setMin(1.0) is compared with
// the edit's current maximum of 99999999.9, and then setMax(99999.0) is compared with the new
// minimum 1.0, so neither bound gets replaced.
void configure(FloatEditModel& edit, std::uint8_t digits, double min, double max) {
    edit.setDigits(digits);
    edit.setMin(min);
    edit.setMax(max);
}

// Equal to the initial maximum a FloatEditModel starts with.
constexpr double defaultMax = 99999999.9;

} // namespace

SetupDialogModel::SetupDialogModel(DriverContext& ctx)
    : accurateTolerance(ctx.platform), approximateTolerance(ctx.platform), minimumUnderrun(ctx.platform),
      minimumSplitDistance(ctx.platform), ctx_(ctx), statusButtonCaption_(statusButtonNext) {
    // The caption already holds statusButtonNext here, so fillStatusPage shows items 1 to 28
    // first.
    loadControllerSetup();
    loadMachineClass();
    loadMachineSpecific();
    fillStatusPage();
}

// Each edit is configured before setValue, so the stored value is clamped and formatted with 4
// decimals.
void SetupDialogModel::loadControllerSetup() {
    const DriverState& st = ctx_.state;
    for (FloatEditModel* edit :
         {&accurateTolerance, &approximateTolerance, &minimumUnderrun, &minimumSplitDistance})
        configure(*edit, 4, 0.0, defaultMax);
    installed = st.uccInstalled;
    machineSetupFile = st.machineSetupFileName;
    accurateTolerance.setValue(st.servoConfiguration.accuratePositionalTolerance);
    approximateTolerance.setValue(st.servoConfiguration.approximatePositionalTolerance);
    dampingChecked = st.driverSettings.phc1050DampingEnabled != 0;
    minimumUnderrun.setValue(st.driverSettings.minimumUnderrun);
    minimumSplitDistance.setValue(st.driverSettings.minimumSplitDistance);
    useArcMove = st.driverSettings.useArcMove;
}

void SetupDialogModel::loadMachineClass() {
    const MachineDescription& machine = ctx_.state.machineDescription;
    const MoveLimits& limits = ctx_.state.moveLimits;
    description_ = machine.description;
    typeText_ = machineTypeText(machine.machineType);

    // Each edit is constructed in place with the platform. Index i is the control NmFloatEdit(i +
    // 1).
    machineEdits_.reserve(machineEditCount);
    for (int i = 0; i < machineEditCount; ++i)
        machineEdits_.emplace_back(ctx_.platform);
    // Travels without decimals (X from 1 to 99999), resolutions with 4, back-off and speeds with 1.
    configure(machineEdits_[0], 0, 1.0, 99999.0);
    configure(machineEdits_[1], 0, 0.0, defaultMax);
    configure(machineEdits_[2], 0, 0.0, defaultMax);
    for (int i = 3; i < 6; ++i)
        configure(machineEdits_[static_cast<std::size_t>(i)], 4, 0.0, defaultMax);
    for (int i = 6; i < machineEditCount; ++i)
        configure(machineEdits_[static_cast<std::size_t>(i)], 1, 0.0, defaultMax);

    // values[i] belongs to machineEdits_[i], so the list order must match the configuration above:
    // three travels, three resolutions, then back-offs, speeds and accelerations.
    const double values[machineEditCount] = {
        machine.travel[0],
        machine.travel[1],
        machine.travel[2],
        machine.axisResolution[0],
        machine.axisResolution[1],
        machine.axisResolution[2],
        limits.touchBackOffSpeed,
        limits.touchBackOffDistance,
        limits.markerHitBackOffSpeed,
        limits.markerHitBackOffDistance,
        limits.limitSwitchBackOffSpeed,
        limits.limitSwitchBackOffDistance,
        limits.maximumMoveSpeed,            // NmFloatEdit13: speeds in 13 to 15 and 19
        limits.maximumTouchSpeed,           // NmFloatEdit14
        limits.joystickMaxFastSpeed,        // NmFloatEdit15
        limits.maximumMoveAcceleration,     // NmFloatEdit16: accelerations in 16 to 18 and 20
        limits.maximumTouchAcceleration,    // NmFloatEdit17
        limits.joystickMaxFastAcceleration, // NmFloatEdit18
        limits.joystickMaxTouchSpeed,       // NmFloatEdit19
        limits.joystickMaxTouchAcceleration // NmFloatEdit20
    };
    // Setting the value after configure applies that edit's decimals: a resolution of 0.5 shows as
    // "0.5000" with '.' as the separator.
    for (int i = 0; i < machineEditCount; ++i)
        machineEdits_[static_cast<std::size_t>(i)].setValue(values[i]);
}

void SetupDialogModel::loadMachineSpecific() {
    const ServoConfiguration& servo = ctx_.state.servoConfiguration;
    const char separator = ctx_.platform.decimalSeparator();
    // The grid is indexed column first. Column 0 holds the labels, columns 1 to 3 hold X, Y and Z,
    // and column 4 holds the probe. Row 0 holds the headings; row 1 the gain; rows 2 to 5 filter
    // constants 1 to 4; row 6 Ka; row 7 Kd. The probe column gets no value in rows 6 and 7.
    auto cell = [this](std::size_t column, std::size_t row) -> std::string& {
        return machineGrid_[column][row];
    };
    const char* const headings[machineGridColumns] = {"Parameters", "X axis", "Y axis", "Z axis", "Probe"};
    for (std::size_t c = 0; c < machineGridColumns; ++c)
        cell(c, 0) = headings[c];
    cell(0, 1) = "Proportional Gain";
    cell(0, 6) = "Acceleration Feedback Gain, Ka";
    cell(0, 7) = "Dynamic Feedback Gain,  Kd";
    for (std::size_t axis = 0; axis < 3; ++axis) {
        cell(axis + 1, 1) = formatReal(servo.proportionalGain[axis], separator);
        cell(axis + 1, 6) = formatReal(servo.accelerationFeedbackGain[axis], separator);
        cell(axis + 1, 7) = formatReal(servo.dynamicFeedbackGain[axis], separator);
    }
    cell(4, 1) = formatReal(servo.probeProportionalGain, separator);
    for (std::size_t k = 0; k < 4; ++k) {
        cell(0, k + 2) = "Filter Constant " + std::to_string(k + 1);
        for (std::size_t axis = 0; axis < 3; ++axis)
            cell(axis + 1, k + 2) = formatReal(servo.filterConstants[axis][k], separator);
        cell(4, k + 2) = formatReal(servo.probeFilterConstants[k], separator);
    }
}

// number is one-based, as in the control names. 0, or anything above machineEditCount, throws
// std::out_of_range naming the number.
const FloatEditModel& SetupDialogModel::machineEdit(int number) const {
    if (number < 1 || number > machineEditCount)
        throw std::out_of_range("no NmFloatEdit" + std::to_string(number) + " on the machine page");
    return machineEdits_.at(static_cast<std::size_t>(number - 1));
}

// at() makes a bad column or row throw std::out_of_range.
const std::string& SetupDialogModel::machineCell(std::size_t column, std::size_t row) const {
    return machineGrid_.at(column).at(row);
}

const std::string& SetupDialogModel::statusCell(std::size_t column, std::size_t row) const {
    return statusGrid_.at(column).at(row);
}

// The Next/Previous button is visible only on the live machine status page.
void SetupDialogModel::activePageChanged(SetupPage page) {
    activePage_ = page;
    statusButtonVisible_ = page == SetupPage::liveMachineStatus;
}

void SetupDialogModel::fillStatusPage() {
    // The status is read only when the driver is initialised. A failed read (a non-zero result)
    // shows a warning, and the grid is still written from whatever systemStatus holds.
    if (ctx_.state.driverInitialised && readSystemStatus(ctx_, ctx_.state.systemStatus) != 0)
        showWarning(ctx_, statusReadErrorText);
    writeStatusGrid();
}

// The caption decides the page: "Next" means the first page is shown. Items 0 to 13 fill columns 0
// to 2 and items 14 to 27 fill columns 4 to 6, both in rows 1 to 14. Column 3 only gets its empty
// heading. For example, item 15 of the second page goes to row 15 % 14 + 1 = 2, column 4, number
// 29 + 15 = 44, with the value reals.at(27).
void SetupDialogModel::writeStatusGrid() {
    const bool first = statusButtonCaption_ == statusButtonNext;
    const StatusItem* items = first ? firstPage : secondPage;
    const std::size_t firstNumber = first ? 1 : 29;
    const char separator = ctx_.platform.decimalSeparator();
    const char* const headings[statusGridColumns] = {"No", "Name", "Value", "", "No", "Name", "Value"};
    for (std::size_t c = 0; c < statusGridColumns; ++c)
        statusGrid_[c][0] = headings[c];
    for (std::size_t i = 0; i < 2 * itemsPerList; ++i) {
        const StatusItem& item = items[i];
        const std::size_t row = i % itemsPerList + 1;
        const std::size_t column = i < itemsPerList ? 0 : 4;
        std::string value;
        switch (item.source) {
        case Source::byteField:
            // at() throws on a bad index. The exception reaches statusButtonClick, or, during
            // construction, runSetupDialog.
            value = std::to_string(ctx_.state.systemStatus.bytes.at(item.index));
            break;
        case Source::realField:
            value = formatReal(ctx_.state.systemStatus.reals.at(item.index), separator);
            break;
        case Source::text:
            value = item.text;
            break;
        }
        statusGrid_[column][row] = std::to_string(firstNumber + i);
        statusGrid_[column + 1][row] = item.name;
        statusGrid_[column + 2][row] = std::move(value);
    }
}

std::optional<std::string> SetupDialogModel::statusButtonClick() {
    // The caption is flipped first, so fillStatusPage writes the other page.
    statusButtonCaption_ = statusButtonCaption_ == statusButtonNext ? statusButtonPrevious : statusButtonNext;
    std::optional<std::string> error;
    try {
        fillStatusPage();
    } catch (const std::exception& e) {
        // The read failed part-way: the page shows the previous values under the new caption.
        error = e.what();
        writeStatusGrid();
    }
    return error;
}

// Only the controller setup fields are written back; the machine edits and the grids are not.
// value() clamps each text to its edit's range. The state keeps the new values even when saving
// reports an error.
std::optional<std::string> SetupDialogModel::accept() {
    DriverState& st = ctx_.state;
    st.uccInstalled = installed;
    st.machineSetupFileName = machineSetupFile;
    st.servoConfiguration.accuratePositionalTolerance = accurateTolerance.value();
    st.servoConfiguration.approximatePositionalTolerance = approximateTolerance.value();
    st.driverSettings.phc1050DampingEnabled = dampingChecked ? 1 : 0;
    st.driverSettings.minimumUnderrun = minimumUnderrun.value();
    st.driverSettings.minimumSplitDistance = minimumSplitDistance.value();
    st.driverSettings.useArcMove = useArcMove;
    return saveDriverSettings(ctx_);
}

// If showModal is empty or returns false, nothing is written back. Exceptions from building the
// model (such as a status read) are caught as well. The model is destroyed before the single box
// shows the prefixed error text.
void runSetupDialog(DriverContext& ctx, const std::function<bool(SetupDialogModel&)>& showModal) {
    std::optional<std::string> error;
    try {
        SetupDialogModel dialog(ctx);
        if (showModal && showModal(dialog))
            error = dialog.accept();
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    if (error)
        ctx.platform.messageBox(std::string(formErrorPrefix) + *error, formErrorCaption, formErrorStyle);
}

} // namespace zmk
