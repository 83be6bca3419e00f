// Which characters of a changed line changed: a character compare of the two
// lines of a pair, for the highlights of the viewers and the HTML export.
// It reads listing lines only; the listing itself is never changed.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace lintrova {

// A run of changed characters, as byte offsets [Begin, End) into its text.
struct TextStretch {
  std::size_t Begin = 0;
  std::size_t End = 0;
  friend bool operator==(const TextStretch&, const TextStretch&) = default;
};

struct CharDiffResult {
  // False when a text is longer than kCharDiffLimit characters: such a line
  // is shown without highlights.
  bool Compared = false;
  std::vector<TextStretch> NewStretches;
  std::vector<TextStretch> OldStretches;
};

// Longest text, in characters, that is compared.
inline constexpr std::size_t kCharDiffLimit = 4000;

// A shortest edit script (Myers) between the characters of the two texts:
// code points of a text marked utf8 (which must be valid UTF-8), bytes of any
// other, so that each side is decoded as the viewer shows it and a Latin-1 "é"
// equals a UTF-8 one. Where several scripts are shortest, deletions from the
// Old text come before insertions. The stretches are the characters outside
// the common subsequence, merged where adjacent.
CharDiffResult DiffLineTexts(std::string_view newText, bool newUtf8, std::string_view oldText, bool oldUtf8);

}  // namespace lintrova
