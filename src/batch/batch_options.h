// The command line of the headless compare, decoded into the texts and
// states that the window's controls would hold. Decoding does no I/O, so the
// whole contract of the options can be tested in-process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dp_options.h"

namespace lintrova {

// The preference check boxes in the panel's control order (also the order of
// the options summary).
inline constexpr std::array<std::string_view, 14> kPreferenceCaptions = {
    "Icas", "Rovr", "Sbsl", "Fscl", "Fmvl", "Lorl", "Noss",
    "Xdpl", "Ieof", "Subc", "Xtab", "Ccol", "Clnc", "Pcmp"};

// The items of DpRadioGroup1, by item index.
inline constexpr const std::array<std::string_view, kDpOptions.size()>& kDpItems = kDpKeywords;

inline constexpr std::size_t kDefaultMaxLines = 10000000;

struct BatchOptions {
  std::string NewFileName;
  std::string OldFileName;
  std::string ListType = "Chng";
  std::array<bool, kPreferenceCaptions.size()> Ticked{};  // indexed like kPreferenceCaptions
  int DpIndex = 0;
  char SubcChar = '.';
  std::string XtabText = " 4";
  std::string CcolStartText = "1";
  std::string CcolStopText = "EOL";
  std::string NewTopText = "1";
  std::string NewBottomText = "EOD";
  std::string OldTopText = "1";
  std::string OldBottomText = "EOD";
  std::string UdcText = "#";
  std::string UdcPartText = "No";
  std::optional<std::string> List2Path;
  std::optional<std::string> HtmlPath;  // the listing also as an HTML page
  std::size_t MaxLines = kDefaultMaxLines;
  int32_t SetLines = 7999;  // 0: the whole files
  // -u, --unified[=N], -U N: the lines of context of a unified diff written
  // in place of the listing; none for the listing.
  std::optional<int> UnifiedContext;
  // --color[=WHEN]: ANSI colour on standard output.
  enum class ColorWhen { kAuto, kAlways, kNever };
  ColorWhen Color = ColorWhen::kAuto;

  bool IsTicked(std::string_view caption) const;
};

enum class BatchParseOutcome { kRun, kHelp, kVersion, kError };

struct BatchParseResult {
  BatchParseOutcome Outcome = BatchParseOutcome::kError;
  BatchOptions Options;  // meaningful for kRun
  // kHelp: the usage text; kVersion: the version line; kError: a one-line
  // message. Each without its final line end.
  std::string Text;
};

// args: the arguments after the program name, "--batch" already removed.
BatchParseResult ParseBatchOptions(const std::vector<std::string>& args);

// Whether --color=WHEN turns colour on, given whether standard output is a
// terminal and the values of TERM and NO_COLOR (null when unset): auto
// colours a terminal unless TERM is unset or "dumb" or NO_COLOR is set and
// not empty.
bool ColorWanted(BatchOptions::ColorWhen when, bool terminal, const char* term, const char* noColor);

// The usage text printed by --help.
std::string BatchUsageText();

// The file name that stands for standard input, as NEW or OLD.
inline constexpr std::string_view kStandardInputName = "-";

// The line written after the message of a command-line error.
inline constexpr std::string_view kUsageHint = "lintrova: Try 'lintrova --help' for more information.";

}  // namespace lintrova
