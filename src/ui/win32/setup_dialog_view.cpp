#include "ui/win32/setup_dialog_view.h"

#include "ui/win32/control_ids.h"
#include "ui/win32/float_edit_view.h"
#include "ui/win32/win32_controls.h"

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace zmk::ui {
namespace {

constexpr int clientWidth = 600;
constexpr int clientHeight = 470;
constexpr DWORD dialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;
constexpr DWORD dialogExStyle = WS_EX_DLGMODALFRAME;

constexpr std::array<const char*, 4> pageCaptions = {"Controller Setup", "Machine Class Definition",
                                                     "Machine Specific", "Live Machine Status"};

constexpr DWORD labelStyle = WS_VISIBLE | SS_LEFT;
constexpr DWORD groupStyle = WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD checkStyle = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD buttonStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD editStyle = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD displayEditStyle = WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | WS_DISABLED;

// The dialog template: no menu, the standard dialog class, the caption; controls are created at
// WM_INITDIALOG. Laid out as DLGTEMPLATE followed by three variable-length arrays of WORDs.
std::vector<WORD> dialogTemplate() {
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE header{};
    header.style = dialogStyle;
    header.dwExtendedStyle = dialogExStyle;
    header.cdit = 0;
    header.cx = 300; // replaced in pixels at WM_INITDIALOG
    header.cy = 200;
    std::memcpy(words.data(), &header, sizeof header);
    words.push_back(0); // menu
    words.push_back(0); // window class: the dialog class
    for (char c : setupDialogCaption)
        words.push_back(static_cast<WORD>(static_cast<unsigned char>(c)));
    words.push_back(0);
    return words;
}

struct ListColumn {
    const char* heading;
    int width;
};

class SetupDialogView {
public:
    explicit SetupDialogView(SetupDialogModel& model) : model_(model) {}

    bool run() {
        initCommonControls();
        const std::vector<WORD> words = dialogTemplate();
        // An owner that is no window (a host window destroyed since) is left out rather than failing.
        HWND parent = toHwnd(model_.parentWindow());
        if (parent != nullptr && !IsWindow(parent))
            parent = nullptr;
        SetLastError(0);
        const INT_PTR result =
            DialogBoxIndirectParamA(moduleInstance(), reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), parent,
                                    &SetupDialogView::dialogProc, reinterpret_cast<LPARAM>(this));
        if (failure_)
            std::rethrow_exception(failure_);
        if (result == -1)
            throwLastError("Cannot show the setup dialog");
        return result == IDOK;
    }

private:
    static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* view = message == WM_INITDIALOG
                         ? reinterpret_cast<SetupDialogView*>(lParam)
                         : reinterpret_cast<SetupDialogView*>(GetWindowLongPtrA(dialog, DWLP_USER));
        if (view == nullptr)
            return FALSE;
        try {
            return view->handle(dialog, message, wParam, lParam);
        } catch (...) {
            // The failure is reported by run() once the dialog is gone; nothing is stored.
            if (!view->failure_)
                view->failure_ = std::current_exception();
            view->close(IDCANCEL);
            return TRUE;
        }
    }

    INT_PTR handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        case WM_INITDIALOG:
            dialog_ = dialog;
            SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
            build();
            return FALSE; // the focus was set by build()
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE)
                pageChanged();
            return FALSE;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header != nullptr && header->idFrom == static_cast<UINT_PTR>(idSetupTabs) &&
                header->code == static_cast<UINT>(TCN_SELCHANGE))
                pageChanged();
            return FALSE;
        }
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED || lParam == 0)
                return command(LOWORD(wParam));
            return FALSE;
        case WM_DESTROY:
            floatEdits_.clear();
            return FALSE;
        default:
            return FALSE;
        }
    }

    INT_PTR command(int id) {
        switch (id) {
        case IDOK:
            storeControls();
            close(IDOK);
            return TRUE;
        case IDCANCEL:
            close(IDCANCEL);
            return TRUE;
        case idSetupBtnStatus: {
            const auto error = model_.statusButtonClick();
            showStatusPage();
            if (error)
                MessageBoxA(dialog_, error->c_str(), std::string(formErrorCaption).c_str(), formErrorStyle);
            return TRUE;
        }
        case idButton2:
            browse();
            return TRUE;
        case idSetupHelp:
            return TRUE;
        default:
            return FALSE;
        }
    }

    void close(int result) {
        for (auto& edit : floatEdits_)
            edit->setActive(false);
        if (dialog_ != nullptr)
            EndDialog(dialog_, result);
    }

    // ---- building ----------------------------------------------------------------------------------

    HWND add(int page, const char* windowClass, std::string_view text, DWORD style, int x, int y, int width,
             int height, int id) {
        // Controls of pages other than the first start hidden.
        if (page > 0)
            style &= ~static_cast<DWORD>(WS_VISIBLE);
        HWND control = createControl(dialog_, windowClass, text, style, x, y, width, height, id);
        if (page >= 0)
            pages_[static_cast<std::size_t>(page)].push_back(control);
        if ((style & 0xF) == BS_GROUPBOX && std::string_view(windowClass) == "BUTTON")
            groups_.push_back(control);
        return control;
    }

    void addFloatEdit(int page, FloatEditModel& model, int x, int y, int id) {
        HWND edit = add(page, "EDIT", "", editStyle | ES_RIGHT, x, y, 120, 22, id);
        floatEdits_.push_back(std::make_unique<FloatEditView>(edit, model));
    }

    void addDisplayEdit(int page, const std::string& text, int x, int y, int width, int id) {
        add(page, "EDIT", text, displayEditStyle | ES_RIGHT, x, y, width, 22, id);
    }

    void build() {
        const RECT frame = centredWindowRect(clientWidth, clientHeight, dialogStyle, dialogExStyle);
        SetWindowPos(dialog_, nullptr, frame.left, frame.top, frame.right - frame.left,
                     frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageA(dialog_, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont()), FALSE);

        tabs_ = add(-1, WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 8, 8, 584, 410,
                    idSetupTabs);
        for (std::size_t i = 0; i < pageCaptions.size(); ++i) {
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<char*>(pageCaptions[i]);
            SendMessageA(tabs_, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
        }
        buildControllerPage();
        buildMachineClassPage();
        buildMachineSpecificPage();
        buildStatusPage();

        add(-1, "BUTTON", statusButtonNext, buttonStyle, 16, 430, 90, 28, idSetupBtnStatus);
        add(-1, "BUTTON", "OK", buttonStyle | BS_DEFPUSHBUTTON, 318, 430, 84, 28, IDOK);
        add(-1, "BUTTON", "Cancel", buttonStyle, 410, 430, 84, 28, IDCANCEL);
        add(-1, "BUTTON", "&Help", buttonStyle, 502, 430, 84, 28, idSetupHelp);
        SetDlgItemTextA(dialog_, idSetupBtnStatus, model_.statusButtonCaption().c_str());

        // Group boxes and the tab control lie beneath the controls they frame.
        for (HWND group : groups_)
            SetWindowPos(group, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetWindowPos(tabs_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        pageChanged();
        SetFocus(GetDlgItem(dialog_, idCheckBox1));
    }

    void buildControllerPage() {
        const int p = 0;
        add(p, "STATIC", "Controller Type:                            VAV1", labelStyle, 24, 46, 400, 18,
            idControllerTypeLabel);
        HWND installed = add(p, "BUTTON", "   Installed", checkStyle, 24, 70, 200, 20, idCheckBox1);
        SendMessageA(installed, BM_SETCHECK, model_.installed ? BST_CHECKED : BST_UNCHECKED, 0);

        add(p, "BUTTON", "Controller Setup File:  ", groupStyle, 20, 98, 560, 60, idSetupFileGroup);
        add(p, "EDIT", model_.machineSetupFile, editStyle, 32, 122, 420, 22, idEdit2);
        add(p, "BUTTON", "Browse File", buttonStyle, 464, 120, 104, 26, idButton2);

        add(p, "BUTTON", "Positional Tolerance [mm]", groupStyle, 20, 168, 290, 92, idToleranceGroup);
        add(p, "STATIC", "Accurate:", labelStyle, 32, 196, 110, 18, idAccurateLabel);
        addFloatEdit(p, model_.accurateTolerance, 150, 192, idNmFloatEdit21);
        add(p, "STATIC", "Approximate:  ", labelStyle, 32, 226, 110, 18, idApproximateLabel);
        addFloatEdit(p, model_.approximateTolerance, 150, 222, idNmFloatEdit22);

        HWND damping = add(p, "BUTTON", "Probe Damping Mode", checkStyle, 330, 192, 240, 20, idDampCheck);
        SendMessageA(damping, BM_SETCHECK, model_.dampingChecked ? BST_CHECKED : BST_UNCHECKED, 0);

        add(p, "STATIC", "Touch move minimum underrun [mm]", labelStyle, 24, 276, 270, 18, idUnderrunLabel);
        addFloatEdit(p, model_.minimumUnderrun, 300, 272, idNmFloatEditUnderrun);
        add(p, "STATIC", "Touch move minimum split distance [mm]", labelStyle, 24, 306, 270, 18,
            idSplitLabel);
        addFloatEdit(p, model_.minimumSplitDistance, 300, 302, idNmFloatEditSplit);
        HWND arc =
            add(p, "BUTTON", "Use UCC Circular Move command", checkStyle, 24, 338, 300, 20, idCheckCircMove);
        SendMessageA(arc, BM_SETCHECK, model_.useArcMove ? BST_CHECKED : BST_UNCHECKED, 0);
    }

    void buildMachineClassPage() {
        const int p = 1;
        add(p, "STATIC", "Description:  ", labelStyle, 24, 50, 90, 18, idDescriptionLabel);
        add(p, "EDIT", model_.description(), displayEditStyle, 116, 46, 290, 22, idEdit3);
        add(p, "STATIC", "Type:  ", labelStyle, 24, 80, 90, 18, idTypeLabel);
        add(p, "EDIT", model_.typeText(), displayEditStyle, 116, 76, 150, 22, idEdit4);

        add(p, "BUTTON", "Measuring Units: ", groupStyle, 430, 42, 150, 80, idRadioGroup1);
        HWND mm = add(p, "BUTTON", "mm", WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | WS_GROUP, 446, 64,
                      100, 20, idRadioMm);
        add(p, "BUTTON", "inch", WS_VISIBLE | BS_AUTORADIOBUTTON, 446, 90, 100, 20, idRadioInch);
        SendMessageA(mm, BM_SETCHECK, model_.measuringUnitsIndex() == 0 ? BST_CHECKED : BST_UNCHECKED, 0);

        int row = 0;
        auto rowLabel = [&](const char* text, int x, int y, int width) {
            add(p, "STATIC", text, labelStyle, x, y, width, 18, idMachineRowLabelBase + row++);
        };
        auto machineEdit = [&](int number, int x, int y, int width) {
            addDisplayEdit(p, model_.machineEdit(number).text(), x, y, width, idNmFloatEdit(number));
        };

        const char* const axes[3] = {"X", "Y", "Z"};
        add(p, "BUTTON", "Machine Travel:  ", groupStyle, 20, 110, 190, 112, idTravelGroup);
        add(p, "BUTTON", "Resolutions [mm] :  ", groupStyle, 220, 110, 190, 112, idResolutionGroup);
        for (int i = 0; i < 3; ++i) {
            rowLabel(axes[i], 32, 134 + 28 * i, 20);
            machineEdit(1 + i, 60, 130 + 28 * i, 130);
        }
        for (int i = 0; i < 3; ++i) {
            rowLabel(axes[i], 232, 134 + 28 * i, 20);
            machineEdit(4 + i, 260, 130 + 28 * i, 130);
        }

        add(p, "BUTTON", "Back-off", groupStyle, 20, 232, 270, 140, idBackOffGroup);
        add(p, "STATIC", "Speed                Distance", labelStyle, 104, 252, 180, 18, idBackOffHeading);
        const char* const backOffRows[3] = {"Touch:", "Marker:", "Limit Sw:"};
        for (int i = 0; i < 3; ++i) {
            rowLabel(backOffRows[i], 32, 278 + 30 * i, 70);
            machineEdit(7 + 2 * i, 104, 274 + 30 * i, 80);
            machineEdit(8 + 2 * i, 194, 274 + 30 * i, 80);
        }

        add(p, "BUTTON", "Max Speeds and Accelerations: ", groupStyle, 300, 232, 280, 170, idMaxSpeedGroup);
        add(p, "STATIC", "Speed                Acceleration", labelStyle, 410, 252, 168, 18,
            idMaxSpeedHeading);
        const char* const speedRows[4] = {"Move:", "Touch:", "Joystick Fast:", "Joystick Touch:"};
        const int speedEdits[4][2] = {{13, 16}, {14, 17}, {15, 18}, {19, 20}};
        for (int i = 0; i < 4; ++i) {
            rowLabel(speedRows[i], 310, 278 + 30 * i, 96);
            machineEdit(speedEdits[i][0], 410, 274 + 30 * i, 80);
            machineEdit(speedEdits[i][1], 494, 274 + 30 * i, 80);
        }
    }

    HWND addList(int page, int id, const std::vector<ListColumn>& columns, std::size_t rows) {
        HWND list = add(page, WC_LISTVIEWA, "",
                        WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER |
                            LVS_SHOWSELALWAYS,
                        20, 44, 560, 364, id);
        SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(boldDialogFont()), FALSE);
        SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                     LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            LVCOLUMNA column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
            column.pszText = const_cast<char*>(columns[c].heading);
            column.cx = columns[c].width;
            column.iSubItem = static_cast<int>(c);
            SendMessageA(list, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
        }
        for (std::size_t r = 0; r < rows; ++r) {
            LVITEMA item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(r);
            item.pszText = const_cast<char*>("");
            SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        }
        return list;
    }

    static void setCell(HWND list, std::size_t column, std::size_t row, const std::string& text) {
        LVITEMA item{};
        item.iSubItem = static_cast<int>(column);
        item.pszText = const_cast<char*>(text.c_str());
        SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    }

    static void setHeading(HWND list, std::size_t column, const std::string& text) {
        LVCOLUMNA heading{};
        heading.mask = LVCF_TEXT;
        heading.pszText = const_cast<char*>(text.c_str());
        SendMessageA(list, LVM_SETCOLUMNA, column, reinterpret_cast<LPARAM>(&heading));
    }

    void buildMachineSpecificPage() {
        std::vector<ListColumn> columns;
        for (std::size_t c = 0; c < machineGridColumns; ++c)
            columns.push_back({"", c == 0 ? machineGridFirstColumnWidth : 78});
        HWND list = addList(2, idStringGrid1, columns, machineGridRows - 1);
        for (std::size_t c = 0; c < machineGridColumns; ++c) {
            setHeading(list, c, model_.machineCell(c, 0));
            for (std::size_t r = 1; r < machineGridRows; ++r)
                setCell(list, c, r - 1, model_.machineCell(c, r));
        }
    }

    void buildStatusPage() {
        std::vector<ListColumn> columns;
        for (int width : statusGridColumnWidths)
            columns.push_back({"", width});
        addList(3, idStringGrid2, columns, statusGridRows - 1);
        showStatusPage();
    }

    void showStatusPage() {
        HWND list = GetDlgItem(dialog_, idStringGrid2);
        for (std::size_t c = 0; c < statusGridColumns; ++c) {
            setHeading(list, c, model_.statusCell(c, 0));
            for (std::size_t r = 1; r < statusGridRows; ++r)
                setCell(list, c, r - 1, model_.statusCell(c, r));
        }
        SetDlgItemTextA(dialog_, idSetupBtnStatus, model_.statusButtonCaption().c_str());
    }

    // ---- events ------------------------------------------------------------------------------------

    void pageChanged() {
        if (tabs_ == nullptr)
            return;
        const LRESULT selected = SendMessageA(tabs_, TCM_GETCURSEL, 0, 0);
        const int page = selected >= 0 && selected < 4 ? static_cast<int>(selected) : 0;
        model_.activePageChanged(static_cast<SetupPage>(page));
        for (std::size_t i = 0; i < pages_.size(); ++i)
            for (HWND control : pages_[i])
                ShowWindow(control, static_cast<int>(i) == page ? SW_SHOWNA : SW_HIDE);
        ShowWindow(GetDlgItem(dialog_, idSetupBtnStatus), model_.statusButtonVisible() ? SW_SHOWNA : SW_HIDE);
    }

    void browse() {
        std::string filter(browseFilter);
        for (char& c : filter)
            if (c == '|')
                c = '\0';
        filter.push_back('\0');
        std::array<char, 4096> file{};
        const std::string initial(browseFileName);
        std::memcpy(file.data(), initial.c_str(), initial.size() + 1);
        const std::string extension(browseDefaultExtension);
        OPENFILENAMEA dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = dialog_;
        dialog.lpstrFilter = filter.c_str();
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = file.data();
        dialog.nMaxFile = static_cast<DWORD>(file.size());
        dialog.lpstrDefExt = extension.c_str();
        dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
        if (GetOpenFileNameA(&dialog)) {
            model_.browseFileChosen(file.data());
            SetDlgItemTextA(dialog_, idEdit2, model_.machineSetupFile.c_str());
        }
        SetForegroundWindow(dialog_);
    }

    void storeControls() {
        model_.installed = IsDlgButtonChecked(dialog_, idCheckBox1) == BST_CHECKED;
        model_.machineSetupFile = windowText(GetDlgItem(dialog_, idEdit2));
        model_.dampingChecked = IsDlgButtonChecked(dialog_, idDampCheck) == BST_CHECKED;
        model_.useArcMove = IsDlgButtonChecked(dialog_, idCheckCircMove) == BST_CHECKED;
        for (auto& edit : floatEdits_)
            edit->syncFromControl();
    }

    SetupDialogModel& model_;
    HWND dialog_ = nullptr;
    HWND tabs_ = nullptr;
    std::array<std::vector<HWND>, 4> pages_;
    std::vector<HWND> groups_;
    std::vector<std::unique_ptr<FloatEditView>> floatEdits_;
    std::exception_ptr failure_;
};

} // namespace

bool showSetupDialogModal(SetupDialogModel& model) {
    SetupDialogView view(model);
    return view.run();
}

} // namespace zmk::ui
