/*
 * Implements the test-host helpers: check counting and flushed output, path and file utilities, a
 * throwaway installation layout, running a child process with a timeout, splitting a log into
 * lines, a thread-local CBT hook that answers message boxes, and a window that records posted
 * messages. A controller host's outer run calls runInnerWithController, which builds the layout,
 * writes the settings, and starts the host's own copy from BIN with "--inner". That inner run uses
 * BoxAnswerer and HostWindow on its thread. The hook reaches its answerer only through the static
 * active_ pointer, which the most recently constructed BoxAnswerer sets.
 */
#include "host_support.h"

#include <cstdio>
#include <iostream>

namespace e2e {

// ---- checks -----------------------------------------------------------------------------------------

bool Checks::check(bool ok, const std::string& what) {
    // A pass only counts. A failure is printed and flushed at once, so it appears in order with
    // any child process output on the same console.
    if (ok) {
        ++passed_;
        return true;
    }
    ++failures_;
    std::printf("FAIL: %s\n", what.c_str());
    std::fflush(stdout);
    return false;
}

int Checks::finish(const std::string& name) const {
    // With 2 failures and 5 passes this prints "2 of 7 checks FAILED" and returns 1.
    if (failures_ == 0)
        std::printf("%s: all %d checks passed\n", name.c_str(), passed_);
    else
        std::printf("%s: %d of %d checks FAILED\n", name.c_str(), failures_, failures_ + passed_);
    std::fflush(stdout);
    return failures_ == 0 ? 0 : 1;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// ---- files and the installation layout ------------------------------------------------------------------

std::string executablePath() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        // GetModuleFileNameA returns 0 on error, which yields an empty path. A truncated name
        // fills the buffer exactly, so n equal to the size means grow and retry.
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        // Example: a 300-character path in a 260-character buffer gives n = 260, so the buffer
        // doubles to 520 and the call repeats.
        if (n < path.size())
            return std::string(path.data(), n);
        path.resize(path.size() * 2);
    }
}

std::string directoryOf(const std::string& path) {
    // The trailing separator is kept: "C:\a\b.exe" gives "C:\a\". A bare name gives an empty
    // string, and runProgram then keeps the current directory.
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string joinPath(const std::string& dir, const std::string& name) {
    // This avoids doubling a separator. An empty dir yields just the name.
    if (dir.empty() || dir.back() == '\\' || dir.back() == '/')
        return dir + name;
    return dir + "\\" + name;
}

bool fileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool directoryExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::string> readFileBytes(const std::string& path) {
    // Binary mode keeps CR LF intact, which splitLogLines needs for its allCrLf flag. Nothing is
    // returned only when the open fails.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

bool writeFileBytes(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // The file is always closed. The result is true only if every byte was written and the close
    // succeeded.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

void removeTree(const std::string& dir) {
    // Without this guard, joinPath("", "*") would give "*" and the search would run in the current
    // directory.
    if (dir.empty())
        return;
    WIN32_FIND_DATAA found;
    // The walk is depth first: subfolders are emptied before RemoveDirectoryA runs on their
    // parent. The results of the deletes are not checked.
    HANDLE search = FindFirstFileA(joinPath(dir, "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // "." and ".." are skipped so the walk never recurses into the folder itself or its
            // parent.
            if (name == "." || name == "..")
                continue;
            const std::string full = joinPath(dir, name);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(full);
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(dir.c_str());
}

namespace {

bool makeDirectory(const std::string& path) {
    // A folder that already exists counts as created.
    if (CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        return true;
    say("cannot create folder " + path + " (error " + std::to_string(GetLastError()) + ")");
    return false;
}

bool copyInto(const std::string& from, const std::string& toDir) {
    // When the path has no separator, npos + 1 wraps to 0 and the whole string is the name.
    // CopyFileA with FALSE overwrites an existing target.
    const std::string name = from.substr(from.find_last_of("\\/") + 1);
    if (CopyFileA(from.c_str(), joinPath(toDir, name).c_str(), FALSE))
        return true;
    say("cannot copy " + from + " to " + toDir + " (error " + std::to_string(GetLastError()) + ")");
    return false;
}

std::string uniqueTempFolder(const std::string& tag) {
    char temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(sizeof temp, temp);
    // GetTempPathA returns the required size when the buffer is too small. Any n outside 1 to
    // MAX_PATH falls back to ".\".
    std::string base = (n > 0 && n < sizeof temp) ? std::string(temp, n) : std::string(".\\");
    // The process id and tick count make the name distinct. CreateDirectoryA fails on an existing
    // folder, so up to 100 suffixes are tried before giving up with an empty string.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate =
            joinPath(base, "zmk-e2e-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(GetTickCount()) + "-" + std::to_string(attempt));
        if (CreateDirectoryA(candidate.c_str(), nullptr))
            return candidate + "\\";
    }
    return {};
}

} // namespace

std::optional<Installation> createInstallation(const std::string& builtBinDir, const LayoutOptions& options) {
    Installation inst;
    inst.root = uniqueTempFolder(options.tag);
    if (inst.root.empty()) {
        say("cannot create a temporary folder");
        return std::nullopt;
    }
    inst.cmm = inst.root + "CMM\\";
    inst.bin = inst.cmm + "BIN\\";
    inst.logDir = inst.cmm + "LOG\\";
    inst.iniDir = inst.cmm + "INI\\";
    // CMM and BIN must exist before the copies. Each step runs only while ok holds, so the first
    // failure skips the rest and the partial tree is removed below.
    bool ok = makeDirectory(inst.cmm) && makeDirectory(inst.bin);
    if (ok && options.withLogFolder)
        ok = makeDirectory(inst.logDir);
    if (ok && options.withIniFolder)
        ok = makeDirectory(inst.iniDir);
    for (const char* name : {"ZMK_VAV1.dll", "languages.dll", "lang_0.txt"})
        ok = ok && copyInto(joinPath(builtBinDir, name), inst.bin);
    const std::string self = executablePath();
    // The running host is copied next to the driver so the inner run loads ZMK_VAV1.dll from BIN.
    ok = ok && copyInto(self, inst.bin);
    if (!ok) {
        removeTree(inst.root);
        return std::nullopt;
    }
    inst.hostExe = inst.bin + self.substr(self.find_last_of("\\/") + 1);
    return inst;
}

std::optional<DWORD> runProgram(const std::string& exe, const std::string& arguments, DWORD timeoutMs) {
    // The exe is quoted so spaces in its path stay one token. Arguments are appended verbatim, so
    // callers quote their own values.
    std::string commandLine = "\"" + exe + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    // CreateProcessA may write into the command-line buffer, so a writable, NUL-terminated copy is
    // passed.
    std::vector<char> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back('\0');
    const std::string workDir = directoryOf(exe);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(exe.c_str(), mutableLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        workDir.empty() ? nullptr : workDir.c_str(), &startup, &process)) {
        say("cannot start " + exe + " (error " + std::to_string(GetLastError()) + ")");
        return std::nullopt;
    }
    std::optional<DWORD> result;
    // A code is returned only when the process ends in time and GetExitCodeProcess succeeds.
    // Otherwise the result stays empty.
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code))
            result = code;
    } else {
        // The message rounds down, so a 1500 ms timeout is reported as "1 s". After terminating
        // with code 99, the wait of up to 5 s lets the process end before the handles are closed.
        say(exe + " did not finish within " + std::to_string(timeoutMs / 1000) + " s; terminated");
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

// ---- the log --------------------------------------------------------------------------------------------

LogContents splitLogLines(const std::string& bytes) {
    // allCrLf starts true and is cleared by any line ending in a bare LF, a CR inside a line, or
    // trailing text without LF. "a\r\nb\n" gives "a" and "b" with allCrLf false. Empty input gives
    // no lines and keeps it true.
    LogContents log;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t lf = bytes.find('\n', start);
        if (lf == std::string::npos) {
            log.lines.push_back(bytes.substr(start));
            log.allCrLf = false; // last line without its line end
            break;
        }
        std::string line = bytes.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        else
            log.allCrLf = false;
        // This runs after the final CR is stripped, so "a\r\r\n" leaves "a\r" and clears the flag.
        if (line.find('\r') != std::string::npos)
            log.allCrLf = false;
        log.lines.push_back(line);
        start = lf + 1;
    }
    return log;
}

// ---- message boxes ---------------------------------------------------------------------------------------

BoxAnswerer* BoxAnswerer::active_ = nullptr;

BoxAnswerer::BoxAnswerer() {
    // The hook is scoped to this thread only, with no module handle. The newest answerer receives
    // every activation until it is destroyed.
    active_ = this;
    hook_ = SetWindowsHookExA(WH_CBT, &BoxAnswerer::hookProc, nullptr, GetCurrentThreadId());
    if (hook_ == nullptr)
        say("cannot install the message-box hook (error " + std::to_string(GetLastError()) + ")");
}

BoxAnswerer::~BoxAnswerer() {
    if (hook_ != nullptr)
        UnhookWindowsHookEx(hook_);
    // Destruction sets active_ to null rather than back to any earlier answerer.
    if (active_ == this)
        active_ = nullptr;
}

std::vector<ShownBox> BoxAnswerer::take() {
    std::vector<ShownBox> boxes;
    // Swapping hands back the record and leaves it empty for the next take.
    boxes.swap(shown_);
    return boxes;
}

const char* buttonName(int id) {
    switch (id) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    default:
        // Any id other than these four maps to "?".
        return "?";
    }
}

LRESULT CALLBACK BoxAnswerer::hookProc(int code, WPARAM wParam, LPARAM lParam) {
    // For HCBT_ACTIVATE, wParam is the window being activated. "#32770" is the dialog class that
    // message boxes use.
    if (code == HCBT_ACTIVATE && active_ != nullptr) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char className[64] = {};
        GetClassNameA(window, className, sizeof className);
        if (std::string(className) == "#32770")
            active_->onActivate(window);
    }
    // The hook is always chained, and it returns the next hook's result, so activation is never
    // blocked.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

namespace {

BOOL CALLBACK collectStaticText(HWND child, LPARAM context) {
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    // Enumeration continues over every child. A later non-empty Static overwrites an earlier one's
    // text in the context string.
    if (lstrcmpiA(className, "Static") == 0) {
        char text[2048] = {};
        GetWindowTextA(child, text, sizeof text);
        if (text[0] != '\0')
            *reinterpret_cast<std::string*>(context) = text;
    }
    return TRUE;
}

} // namespace

void BoxAnswerer::onActivate(HWND dialog) {
    // A box activated again (after focus changes) is answered only once.
    if (GetPropA(dialog, "zmk-e2e-answered") != nullptr)
        return;
    char caption[512] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    // Ignored captions are matched exactly and checked before the dialog is marked, so such a
    // dialog stays untouched each time it activates.
    for (const auto& ignored : ignoredCaptions_)
        if (ignored == caption)
            return;
    // The mark is set before posting, so a reactivation while the click is pending does not
    // consume another scripted answer.
    SetPropA(dialog, "zmk-e2e-answered", reinterpret_cast<HANDLE>(1));

    ShownBox box;
    box.caption = caption;
    EnumChildWindows(dialog, collectStaticText, reinterpret_cast<LPARAM>(&box.text));

    // A scripted answer is used first, in queue order, whatever buttons the box has. Without one,
    // OK is pressed if present. Example: a Yes/No box with an empty queue gets IDNO.
    int answer = IDOK;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    } else if (GetDlgItem(dialog, IDOK) == nullptr) {
        // No answer was scripted for a question: pressing No (or Cancel) ends it without consent.
        answer = GetDlgItem(dialog, IDNO) != nullptr ? IDNO : IDCANCEL;
    }
    box.answer = answer;
    shown_.push_back(box);
    // The click is posted rather than sent, so the box's own message loop handles it after
    // activation completes.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
}

// ---- host window -----------------------------------------------------------------------------------------

namespace {
constexpr char hostWindowClass[] = "ZmkE2eHostWindow";
}

HostWindow::HostWindow(const char* title) {
    // The class is registered once per process. A failed registration leaves the flag false, so
    // the next window retries it.
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &HostWindow::windowProc;
        wc.hInstance = instance;
        wc.lpszClassName = hostWindowClass;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        registered = RegisterClassA(&wc) != 0;
    }
    hwnd_ = CreateWindowExA(0, hostWindowClass, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320,
                            200, nullptr, nullptr, instance, this);
    if (hwnd_ != nullptr) {
        // windowProc finds the object through GWLP_USERDATA, which is set only after creation
        // returns. Messages sent during creation therefore go to DefWindowProcA and are never
        // recorded.
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        // The window is shown without taking focus, and pending creation messages are dispatched
        // at once.
        pump();
    }
}

HostWindow::~HostWindow() {
    if (hwnd_ != nullptr) {
        // The user data is cleared first so that messages arriving during destruction are not
        // recorded. The pump afterwards drains what is left.
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    pump();
}

std::vector<PostedMessage> HostWindow::take() {
    // Pumping first dispatches any already-posted messages through windowProc into received_
    // before they are handed over.
    pump();
    std::vector<PostedMessage> messages;
    messages.swap(received_);
    return messages;
}

void HostWindow::pump() {
    MSG msg;
    // Every window of this thread is served (hwnd is null). The loop returns as soon as the queue
    // is empty and does not wait.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

LRESULT CALLBACK HostWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Only the range 0x0400 to 0x7FFF is recorded, each with a return of 0. System messages and
    // WM_APP and above go to the default procedure.
    if (self != nullptr && message >= WM_USER && message < 0x8000) {
        self->received_.push_back({hwnd, message, wParam, lParam});
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::optional<ControllerHostArguments> parseControllerHostArguments(int argc, char** argv,
                                                                    const std::string& name) {
    ControllerHostArguments arguments;
    for (int i = 1; i < argc; ++i) {
        // Unknown arguments are ignored, a trailing "--sim" without a value is dropped, and a
        // later "--sim" replaces an earlier one.
        const std::string arg = argv[i];
        if (arg == "--inner")
            arguments.inner = true;
        else if (arg == "--sim" && i + 1 < argc)
            arguments.simPath = argv[++i];
    }
    if (arguments.simPath.empty()) {
        std::printf("usage: %s --sim <path of the registered ucc_sim.dll>\n", name.c_str());
        return std::nullopt;
    }
    // ctest passes a Unix-style path under Wine; Windows accepts forward slashes, but the drive is needed.
    if (arguments.simPath.front() == '/')
        arguments.simPath = "Z:" + arguments.simPath;
    return arguments;
}

int runInnerWithController(const std::string& name, const std::string& tag, const std::string& simPath,
                           DWORD timeoutMs) {
    Checks checks;
    LayoutOptions options;
    options.tag = tag;
    // The driver files are taken from the running program's own folder. The default LayoutOptions
    // create both LOG and INI.
    const auto inst = createInstallation(directoryOf(executablePath()), options);
    if (!checks.check(inst.has_value(), "installation laid out"))
        return checks.finish(name);
    // MachineSetupFile is an absolute path into the same INI folder, with CR LF line ends.
    const std::string settings =
        "[Setup]\r\nInstalled=1\r\nMachineSetupFile=" + inst->iniDir + "machine.ini\r\n";
    // A failed write is recorded, but the inner run still starts.
    checks.check(writeFileBytes(inst->iniDir + "vav1_drv.ini", settings), "settings written");
    checks.check(
        writeFileBytes(inst->iniDir + "machine.ini", "[MachineDescription]\r\nDescription=Virtual CMM\r\n"),
        "machine file written");
    // The sim path is quoted so that a path with spaces reaches the child as one argument. The
    // tree is removed afterwards whatever the child returned.
    const auto code = runProgram(inst->hostExe, "--inner --sim \"" + simPath + "\"", timeoutMs);
    checks.check(code.has_value() && *code == 0,
                 "inner host exited with " + (code ? std::to_string(*code) : std::string("no code")));
    removeTree(inst->root);
    return checks.finish(name);
}

} // namespace e2e
