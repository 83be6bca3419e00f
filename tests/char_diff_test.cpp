// The character compare of a changed pair: which characters of each text
// are highlighted, over a table of pairs written with the changed
// characters in brackets.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "listing/char_diff.h"

namespace lintrova {
namespace {

// "a[b]c" -> text "abc" with the stretch of "b" marked.
struct Marked {
  std::string text;
  std::vector<TextStretch> stretches;
};

Marked Parse(const std::string& marked) {
  Marked out;
  for (char c : marked) {
    if (c == '[')
      out.stretches.push_back({out.text.size(), out.text.size()});
    else if (c == ']')
      out.stretches.back().End = out.text.size();
    else
      out.text += c;
  }
  return out;
}

struct PairCase {
  const char* name;
  const char* newMarked;
  const char* oldMarked;
};

class CharDiffTable : public ::testing::TestWithParam<PairCase> {};

TEST_P(CharDiffTable, HighlightsExactlyTheChangedCharacters) {
  const Marked n = Parse(GetParam().newMarked);
  const Marked o = Parse(GetParam().oldMarked);
  const CharDiffResult r = DiffLineTexts(n.text, true, o.text, true);
  ASSERT_TRUE(r.Compared);
  EXPECT_EQ(r.NewStretches, n.stretches);
  EXPECT_EQ(r.OldStretches, o.stretches);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, CharDiffTable,
    ::testing::Values(PairCase{"Equal", "same text", "same text"},
                      PairCase{"OneCharacterChanged", "x = [2];", "x = [1];"},
                      PairCase{"Insertion", "call(a, [b, ]c)", "call(a, c)"},
                      PairCase{"Deletion", "call(a)", "call(a[, b])"},
                      PairCase{"InsertionAtStart", "[// ]x", "x"},
                      PairCase{"BlanksOnly", "a[ ]=[ ]1", "a=1"},
                      PairCase{"BlanksMoved", "if (a[ ])", "if ([ ]a)"},
                      PairCase{"TwoChangesApart", "[A]bcdef[G]", "[a]bcdef[g]"},
                      PairCase{"NothingInCommon", "[abc]", "[xyz]"},
                      PairCase{"EmptyNew", "", "[gone]"},
                      PairCase{"MultiByteCharacter", "caf[\xc3\xa9] au lait", "caf[e] au lait"},
                      PairCase{"MultiByteNeighbours", "\xe2\x82\xac[1]\xe2\x82\xac", "\xe2\x82\xac[2]\xe2\x82\xac"},
                      PairCase{"FourByteCharacter", "[\xf0\x9f\x98\x80]!", "[\xf0\x9f\x98\x81]!"}),
    [](const auto& info) { return std::string(info.param.name); });

// A UTF-8 character differs from its neighbour code point in its last byte
// only; compared byte by byte it would highlight that byte alone, half a
// character.
TEST(CharDiff, Utf8CharactersAreWholeUnits) {
  const CharDiffResult r = DiffLineTexts("\xc3\xa9", true, "\xc3\xa8", true);
  ASSERT_TRUE(r.Compared);
  EXPECT_EQ(r.NewStretches, (std::vector<TextStretch>{{0, 2}}));
  EXPECT_EQ(r.OldStretches, (std::vector<TextStretch>{{0, 2}}));
}

// Each side is decoded as it is shown: a Latin-1 line's byte 0xE9 and a UTF-8
// line's "é" are the same character.
TEST(CharDiff, Latin1AndUtf8SidesCompareAsShown) {
  const CharDiffResult r = DiffLineTexts("caf\xc3\xa9!", true, "caf\xe9?", false);
  ASSERT_TRUE(r.Compared);
  EXPECT_EQ(r.NewStretches, (std::vector<TextStretch>{{5, 6}}));
  EXPECT_EQ(r.OldStretches, (std::vector<TextStretch>{{4, 5}}));
  // Invalid UTF-8 read byte by byte highlights single bytes.
  const CharDiffResult bytes = DiffLineTexts("a\xff" "b", false, "a\xfe" "b", false);
  EXPECT_EQ(bytes.NewStretches, (std::vector<TextStretch>{{1, 2}}));
}

TEST(CharDiff, TextsPastTheLimitAreNotCompared) {
  const std::string longText(kCharDiffLimit + 1, 'a');
  const std::string atLimit(kCharDiffLimit, 'a');
  EXPECT_FALSE(DiffLineTexts(longText, true, "a", true).Compared);
  EXPECT_FALSE(DiffLineTexts("a", true, longText, true).Compared);
  // The limit counts characters, not bytes.
  std::string euros;
  for (std::size_t i = 0; i < kCharDiffLimit; ++i) euros += "\xe2\x82\xac";
  EXPECT_TRUE(DiffLineTexts(euros, true, atLimit, true).Compared);
  // Texts within the limit that share almost nothing are marked whole
  // between their common ends.
  const CharDiffResult apart =
      DiffLineTexts(std::string(1500, 'a') + "!", true, std::string(1500, 'b') + "!", true);
  ASSERT_TRUE(apart.Compared);
  EXPECT_EQ(apart.NewStretches, (std::vector<TextStretch>{{0, 1500}}));
  EXPECT_EQ(apart.OldStretches, (std::vector<TextStretch>{{0, 1500}}));
}

// The stretches are a shortest edit: the unmarked characters of both sides
// are the same sequence, and its length is that of a longest common
// subsequence (by the plain dynamic programme) on random short texts.
TEST(CharDiff, UnmarkedCharactersAreALongestCommonSubsequence) {
  std::mt19937 rng(26);
  for (int round = 0; round < 2000; ++round) {
    auto text = [&] {
      std::string s(rng() % 14, ' ');
      for (char& c : s) c = "ab c"[rng() % 4];
      return s;
    };
    const std::string n = text(), o = text();
    const CharDiffResult r = DiffLineTexts(n, false, o, false);
    auto unmarked = [](const std::string& s, const std::vector<TextStretch>& st) {
      std::string out;
      std::size_t k = 0;
      for (std::size_t i = 0; i < s.size(); ++i) {
        while (k < st.size() && st[k].End <= i) ++k;
        if (k == st.size() || i < st[k].Begin) out += s[i];
      }
      return out;
    };
    const std::string common = unmarked(n, r.NewStretches);
    ASSERT_EQ(common, unmarked(o, r.OldStretches)) << '"' << n << "\" / \"" << o << '"';
    std::vector<std::vector<int>> lcs(n.size() + 1, std::vector<int>(o.size() + 1, 0));
    for (std::size_t i = n.size(); i-- > 0;)
      for (std::size_t j = o.size(); j-- > 0;)
        lcs[i][j] = n[i] == o[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    ASSERT_EQ(static_cast<int>(common.size()), lcs[0][0]) << '"' << n << "\" / \"" << o << '"';
  }
}

}  // namespace
}  // namespace lintrova
