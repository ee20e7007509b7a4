/*
 * Builds and runs the modal setup dialog from an in-memory template that holds no controls. At
 * WM_INITDIALOG, build() measures texts in the dialog font to size the pages. It then creates a
 * tab control, four child page dialogs over its display area, every page's controls and the bottom
 * button row. The view is found again through DWLP_USER, and pages forward their controls'
 * notifications to the dialog's procedure. Controls are filled from the SetupDialogModel when
 * built and written back only on OK. An exception inside a window procedure is stored, the dialog
 * is closed, and run() rethrows it once DialogBoxIndirectParamA has returned.
 */
#include "ui/win32/setup_dialog_view.h"

#include "ui/win32/control_ids.h"
#include "ui/win32/float_edit_view.h"
#include "ui/win32/win32_controls.h"

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace zmk::ui {
namespace {

// The same styles are passed to centredWindowRect in build(), so the frame computed for the wanted
// client size matches the real window.
constexpr DWORD dialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;
constexpr DWORD dialogExStyle = WS_EX_DLGMODALFRAME;

// Index i is the page index used by add(), pages_ and the SetupPage cast in pageChanged(); the
// four entries match the size of pages_ and the `< 4` check there.
constexpr std::array<const char*, 4> pageCaptions = {"Controller Setup", "Machine Class Definition",
                                                     "Machine Specific", "Live Machine Status"};

constexpr DWORD labelStyle = WS_VISIBLE | SS_LEFT;
constexpr DWORD groupStyle = WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD checkStyle = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD buttonStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD editStyle = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// Disabled and without WS_TABSTOP, so display fields show model text but take neither focus nor
// input.
constexpr DWORD displayEditStyle = WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | WS_DISABLED;

// A dialog template without controls (they are created at WM_INITDIALOG): DLGTEMPLATE followed by three
// variable-length arrays of WORDs (menu, window class, caption).
std::vector<WORD> dialogTemplate(DWORD style, DWORD exStyle, std::string_view caption) {
    // The header is copied into whole WORDs, so the menu, class and caption arrays that follow
    // start WORD-aligned as the template format needs.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE header{};
    header.style = style;
    header.dwExtendedStyle = exStyle;
    header.cdit = 0;
    header.cx = 300; // replaced in pixels at WM_INITDIALOG
    header.cy = 200;
    // Copied bytewise because the vector holds WORDs, not a DLGTEMPLATE.
    std::memcpy(words.data(), &header, sizeof header);
    words.push_back(0); // menu
    words.push_back(0); // window class: the dialog class
    // Template strings are UTF-16 even for the A functions, so each byte becomes a WORD of equal
    // value; for an ASCII caption this gives the same text.
    for (char c : caption)
        words.push_back(static_cast<WORD>(static_cast<unsigned char>(c)));
    // Terminates the caption; an empty caption, as the pages use, yields this single zero.
    words.push_back(0);
    return words;
}

// A page is a child dialog over the page control's display area, as in a property sheet: its controls
// are its children, and it draws the page control's body beneath them (the themed texture when the page
// control is themed, the dialog colour otherwise), so labels, check boxes and group boxes lie on the
// page's own background.
constexpr DWORD pageStyle = WS_CHILD | WS_CLIPSIBLINGS | DS_CONTROL | DS_3DLOOK;
// WS_EX_CONTROLPARENT lets dialog keyboard navigation step into the page's own child controls.
constexpr DWORD pageExStyle = WS_EX_CONTROLPARENT;

// EnableThemeDialogTexture(page, ETDT_ENABLETAB) where the system has it (uxtheme.dll, looked up at run
// time so that the library imports nothing beyond the basic system DLLs).
void useTabTexture(HWND page) {
    using EnableTexture = HRESULT(WINAPI*)(HWND, DWORD);
    // A function-local static, so the DLL is loaded and the export looked up once, on the first
    // page; the module handle is kept for the rest of the process.
    static const EnableTexture enable = [] {
        HMODULE theme = LoadLibraryA("uxtheme.dll");
        // The cast through void* turns the FARPROC into the typed pointer; null when the DLL or
        // the export is absent, and then pages keep the plain dialog colour.
        return theme != nullptr ? reinterpret_cast<EnableTexture>(reinterpret_cast<void*>(
                                      GetProcAddress(theme, "EnableThemeDialogTexture")))
                                : nullptr;
    }();
    constexpr DWORD enableTab = 0x6; // ETDT_ENABLE | ETDT_USETABTEXTURE
    if (enable != nullptr)
        enable(page, enableTab);
}

// Heading text and pixel width of one list view column, as addList consumes them.
struct ListColumn {
    const char* heading;
    int width;
};

// Lives on the stack for one run(); every HWND member is valid only while the dialog exists.
class SetupDialogView {
public:
    // Holds a reference, so the model must outlive the view.
    explicit SetupDialogView(SetupDialogModel& model) : model_(model) {}

    // True only when the dialog ended with IDOK; a stored exception is thrown first, then a system
    // error for a failed dialog.
    bool run() {
        initCommonControls();
        const std::vector<WORD> words = dialogTemplate(dialogStyle, dialogExStyle, setupDialogCaption);
        // An owner that is no window (a host window destroyed since) is left out rather than failing.
        HWND parent = toHwnd(model_.parentWindow());
        if (parent != nullptr && !IsWindow(parent))
            parent = nullptr;
        // Clearing the last error lets throwLastError after a -1 result report this call rather
        // than an older code.
        SetLastError(0);
        const INT_PTR result =
            DialogBoxIndirectParamA(moduleInstance(), reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), parent,
                                    &SetupDialogView::dialogProc, reinterpret_cast<LPARAM>(this));
        // Checked before the result because the failure path ends the dialog with IDCANCEL, which
        // would otherwise read as a plain cancel.
        if (failure_)
            std::rethrow_exception(failure_);
        if (result == -1)
            throwLastError("Cannot show the setup dialog");
        return result == IDOK;
    }

private:
    // WM_INITDIALOG carries the view as lParam; later messages read it from DWLP_USER, which
    // handle() sets. Messages before WM_INITDIALOG find zero there and get default handling.
    static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* view = message == WM_INITDIALOG
                         ? reinterpret_cast<SetupDialogView*>(lParam)
                         : reinterpret_cast<SetupDialogView*>(GetWindowLongPtrA(dialog, DWLP_USER));
        if (view == nullptr)
            return FALSE;
        // Exceptions must not unwind through the system's callback frames, so every one is caught
        // here.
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

    // A page passes its controls' notifications on to the dialog, which handles them all.
    static INT_PTR CALLBACK pageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        case WM_INITDIALOG:
            // FALSE leaves the focus alone; build() sets it on the dialog.
            return FALSE;
        case WM_COMMAND:
        case WM_NOTIFY:
            // Control ids are looked up across the dialog and all pages, so the dialog's handle()
            // serves page controls as if they were its own; TRUE marks the message as handled in
            // the page.
            SendMessageA(GetParent(page), message, wParam, lParam);
            return TRUE;
        default:
            return FALSE;
        }
    }

    INT_PTR handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        case WM_INITDIALOG:
            dialog_ = dialog;
            // Stored before build() so that notifications sent while controls are created already
            // reach this view.
            SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
            build();
            return FALSE; // the focus was set by build()
        // Each activation re-reports the current page to the model and refreshes the status
        // button's visibility.
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE)
                pageChanged();
            return FALSE;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // The tab control is the dialog's own child, so its TCN_SELCHANGE arrives here
            // directly rather than through a page.
            if (header != nullptr && header->idFrom == static_cast<UINT_PTR>(idSetupTabs) &&
                header->code == static_cast<UINT>(TCN_SELCHANGE))
                pageChanged();
            return FALSE;
        }
        case WM_COMMAND:
            // BN_CLICKED from buttons, or lParam 0 for commands the dialog manager sends itself,
            // such as IDOK on Enter and IDCANCEL on Esc; edit notifications fall through.
            if (HIWORD(wParam) == BN_CLICKED || lParam == 0)
                return command(LOWORD(wParam));
            return FALSE;
        case WM_DESTROY:
            // The float edit views are released while their edit controls still exist.
            floatEdits_.clear();
            return FALSE;
        default:
            return FALSE;
        }
    }

    INT_PTR command(int id) {
        switch (id) {
        case IDOK:
            // The model receives the control values before the dialog ends, while the controls can
            // still be read.
            storeControls();
            close(IDOK);
            return TRUE;
        case IDCANCEL:
            close(IDCANCEL);
            return TRUE;
        case idSetupBtnStatus: {
            // The grid and button caption are refreshed whether or not the click failed, and only
            // then is the error shown.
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

    // EndDialog only marks the dialog to end; the window is destroyed after the modal loop
    // returns, so WM_DESTROY clears floatEdits_ later. dialog_ is null only before WM_INITDIALOG.
    void close(int result) {
        for (auto& edit : floatEdits_)
            edit->setActive(false);
        if (dialog_ != nullptr)
            EndDialog(dialog_, result);
    }

    // A control of the dialog or of one of its pages.
    HWND item(int id) const {
        // The dialog is searched first, then the pages in order, and the first match wins, so ids
        // must be unique across all of them; null when no window has the id.
        if (HWND control = GetDlgItem(dialog_, id))
            return control;
        for (HWND page : pages_)
            if (HWND control = page != nullptr ? GetDlgItem(page, id) : nullptr)
                return control;
        return nullptr;
    }

    // ---- building ----------------------------------------------------------------------------------

    // A control on a page (0 to 3), in the page's coordinates, or on the dialog itself (page -1).
    HWND add(int page, const char* windowClass, std::string_view text, DWORD style, int x, int y, int width,
             int height, int id) {
        // Page -1 selects the dialog; pages_ must already hold the created pages when page is 0 to
        // 3.
        HWND parent = page >= 0 ? pages_[static_cast<std::size_t>(page)] : dialog_;
        return createControl(parent, windowClass, text, style, x, y, width, height, id);
    }

    void addFloatEdit(int page, FloatEditModel& model, int x, int y, int width, int id) {
        // The edit is right-aligned, and its FloatEditView is kept in floatEdits_ for the dialog's
        // lifetime.
        HWND edit = add(page, "EDIT", "", editStyle | ES_RIGHT, x, y, width, editHeight(), id);
        floatEdits_.push_back(std::make_unique<FloatEditView>(edit, model));
    }

    void addDisplayEdit(int page, const std::string& text, int x, int y, int width, int id) {
        add(page, "EDIT", text, displayEditStyle | ES_RIGHT, x, y, width, editHeight(), id);
    }

    // A label as wide as its text, placed so that it lines up with an edit field or button of the row.
    HWND addLabel(int page, std::string_view text, int x, int rowY, int rowHeight, int id = -1) {
        // Four pixels of slack over the measured text; the label is centred in the row, e.g.
        // rowHeight 23 and labelHeight 15 place it 4 pixels down.
        const int width = static_cast<int>(textExtent(text).cx) + 4;
        return add(page, "STATIC", text, labelStyle, x, rowY + (rowHeight - labelHeight()) / 2, width,
                   labelHeight(), id);
    }

    // ---- layout: every size follows from the texts in the dialog font -----------------------------------

    static constexpr int inset = 12; // group frame to its controls
    // Both spacings are pixels, like every other layout value here.
    static constexpr int gap = 8;    // between controls of a row, between rows

    // The first row of a group sits one label height plus 4 below the group's top, clear of its
    // caption.
    static int groupTop() { return labelHeight() + 4; } // a group's first row, below its caption
    // 24 pixels beyond the caption keep the frame's corners clear of the caption text.
    static int groupWidthFor(std::string_view caption) {
        return static_cast<int>(textExtent(caption).cx) + 24;
    }
    // Room for the text, the check box glyph in its system width, and 16 pixels of spacing.
    static int checkWidth(std::string_view caption) {
        return static_cast<int>(textExtent(caption).cx) + GetSystemMetrics(SM_CXMENUCHECK) + 16;
    }

    // A group of rows under a heading such as "Speed                Distance" over two columns of display
    // fields: the second column starts where the heading's second word does, so that each word stands
    // over its column whatever the font.
    struct ColumnGroup {
        // rowLabels is the widest row label, columnStep the pixel offset from the first to the
        // second column, editWidth each field's width; width and height are the group frame's
        // size.
        std::string_view caption;
        int groupId;
        std::string_view heading;
        int headingId;
        std::vector<std::string_view> rows;
        std::vector<std::array<int, 2>> edits; // NmFloatEdit numbers of each row
        int rowLabels = 0;
        int columnStep = 0;
        int editWidth = 0;
        int width = 0;
        int height = 0;
    };

    static ColumnGroup columnGroup(std::string_view caption, int groupId, std::string_view heading,
                                   int headingId, std::vector<std::string_view> rows,
                                   std::vector<std::array<int, 2>> edits) {
        // Only the first six members are given; the measured ones are computed below.
        ColumnGroup g{caption, groupId, heading, headingId, std::move(rows), std::move(edits)};
        for (std::string_view text : g.rows)
            g.rowLabels = std::max(g.rowLabels, static_cast<int>(textExtent(text).cx) + 4);
        // The index of the first non-space after the first space, i.e. where the second word
        // begins; with no space both finds give npos and the substring is the whole heading.
        const std::size_t second = heading.find_first_not_of(' ', heading.find(' '));
        // The width of the first word and its trailing spaces, so the second column starts exactly
        // under the second word.
        g.columnStep = static_cast<int>(textExtent(heading.substr(0, second)).cx);
        // Fields are at most 80 pixels and 6 narrower than the step, so the two fields of a row
        // never touch.
        g.editWidth = std::min(80, g.columnStep - 6);
        // Wide enough for the fields and for the whole heading above them.
        const int headingWidth = static_cast<int>(textExtent(heading).cx) + 4;
        // E.g. rowLabels 70, columnStep 150, editWidth 80 and heading width 200 give
        // 12+70+8+max(230,200)+12 = 332, unless the caption needs more.
        g.width =
            std::max(inset + g.rowLabels + gap + std::max(g.columnStep + g.editWidth, headingWidth) + inset,
                     groupWidthFor(caption));
        // Caption row, heading row plus 4, one editHeight+gap per row, and 4 below; this matches
        // the rows addColumnGroup places.
        g.height =
            groupTop() + labelHeight() + 4 + static_cast<int>(g.rows.size()) * (editHeight() + gap) + 4;
        return g;
    }

    // Page "Machine Class Definition", the widest page.
    struct MachinePage {
        // The page's pixel layout, computed before any window exists because the page size depends
        // on it.
        int headLabels = 0;
        int axisLabel = 0;
        int axisGroupWidth = 0;
        int axisGroupHeight = 0;
        int axisGroupY = 0;
        int unitsWidth = 0;
        int lowerY = 0;
        ColumnGroup backOff;
        ColumnGroup maxSpeeds;
        int width = 0;
        int height = 0;
    };

    static MachinePage machinePage() {
        const int editH = editHeight();
        MachinePage m;
        m.headLabels = widestText({"Description:  ", "Type:  "}) + 4;
        m.axisLabel = widestText({"X", "Y", "Z"}) + 4;
        m.axisGroupWidth =
            std::max({190, groupWidthFor("Machine Travel:  "), groupWidthFor("Resolutions [mm] :  ")});
        // Three axis rows of editH+6 below the caption, with 6 pixels below the last row.
        m.axisGroupHeight = groupTop() + 3 * (editH + 6) + 6;
        // The axis groups start below the Description and Type rows that begin at y 14.
        m.axisGroupY = 14 + 2 * (editH + gap) + gap;
        m.unitsWidth = std::max(150, groupWidthFor("Measuring Units: "));
        m.lowerY = m.axisGroupY + m.axisGroupHeight + 10;
        m.backOff = columnGroup("Back-off", idBackOffGroup, "Speed                Distance", idBackOffHeading,
                                {"Touch:", "Marker:", "Limit Sw:"}, {{7, 8}, {9, 10}, {11, 12}});
        m.maxSpeeds = columnGroup("Max Speeds and Accelerations: ", idMaxSpeedGroup,
                                  "Speed                Acceleration", idMaxSpeedHeading,
                                  {"Move:", "Touch:", "Joystick Fast:", "Joystick Touch:"},
                                  {{13, 16}, {14, 17}, {15, 18}, {19, 20}});
        // The widest of three bands: the two lower groups side by side, the two axis groups beside
        // the units box, and the 280-pixel head field beside the units box.
        m.width = std::max({8 + m.backOff.width + 10 + m.maxSpeeds.width + 8,
                            8 + 2 * m.axisGroupWidth + 2 * 10 + m.unitsWidth + 8,
                            12 + m.headLabels + 6 + 280 + 10 + m.unitsWidth + 8});
        // Below the taller of the two lower groups, with 8 pixels of margin.
        m.height = m.lowerY + std::max(m.backOff.height, m.maxSpeeds.height) + 8;
        return m;
    }

    // Page "Controller Setup".
    struct ControllerPage {
        int toleranceLabels = 0;
        int toleranceWidth = 0;
        int touchLabels = 0;
        int width = 0;
        int height = 0;
    };

    static ControllerPage controllerPage() {
        const int editH = editHeight();
        ControllerPage c;
        c.toleranceLabels = widestText({"Accurate:", "Approximate:  "}) + 4;
        // 120 is the width of each tolerance field, as buildControllerPage uses.
        c.toleranceWidth = std::max(inset + c.toleranceLabels + gap + 120 + inset,
                                    groupWidthFor("Positional Tolerance [mm]"));
        c.touchLabels =
            widestText({"Touch move minimum underrun [mm]", "Touch move minimum split distance [mm]"}) + 4;
        c.width = std::max({8 + c.toleranceWidth + 20 + checkWidth("Probe Damping Mode") + 8,
                            12 + c.touchLabels + gap + 120 + 12,
                            12 + checkWidth("Use UCC Circular Move command") + 12});
        // Sums the same vertical steps buildControllerPage takes from y 66 onwards, with some
        // margin below the last check box; a change to that layout needs the same change here.
        c.height = 66 + groupTop() + std::max(editH, buttonHeight()) + 12 + 10 + groupTop() +
                   2 * (editH + gap) + 4 + 14 + 2 * (editH + gap) + 4 + labelHeight() + 2 + 12;
        return c;
    }

    void build() {
        // The dialog's own font; it is the font texts are measured in.
        SendMessageA(dialog_, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont()), FALSE);
        machine_ = machinePage();
        controller_ = controllerPage();
        // Large enough for every page; the two grids want at least 560 by 370 pixels.
        pageWidth_ = std::max({560, machine_.width, controller_.width});
        pageHeight_ = std::max({370, machine_.height, controller_.height});

        // Created at any size, then resized below to fit the pages.
        tabs_ = add(-1, WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 8, 8, 400, 300,
                    idSetupTabs);
        for (std::size_t i = 0; i < pageCaptions.size(); ++i) {
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<char*>(pageCaptions[i]);
            SendMessageA(tabs_, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
        }
        // The page control as large as its display area (where the pages lie) must be.
        RECT tabRect{0, 0, pageWidth_, pageHeight_};
        // With TRUE the display rectangle is grown to the tab control's window rectangle, whose
        // left and top may go negative, hence width and height as differences.
        SendMessageA(tabs_, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tabRect));
        const int tabWidth = tabRect.right - tabRect.left;
        const int tabHeight = tabRect.bottom - tabRect.top;
        SetWindowPos(tabs_, nullptr, 8, 8, tabWidth, tabHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        RECT body{8, 8, 8 + tabWidth, 8 + tabHeight};
        // With FALSE the window rectangle at (8, 8) is shrunk back to the display area, in dialog
        // client coordinates, where the pages go.
        SendMessageA(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&body));

        const int buttonH = std::max(28, buttonHeight());
        // At least 84 pixels, or the widest caption plus 24.
        const int buttonW = std::max(84, widestText({"OK", "Cancel", "&Help", "Previous"}) + 24);
        const int clientWidth = 8 + tabWidth + 8;
        const int clientHeight = 8 + tabHeight + 12 + buttonH + 12;
        // Centred for this client size, using the same styles as the template so the frame is
        // measured correctly.
        const RECT frame = centredWindowRect(clientWidth, clientHeight, dialogStyle, dialogExStyle);
        SetWindowPos(dialog_, nullptr, frame.left, frame.top, frame.right - frame.left,
                     frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);

        const std::vector<WORD> pageWords = dialogTemplate(pageStyle, pageExStyle, "");
        for (HWND& page : pages_) {
            // Modeless child dialogs without a modal loop of their own; a failure throws, which
            // dialogProc turns into closing the dialog and run() rethrows.
            page = CreateDialogIndirectParamA(moduleInstance(),
                                              reinterpret_cast<LPCDLGTEMPLATEA>(pageWords.data()), dialog_,
                                              &SetupDialogView::pageProc, 0);
            if (page == nullptr)
                throwLastError("Cannot create a page of the setup dialog");
            SendMessageA(page, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont()), FALSE);
            // HWND_TOP puts each page above the tab control, which only draws its body beneath
            // them.
            SetWindowPos(page, HWND_TOP, body.left, body.top, body.right - body.left, body.bottom - body.top,
                         SWP_NOACTIVATE);
            useTabTexture(page);
        }
        // The real display area, after the rounding TCM_ADJUSTRECT applies; every page builder
        // lays out against this.
        pageWidth_ = body.right - body.left;
        pageHeight_ = body.bottom - body.top;
        buildControllerPage();
        buildMachineClassPage();
        buildMachineSpecificPage();
        buildStatusPage();

        const int buttonY = 8 + tabHeight + 12;
        add(-1, "BUTTON", statusButtonNext, buttonStyle, 16, buttonY, buttonW, buttonH, idSetupBtnStatus);
        // OK, Cancel and Help are right-aligned: e.g. clientWidth 600 and buttonW 84 give
        // 600-8-252-16 = 324 for OK.
        int x = clientWidth - 8 - 3 * buttonW - 2 * gap;
        add(-1, "BUTTON", "OK", buttonStyle | BS_DEFPUSHBUTTON, x, buttonY, buttonW, buttonH, IDOK);
        x += buttonW + gap;
        add(-1, "BUTTON", "Cancel", buttonStyle, x, buttonY, buttonW, buttonH, IDCANCEL);
        x += buttonW + gap;
        add(-1, "BUTTON", "&Help", buttonStyle, x, buttonY, buttonW, buttonH, idSetupHelp);
        // The model's caption replaces the initial text now that the button exists.
        SetDlgItemTextA(dialog_, idSetupBtnStatus, model_.statusButtonCaption().c_str());

        // The page control lies beneath the pages.
        SetWindowPos(tabs_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Shows the selected page (the first at this point) and tells the model.
        pageChanged();
        // Keeps this focus because WM_INITDIALOG returns FALSE.
        SetFocus(item(idCheckBox1));
    }

    void buildControllerPage() {
        const int p = 0;
        const int editH = editHeight();
        const int buttonH = buttonHeight();
        const int checkH = labelHeight() + 2;
        addLabel(p, "Controller Type:                            VAV1", 12, 14, labelHeight(),
                 idControllerTypeLabel);
        HWND installed = add(p, "BUTTON", "   Installed", checkStyle, 12, 38, checkWidth("   Installed"),
                             checkH, idCheckBox1);
        // The three check boxes start from the model and are read back only by storeControls.
        SendMessageA(installed, BM_SETCHECK, model_.installed ? BST_CHECKED : BST_UNCHECKED, 0);

        int y = 66;
        // Row height fits both the edit and the button, each centred vertically in it.
        const int rowH = std::max(editH, buttonH);
        const int fileGroupHeight = groupTop() + rowH + 12;
        add(p, "BUTTON", "Controller Setup File:  ", groupStyle, 8, y, pageWidth_ - 16, fileGroupHeight,
            idSetupFileGroup);
        const int browseWidth = std::max(104, static_cast<int>(textExtent("Browse File").cx) + 24);
        // The button is right-aligned inside the group, and the edit fills from the left inset to
        // one gap before it.
        const int browseX = pageWidth_ - 8 - inset - browseWidth;
        add(p, "EDIT", model_.machineSetupFile, editStyle, 8 + inset, y + groupTop() + (rowH - editH) / 2,
            browseX - gap - (8 + inset), editH, idEdit2);
        add(p, "BUTTON", "Browse File", buttonStyle, browseX, y + groupTop() + (rowH - buttonH) / 2,
            browseWidth, buttonH, idButton2);
        y += fileGroupHeight + 10;

        const ControllerPage& c = controller_;
        // Both tolerance fields start after the label column, one gap to the right of it.
        const int toleranceEditX = 8 + inset + c.toleranceLabels + gap;
        add(p, "BUTTON", "Positional Tolerance [mm]", groupStyle, 8, y, c.toleranceWidth,
            groupTop() + 2 * (editH + gap) + 4, idToleranceGroup);
        addLabel(p, "Accurate:", 8 + inset, y + groupTop(), editH, idAccurateLabel);
        addFloatEdit(p, model_.accurateTolerance, toleranceEditX, y + groupTop(), 120, idNmFloatEdit21);
        addLabel(p, "Approximate:  ", 8 + inset, y + groupTop() + editH + gap, editH, idApproximateLabel);
        addFloatEdit(p, model_.approximateTolerance, toleranceEditX, y + groupTop() + editH + gap, 120,
                     idNmFloatEdit22);
        // The damping check stands right of the tolerance group, centred on its first row.
        HWND damping =
            add(p, "BUTTON", "Probe Damping Mode", checkStyle, 8 + c.toleranceWidth + 20,
                y + groupTop() + (editH - checkH) / 2, checkWidth("Probe Damping Mode"), checkH, idDampCheck);
        SendMessageA(damping, BM_SETCHECK, model_.dampingChecked ? BST_CHECKED : BST_UNCHECKED, 0);
        y += groupTop() + 2 * (editH + gap) + 4 + 14;

        addLabel(p, "Touch move minimum underrun [mm]", 12, y, editH, idUnderrunLabel);
        addFloatEdit(p, model_.minimumUnderrun, 12 + c.touchLabels + gap, y, 120, idNmFloatEditUnderrun);
        y += editH + gap;
        addLabel(p, "Touch move minimum split distance [mm]", 12, y, editH, idSplitLabel);
        addFloatEdit(p, model_.minimumSplitDistance, 12 + c.touchLabels + gap, y, 120, idNmFloatEditSplit);
        y += editH + 12;
        HWND arc = add(p, "BUTTON", "Use UCC Circular Move command", checkStyle, 12, y,
                       checkWidth("Use UCC Circular Move command"), checkH, idCheckCircMove);
        SendMessageA(arc, BM_SETCHECK, model_.useArcMove ? BST_CHECKED : BST_UNCHECKED, 0);
    }

    void addColumnGroup(int page, const ColumnGroup& g, int x, int y) {
        const int editH = editHeight();
        const int firstColumn = x + inset + g.rowLabels + gap;
        add(page, "BUTTON", g.caption, groupStyle, x, y, g.width, g.height, g.groupId);
        // The heading starts at the first column, so each of its words stands over its column.
        addLabel(page, g.heading, firstColumn, y + groupTop(), labelHeight(), g.headingId);
        int rowY = y + groupTop() + labelHeight() + 4;
        for (std::size_t i = 0; i < g.rows.size(); ++i) {
            // Row label ids are consecutive from idMachineRowLabelBase; nextRowLabel_ is reset
            // once per build and runs on through the axis groups and both column groups, keeping
            // ids unique.
            addLabel(page, g.rows[i], x + inset, rowY, editH, idMachineRowLabelBase + nextRowLabel_++);
            for (int column = 0; column < 2; ++column) {
                const int number = g.edits[i][static_cast<std::size_t>(column)];
                // Display fields show the model's text only; storeControls does not read them
                // back.
                addDisplayEdit(page, model_.machineEdit(number).text(), firstColumn + column * g.columnStep,
                               rowY, g.editWidth, idNmFloatEdit(number));
            }
            rowY += editH + gap;
        }
    }

    void buildMachineClassPage() {
        const int p = 1;
        const int editH = editHeight();
        const MachinePage& m = machine_;
        const int headEditX = 12 + m.headLabels + 6;
        addLabel(p, "Description:  ", 12, 14, editH, idDescriptionLabel);
        add(p, "EDIT", model_.description(), displayEditStyle, headEditX, 14, 280, editH, idEdit3);
        addLabel(p, "Type:  ", 12, 14 + editH + gap, editH, idTypeLabel);
        add(p, "EDIT", model_.typeText(), displayEditStyle, headEditX, 14 + editH + gap, 150, editH, idEdit4);

        // Display only like every field of this page: the units are always millimetres.
        const int unitsX = pageWidth_ - 8 - m.unitsWidth;
        const int radioH = labelHeight() + 2;
        add(p, "BUTTON", "Measuring Units: ", groupStyle, unitsX, 8, m.unitsWidth,
            groupTop() + 2 * (radioH + 4) + 8, idRadioGroup1);
        // WS_GROUP starts the radio group at "mm"; both buttons are disabled and equally wide.
        HWND mm = add(p, "BUTTON", "mm", WS_VISIBLE | WS_DISABLED | BS_AUTORADIOBUTTON | WS_GROUP,
                      unitsX + 16, 8 + groupTop(), checkWidth("inch"), radioH, idRadioMm);
        HWND inch = add(p, "BUTTON", "inch", WS_VISIBLE | WS_DISABLED | BS_AUTORADIOBUTTON, unitsX + 16,
                        8 + groupTop() + radioH + 4, checkWidth("inch"), radioH, idRadioInch);
        // Index 0 checks "mm"; every other index checks "inch".
        const bool millimetres = model_.measuringUnitsIndex() == 0;
        SendMessageA(mm, BM_SETCHECK, millimetres ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageA(inch, BM_SETCHECK, millimetres ? BST_UNCHECKED : BST_CHECKED, 0);

        nextRowLabel_ = 0;
        const char* const axes[3] = {"X", "Y", "Z"};
        const int axisEditWidth = m.axisGroupWidth - inset - m.axisLabel - gap - inset;
        const int groupX[2] = {8, 8 + m.axisGroupWidth + 10};
        add(p, "BUTTON", "Machine Travel:  ", groupStyle, groupX[0], m.axisGroupY, m.axisGroupWidth,
            m.axisGroupHeight, idTravelGroup);
        add(p, "BUTTON", "Resolutions [mm] :  ", groupStyle, groupX[1], m.axisGroupY, m.axisGroupWidth,
            m.axisGroupHeight, idResolutionGroup);
        for (int group = 0; group < 2; ++group)
            for (int i = 0; i < 3; ++i) {
                const int rowY = m.axisGroupY + groupTop() + i * (editH + 6);
                const int number = 1 + 3 * group + i; // travels 1 to 3, resolutions 4 to 6
                addLabel(p, axes[i], groupX[group] + inset, rowY, editH,
                         idMachineRowLabelBase + nextRowLabel_++);
                addDisplayEdit(p, model_.machineEdit(number).text(),
                               groupX[group] + inset + m.axisLabel + gap, rowY, axisEditWidth,
                               idNmFloatEdit(number));
            }

        // The two lower groups stand side by side, 10 pixels apart.
        addColumnGroup(p, m.backOff, 8, m.lowerY);
        addColumnGroup(p, m.maxSpeeds, 8 + m.backOff.width + 10, m.lowerY);
    }

    HWND addList(int page, int id, const std::vector<ListColumn>& columns, std::size_t rows) {
        // Fills the page with an 8-pixel margin; rows are inserted empty so setCell can fill them.
        HWND list = add(page, WC_LISTVIEWA, "",
                        WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER |
                            LVS_SHOWSELALWAYS,
                        8, 8, pageWidth_ - 16, pageHeight_ - 16, id);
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
            // Each item is inserted at its own index r, so the rows keep their order.
            SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        }
        return list;
    }

    static void setCell(HWND list, std::size_t column, std::size_t row, const std::string& text) {
        LVITEMA item{};
        item.iSubItem = static_cast<int>(column);
        item.pszText = const_cast<char*>(text.c_str());
        // LVM_SETITEMTEXTA takes the row in wParam and reads only iSubItem and pszText from the
        // item.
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
        // Row 0 of the model grid becomes the headings, so the list has one row fewer; the first
        // column takes its own width, the others 78.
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
        // The page is filled at once by showStatusPage, which re-reads every cell.
        addList(3, idStringGrid2, columns, statusGridRows - 1);
        showStatusPage();
    }

    void showStatusPage() {
        // Rewrites every heading and cell from the model, as after a status button click.
        HWND list = item(idStringGrid2);
        for (std::size_t c = 0; c < statusGridColumns; ++c) {
            setHeading(list, c, model_.statusCell(c, 0));
            for (std::size_t r = 1; r < statusGridRows; ++r)
                setCell(list, c, r - 1, model_.statusCell(c, r));
        }
        // The caption follows the model, which may change it after a click.
        SetDlgItemTextA(dialog_, idSetupBtnStatus, model_.statusButtonCaption().c_str());
    }

    // ---- events ------------------------------------------------------------------------------------

    void pageChanged() {
        // Guards against WM_ACTIVATE arriving before build() has created the tab control.
        if (tabs_ == nullptr)
            return;
        const LRESULT selected = SendMessageA(tabs_, TCM_GETCURSEL, 0, 0);
        // No selection (-1) or any out-of-range value falls back to page 0.
        const int page = selected >= 0 && selected < 4 ? static_cast<int>(selected) : 0;
        model_.activePageChanged(static_cast<SetupPage>(page));
        for (std::size_t i = 0; i < pages_.size(); ++i)
            ShowWindow(pages_[i], static_cast<int>(i) == page ? SW_SHOWNA : SW_HIDE);
        // Visibility is asked only after the model has been told the new page.
        ShowWindow(GetDlgItem(dialog_, idSetupBtnStatus), model_.statusButtonVisible() ? SW_SHOWNA : SW_HIDE);
    }

    void browse() {
        // A '|'-separated filter becomes NUL-separated, and with the pushed NUL plus the string's
        // own terminator it ends in two NULs, e.g. "A|*.a" gives "A", "*.a", end.
        std::string filter(browseFilter);
        for (char& c : filter)
            if (c == '|')
                c = '\0';
        filter.push_back('\0');
        std::array<char, 4096> file{};
        const std::string initial(browseFileName);
        // The initial name is copied with its terminator into the 4096-byte buffer the dialog
        // writes the chosen path to.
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
        // On cancel or error the model and the edit stay as they were.
        if (GetOpenFileNameA(&dialog)) {
            model_.browseFileChosen(file.data());
            SetWindowTextA(item(idEdit2), model_.machineSetupFile.c_str());
        }
        // Brings the setup dialog back to the front after the file dialog.
        SetForegroundWindow(dialog_);
    }

    void storeControls() {
        // Only on OK: check boxes and the file edit go to the model, and each float edit writes
        // its text into its model.
        auto isChecked = [this](int id) { return SendMessageA(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; };
        model_.installed = isChecked(idCheckBox1);
        model_.machineSetupFile = windowText(item(idEdit2));
        model_.dampingChecked = isChecked(idDampCheck);
        model_.useArcMove = isChecked(idCheckCircMove);
        for (auto& edit : floatEdits_)
            edit->syncFromControl();
    }

    // The model must outlive the view; dialog_, tabs_ and pages_ are valid only while the dialog
    // exists.
    SetupDialogModel& model_;
    HWND dialog_ = nullptr;
    HWND tabs_ = nullptr;
    // Indexed like the tabs and pageCaptions: page i belongs to tab i.
    std::array<HWND, 4> pages_{};
    // After build(), the size of the tab control's real display area in pixels.
    int pageWidth_ = 0;
    int pageHeight_ = 0;
    int nextRowLabel_ = 0;
    MachinePage machine_;
    ControllerPage controller_;
    std::vector<std::unique_ptr<FloatEditView>> floatEdits_;
    // The first exception caught in dialogProc, rethrown by run().
    std::exception_ptr failure_;
};

} // namespace

// Blocks until the dialog ends; true on OK, and exceptions from building or handling propagate to
// the caller.
bool showSetupDialogModal(SetupDialogModel& model) {
    SetupDialogView view(model);
    return view.run();
}

} // namespace zmk::ui
