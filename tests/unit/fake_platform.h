#pragma once
// A platform that records everything the driver asks of the system and answers as the test programs it.
// Files live in memory, keyed by their Windows path; INI access uses the same Windows-rules reader as
// the POSIX stand-in.

#include "platform/ini_file.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zmk::test {

struct RecordedBox {
    std::string text;
    std::string caption;
    std::uint32_t style;
};

struct RecordedMessage {
    WindowHandle window;
    std::uint32_t message;
    std::uint32_t wParam;
    std::uint32_t lParam;
    bool operator==(const RecordedMessage&) const = default;
};

class FakePlatform : public Platform {
public:
    // Programmable answers and behaviour.
    std::deque<int> boxAnswers;  // popped in turn; when empty OK boxes answer idOk, Yes/No idNo
    std::function<void()> onBox; // runs inside every box (a nested message loop re-entering)
    std::string exeDir = "C:\\CMM\\BIN\\";
    char separator = '.';
    std::uint32_t ticks = 0;
    std::uint32_t tickStep = 0;                       // added after every tickCount() read
    std::map<std::string, std::string> files;         // a path not in the map is a missing file
    std::set<std::string> readOnly;                   // paths that cannot be written
    std::set<std::string> missingDirs;                // directory prefixes that do not exist
    std::map<std::string, std::string> languageTexts; // key -> text
    std::set<WindowHandle> closedWindows;
    // The system code page: bytes whose character differs from Latin-1 (e.g. 0x80 -> U+20AC in 1252);
    // every other byte is its Latin-1 character. Characters without a byte become '?'.
    std::map<unsigned char, char16_t> codePage;
    // System texts of HRESULTs; a code without one gets "system text of <hex>".
    std::map<std::uint32_t, std::string> systemTexts;
    // Object creation; by default no class is registered.
    std::function<std::int32_t(const Guid&, const Guid&, void**)> create;

    // What the driver did.
    std::vector<RecordedBox> boxes;
    std::vector<RecordedMessage> messages;
    int beeps = 0;

    int messageBox(std::string_view text, std::string_view caption, std::uint32_t style) override {
        boxes.push_back({std::string(text), std::string(caption), style});
        if (onBox)
            onBox();
        if (!boxAnswers.empty()) {
            int answer = boxAnswers.front();
            boxAnswers.pop_front();
            return answer;
        }
        return (style & 0xF) == mbYesNo ? idNo : idOk;
    }
    bool postMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                     std::uint32_t lParam) override {
        messages.push_back({window, message, wParam, lParam});
        return window != 0 && !closedWindows.count(window);
    }
    bool isWindow(WindowHandle window) override { return window != 0 && !closedWindows.count(window); }
    void beep() override { ++beeps; }
    std::uint32_t tickCount() override {
        const std::uint32_t now = ticks;
        ticks += tickStep;
        return now;
    }
    std::string executableDirectory() override { return exeDir; }
    bool writeFile(std::string_view path, std::string_view bytes, bool append) override {
        const std::string p(path);
        if (!writable(p))
            return false;
        if (append) {
            // Appending never creates a file: a file missing from `files` stays missing.
            auto file = files.find(p);
            if (file == files.end())
                return false;
            file->second += bytes;
        } else
            files[p] = std::string(bytes);
        return true;
    }
    std::optional<std::string> readIni(std::string_view path, std::string_view section,
                                       std::string_view key) override {
        auto file = files.find(std::string(path));
        if (file == files.end())
            return std::nullopt;
        return iniLookup(file->second, section, key);
    }
    bool writeIni(std::string_view path, std::string_view section, std::string_view key,
                  std::string_view value) override {
        const std::string p(path);
        if (!writable(p))
            return false;
        files[p] = iniUpdate(files[p], section, key, value);
        return true;
    }
    char decimalSeparator() override { return separator; }
    std::int32_t createObject(const Guid& clsid, const Guid& iid, void** object) override {
        if (create)
            return create(clsid, iid, object);
        if (object != nullptr)
            *object = nullptr;
        return static_cast<std::int32_t>(0x80040154u); // REGDB_E_CLASSNOTREG
    }
    std::string systemErrorText(std::int32_t hresult) override {
        auto text = systemTexts.find(static_cast<std::uint32_t>(hresult));
        if (text != systemTexts.end())
            return text->second;
        char code[16];
        std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hresult));
        return std::string("system text of ") + code;
    }
    std::u16string toWideText(std::string_view text) override {
        std::u16string wide;
        for (char ch : text) {
            const auto byte = static_cast<unsigned char>(ch);
            auto mapped = codePage.find(byte);
            wide.push_back(mapped != codePage.end() ? mapped->second : static_cast<char16_t>(byte));
        }
        return wide;
    }
    std::string fromWideText(std::u16string_view text) override {
        std::string narrow;
        for (char16_t unit : text) {
            char byte = '?';
            bool found = false;
            for (const auto& [b, c] : codePage)
                if (c == unit) {
                    byte = static_cast<char>(b);
                    found = true;
                }
            if (!found && unit <= 0xFF && !codePage.count(static_cast<unsigned char>(unit)))
                byte = static_cast<char>(static_cast<unsigned char>(unit));
            narrow.push_back(byte);
        }
        return narrow;
    }
    std::string languageText(std::int32_t, std::string_view key, std::string_view defaultText) override {
        auto text = languageTexts.find(std::string(key));
        return text != languageTexts.end() ? text->second : std::string(defaultText);
    }

    // The lines of a file split at CR LF (the last, empty piece after the final line end dropped).
    std::vector<std::string> lines(const std::string& path) const {
        std::vector<std::string> result;
        auto file = files.find(path);
        if (file == files.end())
            return result;
        const std::string& s = file->second;
        std::size_t pos = 0;
        while (pos < s.size()) {
            auto end = s.find("\r\n", pos);
            if (end == std::string::npos) {
                result.push_back(s.substr(pos));
                break;
            }
            result.push_back(s.substr(pos, end - pos));
            pos = end + 2;
        }
        return result;
    }

private:
    bool writable(const std::string& path) const {
        if (readOnly.count(path))
            return false;
        for (const auto& dir : missingDirs)
            if (path.rfind(dir, 0) == 0)
                return false;
        return true;
    }
};

} // namespace zmk::test
