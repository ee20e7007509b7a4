#pragma once
// Language set-up read when the library is loaded: country code, degree symbol and help file name.

#include "driver/driver_state.h"
#include "platform/platform.h"

#include <string>

namespace zmk {

// Reads "Country" from section "Language" of baseDir + "INI\NELM.INI" (default 0), looks up the degree
// symbol for that country, and chooses the help file name (countries 4 and 7 have one).
LanguageSettings loadLanguageSettings(Platform& platform, const std::string& baseDir);

} // namespace zmk
