#pragma once
// The logic of the modal setup dialog "VAV1 Setup" (TUCC1Form): the values of its four pages, the status
// page's paging button and the store on OK. The Win32 view shows these values in its controls, copies the
// operator's edits back into the public fields and float edit models, and calls the event routines.
//
// One model exists while the dialog is shown. runSetupDialog() is the whole life of one dialog for
// cnt_Setup and mot_Setup: the view only supplies the modal loop.

#include "driver/driver_context.h"
#include "status/system_status.h"
#include "ui/float_edit_model.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zmk {

inline constexpr std::string_view setupDialogCaption = "VAV1 Setup";
inline constexpr std::string_view statusButtonNext = "Next";
inline constexpr std::string_view statusButtonPrevious = "Previous";
inline constexpr std::string_view statusReadErrorText = "System Status Read Error";
// Error box of the dialog: text "Error in form: " + the error's message, error icon, OK button.
inline constexpr std::string_view formErrorPrefix = "Error in form: ";
inline constexpr std::string_view formErrorCaption = "Error";
inline constexpr std::uint32_t mbIconError = 0x10;
inline constexpr std::uint32_t formErrorStyle = mbIconError | mbOk;

// The "Browse File" file dialog; its options are: hide the read-only box, path must exist, file must
// exist.
inline constexpr std::string_view browseFilter = "Text File (*.ini)|*.ini";
inline constexpr std::string_view browseDefaultExtension = "ini";
inline constexpr std::string_view browseFileName = "CMMMAchine.ini";

// Grid sizes and widths in pixels.
inline constexpr std::size_t machineGridColumns = 5;
inline constexpr std::size_t machineGridRows = 8;
inline constexpr int machineGridFirstColumnWidth = 230;
inline constexpr std::size_t statusGridColumns = 7;
inline constexpr std::size_t statusGridRows = 15;
inline constexpr std::array<int, statusGridColumns> statusGridColumnWidths{30, 150, 70, 5, 30, 150, 70};

// NmFloatEdit1 to NmFloatEdit20 of page "Machine Class Definition".
inline constexpr int machineEditCount = 20;

enum class SetupPage { controllerSetup, machineClassDefinition, machineSpecific, liveMachineStatus };

class SetupDialogModel {
public:
    // FormCreate: the "Next" caption and every page loaded from the driver state; the system status is
    // read when the driver is initialised. A failing server call throws (runSetupDialog reports it).
    explicit SetupDialogModel(DriverContext& ctx);

    // The dialog's parent window: the host's message receiver window.
    WindowHandle parentWindow() const { return ctx_.state.msgReceiverWindow; }

    // Page "Controller Setup". The view edits these directly.
    bool installed = false;              // CheckBox1
    std::string machineSetupFile;        // Edit2
    FloatEditModel accurateTolerance;    // NmFloatEdit21
    FloatEditModel approximateTolerance; // NmFloatEdit22
    bool dampingChecked = false;         // DampCheck
    FloatEditModel minimumUnderrun;      // NmFloatEditUnderrun
    FloatEditModel minimumSplitDistance; // NmFloatEditSplit
    bool useArcMove = false;             // CheckCircMove

    // Page "Machine Class Definition" (display only).
    const std::string& description() const { return description_; } // Edit3
    const std::string& typeText() const { return typeText_; }       // Edit4
    // NmFloatEdit<number>, number 1 to 20; any other number throws std::out_of_range.
    const FloatEditModel& machineEdit(int number) const;
    // RadioGroup1 "Measuring Units: ": always item 0, "mm".
    int measuringUnitsIndex() const { return 0; }

    // Page "Machine Specific": StringGrid1, column by row; outside the grid throws std::out_of_range.
    const std::string& machineCell(std::size_t column, std::size_t row) const;
    // Page "Live Machine Status": StringGrid2, column by row; outside the grid throws std::out_of_range.
    const std::string& statusCell(std::size_t column, std::size_t row) const;

    const std::string& statusButtonCaption() const { return statusButtonCaption_; }
    bool statusButtonVisible() const { return statusButtonVisible_; }
    SetupPage activePage() const { return activePage_; }

    // PageControl1Change and the form's activation: BtnStatus shows only on page "Live Machine Status".
    void activePageChanged(SetupPage page);
    // BtnStatusClick: toggles "Next"/"Previous", re-reads the status and fills the status page. A failing
    // server call during the read leaves the previous values; its message is returned for an error box.
    std::optional<std::string> statusButtonClick();
    // Button2Click after the operator picked a file: its full path goes into Edit2.
    void browseFileChosen(std::string path) { machineSetupFile = std::move(path); }

    // OK: stores the "Controller Setup" values into the driver state and writes the settings file.
    // Returns the error text when the file could not be written (shown after formErrorPrefix).
    std::optional<std::string> accept();

private:
    void loadControllerSetup();
    void loadMachineClass();
    void loadMachineSpecific();
    // Reads the status (when the driver is initialised) and writes the status page for the caption.
    void fillStatusPage();
    void writeStatusGrid();

    DriverContext& ctx_;
    std::string description_;
    std::string typeText_;
    std::vector<FloatEditModel> machineEdits_;
    std::array<std::array<std::string, machineGridRows>, machineGridColumns> machineGrid_{};
    std::array<std::array<std::string, statusGridRows>, statusGridColumns> statusGrid_{};
    std::string statusButtonCaption_;
    bool statusButtonVisible_ = false;
    SetupPage activePage_ = SetupPage::controllerSetup;
};

// Creates the dialog model, lets the view show it modally (showModal returns true for OK), stores and
// saves on OK. Any error on the way (a failing server call, an unwritable settings file) is shown in the
// error box "Error in form: " + its message; nothing is stored unless OK was pressed.
void runSetupDialog(DriverContext& ctx, const std::function<bool(SetupDialogModel&)>& showModal);

} // namespace zmk
