#pragma once
// Support for the Windows test hosts that drive the real ZMK_VAV1.dll under Wine: a throwaway
// installation layout, starting a copy of the host from its BIN folder, answering message boxes,
// a host window with its message pump, the log read back, and the check bookkeeping.

#include <windows.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace e2e {

// ---- checks -----------------------------------------------------------------------------------------

// Collects failed checks; every failure is printed at once with what was expected and what was seen.
class Checks {
public:
    bool check(bool ok, const std::string& what);

    template <typename A, typename B>
    bool equal(const A& actual, const B& expected, const std::string& what) {
        if (actual == expected)
            return check(true, what);
        std::ostringstream out;
        out << what << ": expected " << printable(expected) << ", got " << printable(actual);
        return check(false, out.str());
    }

    int failures() const { return failures_; }
    int passed() const { return passed_; }
    // Prints the summary line; returns the process exit code (0 when nothing failed).
    int finish(const std::string& name) const;

private:
    template <typename T> static auto printable(const T& v) {
        if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int8_t>)
            return static_cast<int>(v);
        else if constexpr (std::is_convertible_v<T, std::string>)
            return "\"" + std::string(v) + "\"";
        else
            return v;
    }
    int failures_ = 0;
    int passed_ = 0;
};

// Narrative output of the host, flushed at once so that it interleaves with the child's output.
void say(const std::string& line);

// ---- files and the installation layout ------------------------------------------------------------------

std::string executablePath();
std::string directoryOf(const std::string& path); // with trailing backslash
std::string joinPath(const std::string& dir, const std::string& name);
bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
std::optional<std::string> readFileBytes(const std::string& path);
bool writeFileBytes(const std::string& path, const std::string& bytes);
// Deletes a folder and everything below it.
void removeTree(const std::string& dir);

// A fresh installation of the driver the way a measuring application has it:
//   <root>\CMM\BIN\   ZMK_VAV1.dll, languages.dll, lang_*.txt and a copy of the host program
//   <root>\CMM\LOG\   (optional) where the driver writes ZMK_VAV1.LOG
//   <root>\CMM\INI\   settings files
struct Installation {
    std::string root;   // temporary folder holding CMM
    std::string cmm;    // <root>\CMM\ (the driver's base directory)
    std::string bin;    // <root>\CMM\BIN\ (trailing backslash)
    std::string logDir; // <root>\CMM\LOG\ (trailing backslash)
    std::string iniDir; // <root>\CMM\INI\ (trailing backslash)
    std::string hostExe;
    std::string logFile() const { return logDir + "ZMK_VAV1.LOG"; }
};

struct LayoutOptions {
    bool withLogFolder = true;
    bool withIniFolder = true;
    std::string tag = "host"; // part of the temporary folder's name
};

// Copies the driver files from `builtBinDir` and this host program into a fresh layout. Returns nothing
// and prints why when a file is missing or cannot be copied.
std::optional<Installation> createInstallation(const std::string& builtBinDir, const LayoutOptions& options);

// Starts `exe` with `arguments` (the program name is prepended), with the executable's folder as current
// directory, and waits for it. Returns its exit code, or nothing when it could not be started or ran
// longer than `timeoutMs` (it is then terminated).
std::optional<DWORD> runProgram(const std::string& exe, const std::string& arguments, DWORD timeoutMs);

// ---- hosts that drive the driver against the registered virtual controller --------------------------------

// "[--inner] --sim <path of the registered ucc_sim.dll>"; a Unix-style path gets Wine's Z: drive. Prints
// the usage line and gives nothing when the path is missing.
struct ControllerHostArguments {
    bool inner = false;
    std::string simPath;
};
std::optional<ControllerHostArguments> parseControllerHostArguments(int argc, char** argv,
                                                                    const std::string& name);

// The outer half of such a host: lays out an installation (folder tag `tag`) whose settings say a
// controller is installed, runs this program's copy from its BIN folder with "--inner --sim <path>" and
// returns 0 when that run passed.
int runInnerWithController(const std::string& name, const std::string& tag, const std::string& simPath,
                           DWORD timeoutMs);

// ---- the log --------------------------------------------------------------------------------------------

struct LogContents {
    std::vector<std::string> lines; // without line ends
    bool allCrLf = true;            // every line ends with CR LF, none with a bare LF or CR
};
LogContents splitLogLines(const std::string& bytes);

// ---- message boxes ---------------------------------------------------------------------------------------

struct ShownBox {
    std::string caption;
    std::string text;
    int answer = 0; // the button id pressed
};

// Answers every message box created on the installing thread: a WH_CBT hook sees the dialog (class
// "#32770") activated, records caption and text and posts WM_COMMAND with the button chosen from the
// scripted answer queue (IDOK when the queue is empty and the box has an OK button).
class BoxAnswerer {
public:
    BoxAnswerer();
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    bool installed() const { return hook_ != nullptr; }
    void queueAnswer(int buttonId) { answers_.push_back(buttonId); }
    // The boxes shown since the last take, oldest first; clears the record.
    std::vector<ShownBox> take();
    std::size_t pendingAnswers() const { return answers_.size(); }
    // Dialogs with this caption are the driver's own windows, not boxes: they are left to the test.
    void ignoreCaption(const std::string& caption) { ignoredCaptions_.push_back(caption); }

private:
    static LRESULT CALLBACK hookProc(int code, WPARAM wParam, LPARAM lParam);
    void onActivate(HWND dialog);

    HHOOK hook_ = nullptr;
    std::deque<int> answers_;
    std::vector<ShownBox> shown_;
    std::vector<std::string> ignoredCaptions_;
    static BoxAnswerer* active_;
};

const char* buttonName(int id);

// ---- host window -----------------------------------------------------------------------------------------

struct PostedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A top-level window of the host with its own class; records every message the driver posts to it
// in the driver's message range (WM_USER and above).
class HostWindow {
public:
    explicit HostWindow(const char* title);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND handle() const { return hwnd_; }
    std::uint32_t handle32() const {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd_));
    }
    std::vector<PostedMessage> take();

    // Dispatches whatever is waiting in this thread's queue.
    static void pump();

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
    std::vector<PostedMessage> received_;
};

} // namespace e2e
