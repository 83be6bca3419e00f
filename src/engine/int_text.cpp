/*
 * Turns typed option text into 32-bit numbers in one pass, giving nullopt at the first broken
 * rule. TrimBlanks is separate: neither parser calls it.
 */
#include "engine/int_text.h"

namespace lintrova {

std::optional<int32_t> ParseIntText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Empty text, blanks alone or a bare sign end here.
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Checked per digit so long input cannot overflow value; 2147483648 passes because
    // "-2147483648" is valid, and line end rejects it unsigned.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<int32_t> ParseSetLinesText(std::string_view text) {
  if (text == "All") return 0;
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return std::nullopt;
  }
  // Judged by value, so "0100" gives 100, while "0" cannot pass for All.
  if (value < 100) return std::nullopt;
  return static_cast<int32_t>(value);
}

// The result views the caller's characters, which must outlive it.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace lintrova
