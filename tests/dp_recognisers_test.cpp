// Tables of lines for each Don't-process recogniser: the line,
// the scan state it starts from, what the line becomes, its compare text
// (the text after blanking, blanks removed) and the scan state it leaves.
// Every line is run with a series of different bytes placed after its end,
// which must neither be read (the outcome would change) nor written.
#include "engine/dp_recognisers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lintrova {
namespace {

enum Kind { kOrdinary, kDp, kPart };

constexpr TDpScanState kNone{};
constexpr TDpScanState kStr{.DpStrOpen = true};
constexpr TDpScanState kBlock{.DpBlockOpen = true};
constexpr TDpScanState kParen{.DpParenOpen = true};
constexpr TDpScanState kHtml{.DpHtmlOpen = true};
constexpr TDpScanState kBrace{.DpBraceOpen = true};

std::string Describe(const TDpScanState& s) {
  std::string d;
  if (s.DpStrOpen) d += " Str";
  if (s.DpBlockOpen) d += " Block";
  if (s.DpParenOpen) d += " Paren";
  if (s.DpHtmlOpen) d += " Html";
  if (s.DpBraceOpen) d += " Brace";
  return d.empty() ? "none" : d.substr(1);
}

struct Outcome {
  bool dpLine = false;
  bool partDp = false;
  std::string compareText;
  TDpScanState state;
  std::string Text() const {
    return std::string(dpLine ? "Dp" : "") + (partDp ? "PartDp" : "") +
           (dpLine || partDp ? "" : "ordinary") + " '" + compareText + "' " + Describe(state);
  }
};

using Recogniser = std::function<void(TDpScanState&, TLineEntry&, char*, int)>;

// Bytes placed after the line: each one would change some outcome if the
// recogniser looked at T[n] (a "/" after "a/", a "*" after "(", ...).
constexpr std::string_view kGuards = " /*)}-'\"$<!>:#;rR";
constexpr int kGuardLength = 8;

Outcome RunWithGuard(const Recogniser& fn, const std::string& line, TDpScanState state, char guard) {
  std::vector<char> buffer(line.begin(), line.end());
  buffer.insert(buffer.end(), kGuardLength, guard);
  TLineEntry entry;
  fn(state, entry, buffer.data(), static_cast<int>(line.size()));
  for (std::size_t k = line.size(); k < buffer.size(); ++k)
    EXPECT_EQ(buffer[k], guard) << "wrote at T[" << k << "]";
  Outcome out{entry.DpLine, entry.PartDp, {}, state};
  for (std::size_t k = 0; k < line.size(); ++k)
    if (buffer[k] != ' ') out.compareText += buffer[k];
  return out;
}

// Runs one line from `state` with every guard byte, checks that all runs agree
// and returns the outcome (its state is the state after the line).
Outcome RunLine(const Recogniser& fn, const std::string& line, const TDpScanState& state) {
  const Outcome first = RunWithGuard(fn, line, state, kGuards[0]);
  for (char guard : kGuards.substr(1)) {
    const Outcome other = RunWithGuard(fn, line, state, guard);
    EXPECT_EQ(other.Text(), first.Text()) << "outcome depends on T[n] = '" << guard << "'";
  }
  return first;
}

void ExpectOutcome(const Outcome& got, Kind kind, const std::string& text,
                   const TDpScanState& after) {
  const Outcome want{kind == kDp, kind == kPart, text, after};
  EXPECT_EQ(got.Text(), want.Text());
}

struct Row {
  std::string line;
  TDpScanState before;
  Kind kind;
  std::string text;  // compare text: the line after blanking, blanks removed
  TDpScanState after;
};

void RunTable(const Recogniser& fn, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE("line '" + row.line + "' from " + Describe(row.before));
    ExpectOutcome(RunLine(fn, row.line, row.before), row.kind, row.text, row.after);
  }
}

// Lines fed one after another through one scan state, from a fresh state.
struct Step {
  std::string line;
  Kind kind;
  std::string text;
  TDpScanState after;
};

void RunSequence(const Recogniser& fn, const std::vector<Step>& steps) {
  TDpScanState state;
  int number = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("line " + std::to_string(++number) + " '" + step.line + "'");
    const Outcome got = RunLine(fn, step.line, state);
    ExpectOutcome(got, step.kind, step.text, step.after);
    state = got.state;
  }
}

// The recognisers that carry nothing: their rows start and end with no state.
template <void (*F)(TLineEntry&, char*, int, DpBlankLog*)>
void RunStatelessTable(const std::vector<Step>& rows) {
  Recogniser fn = [](TDpScanState&, TLineEntry& e, char* t, int n) { F(e, t, n, nullptr); };
  for (const Step& row : rows) {
    SCOPED_TRACE("line '" + row.line + "'");
    ExpectOutcome(RunLine(fn, row.line, kNone), row.kind, row.text, kNone);
  }
}

// --- The two marking helpers ---------------------------------------------

struct MarkRow {
  std::string line;
  int s, e;  // e < 0: MarkCommentToEnd, else MarkCommentSpan
  bool dpBefore, partBefore;
  Kind kind;
  std::string text;
};

TEST(DpMarkComment, Table) {
  const std::vector<MarkRow> rows = {
      // MarkCommentToEnd
      {"abc", 0, -1, false, false, kDp, ""},
      {"abc", 1, -1, false, false, kDp, "a"},    // s == 1 makes a Dp line
      {"abc", 2, -1, false, false, kPart, "ab"},
      {"abc", 3, -1, false, false, kPart, "abc"},  // nothing blanked, still part-Dp
      {"abc", 5, -1, false, false, kPart, "abc"},
      {" bc", 1, -1, false, false, kDp, ""},
      {"abc", 2, -1, true, false, kPart, "ab"},  // sets exactly one flag
      {"abc", 0, -1, false, true, kDp, ""},
      // MarkCommentSpan
      {"a{b}c", 1, 4, false, false, kDp, "ac"},
      {"ab{c}d", 2, 5, false, false, kPart, "abd"},
      {"{c}", 0, 3, false, false, kDp, ""},
      {"ab{c}d", 2, 5, true, false, kDp, "abd"},  // a Dp line stays one
      {"{c}", 0, 3, false, true, kDp, ""},        // a Dp line is never part-Dp
      {"ab{c}d", 2, 5, false, true, kPart, "abd"},
  };
  for (const MarkRow& row : rows) {
    SCOPED_TRACE("line '" + row.line + "' s " + std::to_string(row.s) + " e " +
                 std::to_string(row.e));
    Recogniser fn = [&row](TDpScanState&, TLineEntry& entry, char* t, int n) {
      entry.DpLine = row.dpBefore;
      entry.PartDp = row.partBefore;
      if (row.e < 0)
        MarkCommentToEnd(entry, t, row.s, n);
      else
        MarkCommentSpan(entry, t, row.s, row.e, n);
    };
    ExpectOutcome(RunLine(fn, row.line, kNone), row.kind, row.text, kNone);
  }
}

// --- Dsem, Drem -------------------------------------------------------------

TEST(DpRecogniseSem, Table) {
  RunStatelessTable<DpRecogniseSem>({
      {";comment", kDp, ";", kNone},
      {"   ;comment", kPart, ";", kNone},
      {"a=1 ;c", kOrdinary, "a=1;c", kNone},
      {";", kDp, ";", kNone},
      {"  ;", kPart, ";", kNone},  // nothing after the ";", part-Dp all the same
      {";a;b", kDp, ";", kNone},
      {"   ", kOrdinary, "", kNone},  // all blanks: the dispatcher's business
  });
}

TEST(DpRecogniseRem, Table) {
  RunStatelessTable<DpRecogniseRem>({
      {"rem hello", kDp, "r", kNone},
      {"  rem x", kPart, "r", kNone},
      {"rem", kOrdinary, "rem", kNone},  // nothing follows the three letters
      {"  rem", kOrdinary, "rem", kNone},
      {"rem ", kDp, "r", kNone},
      {"REM x", kOrdinary, "REMx", kNone},  // small letters only
      {"Rem x", kOrdinary, "Remx", kNone},
      {"remark", kDp, "r", kNone},  // no test that the word ends
      {"x rem y", kOrdinary, "xremy", kNone},
      {"   ", kOrdinary, "", kNone},
  });
}

// --- Ddlc -------------------------------------------------------------------

const Recogniser kDlc = [](TDpScanState& st, TLineEntry& e, char* t, int n) { DpRecogniseDlc(st, e, t, n); };

TEST(DpRecogniseDlc, Table) {
  RunTable(kDlc, {
      {"a := 1; { note }", kNone, kPart, "a:=1;", kNone},
      {"{$R+}", kNone, kOrdinary, "{$R+}", kNone},
      {"{ c }", kNone, kDp, "", kNone},
      {"x{a}y{b}", kNone, kDp, "xy", kNone},  // comment at 1 makes it Dp, stays Dp
      {"ab{a}c{b}", kNone, kPart, "abc", kNone},
      {"(**)", kNone, kDp, "", kNone},  // "(*" then "*)" right behind it
      {"(*)", kNone, kDp, "", kParen},
      {"(*x*", kNone, kDp, "", kParen},
      {"a (* b", kNone, kPart, "a", kParen},
      {"a { b", kNone, kPart, "a", kBrace},
      {"{", kNone, kDp, "", kBrace},
      {"(* { *) x", kNone, kPart, "x", kNone},  // no nesting: "{" is text inside "(*"
      {"{ (* } x", kNone, kPart, "x", kNone},
      {"{ a *) b", kNone, kDp, "", kBrace},  // "*)" does not close "{"
      {"a(", kNone, kOrdinary, "a(", kNone},
      {"s := '{'", kNone, kPart, "s:='", kBrace},  // strings are not recognised
      {"still *) x", kParen, kPart, "x", kNone},
      {"inside", kParen, kDp, "", kParen},
      {"*)", kParen, kDp, "", kNone},
      {"} x", kBrace, kPart, "x", kNone},
      {"*) }", kBrace, kDp, "", kNone},
      {"(*", kBrace, kDp, "", kBrace},  // inside "{", "(*" is text
  });
}

TEST(DpRecogniseDlc, Carries) {
  RunSequence(kDlc, {
      {"x := 1; (* start", kPart, "x:=1;", kParen},
      {"middle", kDp, "", kParen},
      {"   { still }", kDp, "", kParen},
      {"end *) y", kPart, "y", kNone},
      {"z", kOrdinary, "z", kNone},
      {"{ a", kDp, "", kBrace},
      {"b }", kDp, "", kNone},
      {"c", kOrdinary, "c", kNone},
  });
}

// --- Ddl2 -------------------------------------------------------------------

const Recogniser kDl2 = [](TDpScanState& st, TLineEntry& e, char* t, int n) { DpRecogniseDl2(st, e, t, n); };

TEST(DpRecogniseDl2, Table) {
  RunTable(kDl2, {
      {"a := 1; // note", kNone, kPart, "a:=1;", kNone},
      {"// x", kNone, kDp, "", kNone},
      {"x//y", kNone, kDp, "x", kNone},
      {"a { b } c", kNone, kPart, "ac", kNone},
      {"a (* b *) c", kNone, kPart, "ac", kNone},
      {"(**)", kNone, kDp, "", kNone},
      {"a /* b *) c", kNone, kPart, "ac", kNone},  // "/*" opens what "*)" closes
      {"a /* b */ c", kNone, kPart, "a", kParen},
      {"a { b", kNone, kPart, "a", kBrace},
      {"{$R+} // x", kNone, kOrdinary, "{$R+}//x", kNone},  // "{$" ends the scan
      {"x {$I f} { c", kNone, kOrdinary, "x{$If}{c", kNone},
      {"a/", kNone, kOrdinary, "a/", kNone},
      // A quote after an ordinary character is passed over; the string state
      // is not looked at when a comment opens.
      {"s := '{'; x", kNone, kPart, "s:='", kBrace},
      // c and next are those of the iteration's start: "''" then passes over
      // one more character (here the "{").
      {"''{ x", kNone, kOrdinary, "''{x", kNone},
      // A string open at the end: an open comment is neither blanked nor carried.
      {"'abc { x", kNone, kOrdinary, "'abc{x", kNone},
      {"{a}'{b", kNone, kPart, "'{b", kNone},
      {"'x", kBrace, kOrdinary, "'x", kNone},
      {"a *) b", kParen, kPart, "b", kNone},
      {"a } b // c", kBrace, kPart, "b", kNone},
      {"a // b", kParen, kDp, "", kParen},  // "//" inside a comment is text
      {"{$ x", kParen, kDp, "", kParen},
  });
}

TEST(DpRecogniseDl2, Carries) {
  RunSequence(kDl2, {
      {"a { b", kPart, "a", kBrace},
      {"c", kDp, "", kBrace},
      {"} d // e", kPart, "d", kNone},
      {"f (* g", kPart, "f", kParen},
      {"h *) i { j } k", kPart, "ik", kNone},
      {"l", kOrdinary, "l", kNone},
  });
}

// --- Dcpp -------------------------------------------------------------------

const Recogniser kCpp = [](TDpScanState& st, TLineEntry& e, char* t, int n) { DpRecogniseCpp(st, e, t, n); };

TEST(DpRecogniseCpp, Table) {
  RunTable(kCpp, {
      {"x = 1; // note", kNone, kPart, "x=1;", kNone},
      {"// note", kNone, kDp, "", kNone},
      {"x//y", kNone, kDp, "x", kNone},  // comment at position 1
      {"/* a */ b", kNone, kPart, "b", kNone},
      {"/**/", kNone, kDp, "", kNone},
      {"a /* b", kNone, kPart, "a", kBlock},
      {"/*/", kNone, kDp, "", kBlock},
      {"a/", kNone, kOrdinary, "a/", kNone},
      {"s = \"//\"; x", kNone, kOrdinary, "s=\"//\";x", kNone},
      {"s = \"/*\" /* c */", kNone, kPart, "s=\"/*\"", kNone},
      {"s = \"a\\\"b\" // x", kNone, kPart, "s=\"a\\\"b\"", kNone},  // backslash escape
      {"c = '\"'; // x", kNone, kPart, "c='\"';", kNone},  // '"' opens no string
      {"s = \"abc", kNone, kOrdinary, "s=\"abc", kStr},
      {"s = \"a\\", kNone, kOrdinary, "s=\"a\\", kStr},  // trailing backslash passes over nothing
      {"/* a \\", kNone, kDp, "", kBlock},                // trailing backslash passes over nothing
      {"/* a /* b */ c", kNone, kPart, "/*ac", kNone},  // a second "/*" moves the start
      {"/* \" */ x", kNone, kDp, "", kBlock},  // a quote opens a string in a comment
      {"abc\" // x", kStr, kPart, "abc\"", kNone},
      {"a // b", kStr, kOrdinary, "a//b", kStr},  // "//" inside a carried string is text
      {"a */ b", kBlock, kPart, "b", kNone},
      {"still", kBlock, kDp, "", kBlock},
      {"a // b", kBlock, kPart, "a", kNone},  // "//" ends the scan, the block is lost
  });
}

TEST(DpRecogniseCpp, Carries) {
  RunSequence(kCpp, {
      {"int a; /* c", kPart, "inta;", kBlock},
      {"more", kDp, "", kBlock},
      {" */", kDp, "", kNone},
      {"b; /* d", kPart, "b;", kBlock},
      {"*/ int e;", kPart, "inte;", kNone},
      {"s = \"abc", kOrdinary, "s=\"abc", kStr},
      {"def\" // x", kPart, "def\"", kNone},
      {"f", kOrdinary, "f", kNone},
  });
}

// --- Dhtm -------------------------------------------------------------------

const Recogniser kHtm = [](TDpScanState& st, TLineEntry& e, char* t, int n) { DpRecogniseHtm(st, e, t, n); };

TEST(DpRecogniseHtm, Table) {
  RunTable(kHtm, {
      {"<!-- c -->", kNone, kDp, "", kNone},
      {"<p><!-- c -->", kNone, kPart, "<p>", kNone},
      {"<!---->", kNone, kDp, "", kNone},
      {"a <!-- b", kNone, kPart, "a", kHtml},
      {"a<!--", kNone, kOrdinary, "a<!--", kHtml},  // "<!--" last: not blanked here
      {"<!--", kNone, kOrdinary, "<!--", kHtml},
      {"<!-- a --><!-- b", kNone, kDp, "", kHtml},
      {"<!-", kNone, kOrdinary, "<!-", kNone},
      {"middle", kHtml, kDp, "", kHtml},
      {"x", kHtml, kDp, "", kHtml},
      {"end --> x", kHtml, kPart, "x", kNone},
      {"-->", kHtml, kDp, "", kNone},
      {"a -->", kHtml, kDp, "", kNone},
      {"-- >", kHtml, kDp, "", kHtml},
  });
}

TEST(DpRecogniseHtm, Carries) {
  RunSequence(kHtm, {
      {"<p> <!-- a", kPart, "<p>", kHtml},
      {"b", kDp, "", kHtml},
      {"c --> <q>", kPart, "<q>", kNone},
      {"<q><!--", kOrdinary, "<q><!--", kHtml},
      {"d -->", kDp, "", kNone},
      {"<r>", kOrdinary, "<r>", kNone},
  });
}

// --- Dvbc -------------------------------------------------------------------

TEST(DpRecogniseVbc, Table) {
  RunStatelessTable<DpRecogniseVbc>({
      {"x = 1 ' c", kPart, "x=1", kNone},
      {"' c", kDp, "", kNone},
      {"x = \"it's\"", kPart, "x=\"it", kNone},  // an apostrophe in a string too
      {"a \\ b", kPart, "a", kNone},
      {"s = \"a\\b\" ' c", kPart, "s=\"a\\b\"", kNone},  // backslash in a string is text
      {"rem x", kDp, "", kNone},
      {"REM x", kDp, "", kNone},  // keyword case ignored
      {"Rem", kDp, "", kNone},
      {"remark", kDp, "", kNone},  // at position 0 no test of what follows
      {"re", kOrdinary, "re", kNone},
      {"  REM x", kDp, "", kNone},
      {"a = 1 : rem c", kPart, "a=1", kNone},
      {"a: rem", kDp, "a", kNone},  // comment from the ":" at position 1
      {"x = premium", kOrdinary, "x=premium", kNone},
      {"x rem y", kOrdinary, "xremy", kNone},
      {"a = lorem : rem c", kOrdinary, "a=lorem:remc", kNone},  // once rejected, always
      {"a = lorem : ' c", kPart, "a=lorem:", kNone},
  });
}

// --- Dudc -------------------------------------------------------------------

TEST(DpRecogniseUdc, Table) {
  struct UdcRow {
    std::string udcText, udcPart;
    Step row;
  };
  const std::vector<UdcRow> rows = {
      {"#", "No", {"x = 1 # c", kOrdinary, "x=1", kNone}},
      {"#", "Yes", {"x = 1 # c", kPart, "x=1", kNone}},
      {"#", "No", {"# c", kDp, "", kNone}},
      {"#", "Yes", {"# c", kDp, "", kNone}},
      {"#", "Yes", {"  # c", kDp, "", kNone}},
      {"#", "No", {"x# c", kDp, "x", kNone}},
      {"#", "no", {"x = 1 # c", kPart, "x=1", kNone}},  // exactly "No" only
      {"#", "Yes", {"abc", kOrdinary, "abc", kNone}},
      {"", "Yes", {"x # c", kOrdinary, "x#c", kNone}},
      {"//", "Yes", {"a / b", kPart, "a", kNone}},  // first character only
      {"#", "Yes", {"a \"#\" b", kPart, "a\"", kNone}},  // strings are not recognised
  };
  for (const UdcRow& r : rows) {
    SCOPED_TRACE("'" + r.udcText + "' " + r.udcPart + " line '" + r.row.line + "'");
    Recogniser fn = [&r](TDpScanState&, TLineEntry& e, char* t, int n) {
      DpRecogniseUdc(e, t, n, r.udcText, r.udcPart);
    };
    ExpectOutcome(RunLine(fn, r.row.line, kNone), r.row.kind, r.row.text, kNone);
  }
}

}  // namespace
}  // namespace lintrova
