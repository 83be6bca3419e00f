// The RTF writer and the colour documents: every line must come back as it
// was, in its colour, whatever characters it holds. LibreOffice is not
// assumed, so the test reads the RTF back with a small reader of its own.
#include <gtest/gtest.h>

#include <QBuffer>
#include <cctype>
#include <string>
#include <vector>

#include "ui/listing_save.h"
#include "ui/rtf_writer.h"

namespace lintrova::ui {
namespace {

// One entry per \par. The formatting fields are those in force when the \par is reached, not at
// the first character, and fs counts half-points as RTF does.
struct Paragraph {
  std::string text;
  int cf = 0;
  int fs = 0;
  int font = -1;
  std::vector<std::pair<std::string, int>> marks;  // highlighted pieces and their \highlight colour
};

struct ParsedRtf {
  std::string fontTable;
  std::vector<QColor> colors;  // index 0 is the "auto" entry
  std::vector<Paragraph> paragraphs;
  std::string trailing;  // text after the last \par
  bool balanced = false;
  // An index of 0 or past the table gives an invalid QColor, so a wrong \cf shows as a failed
  // comparison instead of an out-of-range read.
  QColor ColorOf(const Paragraph& p) const { return p.cf > 0 && p.cf < (int)colors.size() ? colors[p.cf] : QColor(); }
};

// Enough of RTF for what the writer produces, and strict about groups.
ParsedRtf ParseRtf(const std::string& rtf) {
  enum class Dest { Body, Fonts, Colors };
  // Formatting belongs to the group: '{' pushes a copy and '}' drops it, so a change made inside
  // ends with the group. The starting size of 24 is RTF's own default, which \plain brings back.
  struct State {
    Dest dest = Dest::Body;
    int cf = 0, fs = 24, f = -1, highlight = 0;
  };
  ParsedRtf out;
  // One base state lies below the groups, so stack.back() stays valid after the last group closes.
  std::vector<State> stack{State{}};
  std::string current;
  std::vector<std::pair<std::string, int>> marks;
  // Set by '{' and cleared by the next highlighted character. It parts two highlighted groups that
  // stand side by side: {\highlight2 a}{\highlight2 b} gives the marks a and b, not one mark ab.
  bool groupOpened = false;
  int red = 0, green = 0, blue = 0;
  int depth = 0;
  unsigned highSurrogate = 0;
  bool sawOpen = false;
  // Where a character goes depends on the destination of the group it stands in. In the colour
  // table only ';' counts, and it closes an entry with the red, green and blue gathered since the
  // last one; a leading ';' without components thus fills index 0, and real colours start at 1.
  auto text = [&](char ch) {
    State& s = stack.back();
    if (s.dest == Dest::Fonts) out.fontTable += ch;
    else if (s.dest == Dest::Colors) {
      if (ch == ';') {
        out.colors.emplace_back(red, green, blue);
        red = green = blue = 0;
      }
    } else {
      current += ch;
      if (s.highlight > 0) {
        if (groupOpened || marks.empty()) marks.emplace_back(std::string(), s.highlight);
        groupOpened = false;
        marks.back().first += ch;
      }
    }
  };
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const char ch = rtf[i];
    if (ch == '{') {
      stack.push_back(stack.back());
      ++depth;
      sawOpen = true;
      groupOpened = true;
    } else if (ch == '}') {
      stack.pop_back();
      // One '}' too many returns at once, with balanced still false because it is set only at the
      // very end.
      if (--depth < 0 || stack.empty()) return out;
    } else if (ch == '\r' || ch == '\n') {
    } else if (ch == '\\') {
      const char next = i + 1 < rtf.size() ? rtf[i + 1] : '\0';
      if (next == '\\' || next == '{' || next == '}') {
        text(next);
        ++i;
      } else if (next == '\'') {
        // Two hex digits stand for one byte, which is kept raw: \'e9 adds 0xE9. The step of 3 plus
        // the loop's own ++i passes the four characters.
        text(static_cast<char>(std::stoi(rtf.substr(i + 2, 2), nullptr, 16)));
        i += 3;
      } else if (std::isalpha(static_cast<unsigned char>(next))) {
        std::size_t j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        const std::string word = rtf.substr(i + 1, j - i - 1);
        std::size_t k = j;
        if (k < rtf.size() && rtf[k] == '-') ++k;
        while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
        const int param = k > j ? std::stoi(rtf.substr(j, k - j)) : 0;
        // One blank after a control word ends the word and is not text. A second blank is, which
        // is how a line that begins with a blank can keep it.
        if (k < rtf.size() && rtf[k] == ' ') ++k;
        i = k - 1;
        State& s = stack.back();
        if (word == "u") {
          // One UTF-16 unit, then the one fallback character readers skip.
          const unsigned unit = static_cast<unsigned>(param) & 0xFFFF;
          if (unit >= 0xD800 && unit < 0xDC00) {
            highSurrogate = unit;
          } else {
            char32_t cp = unit;
            if (unit >= 0xDC00 && unit < 0xE000 && highSurrogate)
              cp = 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00);
            highSurrogate = 0;
            // Back to UTF-8, so that the text compares byte for byte with the line given to the
            // writer.
            for (char b : QString::fromUcs4(&cp, 1).toUtf8()) text(b);
          }
          // The fallback is skipped unread, so it must be a single plain character: of a \'hh here
          // only the backslash would go, and the rest would be taken as text.
          if (k < rtf.size()) ++k;
          i = k - 1;
        } else if (word == "fonttbl") s.dest = Dest::Fonts;
        else if (word == "colortbl") s.dest = Dest::Colors;
        else if (word == "red") red = param;
        else if (word == "green") green = param;
        else if (word == "blue") blue = param;
        else if (word == "cf") s.cf = param;
        else if (word == "highlight") s.highlight = param;
        else if (word == "fs") s.fs = param;
        else if (word == "f" && s.dest == Dest::Body) s.f = param;
        else if (word == "plain") s.fs = 24, s.cf = 0, s.f = -1;
        else if (word == "par") {
          out.paragraphs.push_back({current, s.cf, s.fs, s.f, marks});
          current.clear();
          marks.clear();
        }
      } else {
        ++i;  // other control symbols carry no text here
      }
    } else {
      text(ch);
    }
  }
  out.trailing = current;
  out.balanced = sawOpen && depth == 0;
  return out;
}

class VectorLines : public ColorLines {
 public:
  std::vector<std::pair<std::string, QColor>> lines;
  std::size_t Count() const override { return lines.size(); }
  void Line(std::size_t i, std::string& out) const override { out = lines[i].first; }
  QColor Color(std::size_t i) const override { return lines[i].second; }
};

// EXPECT and not ASSERT, because a fatal assertion returns without a value and this function has
// one to return.
std::string Write(const ColorLines& lines) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(WriteRtf(lines, buffer));
  return buffer.data().toStdString();
}

TEST(RtfWriter, EveryLineSurvivesAsItsOwnParagraph) {
  VectorLines doc;
  // The lines hold what could be taken for RTF: backslashes, braces, a whole \rtf1 group, and a
  // digit at the start, where \cf1 and 7 could run together as \cf17. The last two show that UTF-8
  // is judged line by line: a lone 0xE9 stays a single byte right after a line that is decoded.
  doc.lines = {
      {"plain text", colors::kRed},
      {"back\\slash {braces} }{ \\par \\b0", colors::kBlue},
      {" leading blank and 1234", colors::kBlue},
      {"", colors::kBlack},
      {std::string("bytes \xe9\xff\x80 and tab\t"), colors::kTeal},
      {"{\\rtf1 injected}", colors::kRed},
      {"7 starts with a digit", colors::kRed},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", colors::kBlue},  // valid UTF-8: "café €" and U+1F600
      {"caf\xe9 \x80", colors::kBlue},  // not UTF-8, next to it
  };
  const ParsedRtf rtf = ParseRtf(Write(doc));
  ASSERT_TRUE(rtf.balanced);
  EXPECT_NE(rtf.fontTable.find("Courier New"), std::string::npos);
  ASSERT_EQ(rtf.paragraphs.size(), doc.lines.size());
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    EXPECT_EQ(rtf.paragraphs[i].text, doc.lines[i].first) << i;
    EXPECT_EQ(rtf.ColorOf(rtf.paragraphs[i]), doc.lines[i].second) << i;
    EXPECT_EQ(rtf.paragraphs[i].fs, 16) << i;  // 8 points
    EXPECT_EQ(rtf.paragraphs[i].font, 0) << i;
  }
  EXPECT_TRUE(rtf.trailing.empty());
}

TEST(RtfWriter, ColourTableHoldsTheColoursUsedOnce) {
  VectorLines doc;
  doc.lines = {{"a", colors::kRed}, {"b", colors::kMaroon}, {"c", colors::kRed}, {"d", colors::kRed}};
  const ParsedRtf rtf = ParseRtf(Write(doc));
  ASSERT_EQ(rtf.colors.size(), 3u);  // auto, red, maroon
  EXPECT_EQ(rtf.colors[1], colors::kRed);
  EXPECT_EQ(rtf.colors[2], colors::kMaroon);
}

TEST(RtfWriter, EscapesOnlyWhatMustBeEscaped) {
  std::string out;
  // The byte 0xE9 is followed by 0x01 and so starts no UTF-8 sequence. The line is then written
  // byte by byte, and both come out as \'hh.
  AppendRtfText(out, std::string("a\\b{c}d\xe9\x01"));
  EXPECT_EQ(out, "a\\\\b\\{c\\}d\\'e9\\'01");
  // A valid UTF-8 line: characters as signed UTF-16 units with a fallback,
  // above U+FFFF as a surrogate pair; control characters stay \'hh.
  out.clear();
  // The units are signed 16-bit: U+20AC is 8364, but U+FFFD is 65533 - 65536 = -3. That U+FFFD is
  // in the input itself, so it must not be taken for the sign of a failed decoding.
  AppendRtfText(out, "{caf\xc3\xa9 \xe2\x82\xac\x01 \xef\xbf\xbd \xf0\x9f\x98\x80}");
  EXPECT_EQ(out, "\\{caf\\u233? \\u8364?\\'01 \\u-3? \\u-10179?\\u-8704?\\}");
}

TEST(ColorDocument, SingleListHasTheTitleInRedThenNumberedRows) {
  MemoryResultList list;
  list.AppendAlways("D - gone");
  list.AppendAlways("I - new");
  list.AppendAlways("    same");
  // With true the rows are numbered: the number padded to four columns, then two blanks.
  const ParsedRtf rtf = ParseRtf(Write(SingleColorDocument(QStringLiteral("Title"), &list, true)));
  ASSERT_EQ(rtf.paragraphs.size(), 4u);
  EXPECT_EQ(rtf.paragraphs[0].text, "Title");
  EXPECT_EQ(rtf.ColorOf(rtf.paragraphs[0]), colors::kRed);
  EXPECT_EQ(rtf.paragraphs[1].text, "   1  D - gone");
  EXPECT_EQ(rtf.ColorOf(rtf.paragraphs[1]), colors::kRed);
  EXPECT_EQ(rtf.ColorOf(rtf.paragraphs[2]), colors::kBlue);
  EXPECT_EQ(rtf.ColorOf(rtf.paragraphs[3]), colors::kBlack);

  const ListingDocument printed = SingleColorDocument(QStringLiteral("Title"), &list, false);
  std::string line;
  printed.Line(1, line);
  EXPECT_EQ(line, "D - gone");
}

TEST(ColorDocument, SideBySideHalvesAndColourChanges) {
  MemoryResultList l1, l2;
  l1.AppendAlways("XN- dup");
  l1.AppendAlways("RN- refm");
  l2.AppendAlways("RO- refm");
  l2.AppendAlways("D - gone");
  l2.AppendAlways("XO- dup");
  const ParsedRtf rtf = ParseRtf(Write(SplitColorDocument(QStringLiteral("T"), &l1, &l2)));
  // Title, heading and two rows for the left list, then title, heading and three rows for the
  // right: 4 + 5. The row numbers start again at 1 in the second half, so D - gone is row 2 there.
  ASSERT_EQ(rtf.paragraphs.size(), 9u);
  EXPECT_EQ(rtf.paragraphs[1].text, " New File Insert Lines ( + New File Match Lines)");
  EXPECT_EQ(rtf.ColorOf(rtf.paragraphs[2]), colors::kRed);   // XN- on the left
  EXPECT_EQ(rtf.ColorOf(rtf.paragraphs[3]), colors::kTeal);  // RN- on the left
  EXPECT_EQ(rtf.paragraphs[4].text, "T");
  EXPECT_EQ(rtf.ColorOf(rtf.paragraphs[4]), colors::kRed);
  EXPECT_EQ(rtf.paragraphs[5].text, " Old File Delete Lines ( + New File Match Lines)");
  EXPECT_EQ(rtf.ColorOf(rtf.paragraphs[6]), colors::kMaroon);
  EXPECT_EQ(rtf.paragraphs[7].text, "   2  D - gone");
  EXPECT_EQ(rtf.ColorOf(rtf.paragraphs[7]), colors::kRed);  // red after maroon
  EXPECT_EQ(rtf.ColorOf(rtf.paragraphs[8]), colors::kBlue);
}

// Saved with the viewers' highlights, the changed characters of a pair
// lie on a tint of the line's colour; each line still reads as it is, and is
// decoded as a whole even where the highlights cut it into pieces.
TEST(ColorDocument, ChangedCharactersOfPairsAreHighlighted) {
  // Rows 1 and 2, 3 and 4, 6 and 7 are the pairs; row 5 is an unchanged line without a partner.
  // With the title as paragraph 0, row k is paragraph k.
  MemoryResultList list;
  list.AppendAlways("RN- total = 2");
  list.AppendAlways("RO- total = 1");
  list.AppendAlways("I - gr\xc3\xbc\xc3\x9f");
  list.AppendAlways("D - gru\xc3\x9f");
  list.AppendAlways("    same");
  list.AppendAlways("I - \xc3\xa9 \xff");
  list.AppendAlways("D - \xc3\xa9 \xfe");
  ListingDocument doc = SingleColorDocument(QStringLiteral("T"), &list, true);
  doc.MarkChangedCharacters(true);
  const std::string written = Write(doc);
  const ParsedRtf rtf = ParseRtf(written);
  ASSERT_TRUE(rtf.balanced);
  ASSERT_EQ(rtf.paragraphs.size(), 8u);
  auto markTexts = [](const Paragraph& p) {
    std::vector<std::string> out;
    for (const auto& m : p.marks) out.push_back(m.first);
    return out;
  };
  EXPECT_EQ(rtf.paragraphs[1].text, "   1  RN- total = 2");
  EXPECT_EQ(markTexts(rtf.paragraphs[1]), (std::vector<std::string>{"2"}));
  EXPECT_EQ(markTexts(rtf.paragraphs[2]), (std::vector<std::string>{"1"}));
  EXPECT_EQ(rtf.paragraphs[3].text, "   3  I - gr\xc3\xbc\xc3\x9f");
  // The partner has a plain u where this line has C3 BC. The mark covers the whole character, both
  // bytes, since half of it would not be UTF-8.
  EXPECT_EQ(markTexts(rtf.paragraphs[3]), (std::vector<std::string>{"\xc3\xbc"}));
  EXPECT_EQ(markTexts(rtf.paragraphs[4]), (std::vector<std::string>{"u"}));
  EXPECT_TRUE(rtf.paragraphs[5].marks.empty());
  EXPECT_EQ(markTexts(rtf.paragraphs[6]), (std::vector<std::string>{"\xff"}));
  // The Latin-1 line's first piece would be valid UTF-8 on its own.
  EXPECT_NE(written.find("I - \\'c3\\'a9 {\\highlight"), std::string::npos) << written;
  const int blueTint = rtf.paragraphs[1].marks[0].second;
  ASSERT_LT(blueTint, static_cast<int>(rtf.colors.size()));
  EXPECT_EQ(rtf.colors[static_cast<std::size_t>(blueTint)], HighlightTint(colors::kBlue, Qt::white));
  EXPECT_EQ(rtf.colors[static_cast<std::size_t>(rtf.paragraphs[2].marks[0].second)],
            HighlightTint(colors::kRed, Qt::white));
  // Without the mark the document is as before.
  EXPECT_EQ(Write(SingleColorDocument(QStringLiteral("T"), &list, true)).find("highlight"), std::string::npos);
}

// The title alone for a single list; title and heading for each half of the split one, 2 x 2.
TEST(ColorDocument, EmptyListingHasTheHeadingLinesOnly) {
  MemoryResultList empty;
  EXPECT_EQ(ParseRtf(Write(SingleColorDocument(QStringLiteral("T"), &empty, true))).paragraphs.size(), 1u);
  EXPECT_EQ(ParseRtf(Write(SplitColorDocument(QStringLiteral("T"), &empty, &empty))).paragraphs.size(), 4u);
}

}  // namespace
}  // namespace lintrova::ui
