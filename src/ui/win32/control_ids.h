#pragma once
// Control identifiers of the driver's two windows, stable so that a host or a test can find a control
// with GetDlgItem. Window captions: the setup dialog is "VAV1 Setup", the live window "VAV1Live".
// The setup dialog's page control, buttons and BtnStatus are its own children; the controls of each page
// are children of that page, a child dialog lying over the page control (GetDlgItem(page, id)).

namespace zmk::ui {

// ---- Setup dialog "VAV1 Setup" ------------------------------------------------------------------------
// The buttons OK and Cancel carry IDOK (1) and IDCANCEL (2).
inline constexpr int idSetupTabs = 100;      // page control: "Controller Setup", "Machine Class
                                             // Definition", "Machine Specific", "Live Machine Status"
inline constexpr int idSetupHelp = 101;      // "&Help"
inline constexpr int idSetupBtnStatus = 102; // BtnStatus: "Next" / "Previous"

// Page "Controller Setup".
inline constexpr int idControllerTypeLabel = 110; // "Controller Type:   ...   VAV1"
inline constexpr int idCheckBox1 = 111;           // "   Installed"
inline constexpr int idSetupFileGroup = 112;      // "Controller Setup File:  "
inline constexpr int idEdit2 = 113;               // machine setup file name
inline constexpr int idButton2 = 114;             // "Browse File"
inline constexpr int idToleranceGroup = 115;      // "Positional Tolerance [mm]"
inline constexpr int idAccurateLabel = 116;       // "Accurate:"
inline constexpr int idNmFloatEdit21 = 117;       // accurate positional tolerance
inline constexpr int idApproximateLabel = 118;    // "Approximate:  "
inline constexpr int idNmFloatEdit22 = 119;       // approximate positional tolerance
inline constexpr int idDampCheck = 120;           // "Probe Damping Mode"
inline constexpr int idUnderrunLabel = 121;       // "Touch move minimum underrun [mm]"
inline constexpr int idNmFloatEditUnderrun = 122; // minimum underrun
inline constexpr int idSplitLabel = 123;          // "Touch move minimum split distance [mm]"
inline constexpr int idNmFloatEditSplit = 124;    // minimum split distance
inline constexpr int idCheckCircMove = 125;       // "Use UCC Circular Move command"

// Page "Machine Class Definition" (display only).
inline constexpr int idDescriptionLabel = 130; // "Description:  "
inline constexpr int idEdit3 = 131;            // machine description
inline constexpr int idTypeLabel = 132;        // "Type:  "
inline constexpr int idEdit4 = 133;            // machine type text
inline constexpr int idTravelGroup = 134;      // "Machine Travel:  "
inline constexpr int idResolutionGroup = 135;  // "Resolutions [mm] :  "
inline constexpr int idBackOffGroup = 136;     // "Back-off"
inline constexpr int idMaxSpeedGroup = 137;    // "Max Speeds and Accelerations: "
inline constexpr int idRadioGroup1 = 138;      // "Measuring Units: "
inline constexpr int idRadioMm = 139;          // "mm" (always checked)
inline constexpr int idRadioInch = 140;        // "inch"
inline constexpr int idBackOffHeading = 141;   // "Speed                Distance"
inline constexpr int idMaxSpeedHeading = 142;  // "Speed                Acceleration"
// Row labels of the groups ("X", "Y", "Z", "Touch:", "Marker:", ...): idMachineRowLabelBase + 0 .. 12.
inline constexpr int idMachineRowLabelBase = 143;
// NmFloatEdit1 .. NmFloatEdit20: idNmFloatEditBase + number.
inline constexpr int idNmFloatEditBase = 160;
inline constexpr int idNmFloatEdit(int number) {
    return idNmFloatEditBase + number;
}

// Pages "Machine Specific" and "Live Machine Status": list views in report mode; row 0 of each grid is
// the column headings, rows 1.. are the list items 0...
inline constexpr int idStringGrid1 = 190;
inline constexpr int idStringGrid2 = 191;

// ---- Live window "VAV1Live" ----------------------------------------------------------------------------
inline constexpr int idStatusGroup = 200;     // "VAV1 Status:  "
inline constexpr int idNelmStatusGroup = 201; // "Nelm Status"
inline constexpr int idJoystickGroup = 202;   // "Joystick"
inline constexpr int idMoveGroup = 203;       // "Start Relative Move XYZ (mm)"
inline constexpr int idProbeGroup = 204;      // "PH probe"
inline constexpr int idUccGroup = 205;        // "UCC Initialize"

inline constexpr int idLbSystem = 210;
inline constexpr int idLbServo = 211;
inline constexpr int idLbProbe = 212;
inline constexpr int idLbData = 213;
inline constexpr int idLbFaults = 214;
inline constexpr int idMemo1 = 215; // eight lines, one per text line ("\r\n" between)
inline constexpr int idLbState = 216;
inline constexpr int idLbNmStatus = 217;
inline constexpr int idLbNmProbe = 218;
inline constexpr int idLbNmMode = 219;
inline constexpr int idLabelMcuType = 220;
inline constexpr int idLabelMcuMode = 221;
inline constexpr int idLabelJMode = 222;
inline constexpr int idMcuModeJoystick = 223; // "Joystick"
inline constexpr int idBitBtn6 = 224;         // "Auto"
inline constexpr int idMcuJon = 225;          // "On"
inline constexpr int idMcuJoff = 226;         // "Off"
inline constexpr int idBtnJon = 227;          // "ON"
inline constexpr int idBtnJoff = 228;         // "OFF"
inline constexpr int idSpinEditX = 229;       // edit of the spin edit (its up-down: + 20)
inline constexpr int idSpinEditY = 230;
inline constexpr int idSpinEditZ = 231;
inline constexpr int idSpinEditSpeed = 232;
inline constexpr int idBtnStartMove = 233; // "Start"
inline constexpr int idBtnStopAxes = 234;  // "Stop Axes"
inline constexpr int idMemoError = 235;
inline constexpr int idLabelA = 236;
inline constexpr int idLabelB = 237;
inline constexpr int idBitBtn3 = 238;           // "RE-SET last position"
inline constexpr int idBitBtn4 = 239;           // "Re-Initialize PHC"
inline constexpr int idRadioButtonAuto = 240;   // "Auto"
inline constexpr int idRadioButtonManual = 241; // "Manual"
inline constexpr int idLabelInitialized = 242;
inline constexpr int idBitBtn5 = 243;       // "Re-Initialize UCC"
inline constexpr int idBitBtn2 = 244;       // "&Close"
inline constexpr int spinUpDownOffset = 20; // up-down control of a spin edit: edit id + 20

} // namespace zmk::ui
