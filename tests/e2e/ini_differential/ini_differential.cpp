// Reads a corpus of awkward INI files both with the Windows profile services and with zmk::iniLookup
// and fails on any difference; then saves the driver settings through the real INI services and reads
// them back. Runs under Wine, which is the reference for the Windows behaviour here.

#include "config/driver_settings.h"
#include "config/ini_values.h"
#include "driver/driver_context.h"
#include "platform/ini_file.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// A default that no corpus file holds tells a missing key from an empty value.
constexpr char missingMarker[] = "\x01zmk-missing\x01";

// GetPrivateProfileStringA returns the number of characters copied, without the terminator, so
// value holds exactly the answer. When the key is missing Windows copies the marker, and that case
// maps to nullopt. Values longer than the 8192-byte buffer would come back cut short; the corpus's
// longest value is 1000 bytes.
std::optional<std::string> windowsLookup(const std::string& path, const std::string& section,
                                         const std::string& key) {
    std::vector<char> buffer(8192);
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), missingMarker, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), path.c_str());
    std::string value(buffer.data(), n);
    if (value == missingMarker)
        return std::nullopt;
    return value;
}

// Quotes a value and writes each byte below 0x20 or at or above 0x7F as \xHH, so a tab shows as
// "\x09" and 0xA0 shows as "\xA0". A missing value prints as <missing>, so it cannot be confused
// with "".
std::string shown(const std::optional<std::string>& value) {
    if (!value)
        return "<missing>";
    std::string text = "\"";
    for (char c : *value) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            text += hex;
        } else {
            text += c;
        }
    }
    return text + "\"";
}

// Binary mode writes CR and LF bytes exactly as given. A short write or a failed fclose both count
// as failure.
bool writeBytes(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// Reads in 4096-byte chunks until fread returns 0; nullopt only when the file cannot be opened.
std::optional<std::string> readBytes(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::nullopt;
    std::string bytes;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, n);
    std::fclose(file);
    return bytes;
}

// A lookup as Windows receives it: section and key are passed unchanged, with blanks and case as
// written.
struct Query {
    std::string section;
    std::string key;
};

// The bytes of one INI file, the name it is written under, and the queries asked of it in addition
// to the common ones.
struct CorpusFile {
    std::string name;
    std::string content;
    std::vector<Query> queries;
};

// Queries every corpus file answers, on top of its own.
const std::vector<Query> commonQueries = {
    {"Setup", "Installed"}, {"Setup", "K"}, {"S", "K"}, {"S", "A"},     {"S", "B"}, {"s", "k"},
    {" S ", " K "},         {"", "K"},      {"S", ""},  {"Other", "K"},
};

// Each entry is a file name, its exact bytes and its own extra queries. The UTF-16 entries use the
// length-taking string constructor because they hold zero bytes, which would end a plain C string
// literal: 28 and 18 bytes.
std::vector<CorpusFile> corpus() {
    const std::string longValue(1000, 'x');
    return {
        {"crlf.ini", "[Setup]\r\nInstalled=1\r\nK=crlf\r\n", {}},
        {"lf.ini", "[Setup]\nInstalled=1\nK=lf\n", {}},
        {"cr.ini", "[Setup]\rInstalled=1\rK=cr\r[S]\rK=s\r", {}},
        {"mixed_line_ends.ini", "[S]\r\nA=1\n\rB=2\n\n\r\nK=3\r\n\r\n", {}},
        {"no_final_newline.ini", "[Setup]\r\nInstalled=1\r\nK=last", {}},
        {"no_final_newline_empty.ini", "[S]\r\nK=", {}},
        {"no_final_newline_header.ini", "[S]\r\nK=1\r\n[Other]", {{"Other", "A"}}},
        {"case.ini", "[sEtUp]\r\ninstalled=7\r\nk=Case Kept\r\n[s]\r\nA=lower section\r\n", {{"SETUP", "K"}}},
        {"duplicate_key.ini", "[S]\r\nK=first\r\nk=second\r\nK=third\r\n", {}},
        {"duplicate_section.ini", "[S]\r\nA=1\r\n[Other]\r\nK=o\r\n[s]\r\nA=2\r\nB=only in second\r\n", {}},
        {"blanks.ini", "   [S]   \r\n   K   =   v a l   \r\n\tA\t=\t1\t\r\n B = \r\n", {}},
        {"blanks_in_header.ini", "[ S ]\r\nK=spaced header\r\n[Setup ]\r\nInstalled=1\r\n", {{" S ", "K"}}},
        {"comments.ini",
         "; leading comment\r\n[S]\r\n;K=commented\r\n# A=hash\r\nK=real\r\n  ; indented comment\r\n"
         "B=value ; trailing\r\n",
         {{"S", ";K"}, {"S", "# A"}, {"S", "#A"}, {"S", "; indented comment"}}},
        {"quotes.ini",
         "[S]\r\nK=\"quoted\"\r\nA='single'\r\nB=\"open\r\nQ1=\"\r\nQ2=\"\"\r\nQ3=\"a\"b\"\r\nQ4='mixed\"\r\n"
         "Q5=\" spaced \"\r\nQ6=  \"trimmed outside\"  \r\nQ7=x\"y\"\r\nQ8=''\r\nQ9='\r\n",
         {{"S", "Q1"},
          {"S", "Q2"},
          {"S", "Q3"},
          {"S", "Q4"},
          {"S", "Q5"},
          {"S", "Q6"},
          {"S", "Q7"},
          {"S", "Q8"},
          {"S", "Q9"}}},
        {"no_equals.ini", "[S]\r\nK\r\nK=after bare\r\nA\r\n B \r\n", {}},
        {"empty_values.ini", "[S]\r\nK=\r\nA=   \r\nB=\t\r\n", {}},
        {"before_section.ini", "K=orphan\r\nA=1\r\n[S]\r\nB=2\r\n", {}},
        {"utf8_bom.ini", "\xEF\xBB\xBF[S]\r\nK=bom\r\n", {}},
        {"broken_header.ini",
         "[S]\r\nK=1\r\n[Broken\r\nA=2\r\n[Broken=3\r\n",
         {{"S", "[Broken"}, {"Broken", "A"}}},
        {"header_trailing.ini",
         "[S] trailing\r\nK=1\r\n[a]b]\r\nK=2\r\n[T]x]y\r\nA=3\r\n",
         {{"a", "K"}, {"a]b", "K"}, {"T", "A"}, {"T]x", "A"}}},
        {"empty_header.ini", "[]\r\nK=nameless\r\n[S]\r\nA=1\r\n", {}},
        {"equals_in_value.ini", "[S]\r\nK=a=b=c\r\nA==lead\r\n=novalue\r\nB = = \r\n", {{"S", "=novalue"}}},
        {"inner_blanks.ini",
         "[Setup]\r\nAccurate Positional Tolerance = 0.01\r\nMachineSetupFile=c:\\nelm32\\quorvel.txt\r\n"
         "[Probe]\r\nFilter Constants = 1, 2 ,3,4\r\n",
         {{"Setup", "Accurate Positional Tolerance"},
          {"Setup", "accurate  positional tolerance"},
          {"Setup", "MachineSetupFile"},
          {"Probe", "Filter Constants"}}},
        {"whitespace_lines.ini", "\r\n   \r\n\t\r\n[S]\r\n \t \r\nK=after blanks\r\n\r\n\r\n", {}},
        {"ctrl_z.ini", "[S]\r\nK=ctrlz\x1A\r\nA=1\r\n\x1A", {}},
        {"empty.ini", "", {}},
        {"only_blanks.ini", "  \r\n\r\n", {}},
        {"long_value.ini", "[S]\r\nK=" + longValue + "\r\n", {}},
        {"case_of_value.ini", "[S]\r\nK=MiXeD VaLuE\r\n", {}},
        {"tabs_around_header.ini", "\t[\tS\t]\t\r\nK=tabbed\r\n", {{"\tS\t", "K"}}},
        {"more_blanks.ini",
         "[S]\r\n\vK\f=\fform feed\v\r\nA=\xA0nbsp\xA0\r\n\xA0"
         "B=1\r\n",
         {}},
        {"latin1_names.ini",
         "[\xC4rger]\r\nK\xD6=upper\r\n[S]\r\n\xE9t\xE9=accent\r\n",
         {{"\xE4rger", "k\xF6"}, {"\xC4RGER", "K\xD6"}, {"S", "\xC9T\xC9"}}},
        {"utf16.ini", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0K\0=\0w\0i\0d\0e\0\r\0\n\0", 28), {}},
        {"empty_name_after_blank.ini", "[S]\r\n\r\n=after blank\r\n", {}},
        {"empty_name_after_key.ini", "[S]\r\nK=1\r\n\r\n  = after key and blank\r\n", {}},
        {"empty_name_first.ini", "[S]\r\n=first\r\nK=1\r\n=second\r\n", {}},
        {"empty_name_bare.ini", "[S]\r\n  =  \r\n", {}},
        {"utf8_latin1.ini", "\xEF\xBB\xBF[S]\r\nK=gr\xC3\xBC\xC3\x9F\r\nA=\xE2\x82\xAC\r\n", {}},
        {"utf16_latin1.ini", std::string("\xFF\xFE[\0S\0]\0\n\0K\0=\0\xE9\0\xAC\x20", 18), {}},
        {"settings_sample.ini",
         "[Setup]\r\nInstalled=1\r\nMachineSetupFile=C:\\CMM\\INI\\machine.txt\r\nDirTrackingMs=150\r\n"
         "ConfigureForMetrology=256\r\n\r\n[messages]\r\ntxt_initialized=Bereit\r\ntxt_nodatum=\r\n",
         {{"Setup", "MachineSetupFile"},
          {"Setup", "DirTrackingMs"},
          {"Setup", "ConfigureForMetrology"},
          {"messages", "txt_initialized"},
          {"messages", "txt_nodatum"},
          {"messages", "txt_error_link"}}},
    };
}

// Writes each corpus file and asks every query twice: once through Windows on the file, and once
// through zmk::iniLookup on the same bytes in memory. A missing key and an empty value must agree
// as well as the text. Only a failed write stops early; every difference is printed and counted.
int runDifferential(const std::string& dir) {
    int differences = 0;
    int cases = 0;
    for (const CorpusFile& file : corpus()) {
        const std::string path = dir + file.name;
        if (!writeBytes(path, file.content)) {
            std::printf("cannot write %s\n", path.c_str());
            return 1;
        }
        std::vector<Query> queries = commonQueries;
        queries.insert(queries.end(), file.queries.begin(), file.queries.end());
        for (const Query& q : queries) {
            ++cases;
            const auto expected = windowsLookup(path, q.section, q.key);
            // The portable reader gets the content string rather than the file, so any difference
            // comes from the parsing alone.
            const auto actual = zmk::iniLookup(file.content, q.section, q.key);
            if (expected != actual) {
                ++differences;
                std::printf("DIFF %s [%s] %s: windows %s, ours %s\n", file.name.c_str(),
                            shown(q.section).c_str(), shown(q.key).c_str(), shown(expected).c_str(),
                            shown(actual).c_str());
            }
        }
    }
    // A file that does not exist: every key is missing.
    ++cases;
    // Only the Windows side is asked about a file that does not exist, and it must report the key
    // as missing.
    if (windowsLookup(dir + "does_not_exist.ini", "S", "K").has_value()) {
        ++differences;
        std::printf("DIFF a missing file gave a value\n");
    }
    std::printf("differential: %d cases, %d differences\n", cases, differences);
    // Returns 1 when any query differed.
    return differences == 0 ? 0 : 1;
}

// Each corpus file updated once through WritePrivateProfileStringA and once through zmk::iniUpdate must
// then read the same for every query (Windows rewrites the whole file, so the bytes may differ).
int runUpdateDifferential(const std::string& dir) {
    // Each corpus file is updated with each of these, in a fresh copy written under its own
    // numbered name. The updates cover a plain replacement, a new key given in other case, a new
    // section, a blank-padded name and a quoted value.
    struct Update {
        const char* section;
        const char* key;
        const char* value;
    };
    const Update updates[] = {
        {"S", "K", "replaced"},        {"s", "b", "added"},       {"Setup", "Installed", "1"},
        {"New Section", "Fresh", "v"}, {" S ", " A ", "trimmed"}, {"S", "Q1", "\"quoted\""},
    };
    int differences = 0;
    int cases = 0;
    int index = 0;
    for (const CorpusFile& file : corpus()) {
        if (file.content.compare(0, 2, "\xFF\xFE") == 0)
            continue; // Windows keeps writing UTF-16 files as UTF-16; the portable writer writes bytes
        for (const Update& u : updates) {
            const std::string path = dir + "update_" + std::to_string(index++) + ".ini";
            if (!writeBytes(path, file.content)) {
                std::printf("cannot write %s\n", path.c_str());
                return 1;
            }
            // A write that Windows refuses ends the run with 1 rather than comparing against an
            // unchanged file.
            if (!WritePrivateProfileStringA(u.section, u.key, u.value, path.c_str())) {
                std::printf("WritePrivateProfileStringA failed on %s\n", path.c_str());
                return 1;
            }
            // zmk::iniUpdate works on the original bytes. The updated key and the new section's
            // key are queried as well as the common and file queries.
            const std::string ours = zmk::iniUpdate(file.content, u.section, u.key, u.value);
            std::vector<Query> queries = commonQueries;
            queries.insert(queries.end(), file.queries.begin(), file.queries.end());
            queries.push_back({u.section, u.key});
            queries.push_back({"New Section", "Fresh"});
            for (const Query& q : queries) {
                ++cases;
                const auto expected = windowsLookup(path, q.section, q.key);
                const auto actual = zmk::iniLookup(ours, q.section, q.key);
                if (expected != actual) {
                    ++differences;
                    std::printf("UPDATE DIFF %s after [%s] %s=%s: [%s] %s: windows %s, ours %s\n",
                                file.name.c_str(), u.section, u.key, u.value, shown(q.section).c_str(),
                                shown(q.key).c_str(), shown(expected).c_str(), shown(actual).c_str());
                }
            }
            // Each copy is deleted after its comparisons, so only the corpus files remain for main
            // to remove.
            DeleteFileA(path.c_str());
        }
    }
    std::printf("update differential: %d cases, %d differences\n", cases, differences);
    return differences == 0 ? 0 : 1;
}

// The driver's INI access through the real profile services; the rest of the platform is not used.
class ProfilePlatform final : public zmk::Platform {
public:
    // The driver code needs a full Platform, but the round trip only exercises the profile calls.
    // Boxes answer OK, posting and window checks fail, and file writes fail.
    int messageBox(std::string_view, std::string_view, std::uint32_t) override { return zmk::idOk; }
    bool postMessage(zmk::WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t) override {
        return false;
    }
    bool isWindow(zmk::WindowHandle) override { return false; }
    void beep() override {}
    std::uint32_t tickCount() override { return 0; }
    std::string executableDirectory() override { return {}; }
    bool writeFile(std::string_view, std::string_view, bool) override { return false; }
    std::optional<std::string> readIni(std::string_view path, std::string_view section,
                                       std::string_view key) override {
        return windowsLookup(std::string(path), std::string(section), std::string(key));
    }
    bool writeIni(std::string_view path, std::string_view section, std::string_view key,
                  std::string_view value) override {
        // WritePrivateProfileStringA returns nonzero on success, so a missing folder makes this
        // return false.
        return WritePrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(),
                                          std::string(value).c_str(), std::string(path).c_str()) != 0;
    }
    // The separator the settings are formatted with; each round trip sets it, to '.' or ','.
    char decimalSeparator() override { return separator; }
    // Always clears the out pointer and returns a failure HRESULT, so no object can be created
    // through this platform.
    std::int32_t createObject(const zmk::Guid&, const zmk::Guid&, void** object) override {
        if (object != nullptr)
            *object = nullptr;
        return static_cast<std::int32_t>(0x80040154u);
    }
    std::string systemErrorText(std::int32_t) override { return {}; }
    std::u16string toWideText(std::string_view) override { return {}; }
    std::string fromWideText(std::u16string_view) override { return {}; }
    // Always returns the default text given, so the texts the driver builds are its own defaults.
    std::string languageText(std::int32_t, std::string_view, std::string_view defaultText) override {
        return std::string(defaultText);
    }
    char separator = '.';
};

// Counts the failed checks of the save round trips across both separators; main prints it and
// folds it into the exit code.
int failures = 0;

void check(bool condition, const std::string& what) {
    if (!condition) {
        ++failures;
        std::printf("FAIL %s\n", what.c_str());
    }
}

// The expected value is compared with what Windows reads from the saved file, so the test checks
// the text the save actually wrote.
void checkValue(const std::string& path, const char* section, const char* key,
                const std::optional<std::string>& expected) {
    const auto actual = windowsLookup(path, section, key);
    check(actual == expected, std::string("[") + section + "] " + key + ": windows " + shown(actual) +
                                  ", expected " + shown(expected));
}

// Sets up a settings file, saves the driver state into it through ProfilePlatform, then checks the
// written text and reloads it. The file starts with Installed=0, UseArcMove=1 and a messages
// section, so the save must overwrite some keys and leave the others alone.
void runSaveRoundTrip(const std::string& dir, char separator) {
    const std::string base = dir + "base\\";
    CreateDirectoryA(base.c_str(), nullptr);
    CreateDirectoryA((base + "INI").c_str(), nullptr);
    const std::string path = base + "INI\\vav1_drv.ini";
    writeBytes(path, "[Setup]\r\nInstalled=0\r\nDirTrackingMs=150\r\nUseArcMove=1\r\n[messages]\r\n"
                     "txt_initialized=Bereit\r\ntxt_nodatum=\r\n");

    ProfilePlatform platform;
    platform.separator = separator;
    zmk::DriverContext ctx(platform);
    zmk::DriverState& st = ctx.state;
    st.driverBaseDir = base;
    st.uccInstalled = true;
    st.machineSetupFileName = "D:\\Machines\\zmk 500.txt";
    st.servoConfiguration.accuratePositionalTolerance = 0.01;
    st.servoConfiguration.approximatePositionalTolerance = 0.25;
    st.driverSettings.phc1050DampingEnabled = -3;
    st.driverSettings.minimumUnderrun = 3.5;
    // One third cannot be written exactly. It must be saved as "0", the separator and 15 threes,
    // and reloaded to within 1e-14; the text differs from 1/3 by about 3e-16.
    st.driverSettings.minimumSplitDistance = 1.0 / 3.0;
    st.driverSettings.useArcMove = false;

    const std::string sep(1, separator);
    // saveDriverSettings returns nothing on success and a message on failure.
    const auto saved = zmk::saveDriverSettings(ctx);
    check(!saved.has_value(), "save reported " + saved.value_or(""));
    checkValue(path, "Setup", "Installed", "1");
    checkValue(path, "Setup", "MachineSetupFile", "D:\\Machines\\zmk 500.txt");
    checkValue(path, "Setup", "Accurate Positional Tolerance", "0" + sep + "01");
    checkValue(path, "Setup", "Approximate Positional Tolerance", "0" + sep + "25");
    checkValue(path, "Setup", "PHC1050_DampingEnabled", "-3");
    checkValue(path, "Setup", "MinimumUnderrun", "3" + sep + "5");
    checkValue(path, "Setup", "MinimumSplitDistance", "0" + sep + "333333333333333");
    checkValue(path, "Setup", "UseArcMove", "0");
    // DirTrackingMs is not set in the state here, yet it must still read 150, and txt_nodatum must
    // stay present with an empty value.
    checkValue(path, "Setup", "DirTrackingMs", "150");
    checkValue(path, "messages", "txt_initialized", "Bereit");
    checkValue(path, "messages", "txt_nodatum", "");

    // The file as Windows wrote it reads the same with the portable reader.
    const auto written = readBytes(path);
    check(written.has_value(), "saved file readable");
    if (written) {
        for (const char* key : {"Installed", "MachineSetupFile", "Accurate Positional Tolerance",
                                "Approximate Positional Tolerance", "PHC1050_DampingEnabled",
                                "MinimumUnderrun", "MinimumSplitDistance", "UseArcMove", "DirTrackingMs"})
            check(zmk::iniLookup(*written, "Setup", key) == windowsLookup(path, "Setup", key),
                  std::string("portable reader on the saved file, key ") + key);
    }

    // Loading what was saved gives the saved values back.
    zmk::DriverContext reloaded(platform);
    // Loading reads the same INI path under driverBaseDir, so the reload sees what was just saved.
    reloaded.state.driverBaseDir = base;
    zmk::loadDriverSettings(reloaded);
    const zmk::DriverState& r = reloaded.state;
    check(r.uccInstalled, "reloaded Installed");
    check(r.machineSetupFileName == st.machineSetupFileName, "reloaded MachineSetupFile");
    check(r.servoConfiguration.accuratePositionalTolerance == 0.01, "reloaded accurate tolerance");
    check(r.servoConfiguration.approximatePositionalTolerance == 0.25, "reloaded approximate tolerance");
    check(r.driverSettings.phc1050DampingEnabled == -3, "reloaded damping");
    check(r.driverSettings.minimumUnderrun == 3.5, "reloaded MinimumUnderrun");
    check(std::abs(r.driverSettings.minimumSplitDistance - 1.0 / 3.0) < 1e-14,
          "reloaded MinimumSplitDistance");
    check(!r.driverSettings.useArcMove, "reloaded UseArcMove");
    check(r.driverSettings.dirTrackingMs == 150, "reloaded DirTrackingMs");
    // The message replacement comes from txt_initialized in the messages section, which the save
    // did not touch.
    check(r.operatorTextReplacements[0] == "Bereit", "reloaded message replacement");

    // A settings folder that does not exist: the first key fails and the save reports the path.
    zmk::DriverContext nowhere(platform);
    // A base folder that does not exist makes the first key write fail. The save returns "Unable
    // to write to " followed by the full INI path.
    nowhere.state.driverBaseDir = dir + "no such folder\\";
    const auto failed = zmk::saveDriverSettings(nowhere);
    check(failed == "Unable to write to " + dir + "no such folder\\INI\\vav1_drv.ini",
          "save into a missing folder reported " + failed.value_or("<success>"));
    // The file and both folders are removed, so the second round trip starts again from the same
    // layout.
    DeleteFileA(path.c_str());
    RemoveDirectoryA((base + "INI").c_str());
    RemoveDirectoryA(base.c_str());
}

} // namespace

int main() {
    // GetTempPathA returns 0 on failure. Its path ends in a backslash, so the folder name is
    // appended directly.
    char temp[MAX_PATH + 1] = {};
    if (GetTempPathA(sizeof temp, temp) == 0) {
        std::printf("no temp folder\n");
        return 1;
    }
    // The process id keeps parallel runs apart. CreateDirectoryA fails when the folder already
    // exists, and the run then stops with 1.
    const std::string dir =
        std::string(temp) + "zmk_ini_differential_" + std::to_string(GetCurrentProcessId()) + "\\";
    if (!CreateDirectoryA(dir.c_str(), nullptr)) {
        std::printf("cannot create %s\n", dir.c_str());
        return 1;
    }
    // Every phase runs even after an earlier phase fails, so one run reports all the differences.
    const int differential = runDifferential(dir);
    const int updateDifferential = runUpdateDifferential(dir);
    // The same save is checked with '.' and with ',' as the decimal separator, for example 0.01
    // saved as "0,01".
    runSaveRoundTrip(dir, '.');
    runSaveRoundTrip(dir, ',');
    std::printf("save round trip: %d failures\n", failures);

    // Removes the corpus files written by runDifferential. RemoveDirectoryA only succeeds when the
    // folder is empty.
    for (const CorpusFile& file : corpus())
        DeleteFileA((dir + file.name).c_str());
    RemoveDirectoryA(dir.c_str());
    // Exits with 0 only when both comparisons found no difference and no save check failed.
    return differential == 0 && updateDifferential == 0 && failures == 0 ? 0 : 1;
}
