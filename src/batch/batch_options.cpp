/*
 * Turns the arguments of a batch run into a BatchParseResult, and also holds the usage text and
 * the decision whether to colour. ParseBatchOptions rewrites the arguments with SpellEmptyValues,
 * lets CLI11 split them into plain strings, then decodes those strings into BatchOptions. Bad
 * input travels as an exception, CLI11's own or InvalidValue, and is turned into an outcome and a
 * one-line text at the end of that function. An option that carries the value of a preference also
 * ticks it, so IsTicked answers alike for --opts Xtab and --xtab 8; the check against unified
 * diffs relies on that and runs last.
 */
#include "batch/batch_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/int_text.h"

#ifndef LINTROVA_VERSION
#define LINTROVA_VERSION "unknown"
#endif
#ifndef LINTROVA_REPORT_TO
// Must be a string literal: BatchUsageText joins it to its neighbours by literal concatenation.
#define LINTROVA_REPORT_TO "the maintainer of your lintrova package"
#endif

namespace lintrova {
namespace {

// Has to match the add_option calls in ParseBatchOptions that take a value. An option left out
// here would lose the protection for "--opt=", and its value could be rewritten as if it were an
// option. --unified is absent because SpellEmptyValues turns it into -u or -U before looking here.
constexpr std::array<std::string_view, 15> kValueOptions = {
    "--type", "--opts", "--dp",    "--subc",  "--xtab",      "--ccol",      "--pcmp",   "--udc",
    "--udc-part", "--list2", "--html", "--max-lines", "--set-lines", "-U", "--color"};

bool IsValueOption(std::string_view arg) {
  return std::find(kValueOptions.begin(), kValueOptions.end(), arg) != kValueOptions.end();
}

// CLI11 reads "--opt=" (nothing after the '=') as a bare "--opt" and takes
// the next argument as its value, so "--udc= NEW OLD" would lose NEW. Spell
// such an argument as "--opt" followed by an empty value. Arguments that are
// the value of the option before them are passed over, as CLI11 does.
std::vector<std::string> SpellEmptyValues(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  out.reserve(args.size() + 2);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // The "--" itself is copied too, and nothing after it is rewritten, so a file named
      // "--color" keeps its name.
      out.insert(out.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    // The two options whose value is optional take it only after '='.
    if (arg == "--unified") {
      out.emplace_back("-u");
      continue;
    }
    // "--unified=5" becomes "-U" "5"; the prefix is 10 characters long. "--unified=" becomes "-U"
    // and an empty value, which ParseDigits later refuses.
    if (arg.rfind("--unified=", 0) == 0) {
      out.emplace_back("-U");
      out.push_back(arg.substr(10));
      continue;
    }
    // Has to come before the IsValueOption test: --color is in that table for the sake of
    // "--color=", and a bare "--color NEW OLD" would otherwise take NEW as its value.
    if (arg == "--color") {
      out.emplace_back("--color=auto");
      continue;
    }
    if (IsValueOption(arg)) {
      out.push_back(arg);
      // Steps over the value so that it is not examined as an option: in "--udc-part --color" the
      // second word stays as it is. An option that ends the list is passed on alone.
      if (i + 1 < args.size()) out.push_back(args[++i]);
      continue;
    }
    if (arg.size() > 1 && arg.back() == '=' &&
        IsValueOption(std::string_view(arg).substr(0, arg.size() - 1))) {
      out.push_back(arg.substr(0, arg.size() - 1));
      out.emplace_back();
      continue;
    }
    out.push_back(arg);
  }
  return out;
}

// Folds ASCII letters only, by adding 32 to A-Z, so the result does not depend on the locale.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Gives the position in the table, which callers store or use as an index, or -1 when no entry
// matches.
template <std::size_t N>
int FindKeyword(const std::array<std::string_view, N>& table, std::string_view word) {
  for (std::size_t i = 0; i < N; ++i)
    if (SameIgnoringCase(table[i], word)) return static_cast<int>(i);
  return -1;
}

// Exact-case lookup for captions written in the code; keywords typed by the user go through
// FindKeyword instead.
int CaptionIndex(std::string_view caption) {
  for (std::size_t i = 0; i < kPreferenceCaptions.size(); ++i)
    if (kPreferenceCaptions[i] == caption) return static_cast<int>(i);
  return -1;
}

// The caption must be an exact entry of kPreferenceCaptions, since the -1 of a failed lookup is
// not tested before indexing.
void Tick(BatchOptions& options, std::string_view caption) {
  options.Ticked[static_cast<std::size_t>(CaptionIndex(caption))] = true;
}

// Decimal digits only (no sign, no blanks), within the given maximum.
bool ParseDigits(const std::string& text, std::uint64_t max, std::uint64_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value never exceeds max or wraps. With max 1000000000 and value
    // 100000000, a next digit 0 passes (100000000 is not above 1000000000 / 10), while 1 is
    // refused (999999999 / 10 is 99999999). max must be at least 9, or max - digit would wrap.
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Thrown for a value that CLI11 accepted as a string but the contract does not.
struct InvalidValue {
  // Without the "lintrova: " prefix, which the handler in ParseBatchOptions puts in front.
  std::string message;
};

// Does not return, so the code after a call to it runs only with an accepted value.
void Invalid(const std::string& option, const std::string& value, const std::string& expected) {
  throw InvalidValue{option + ": invalid value " + Quoted(value) + ": " + expected};
}

// Only sets ticks and never clears one, which is why repeated --opts add up and the order of the
// words does not matter.
void DecodeOpts(BatchOptions& options, const std::vector<std::string>& values) {
  for (const std::string& value : values) {
    std::size_t i = 0;
    while (i < value.size()) {
      std::size_t end = value.find_first_of(" ,", i);
      if (end == std::string::npos) end = value.size();
      // Adjacent separators give an empty word, which is skipped: "Icas,, Rovr" ticks Icas at 0 to
      // 4, passes over positions 5 and 6, and ticks Rovr at 7.
      if (end > i) {
        std::string word = value.substr(i, end - i);
        int index = FindKeyword(kPreferenceCaptions, word);
        if (index < 0) throw InvalidValue{"--opts: unknown keyword " + Quoted(word)};
        options.Ticked[static_cast<std::size_t>(index)] = true;
      }
      i = end + 1;
    }
  }
}

// "A:B" -> A and B; without ':' the second text is empty.
std::pair<std::string, std::string> SplitAt(const std::string& text, char separator) {
  std::size_t at = text.find(separator);
  if (at == std::string::npos) return {text, std::string()};
  return {text.substr(0, at), text.substr(at + 1)};
}

// Problems CLI11 reports come as one sentence; keep it one line whatever the
// arguments held.
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

// The options a unified diff cannot honour: a listing of their own, its
// layout, or a compare that is no patch. Empty when none was given.
std::string RefusedWithUnified(const BatchOptions& options, bool typeGiven) {
  // The first conflict found is the one reported. typeGiven is a separate argument because
  // ListType cannot tell an explicit "--type Chng" from the default.
  if (options.List2Path) return "--list2: a unified diff (-u) has no second list";
  if (options.HtmlPath) return "--html: a unified diff (-u) has no listing to write as a page";
  if (typeGiven) return "--type: a unified diff (-u) has no listing type";
  // Looks at ticks, not at the options typed, so "--xtab 8" is refused here as well, under the
  // name Xtab.
  for (std::string_view layout : {"Fscl", "Sbsl", "Lorl", "Noss", "Xtab", "Subc"})
    if (options.IsTicked(layout))
      return std::string(layout) + ": a listing layout option does not apply to a unified diff (-u)";
  if (options.IsTicked("Clnc")) return "Clnc: an unordered compare is no patch; not with a unified diff (-u)";
  if (options.IsTicked("Pcmp")) return "Pcmp: a partial compare is no patch; not with a unified diff (-u)";
  return {};
}

}  // namespace

// An explicit always or never overrides the terminal and both environment values. In the auto case
// a null term means no colour, while a noColor that is null or empty does not forbid it.
bool ColorWanted(BatchOptions::ColorWhen when, bool terminal, const char* term, const char* noColor) {
  switch (when) {
    case BatchOptions::ColorWhen::kAlways: return true;
    case BatchOptions::ColorWhen::kNever: return false;
    case BatchOptions::ColorWhen::kAuto: break;
  }
  return terminal && term != nullptr && std::string_view(term) != "dumb" &&
         (noColor == nullptr || *noColor == '\0');
}

// Case matters here, and a caption that is not in the table counts as not ticked.
bool BatchOptions::IsTicked(std::string_view caption) const {
  int index = CaptionIndex(caption);
  return index >= 0 && Ticked[static_cast<std::size_t>(index)];
}

// The defaults and keywords are written out by hand, so a change to the tables or to the parser
// has to be repeated here. The text ends with a newline, which the help case of ParseBatchOptions
// relies on.
std::string BatchUsageText() {
  return "Usage: lintrova --batch [OPTIONS] NEW OLD\n"
         "  or:  lintrova [NEW [OLD]]\n"
         "\n"
         "With --batch, compares the text file NEW with the text file OLD line by line,\n"
         "without a window, and writes the listing to standard output. NEW or OLD may\n"
         "be -, standard input. Exit status: 0 when the files compare as equivalent,\n"
         "1 when they have differences, 2 on trouble.\n"
         "\n"
         "Without --batch, opens the window with NEW and OLD filled in; the listing type\n"
         "and the options are chosen there and kept in\n"
         "$XDG_CONFIG_HOME/lintrova/Lintrv32.ini (~/.config/lintrova/Lintrv32.ini).\n"
         "Qt's own options, such as -platform, are accepted; a file name that starts\n"
         "with '-' goes after --.\n"
         "\n"
         "Options of --batch (--opt VALUE or --opt=VALUE; keywords ignore letter case):\n"
         "  --type TEXT           listing type: Chng, Delta, Long or Ovsum (default Chng)\n"
         "  --opts \"KW KW ...\"    preferences, separated by blanks or commas: Icas Rovr\n"
         "                        Fmvl Xdpl Fscl Sbsl Lorl Noss Ieof Subc Xtab Ccol Clnc\n"
         "                        Pcmp; repeated --opts add up\n"
         "  --dp KW               Don't-process option: None Dsem Drem Dblk Ddlc Ddl2\n"
         "                        Dcpp Dvbc Dhtm Dcob Dudc (default None)\n"
         "  --subc C              replacement character of Subc (default .); ticks Subc\n"
         "  --xtab N              tab width of Xtab, 1 to 8 (default 4); ticks Xtab\n"
         "  --ccol START:STOP     compare columns, STOP may be EOL (default 1:EOL);\n"
         "                        ticks Ccol\n"
         "  --pcmp NTOP:NBTM,OTOP:OBTM\n"
         "                        part-compare lines, bottoms may be EOD\n"
         "                        (default 1:EOD,1:EOD); ticks Pcmp\n"
         "  --udc C               comment character of Dudc (default #)\n"
         "  --udc-part Yes|No     the Yes/No choice of Dudc (default No)\n"
         "  --list2 FILE          write the second result list (the Old side) to FILE\n"
         "  --html FILE           also write the listing to FILE as one HTML page,\n"
         "                        coloured, with the changed characters of pairs marked\n"
         "  --max-lines N         capacity of each result list (default 10000000)\n"
         "  --set-lines N|All     lines per file in one compare set, at least 100, or\n"
         "                        All for the whole files (default 7999)\n"
         "  -u, --unified[=N], -U N\n"
         "                        write a unified diff of OLD to NEW with N lines of\n"
         "                        context (default 3) in place of the listing\n"
         "  --color[=WHEN]        colour the output: auto (the default: when standard\n"
         "                        output is a terminal), always or never\n"
         "  --                    end of the options\n"
         "\n"
         "With or without --batch:\n"
         "  --help                show this text\n"
         "  --version             show the program name and version\n"
         "\n"
         "The manual page lintrova(1) (man lintrova) describes every option, the listing\n"
         "and the exit status.\n"
         "Report problems to " LINTROVA_REPORT_TO ".\n";
}

BatchParseResult ParseBatchOptions(const std::vector<std::string>& args) {
  BatchParseResult result;
  BatchOptions& options = result.Options;

  CLI::App app("", "lintrova");
  app.set_help_flag("--help");
  app.set_version_flag("--version", std::string("lintrova ") + LINTROVA_VERSION);
  // Set before the options are added, because each takes these defaults when it is created. A
  // repeated option then keeps its last value instead of being an error.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

  // CLI11 writes into these by reference, so they must outlive the parse. They stay plain text so
  // that the checks below can word their own messages.
  std::string type, dp, subc, xtab, ccol, pcmp, udc, udcPart, list2, html, maxLines, setLines, unified, color;
  bool unifiedFlag = false;
  std::vector<std::string> opts;
  CLI::Option* typeOption = app.add_option("--type", type);
  // An option bound to a vector would otherwise go on taking arguments and swallow NEW and OLD.
  // One value per use, with TakeAll in place of TakeLast, collects every --opts.
  CLI::Option* optsOption = app.add_option("--opts", opts)
                                ->expected(1)
                                ->allow_extra_args(false)
                                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  CLI::Option* dpOption = app.add_option("--dp", dp);
  CLI::Option* subcOption = app.add_option("--subc", subc);
  CLI::Option* xtabOption = app.add_option("--xtab", xtab);
  CLI::Option* ccolOption = app.add_option("--ccol", ccol);
  CLI::Option* pcmpOption = app.add_option("--pcmp", pcmp);
  CLI::Option* udcOption = app.add_option("--udc", udc);
  CLI::Option* udcPartOption = app.add_option("--udc-part", udcPart);
  CLI::Option* list2Option = app.add_option("--list2", list2);
  CLI::Option* htmlOption = app.add_option("--html", html);
  CLI::Option* maxLinesOption = app.add_option("--max-lines", maxLines);
  CLI::Option* setLinesOption = app.add_option("--set-lines", setLines);
  app.add_flag("-u", unifiedFlag);
  CLI::Option* unifiedOption = app.add_option("-U", unified);
  CLI::Option* colorOption = app.add_option("--color", color);
  app.add_option("NEW", options.NewFileName)->required();
  app.add_option("OLD", options.OldFileName)->required();

  std::vector<std::string> reversed = SpellEmptyValues(args);
  std::reverse(reversed.begin(), reversed.end());  // CLI11 takes them last first
  try {
    app.parse(reversed);

    // Compares names only; one stream reached under two different names is found later by
    // StreamProblem.
    if (options.NewFileName == kStandardInputName && options.OldFileName == kStandardInputName)
      throw InvalidValue{"standard input (-) can be NEW or OLD, not both"};
    // An option pointer tests true when the option was given, even with an empty value; otherwise
    // the default in BatchOptions stays.
    if (*typeOption) options.ListType = type;
    if (*optsOption) DecodeOpts(options, opts);
    if (*dpOption) {
      options.DpIndex = FindKeyword(kDpItems, dp);
      if (options.DpIndex < 0) throw InvalidValue{"--dp: unknown keyword " + Quoted(dp)};
    }
    if (*subcOption) {
      // Counts bytes, so a character that UTF-8 encodes in two or more is refused, as is an empty
      // value.
      if (subc.size() != 1) Invalid("--subc", subc, "exactly one character expected");
      options.SubcChar = subc[0];
      Tick(options, "Subc");
    }
    if (*xtabOption) {
      options.XtabText = xtab;
      Tick(options, "Xtab");
    }
    if (*ccolOption) {
      std::tie(options.CcolStartText, options.CcolStopText) = SplitAt(ccol, ':');
      Tick(options, "Ccol");
    }
    if (*pcmpOption) {
      // "10:20,5:EOD" splits into "10:20" and "5:EOD", then into the four texts 10, 20, 5 and EOD.
      // A part left out is stored as empty text in place of its default: "10:20" alone empties
      // both Old texts. The form of the numbers is not checked here.
      auto [newPart, oldPart] = SplitAt(pcmp, ',');
      std::tie(options.NewTopText, options.NewBottomText) = SplitAt(newPart, ':');
      std::tie(options.OldTopText, options.OldBottomText) = SplitAt(oldPart, ':');
      Tick(options, "Pcmp");
    }
    if (*udcOption) {
      // Unlike --subc, an empty value is accepted, and no preference or --dp choice is set by it.
      if (udc.size() > 1) Invalid("--udc", udc, "at most one character expected");
      options.UdcText = udc;
    }
    if (*udcPartOption) {
      if (udcPart != "Yes" && udcPart != "No") Invalid("--udc-part", udcPart, "Yes or No expected");
      options.UdcPartText = udcPart;
    }
    if (*list2Option) {
      // "--list2=" gets here as an empty value because SpellEmptyValues kept it from taking the
      // next argument.
      if (list2.empty()) throw InvalidValue{"--list2: a file name is needed"};
      options.List2Path = list2;
    }
    if (*htmlOption) {
      if (html.empty()) throw InvalidValue{"--html: a file name is needed"};
      options.HtmlPath = html;
    }
    if (*maxLinesOption) {
      std::uint64_t value = 0;
      // The limit is the largest size_t, so the cast below cannot lose digits.
      if (!ParseDigits(maxLines, std::numeric_limits<std::size_t>::max(), value))
        Invalid("--max-lines", maxLines, "a number of lines in decimal digits expected");
      options.MaxLines = static_cast<std::size_t>(value);
    }
    if (*setLinesOption) {
      const auto value = ParseSetLinesText(setLines);
      if (!value) Invalid("--set-lines", setLines, "a whole number of at least 100 or All expected");
      options.SetLines = *value;
    }
    // A -U given anywhere wins over -u: "-U 5 -u" gives 5 lines of context. The limit of
    // 1000000000 keeps the cast within a 32-bit int. 0 is a valid count and still selects the
    // unified diff.
    if (*unifiedOption) {
      std::uint64_t value = 0;
      if (!ParseDigits(unified, 1000000000, value))
        Invalid("--unified", unified, "a number of context lines in decimal digits expected");
      options.UnifiedContext = static_cast<int>(value);
    } else if (unifiedFlag) {
      options.UnifiedContext = 3;
    }
    if (*colorOption) {
      if (color == "auto")
        options.Color = BatchOptions::ColorWhen::kAuto;
      else if (color == "always")
        options.Color = BatchOptions::ColorWhen::kAlways;
      else if (color == "never")
        options.Color = BatchOptions::ColorWhen::kNever;
      else
        Invalid("--color", color, "auto, always or never expected");
    }
    // Has to follow the decoding above, since --opts, --subc, --xtab and --pcmp all set ticks that
    // this check reads.
    if (options.UnifiedContext) {
      const std::string refused = RefusedWithUnified(options, static_cast<bool>(*typeOption));
      if (!refused.empty()) throw InvalidValue{refused};
    }
    // Reached only when nothing above has thrown; each handler below sets its own outcome.
    result.Outcome = BatchParseOutcome::kRun;
  } catch (const CLI::CallForHelp&) {
    result.Outcome = BatchParseOutcome::kHelp;
    result.Text = BatchUsageText();
    // RunBatch adds a newline when it prints the text, so the one that ends the usage text is
    // dropped.
    result.Text.pop_back();
  } catch (const CLI::CallForVersion& e) {
    result.Outcome = BatchParseOutcome::kVersion;
    result.Text = e.what();
  } catch (const CLI::ParseError& e) {
    // The help and version exceptions derive from ParseError too, so their handlers must stay
    // ahead of this one, or --help would be reported as an error.
    result.Outcome = BatchParseOutcome::kError;
    result.Text = OneLine(std::string("lintrova: ") + e.what());
  } catch (const InvalidValue& e) {
    result.Outcome = BatchParseOutcome::kError;
    result.Text = OneLine("lintrova: " + e.message);
  }
  return result;
}

}  // namespace lintrova
