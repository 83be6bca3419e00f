/*
 * Turns compared text into something a terminal can print without obeying it, and picks the colour
 * of a listing line. The test and the rewriting walk the bytes by the same rules, so a caller can
 * test first and append unchanged text directly. Both rely on one UTF-8 decoder to tell a C1
 * control from a byte inside a longer character.
 */
#include "listing/terminal_text.h"

#include <cstdint>

namespace lintrova {

namespace {

// Length of the UTF-8 character at text[i] (a lead byte of 0xC2 or more),
// 0 when the bytes there are not one, and its code point.
std::size_t Utf8Length(std::string_view text, std::size_t i, uint32_t& code) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t n;
  // Leads 0xC0 and 0xC1 could only begin overlong forms, so two-byte characters need no overlong
  // check below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code = (code << 6) | (c & 0x3F);
  }
  // Overlong forms and values outside Unicode are not characters.
  if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF))) return 0;
  return n;
}

void AppendHex(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += sgr::kReverse;
  for (char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  out += sgr::kReset;
}

}  // namespace

bool NeedsShowingForTerminal(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 32 && c != '\t') || c == 127) return true;
    if (c >= 0x80) {
      uint32_t code = 0;
      const std::size_t n = Utf8Length(text, i, code);
      // A lone 0x85 and the pair C2 85 both count as controls; a lone 0xE9 and the pair C3 A9 do
      // not.
      if (n == 0 ? c < 0xA0 : code < 0xA0) return true;
      // Steps over the continuation bytes, which would otherwise be taken for stray C1 bytes.
      if (n > 0) i += n - 1;
    }
  }
  return false;
}

void AppendShownForTerminal(std::string& out, std::string_view text) {
  std::size_t plain = 0;  // start of the bytes not yet appended
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 32 && c != '\t') || c == 127) {
      out.append(text.substr(plain, i - plain));
      out += sgr::kReverse;
      out += '^';
      // Caret notation adds 64: ESC, 27, becomes 91, '['. DEL would overflow that range, hence its
      // own case.
      out += c == 127 ? '?' : static_cast<char>(c + 64);
      out += sgr::kReset;
      plain = i + 1;
    } else if (c >= 0x80) {
      uint32_t code = 0;
      const std::size_t n = Utf8Length(text, i, code);
      const std::size_t length = n == 0 ? 1 : n;
      if (n == 0 ? c < 0xA0 : code < 0xA0) {
        out.append(text.substr(plain, i - plain));
        AppendHex(out, text.substr(i, length));
        plain = i + length;
      }
      // Adds nothing after an invalid byte, so the next byte is judged on its own.
      i += length - 1;
    }
  }
  out.append(text.substr(plain));
}

std::string ListingLineColor(ColorRule rule, std::string_view line) {
  std::string_view color;
  switch (LineColourRole(rule, line)) {
    case ColourRole::kNew: color = sgr::kBlue; break;
    case ColourRole::kOld: color = sgr::kRed; break;
    case ColourRole::kNewReformat: color = sgr::kCyan; break;
    case ColourRole::kOldReformat:
    case ColourRole::kMarker: color = sgr::kMagenta; break;
    case ColourRole::kPlain: return {};
  }
  // Plain lines have already returned, so bold is never emitted without a colour.
  const ChangeFlag* flag = FindChangeFlag(line);
  if (flag != nullptr && (flag->Kind == FlagKind::kInsertedMoved || flag->Kind == FlagKind::kDeletedMoved))
    return std::string(sgr::kBold) + std::string(color);
  return std::string(color);
}

}  // namespace lintrova
