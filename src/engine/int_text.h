// Whole numbers typed into option fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lintrova {

// Optional leading blanks, an optional sign, then decimal digits only, within
// 32 bits. Anything else (trailing blanks included) is not a number.
std::optional<int32_t> ParseIntText(std::string_view text);

std::string_view TrimBlanks(std::string_view text);

// A compare-set size: "All" (the whole files, given as 0) or decimal digits
// only, at least 100 and within 32 bits.
std::optional<int32_t> ParseSetLinesText(std::string_view text);

}  // namespace lintrova
