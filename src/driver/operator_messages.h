#pragma once
// Modal operator boxes: caption "Nelm UCC Interface", topmost, warning icon.

#include "driver/driver_context.h"

#include <string_view>

namespace zmk {

inline constexpr std::string_view messageCaption = "Nelm UCC Interface";
inline constexpr std::uint32_t warningStyle = mbTopmost | mbIconWarning | mbOk;     // 0x40030
inline constexpr std::uint32_t questionStyle = mbTopmost | mbIconWarning | mbYesNo; // 0x40034

void showWarning(DriverContext& ctx, std::string_view text);
// Returns the button pressed (idYes or idNo, or whatever the box reports).
int askYesNo(DriverContext& ctx, std::string_view text);
// Shows one of the eight replaceable operator texts.
void showOperatorText(DriverContext& ctx, OperatorText which);

} // namespace zmk
