// The driver's 8-bit texts and the controller server's wide texts meet in the system's ANSI code page.
//
// Run under Wine with code page 1252, where the bytes 0x80..0x9F are not the Latin-1 characters of the
// same numbers: the settings name a machine setup file "M<0x80><0x8A>.ini" (M€Š.ini), which the driver
// reads with the ANSI INI functions (its X increment shows it) and must hand to the server as the wide
// text "M€Š.ini"; a server
// error text "it’s gone → away" must reach the operator's box as "it<0x92>s gone ? away" (’ is 0x92 in
// 1252, → has no byte there).

#include "driver_api.h"
#include "host_support.h"
#include "sim_scripting.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using e2e::Checks;
using e2e::say;

// The machine setup file's name: 'M', the euro sign and S with caron in code page 1252.
const std::string machineFileName = "M\x80\x8A.ini";
const std::string machineFileNameUtf8 = "M\xE2\x82\xAC\xC5\xA0.ini";

int runInner(const std::string& simPath) {
    Checks checks;
    const std::string binDir = e2e::directoryOf(e2e::executablePath());
    const std::string cmmDir = e2e::directoryOf(binDir.substr(0, binDir.size() - 1));
    const std::string iniDir = cmmDir + "INI\\";
    if (!checks.equal(GetACP(), UINT{1252}, "ANSI code page (LC_ALL=C.UTF-8 gives Wine's en-US, 1252)"))
        return checks.finish("code_page (inner)");
    checks.check(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)), "COM initialised");
    e2e::BoxAnswerer boxes;
    checks.check(boxes.installed(), "box hook");

    HMODULE simModule = LoadLibraryA(simPath.c_str());
    e2e::SimScripting sim;
    if (!checks.check(sim.load(simModule), "virtual controller loaded from " + simPath))
        return checks.finish("code_page (inner)");
    HMODULE driver = LoadLibraryA((binDir + "ZMK_VAV1.dll").c_str());
    e2e::DriverApi api;
    if (!checks.check(driver != nullptr && e2e::resolveDriverApi(driver, api).empty(), "driver loaded"))
        return checks.finish("code_page (inner)");

    sim.reset();
    const std::uint8_t ready[8] = {0x40, 0x00, 0x02, 0x02, 0, 0, 0, 0};
    sim.setExtendedStatus(ready);

    say("a server error text with a right single quotation mark and an arrow:");
    sim.setResult("CoUCC_link", "Open", 0, 17);
    sim.setErrorText(17, "it\xE2\x80\x99s gone \xE2\x86\x92 away");
    boxes.queueAnswer(IDOK);
    boxes.queueAnswer(IDOK);
    boxes.queueAnswer(IDNO);
    checks.equal(api.cnt_InitHardware(), ZmkBool{0}, "cnt_InitHardware() with the link refused");
    const auto refused = boxes.take();
    if (checks.equal(refused.size(), std::size_t{3}, "boxes of the refused link"))
        checks.equal(refused[0].text, std::string("Error in UCC_link.Open:    it\x92s gone ? away"),
                     "the error text in code page 1252");

    say("a machine setup path with the euro sign and S with caron:");
    sim.reset();
    sim.setExtendedStatus(ready);
    checks.equal(api.cnt_InitHardware(), ZmkBool{1}, "cnt_InitHardware()");
    boxes.take();
    const std::string expected =
        "CoUCC_configuration.initialiseObject(CoUCC_link#1, \"" + iniDir + machineFileNameUtf8 + "\", 1, 0)";
    const auto calls = sim.calls();
    const bool seen = std::find(calls.begin(), calls.end(), expected) != calls.end();
    if (!checks.check(seen, "the controller saw " + expected))
        for (const auto& call : calls)
            say("  call: " + call);
    // The driver read that very file with the ANSI INI functions: its X increment is the file's.
    double resolution = 0;
    api.cnt_GetAxisResol(0, &resolution);
    checks.equal(resolution, 0.005, "X increment read from M\x80\x8A.ini");
    api.cnt_DeInitHardware();
    boxes.take();

    FreeLibrary(driver);
    FreeLibrary(simModule);
    CoUninitialize();
    return checks.finish("code_page (inner)");
}

// Writes a file through the ANSI file functions, which take the name in the system code page.
bool writeAnsiNamedFile(const std::string& path, const std::string& bytes) {
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
                    written == bytes.size();
    return CloseHandle(file) != 0 && ok;
}

int runOuter(const std::string& simPath) {
    Checks checks;
    e2e::LayoutOptions options;
    options.tag = "codepage";
    const auto inst = e2e::createInstallation(e2e::directoryOf(e2e::executablePath()), options);
    if (!checks.check(inst.has_value(), "installation laid out"))
        return checks.finish("code_page");
    // The folder holding the installation must be plain ASCII for the expected UTF-8 form above.
    checks.check(std::all_of(inst->iniDir.begin(), inst->iniDir.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; }),
                 "installation path is ASCII: " + inst->iniDir);
    const std::string settings =
        "[Setup]\r\nInstalled=1\r\nMachineSetupFile=" + inst->iniDir + machineFileName + "\r\n";
    checks.check(e2e::writeFileBytes(inst->iniDir + "vav1_drv.ini", settings), "settings written");
    checks.check(writeAnsiNamedFile(inst->iniDir + machineFileName,
                                    "[MachineConfiguration]\r\nXScaleIncrement=0.005\r\n"),
                 "machine file written under its 1252 name");
    const auto code = e2e::runProgram(inst->hostExe, "--inner --sim \"" + simPath + "\"", 120000);
    checks.check(code.has_value() && *code == 0,
                 "inner host exited with " + (code ? std::to_string(*code) : std::string("no code")));
    e2e::removeTree(inst->root);
    return checks.finish("code_page");
}

} // namespace

int main(int argc, char** argv) {
    const auto arguments = e2e::parseControllerHostArguments(argc, argv, "code_page_host");
    if (!arguments)
        return 2;
    return arguments->inner ? runInner(arguments->simPath) : runOuter(arguments->simPath);
}
