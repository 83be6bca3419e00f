// The batch command line: how each option form decodes into the texts the
// window's controls would hold, which values are refused, the options
// summary, the result lists' capacity, and the built program's outputs and
// exit status.
//
// The tests of the suite BatchWithEngine run whole compares, so they also
// fail when the engine itself is missing or broken; the other suites do not
// depend on the engine.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_host.h"
#include "batch/batch_options.h"

namespace lintrova {
namespace {

namespace fs = std::filesystem;

// Every field of the options in one line, so a failed case shows all of it.
std::string Describe(const BatchOptions& o) {
  // The decode test compares these strings instead of the options themselves, so a field added to
  // BatchOptions goes unchecked there until it is printed here. Texts stand in quotes so that an
  // empty or blank value can be seen, and a missing List2Path prints as a bare -, unlike a file
  // named "-", which prints as '-'.
  std::ostringstream s;
  s << "new='" << o.NewFileName << "' old='" << o.OldFileName << "' type='" << o.ListType
    << "' ticked=";
  // Ticked runs parallel to kPreferenceCaptions: index i of one belongs to index i of the other.
  // Unticked boxes are left out, so the defaults print nothing after "ticked=".
  for (std::size_t i = 0; i < kPreferenceCaptions.size(); ++i)
    if (o.Ticked[i]) s << kPreferenceCaptions[i] << ',';
  s << " dp=" << o.DpIndex << " subc='" << o.SubcChar << "' xtab='" << o.XtabText << "' ccol='"
    << o.CcolStartText << "'/'" << o.CcolStopText << "' pcmp='" << o.NewTopText << "'/'"
    << o.NewBottomText << "','" << o.OldTopText << "'/'" << o.OldBottomText << "' udc='"
    << o.UdcText << "'/'" << o.UdcPartText << "' list2=" << (o.List2Path ? "'" + *o.List2Path + "'" : "-")
    << " max=" << o.MaxLines << " set=" << o.SetLines;
  return s.str();
}

// Adds the two positionals behind the options, so an option that lacks its value here would
// swallow "N" as that value. Cases about a missing value or a wrong number of names therefore
// spell out their whole command line.
std::vector<std::string> WithFiles(std::vector<std::string> args) {
  args.push_back("N");
  args.push_back("O");
  return args;
}

// Matches the caption exactly, case included. An unknown caption changes nothing and raises no
// error, so a misspelling in a case's expectation shows up only as a mismatch when the options are
// compared.
void Tick(BatchOptions& o, std::string_view caption) {
  for (std::size_t i = 0; i < kPreferenceCaptions.size(); ++i)
    if (kPreferenceCaptions[i] == caption) o.Ticked[i] = true;
}

// The expectation is an edit of default options, so a case names just the fields its arguments
// change, and the comparison of whole options also catches a field changed by accident.
struct DecodeCase {
  std::vector<std::string> args;  // NEW "N" and OLD "O" are added after these
  std::function<void(BatchOptions&)> expect;  // applied to the defaults
};

TEST(BatchOptionsDecode, OptionFormsRepeatsAndSplitting) {
  const std::vector<DecodeCase> cases = {
      {{}, [](BatchOptions&) {}},
      // Both forms; an empty value after '=' must not take the next argument.
      {{"--type", "Long"}, [](BatchOptions& o) { o.ListType = "Long"; }},
      {{"--type=Long"}, [](BatchOptions& o) { o.ListType = "Long"; }},
      {{"--type="}, [](BatchOptions& o) { o.ListType = ""; }},
      {{"--type", "chng"}, [](BatchOptions& o) { o.ListType = "chng"; }},
      {{"--type", "--opts"}, [](BatchOptions& o) { o.ListType = "--opts"; }},
      // Repeats: the last one wins, except --opts.
      {{"--type", "Long", "--type=Delta"}, [](BatchOptions& o) { o.ListType = "Delta"; }},
      {{"--dp", "Dcpp", "--dp", "none"}, [](BatchOptions&) {}},
      {{"--max-lines", "5", "--max-lines=7"}, [](BatchOptions& o) { o.MaxLines = 7; }},
      {{"--ccol", "5:9", "--ccol", "3"},
       [](BatchOptions& o) {
         // The second --ccol replaces the pair as a whole: "3" has no colon, so the stop text
         // becomes empty and neither the 9 of the earlier "5:9" nor the default stop text
         // survives.
         Tick(o, "Ccol");
         o.CcolStartText = "3";
         o.CcolStopText = "";
       }},
      {{"--opts", "icas,ROVR", "--opts= fmvl ,, xdpl", "--opts", ""},
       [](BatchOptions& o) {
         // Unlike the other options, --opts adds up over its repeats. Names ignore case, commas
         // and blanks separate them in any run (" fmvl ,, xdpl" gives two names), and an empty
         // value adds nothing without being refused.
         for (auto c : {"Icas", "Rovr", "Fmvl", "Xdpl"}) Tick(o, c);
       }},
      {{"--opts", "Pcmp Clnc Ccol Xtab Subc Ieof Xdpl Noss Lorl Fmvl Fscl Sbsl Rovr Icas"},
       [](BatchOptions& o) { o.Ticked.fill(true); }},
      // Dp keywords ignore case and map to the radio group's item index.
      {{"--dp", "DCPP"}, [](BatchOptions& o) { o.DpIndex = 6; }},
      {{"--dp=dsem"}, [](BatchOptions& o) { o.DpIndex = 1; }},
      {{"--dp", "dudc"}, [](BatchOptions& o) { o.DpIndex = 10; }},
      {{"--dp", "Dcob"}, [](BatchOptions& o) { o.DpIndex = 9; }},
      // Options with a value also tick their box.
      {{"--subc", "x"},
       [](BatchOptions& o) {
         Tick(o, "Subc");
         o.SubcChar = 'x';
       }},
      {{"--xtab", "8"},
       [](BatchOptions& o) {
         Tick(o, "Xtab");
         o.XtabText = "8";
       }},
      {{"--xtab", " x"},  // passed as typed: the engine judges it
       [](BatchOptions& o) {
         Tick(o, "Xtab");
         o.XtabText = " x";
       }},
      {{"--ccol", "5:eol"},
       [](BatchOptions& o) {
         // The value splits at the colon, and the word eol is handed on in the case it was typed.
         Tick(o, "Ccol");
         o.CcolStartText = "5";
         o.CcolStopText = "eol";
       }},
      {{"--ccol", "x:ab:c"},
       [](BatchOptions& o) {
         // The first colon splits the value and later ones belong to the stop text: "x:ab:c"
         // becomes "x" and "ab:c". No number check happens at this stage.
         Tick(o, "Ccol");
         o.CcolStartText = "x";
         o.CcolStopText = "ab:c";
       }},
      {{"--ccol", "-5: 20"},  // a value that looks like an option is still the value
       [](BatchOptions& o) {
         Tick(o, "Ccol");
         o.CcolStartText = "-5";
         o.CcolStopText = " 20";
       }},
      {{"--pcmp", "10:20,5:EOD"},
       [](BatchOptions& o) {
         // The comma parts the new file's range from the old file's, and a colon parts top from
         // bottom within each: "10:20,5:EOD" gives 10 and 20 for the new file, 5 and EOD for the
         // old one.
         Tick(o, "Pcmp");
         o.NewTopText = "10";
         o.NewBottomText = "20";
         o.OldTopText = "5";
         o.OldBottomText = "EOD";
       }},
      {{"--pcmp", "10"},
       [](BatchOptions& o) {
         // Parts that are not given become empty texts instead of keeping their defaults, so a
         // lone "10" clears the other three fields.
         Tick(o, "Pcmp");
         o.NewTopText = "10";
         o.NewBottomText = o.OldTopText = o.OldBottomText = "";
       }},
      {{"--pcmp", "1:2,3"},
       [](BatchOptions& o) {
         Tick(o, "Pcmp");
         o.NewTopText = "1";
         o.NewBottomText = "2";
         o.OldTopText = "3";
         o.OldBottomText = "";
       }},
      {{"--pcmp", ",3:4"},
       [](BatchOptions& o) {
         // With nothing before the comma both new texts are empty, while "3:4" still lands in the
         // old pair.
         Tick(o, "Pcmp");
         o.NewTopText = o.NewBottomText = "";
         o.OldTopText = "3";
         o.OldBottomText = "4";
       }},
      {{"--udc", ""}, [](BatchOptions& o) { o.UdcText = ""; }},
      {{"--udc="}, [](BatchOptions& o) { o.UdcText = ""; }},
      {{"--udc=;", "--udc-part", "Yes"},
       [](BatchOptions& o) {
         // Neither --udc nor --udc-part ticks a preference box, in contrast to --subc, --xtab,
         // --ccol and --pcmp, so no Tick call belongs here.
         o.UdcText = ";";
         o.UdcPartText = "Yes";
       }},
      {{"--list2", "side.txt"}, [](BatchOptions& o) { o.List2Path = "side.txt"; }},
      {{"--max-lines", "0"}, [](BatchOptions& o) { o.MaxLines = 0; }},
      {{"--max-lines", "00012"}, [](BatchOptions& o) { o.MaxLines = 12; }},
      {{"--set-lines", "All"}, [](BatchOptions& o) { o.SetLines = 0; }},
      {{"--set-lines", "100"}, [](BatchOptions& o) { o.SetLines = 100; }},
      {{"--set-lines=2147483647"}, [](BatchOptions& o) { o.SetLines = 2147483647; }},
  };
  // The file names are set before the case's edit is applied, because WithFiles puts N and O on
  // each command line. ASSERT_EQ on the outcome ends the test at the first refused case, as the
  // options of a refused line are not worth comparing.
  for (const DecodeCase& c : cases) {
    std::vector<std::string> args = WithFiles(c.args);
    BatchParseResult r = ParseBatchOptions(args);
    BatchOptions expected;
    expected.NewFileName = "N";
    expected.OldFileName = "O";
    c.expect(expected);
    std::string shown = ::testing::PrintToString(args);
    ASSERT_EQ(r.Outcome, BatchParseOutcome::kRun) << shown << ": " << r.Text;
    // Comparing the descriptions makes a failure print both sets of options in full.
    EXPECT_EQ(Describe(r.Options), Describe(expected)) << shown;
  }
}

TEST(BatchOptionsDecode, PositionalsAndEndOfOptions) {
  // The type shows whether --type was read as an option or as a file name: it stays at the default
  // "Chng" when the word stood behind "--".
  struct Case {
    std::vector<std::string> args;
    std::string newFile, oldFile, type;
  };
  // Options may stand before, between or after the names. The first "--" is dropped and ends the
  // options, so in "-- -x --" the names are "-x" and the second "--". A lone "-" and an empty
  // string count as names too.
  const std::vector<Case> cases = {
      {{"a", "b", "--type", "Long"}, "a", "b", "Long"},
      {{"a", "--type", "Long", "b"}, "a", "b", "Long"},
      {{"--", "--type", "b"}, "--type", "b", "Chng"},
      {{"--type", "Long", "--", "-x", "--"}, "-x", "--", "Long"},
      {{"-", ""}, "-", "", "Chng"},
  };
  for (const Case& c : cases) {
    BatchParseResult r = ParseBatchOptions(c.args);
    std::string shown = ::testing::PrintToString(c.args);
    ASSERT_EQ(r.Outcome, BatchParseOutcome::kRun) << shown << ": " << r.Text;
    EXPECT_EQ(r.Options.NewFileName, c.newFile) << shown;
    EXPECT_EQ(r.Options.OldFileName, c.oldFile) << shown;
    EXPECT_EQ(r.Options.ListType, c.type) << shown;
  }
}

TEST(BatchOptionsDecode, InvalidCommandLinesGiveOneLineMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string mentioned;  // the message names the culprit
  };
  // The limits are probed from just outside: --set-lines refuses 99 and 2147483648, while the
  // accepted cases above take 100 and 2147483647. A number too long for the type must be refused,
  // not wrapped. Neither a semicolon nor a tab separates --opts names, so "Icas;Rovr" is reported
  // as one unknown word.
  const std::vector<Case> cases = {
      {WithFiles({"--opts", "Icas Foo"}), "Foo"},
      {WithFiles({"--opts", "Icas;Rovr"}), "Icas;Rovr"},
      {WithFiles({"--opts", "Icas\tRovr"}), "--opts"},
      {WithFiles({"--dp", "Dxyz"}), "Dxyz"},
      {WithFiles({"--dp", ""}), "--dp"},
      {WithFiles({"--subc", ""}), "--subc"},
      {WithFiles({"--subc", "ab"}), "ab"},
      {WithFiles({"--udc", "ab"}), "--udc"},
      {WithFiles({"--udc-part", "yes"}), "yes"},
      {WithFiles({"--udc-part", "No "}), "--udc-part"},
      {WithFiles({"--udc-part="}), "--udc-part"},
      {WithFiles({"--max-lines", ""}), "--max-lines"},
      {WithFiles({"--max-lines", "-1"}), "-1"},
      {WithFiles({"--max-lines", "+5"}), "+5"},
      {WithFiles({"--max-lines", " 5"}), "--max-lines"},
      {WithFiles({"--max-lines", "1e3"}), "1e3"},
      {WithFiles({"--max-lines", "99999999999999999999999"}), "--max-lines"},
      {WithFiles({"--set-lines", "99"}), "99"},
      {WithFiles({"--set-lines", "all"}), "all"},
      {WithFiles({"--set-lines", "-100"}), "--set-lines"},
      {WithFiles({"--set-lines", "2147483648"}), "--set-lines"},
      {WithFiles({"--set-lines", "1 00"}), "--set-lines"},
      {WithFiles({"--set-lines="}), "--set-lines"},
      {WithFiles({"--set-lines", "12x"}), "12x"},
      {WithFiles({"--list2", ""}), "--list2"},
      {WithFiles({"--foo"}), "--foo"},
      {WithFiles({"-x"}), "-x"},
      {WithFiles({"--batch"}), "--batch"},  // main removes only the first
      {{"N"}, "OLD"},
      {{}, "NEW"},
      {{"N", "O", "P"}, "P"},
      {{"N", "O", "--type"}, "--type"},
  };
  for (const Case& c : cases) {
    BatchParseResult r = ParseBatchOptions(c.args);
    std::string shown = ::testing::PrintToString(c.args);
    ASSERT_EQ(r.Outcome, BatchParseOutcome::kError) << shown;
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(r.Text.rfind("lintrova: ", 0), 0u) << shown << ": " << r.Text;
    // The text must hold no line break at all, not even a final one. The program test further down
    // expects the message on a line of its own, followed by the usage hint.
    EXPECT_EQ(r.Text.find('\n'), std::string::npos) << shown << ": " << r.Text;
    EXPECT_NE(r.Text.find(c.mentioned), std::string::npos) << shown << ": " << r.Text;
  }
}

TEST(BatchOptionsDecode, HelpAndVersionWinOverEverythingElse) {
  struct Case {
    std::vector<std::string> args;
    BatchParseOutcome outcome;
  };
  const std::vector<Case> cases = {
      {{"--help"}, BatchParseOutcome::kHelp},
      {{"N", "--help", "--foo", "--max-lines", "x"}, BatchParseOutcome::kHelp},
      {{"--version"}, BatchParseOutcome::kVersion},
      {{"--version", "--set-lines", "5"}, BatchParseOutcome::kVersion},
  };
  for (const Case& c : cases) {
    BatchParseResult r = ParseBatchOptions(c.args);
    EXPECT_EQ(r.Outcome, c.outcome) << ::testing::PrintToString(c.args) << ": " << r.Text;
  }
  EXPECT_EQ(ParseBatchOptions({"--help"}).Text.rfind("Usage: lintrova --batch [OPTIONS] NEW OLD\n", 0), 0u);
  // regex_match needs the whole text to fit, so the parser's version text carries no line break.
  // The program adds it, as the check on its output shows.
  EXPECT_TRUE(std::regex_match(ParseBatchOptions({"--version"}).Text, std::regex("lintrova [0-9]+\\.[0-9]+\\.[0-9]+")));
}

// Gives the host tests their options by way of the real parser. The check is an EXPECT because the
// fatal ASSERT macros work only in functions returning void; after a failure the caller goes on
// with whatever options the parser left.
BatchOptions Decode(std::vector<std::string> args) {
  BatchParseResult r = ParseBatchOptions(WithFiles(std::move(args)));
  EXPECT_EQ(r.Outcome, BatchParseOutcome::kRun) << r.Text;
  return r.Options;
}

TEST(BatchHostControls, OptionsSummaryListsDpThenPanelOrder) {
  struct Case {
    std::vector<std::string> args;
    std::string summary;
  };
  // The order typed on the command line has no effect: the Dp keyword comes first, then the ticked
  // captions in panel order. "--opts xtab --dp dcpp --opts icas" thus gives "Dcpp Icas Xtab".
  // "None" appears when neither a keyword nor a box is set, and a Dp keyword by itself stands
  // without it.
  const std::vector<Case> cases = {
      {{}, "None"},
      {{"--dp", "None"}, "None"},
      {{"--opts", "fscl sbsl icas"}, "Icas Sbsl Fscl"},
      {{"--opts", "xtab", "--dp", "dcpp", "--opts", "icas"}, "Dcpp Icas Xtab"},
      {{"--dp", "Dudc"}, "Dudc"},
      {{"--ccol", "1:5", "--subc", "x"}, "Subc Ccol"},
      {{"--opts", "Pcmp Clnc Ccol Xtab Subc Ieof Xdpl Noss Lorl Fmvl Fscl Sbsl Rovr Icas", "--dp", "ddl2"},
       "Ddl2 Icas Rovr Sbsl Fscl Fmvl Lorl Noss Xdpl Ieof Subc Xtab Ccol Clnc Pcmp"},
  };
  for (const Case& c : cases) {
    BatchHost host(Decode(c.args));
    EXPECT_EQ(host.OptionsSummary(), c.summary) << ::testing::PrintToString(c.args);
  }
}

TEST(BatchHostControls, DefaultsAreTheWindowsDefaults) {
  BatchHost host(Decode({}));
  EXPECT_EQ(host.NewFileName(), "N");
  EXPECT_EQ(host.OldFileName(), "O");
  EXPECT_EQ(host.ListTypeText(), "Chng");
  EXPECT_EQ(host.DpItemIndex(), 0);
  // The field text includes the quotes around the character, so the default is three characters
  // long.
  EXPECT_EQ(host.SubcFieldText(), "\".\"");
  // The leading blank is part of the default text, so comparing with "4" would fail.
  EXPECT_EQ(host.XtabText(), " 4");
  EXPECT_EQ(host.CcolStartText(), "1");
  EXPECT_EQ(host.CcolStopText(), "EOL");
  EXPECT_EQ(host.NewTopText(), "1");
  EXPECT_EQ(host.OldTopText(), "1");
  EXPECT_EQ(host.NewBottomText(), "EOD");
  EXPECT_EQ(host.OldBottomText(), "EOD");
  EXPECT_EQ(host.UdcText(), "#");
  EXPECT_EQ(host.UdcPartText(), "No");
  EXPECT_EQ(host.CompareSetLines(), 7999);
  EXPECT_FALSE(host.FmvlChecked());
  EXPECT_FALSE(host.StopRequested());

  // Collects the captions in the order the host returns them, because the comparison below fixes
  // the sequence as well as the names.
  std::vector<std::string> captions;
  for (const auto& [caption, checked] : host.PreferenceCheckBoxes()) {
    captions.push_back(caption);
    EXPECT_FALSE(checked) << caption;
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Icas", "Rovr", "Sbsl", "Fscl", "Fmvl", "Lorl", "Noss",
                                                "Xdpl", "Ieof", "Subc", "Xtab", "Ccol", "Clnc", "Pcmp"}));
}

TEST(BatchHostControls, ValuesReachTheirControls) {
  // A quote as the Subc character and a non-numeric column text are awkward on purpose: both must
  // pass through the host unchanged.
  BatchHost host(Decode({"--subc", "\"", "--opts", "fmvl", "--set-lines", "All", "--ccol", "x:abc"}));
  EXPECT_EQ(host.SubcFieldText(), "\"\"\"");  // the engine takes the second character
  EXPECT_TRUE(host.FmvlChecked());
  EXPECT_EQ(host.CompareSetLines(), 0);
  // The engine writes corrected column texts back and may read them again.
  EXPECT_EQ(host.CcolStartText(), "x");
  // The setters must replace the text that the getters return, not just keep it beside the
  // option's original "x" and "abc".
  host.SetCcolStartText("1");
  host.SetCcolStopText("eol");
  EXPECT_EQ(host.CcolStartText(), "1");
  EXPECT_EQ(host.CcolStopText(), "eol");
}

// Reads in binary so that NUL and other odd bytes survive. A file that cannot be opened reads as
// an empty string, so this alone cannot tell a missing file from an empty one; Entries can.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream closes on return, so the bytes are in the file before a program started afterwards
// reads it. An existing file is replaced.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Gives each test a fresh folder of its own and removes it afterwards. The aliases made from this
// fixture exist to give the suites different names, so that those needing the engine can be
// selected or left out by name.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lintrova-batch-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in the buffer with the name it created, hence the writable
    // data() pointer, and hence dir_ being set only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The overload with an error code does not report a file system failure by throwing, so a
    // cleanup problem does not fail a test that passed.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // Directory order is unspecified, so the names are sorted to allow comparison with a fixed list.
  // Names starting with a dot are included, which lets a left-over temporary file show up.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

using StreamResultListTest = TempFolder;

TEST_F(StreamResultListTest, RefusesAtCapacityButTakesTheClosingLine) {
  fs::path path = dir_ / "list.txt";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  {
    // The inner scope ends the list and the sink while the descriptor is still open. The list is
    // given a pointer to the sink, so the sink is declared first and outlives it.
    OutputSink sink(fd);
    StreamResultList list(2, &sink);
    EXPECT_TRUE(list.Append("a"));
    // The explicit length 4 is needed because the text holds a NUL, at which a plain C string
    // would end after "b".
    EXPECT_TRUE(list.Append(std::string("b\0\xff ", 4)));  // bytes as they stand
    EXPECT_FALSE(list.Refused());
    EXPECT_FALSE(list.Append("c"));
    EXPECT_TRUE(list.Refused());
    list.AppendAlways("result");
    // Two accepted lines plus the closing one make 3; the refused "c" is neither counted nor
    // written.
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_TRUE(sink.Flush());
  }
  ::close(fd);
  // sizeof counts the literal's own terminating NUL, so one is taken off. The length has to be
  // passed because of the NUL inside the text.
  constexpr char kExpected[] = "a\nb\0\xff \nresult\n";
  EXPECT_EQ(ReadFile(path), std::string(kExpected, sizeof kExpected - 1));

  // With no sink the list still counts. Capacity 0 refuses the first ordinary line, yet the
  // closing line is taken.
  StreamResultList counting(0, nullptr);
  EXPECT_FALSE(counting.Append("x"));
  counting.AppendAlways("y");
  EXPECT_EQ(counting.Count(), 1u);
}

// Lines and texts of every size around the sink's buffer, many of them
// crossing its end, come out whole and in order.
TEST_F(StreamResultListTest, SinkKeepsEveryByteInOrder) {
  fs::path path = dir_ / "sink.txt";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  std::string expected;
  {
    OutputSink sink(fd);
    char fill = 'a';
    // Sizes lie one below, at and one above 1 << 17 = 131072. WriteLine adds a line break, so the
    // line of 131071 bytes comes to exactly 131072, while 300000 is more than twice that.
    for (const std::size_t size : {std::size_t{0}, std::size_t{131}, std::size_t{(1 << 17) - 1}, std::size_t{1 << 17},
                                   std::size_t{(1 << 17) + 1}, std::size_t{300000}, std::size_t{7}}) {
      // The letter moves on with each round, so pieces that were swapped, lost or doubled change
      // the result and not just its length. Seven sizes with three rounds each use 21 letters.
      for (int k = 0; k < 3; ++k, fill = fill == 'z' ? 'a' : static_cast<char>(fill + 1)) {
        const std::string line(size, fill);
        sink.WriteLine(line);
        expected += line + "\n";
        // WriteText adds no line break of its own, so it is put into the text here. Half the size
        // shifts where the following writes start.
        const std::string text = std::string(size / 2, fill) + "\n";
        sink.WriteText(text);
        expected += text;
      }
    }
    // Many short lines of 0 to 139 letters follow. They add up to 350500 bytes with their line
    // breaks, so they pass the 131072 mark more than once and at uneven places.
    for (int k = 0; k < 5000; ++k) {
      const std::string line(static_cast<std::size_t>(k % 140), static_cast<char>('A' + k % 26));
      sink.WriteLine(line);
      expected += line + "\n";
    }
    EXPECT_TRUE(sink.Flush());
  }
  ::close(fd);
  // EXPECT_TRUE instead of EXPECT_EQ keeps a failure from printing both texts, which are over
  // three million bytes long.
  EXPECT_TRUE(ReadFile(path) == expected);
}

// ---- The built program

struct ProgramRun {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs the program with stdout and stderr sent to files (or stdout to
// stdoutFd when given) and waits for it.
ProgramRun RunProgram(const fs::path& dir, const std::vector<std::string>& args, int stdoutFd = -1,
                      bool cLocale = true) {
  // The capture files lie in the test's own folder and are removed before returning, so later
  // checks with Entries or is_empty see just what the program and the test left there.
  fs::path outPath = dir / ".stdout", errPath = dir / ".stderr";
  ProgramRun result;
  pid_t pid = ::fork();
  // The child leaves through execv or _exit on all its paths. Returning would run the rest of the
  // test program a second time in the child.
  if (pid == 0) {
    int out = stdoutFd >= 0 ? stdoutFd : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) ::_exit(127);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    // Changing into the folder lets the tests pass short relative names and compare them with the
    // messages and headings, which show names as given.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    // The C locale pins the wording of system messages such as "No such file or directory" and the
    // form of the dates, both of which the tests compare literally.
    if (cLocale) ::setenv("LC_ALL", "C", 1);
    std::vector<char*> argv;
    std::string program = LINTROVA_BINARY;
    argv.push_back(program.data());
    // execv wants writable char pointers, and args is const, so they point into these copies. The
    // vector must not grow or go away once the pointers are taken.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A death by signal becomes -1, which no test expects, so it cannot be mistaken for an exit
  // status.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // When the caller supplied the descriptor, the output went there and out stays empty.
  if (stdoutFd < 0) result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  std::error_code ignored;
  fs::remove(outPath, ignored);
  fs::remove(errPath, ignored);
  return result;
}

// True when the one line break is the last character: "a\n" passes, while "", "a" and "a\nb\n" do
// not.
bool IsOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

using BatchProgram = TempFolder;

TEST_F(BatchProgram, HelpAndVersionExitZero) {
  ProgramRun help = RunProgram(dir_, {"--batch", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: lintrova --batch [OPTIONS] NEW OLD\n", 0), 0u) << help.out;
  // It ends, as diff's does, with the manual page and where to report problems.
  EXPECT_TRUE(std::regex_search(help.out, std::regex("lintrova\\(1\\)[^\n]*\n[^\n]*\nReport problems to [^\n]+@[^\n]+\\.\n$")))
      << help.out;
  EXPECT_EQ(help.err, "");

  // --batch stands last here, so it must be recognised elsewhere than in first place.
  ProgramRun version = RunProgram(dir_, {"--version", "--batch"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("lintrova [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
  EXPECT_EQ(version.err, "");

  // Without --batch they are answered the same, before any window or display
  // is needed, wherever they stand ahead of "--".
  const std::vector<std::vector<std::string>> windowLines = {
      {"--help"}, {"new.txt", "--help"}, {"-platform", "offscreen", "--help", "x"}};
  for (const auto& args : windowLines) {
    ProgramRun r = RunProgram(dir_, args);
    EXPECT_EQ(r.status, 0) << ::testing::PrintToString(args);
    EXPECT_EQ(r.out, help.out) << ::testing::PrintToString(args);
    EXPECT_EQ(r.err, "") << ::testing::PrintToString(args);
  }
  ProgramRun windowVersion = RunProgram(dir_, {"old.txt", "--version"});
  EXPECT_EQ(windowVersion.status, 0);
  EXPECT_EQ(windowVersion.out, version.out);
}

TEST_F(BatchProgram, RefusedCommandLinesWriteNothingToStdout) {
  WriteFile(dir_ / "a", "x\n");
  WriteFile(dir_ / "b", "y\n");
  // This file exists beforehand so that the cases naming it with --list2 can show that a refused
  // command line leaves it alone. The bad value comes after --list2, so opening the file while
  // still reading the options would be caught.
  WriteFile(dir_ / "side", "kept\n");
  const std::vector<std::vector<std::string>> cases = {
      {"--batch", "--foo", "a", "b"},
      {"--batch", "--list2", "side", "--max-lines", "1x", "a", "b"},
      {"--batch", "--list2=side", "--dp", "Dfoo", "a", "b"},
      {"--batch", "a"},
  };
  for (const auto& args : cases) {
    ProgramRun r = RunProgram(dir_, args);
    std::string shown = ::testing::PrintToString(args);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    // One line of message, then the pointer to the usage text.
    const std::size_t hint = r.err.find(kUsageHint);
    // This has to be fatal: with the hint missing, find returns npos and the substr(hint) below
    // would throw.
    ASSERT_NE(hint, std::string::npos) << shown << ": " << r.err;
    EXPECT_TRUE(IsOneLine(r.err.substr(0, hint))) << shown << ": " << r.err;
    // The hint and its line break must be the very end of the error output, with nothing after
    // them.
    EXPECT_EQ(r.err.substr(hint), std::string(kUsageHint) + "\n") << shown;
    EXPECT_EQ(r.err.rfind("lintrova: ", 0), 0u) << shown << ": " << r.err;
  }
  EXPECT_EQ(ReadFile(dir_ / "side"), "kept\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b", "side"}));
}

// Sets an environment variable for the programs run in its scope.
class ScopedEnv {
 public:
  // The old value is copied because setenv may invalidate the pointer that getenv returned. The
  // name is kept as a bare pointer, so it must outlive the object; the tests pass literals.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    ::setenv(name, value, 1);
  }
  // An empty old_ means the variable was not set, which is restored by removing it. Setting it to
  // an empty text would not be the same state.
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, and possibly too early.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A compare option given without --batch is refused rather than taken for a
// file name. The window module makes that decision once Qt has taken its own
// options, so this runs it on Qt's offscreen platform.
TEST_F(BatchProgram, WindowRefusesOptionsItDoesNotKnow) {
  // The results are declared outside the block so that the environment is back to normal before
  // the checks, which may leave the test early through GTEST_SKIP.
  ProgramRun r, withQtOption, standardInput;
  {
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    // Settings would be written below this folder, so pointing it at the test's own folder lets
    // the final emptiness check notice them and keeps the user's settings out of the run.
    ScopedEnv config("XDG_CONFIG_HOME", dir_.c_str());
    r = RunProgram(dir_, {"--type", "Long", "a", "b"});
    // Qt takes "-platform offscreen" out first, and what is left must still be examined. The
    // message quotes the argument whole, value included.
    withQtOption = RunProgram(dir_, {"-platform", "offscreen", "--xtab=2", "a"});
    standardInput = RunProgram(dir_, {"-", "a"});
  }
  if (r.err.find("not available in this build") != std::string::npos) GTEST_SKIP() << "built without the window";
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("lintrova: unknown option \"--type\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(std::string("\n") + std::string(kUsageHint) + "\n"), std::string::npos) << r.err;
  EXPECT_EQ(withQtOption.status, 2);
  EXPECT_NE(withQtOption.err.find("lintrova: unknown option \"--xtab=2\""), std::string::npos)
      << withQtOption.err;
  // Not a window on a file named "-" that then fails to open.
  EXPECT_EQ(standardInput.status, 2);
  EXPECT_NE(standardInput.err.find("lintrova: the window does not read standard input (-)"), std::string::npos)
      << standardInput.err;
  EXPECT_TRUE(fs::is_empty(dir_)) << "nothing is written, the settings file included";
}

// No display, and a display named that does not answer (Qt would abort with
// a core file there), get the same message and exit status 2.
TEST_F(BatchProgram, WindowWithoutADisplayToOpenOn) {
  for (const char* display : {"", ":97531"}) {
    SCOPED_TRACE(display);
    ProgramRun r;
    {
      // The platform and Wayland variables are blanked too, so that a desktop session or an
      // offscreen setting around the test run cannot provide something to open on.
      ScopedEnv platform("QT_QPA_PLATFORM", "");
      ScopedEnv wayland("WAYLAND_DISPLAY", "");
      ScopedEnv x("DISPLAY", display);
      ScopedEnv config("XDG_CONFIG_HOME", dir_.c_str());
      r = RunProgram(dir_, {"a", "b"});
    }
    if (r.err.find("not available in this build") != std::string::npos) GTEST_SKIP() << "built without the window";
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "lintrova: no display to open the window on; use --batch for a compare without a window "
              "(see --help).\n");
    EXPECT_TRUE(fs::is_empty(dir_));
  }
}

TEST_F(BatchProgram, List2FolderThatCannotBeWrittenStopsBeforeTheCompare) {
  WriteFile(dir_ / "a", "x\n");
  // The input is compared with itself and would give status 0, so the 2 can come only from the
  // --list2 folder. The empty standard output shows that no listing was begun.
  ProgramRun r = RunProgram(dir_, {"--batch", "--list2", "nowhere/side", "a", "a"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "lintrova: cannot write --list2 file \"nowhere/side\": No such file or directory\n");
}

// ---- Whole compares: these need the engine.

constexpr const char* kError08 = " ERROR08: An input file could not be opened. No compare was made. \n";

using BatchWithEngine = TempFolder;

TEST_F(BatchWithEngine, MissingInputFilesAreReportedAndNotCompared) {
  WriteFile(dir_ / "old.txt", "x\n");
  // The message on the error output and the ERROR08 line in the listing are separate: both must
  // appear for the one missing file.
  ProgramRun r = RunProgram(dir_, {"--batch", "missing.txt", "old.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "lintrova: Error code \"2\" while trying to open New Input File. \"missing.txt\". (No such file or directory)\n");
  EXPECT_EQ(r.out, kError08);

  // Both files are tried: the question was answered No.
  r = RunProgram(dir_, {"--batch", "--opts", "Sbsl", "--list2", "side", "gone", "."});
  EXPECT_EQ(r.status, 2);
  // The codes are errno values: 2 for a name that does not exist, 21 for a directory on Linux. The
  // second message shows that the old file was tried after the new one had failed.
  EXPECT_EQ(r.err,
            "lintrova: Error code \"2\" while trying to open New Input File. \"gone\". (No such file or directory)\n"
            "lintrova: Error code \"21\" while trying to open Old Input File. \".\". (Is a directory)\n");
  EXPECT_EQ(r.out, kError08);
  EXPECT_EQ(ReadFile(dir_ / "side"), kError08);
}

TEST_F(BatchWithEngine, ExitStatusFollowsTheResultText) {
  WriteFile(dir_ / "a", "one\ntwo\n");
  WriteFile(dir_ / "b", "one\nTWO\n");
  WriteFile(dir_ / "c", "one\nthree\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string lastLine;
  };
  // Files a and b differ just in the case of "two", so they count as different normally and as
  // filtered equivalent with Icas. Status 0 covers both kinds of equivalence, and 1 stands for
  // differences.
  const std::vector<Case> cases = {
      {{"a", "a"}, 0, " INFORM01: The processed files compare as equivalent files. \n"},
      {{"--opts", "icas", "a", "b"}, 0, " INFORM01: The processed files compare as filtered equivalent files. \n"},
      {{"a", "b"}, 1, " INFORM01: The processed files have differences            .\n"},
      {{"--type", "Long", "--opts=Noss", "a", "c"}, 1, " INFORM01: The processed files have differences            .\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--batch");
    ProgramRun r = RunProgram(dir_, args);
    std::string shown = ::testing::PrintToString(args);
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.out << r.err;
    EXPECT_EQ(r.err, "") << shown;
    // Guards the subtraction below: with shorter output the unsigned result would wrap and substr
    // would throw.
    ASSERT_GE(r.out.size(), c.lastLine.size()) << shown;
    EXPECT_EQ(r.out.substr(r.out.size() - c.lastLine.size()), c.lastLine) << shown;
  }
}

TEST_F(BatchWithEngine, HeadingShowsNamesAsGivenAndLocaleDate) {
  WriteFile(dir_ / "a", "one\n");
  WriteFile(dir_ / "b", "two\n");
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, so this is 2 January 2026, 03:04:05 local time.
  // tm_isdst = -1 leaves it to mktime to find out about daylight saving.
  local.tm_year = 2026 - 1900;
  local.tm_mon = 0;
  local.tm_mday = 2;
  local.tm_hour = 3;
  local.tm_min = 4;
  local.tm_sec = 5;
  local.tm_isdst = -1;
  // The two entries are the access and the modification time, in that order.
  struct timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / "a").c_str(), times, 0), 0);
  ProgramRun r = RunProgram(dir_, {"--batch", "./a", "b"});
  EXPECT_EQ(r.status, 1);
  // In the C locale the date reads month/day/year, hence 01/02/26. The old file's time is that of
  // its creation just now, so the comparison stops before it.
  EXPECT_EQ(r.out.rfind("New File = ./a  01/02/26 03:04:05\nOld File = b  ", 0), 0u) << r.out;
}

TEST_F(BatchWithEngine, InvalidNumberWritesNothingAndKeepsList2) {
  WriteFile(dir_ / "a", "one\n");
  WriteFile(dir_ / "side", "kept\n");
  // A width of 9 passes the option parser, which hands --xtab on as typed, and is refused only
  // during the run. By then the --list2 path is known, so the checks below make sure the old file
  // was not touched or replaced.
  ProgramRun r = RunProgram(dir_, {"--batch", "--list2", "side", "--xtab", "9", "--opts", "sbsl", "a", "a"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "lintrova: Invalid number in Xtab tab width: \"9\"\nlintrova: Try 'lintrova --help' for more information.\n");
  EXPECT_EQ(ReadFile(dir_ / "side"), "kept\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "side"}));
}

TEST_F(BatchWithEngine, List2HoldsTheOldSideAndIsWrittenEvenEmpty) {
  WriteFile(dir_ / "a", "one\ntwo\n");
  WriteFile(dir_ / "b", "one\nthree\n");
  WriteFile(dir_ / "side", "kept\n");
  ProgramRun r = RunProgram(dir_, {"--batch", "--list2", "side", "a", "b"});
  EXPECT_EQ(r.status, 1);
  // Without Sbsl nothing goes to the second list, yet the earlier "kept" must be gone: a run that
  // succeeds replaces the file even with no lines.
  EXPECT_EQ(ReadFile(dir_ / "side"), "");

  r = RunProgram(dir_, {"--batch", "--list2", "side", "--opts", "Sbsl", "a", "b"});
  EXPECT_EQ(r.status, 1);
  std::string side = ReadFile(dir_ / "side");
  // File a is the new one, so its "two" is an inserted line and b's "three" a deleted one. With
  // Sbsl the deleted line goes to the side file and the inserted one to standard output.
  EXPECT_NE(side.find("\nD - three "), std::string::npos) << side;
  EXPECT_EQ(side.find("I - two"), std::string::npos) << side;
  EXPECT_NE(r.out.find("\nI - two "), std::string::npos) << r.out;
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b", "side"}));
}

TEST_F(BatchWithEngine, RefusedLineEndsTheListingWithItsResult) {
  WriteFile(dir_ / "a", "1\n2\n3\n4\n5\n");
  WriteFile(dir_ / "b", "1\n2\n3\n4\n6\n");
  ProgramRun r = RunProgram(dir_, {"--batch", "--type", "Long", "--max-lines", "3", "a", "b"});
  EXPECT_EQ(r.status, 2);
  // A single line of message and no usage hint: the command line was valid, and the run itself
  // fell short.
  EXPECT_TRUE(IsOneLine(r.err)) << r.err;
  std::string result = " INFORM01: The processed files have differences            .\n";
  // Three lines fill the limit and the result line comes on top of it, which makes 4. The status
  // is 2 although the result text by itself would mean 1.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - result.size()), result) << r.out;
}

TEST_F(BatchWithEngine, OutputWriteErrorsEndTheRunWithStatus2) {
  WriteFile(dir_ / "a", "one\n");
  WriteFile(dir_ / "b", "two\n");
  WriteFile(dir_ / "side", "kept\n");
  std::vector<std::string> args = {"--batch", "--list2", "side", "a", "b"};

  // Writes to /dev/full fail with "No space left on device", which gives a full disk without
  // filling one.
  int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ProgramRun r = RunProgram(dir_, args, full);
  ::close(full);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "lintrova: error writing standard output: No space left on device\n");

  // A reader that went away: no death by SIGPIPE and no message, as with
  // diff; the listing is not whole, so not a success either.
  int pipeFds[2];
  // The reading end is closed before the program starts, so its first write already meets a broken
  // pipe. RunProgram would report a death by SIGPIPE as -1, so the status 2 below also shows that
  // the program ended by itself.
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  r = RunProgram(dir_, args, pipeFds[1]);
  ::close(pipeFds[1]);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "");

  // The run failed, so the earlier --list2 file stays.
  EXPECT_EQ(ReadFile(dir_ / "side"), "kept\n");
  // No temporary file may remain beside the kept one after either failed run.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b", "side"}));
}

}  // namespace
}  // namespace lintrova
