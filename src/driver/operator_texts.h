#pragma once
// The eight operator texts that the "messages" section of the settings file may replace.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zmk {

enum class OperatorText : std::size_t {
    initialized,
    uccNotInstalled,
    errorLink,
    errorComStatus,
    noDatum,
    motorsDisengaged,
    motorsDisengagedError,
    errorDisengageServo,
};
inline constexpr std::size_t operatorTextCount = 8;

struct OperatorTextEntry {
    std::string_view key;         // key in section "messages"
    std::string_view defaultText; // shown when no non-empty replacement is held
};

inline constexpr std::array<OperatorTextEntry, operatorTextCount> operatorTextTable{{
    {"txt_initialized", "UCC initialized"},
    {"txt_UCC_not_installed", "UCC not installed"},
    {"txt_error_link", "Error when trying to link to VAV1 controller"},
    {"txt_error_comstastus", "Error when trying to create COM status"},
    {"txt_nodatum", "No Absolute Datum Sset - Hardware Datum search required"},
    {"txt_motorsdisengaged", "Motors disengaged"},
    {"txt_motorsdisengaged_error", "Error disengaging motors"},
    {"txt_error_disengageservo", "Error in disengage servo: "},
}};

// Replacement texts as read from the settings file; empty means "no replacement".
using OperatorTextReplacements = std::array<std::string, operatorTextCount>;

// The text to show: the replacement when it is non-empty, else the built-in default.
std::string operatorText(const OperatorTextReplacements& replacements, OperatorText which);

} // namespace zmk
