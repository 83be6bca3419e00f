// Text for a terminal: the colours of coloured output, and bytes of the
// compared files shown so that they cannot act on the terminal.
#pragma once

#include <string>
#include <string_view>

#include "listing/line_colours.h"

namespace lintrova {

// Select Graphic Rendition escapes of the coloured output.
namespace sgr {
inline constexpr std::string_view kReset = "\x1b[0m";
inline constexpr std::string_view kBold = "\x1b[1m";
inline constexpr std::string_view kRed = "\x1b[31m";
inline constexpr std::string_view kGreen = "\x1b[32m";
inline constexpr std::string_view kMagenta = "\x1b[35m";
inline constexpr std::string_view kBlue = "\x1b[34m";
inline constexpr std::string_view kCyan = "\x1b[36m";
inline constexpr std::string_view kReverse = "\x1b[7m";
}  // namespace sgr

// Appends `text` to `out` with every byte that a terminal would take as a
// control shown visibly, in reverse video: C0 controls but TAB and DEL in
// caret notation (^[ for ESC, ^M for CR, ^@ for NUL, ^? for DEL), C1
// controls (U+0080 to U+009F in UTF-8, or a byte 0x80 to 0x9F that is not
// part of a UTF-8 character) as \xHH for each of their bytes. Every other
// byte, UTF-8 and Latin-1 letters included, is kept.
void AppendShownForTerminal(std::string& out, std::string_view text);

// Whether AppendShownForTerminal would change `text`.
bool NeedsShowingForTerminal(std::string_view text);

// The escape that colours a listing line on a terminal as the view `rule`
// colours it (line_colours.h), moved lines in bold; empty for a line the
// view leaves black.
std::string ListingLineColor(ColorRule rule, std::string_view line);

}  // namespace lintrova
