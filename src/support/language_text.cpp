#include "support/language_text.h"

#include "support/decimal.h"

namespace zmk {
namespace {

// Widens an 8-bit text byte by byte (the texts are Latin-1 compatible, as the degree sign is).
std::wstring widen(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (unsigned char c : text)
        wide.push_back(static_cast<wchar_t>(c));
    return wide;
}

} // namespace

LanguageSettings loadLanguageSettings(Platform& platform, const std::string& baseDir) {
    LanguageSettings settings;
    const std::string path = baseDir + "INI\\NELM.INI";
    if (auto raw = platform.readIni(path, "Language", "Country"))
        settings.country = parseInteger(*raw).value_or(0);
    settings.degreeSymbol = widen(platform.languageText(settings.country, "txt_degree_symbol", ""));
    if (settings.country == 4 || settings.country == 7)
        settings.helpFileName = "NelmOrvane2008_CH.chm";
    return settings;
}

} // namespace zmk
