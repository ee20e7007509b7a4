#pragma once
// languages: text lookup by country code. The library reads, on first use of a country, the file
// "lang_<country>.txt" that lies beside the library itself: one "key=text" per line in the 8-bit code
// page, '#' starts a comment line. A key that is not there gives the default text.

#include <stdint.h>

#if defined(_WIN32)
#define LANGUAGES_CALL __stdcall
#else
#define LANGUAGES_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Returns a zero-terminated text that stays valid until the library is unloaded.
const char* LANGUAGES_CALL GetLanguageText(int32_t country, const char* key, const char* defaultText);

#ifdef __cplusplus
}
#endif
