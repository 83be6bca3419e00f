#include "listing/char_diff.h"

#include <algorithm>
#include <cstdint>

namespace lintrova {

namespace {

// A text as characters: each one's value and the byte offset where it
// starts (Start has one entry more, the text's end).
struct Characters {
  std::vector<char32_t> Code;
  std::vector<std::size_t> Start;
};

// Length of the UTF-8 sequence that lead starts, 0 for a byte that starts
// none. The caller has checked the text, so only the lead byte is read.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

Characters Decode(std::string_view text, bool utf8) {
  Characters out;
  out.Code.reserve(text.size());
  out.Start.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = utf8 ? SequenceLength(lead) : 1;
    // A text said to be UTF-8 that is not is read byte by byte from there.
    if (n == 0 || i + n > text.size()) n = 1;
    char32_t code = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t j = 1; j < n; ++j) code = (code << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3F);
    out.Code.push_back(code);
    out.Start.push_back(i);
    i += n;
  }
  out.Start.push_back(text.size());
  return out;
}

// Beyond this many edits a pair shares little: the differing middles are
// marked whole rather than paying the search's quadratic memory.
constexpr int kMaxEdits = 1000;

// Marks the characters of a[aBegin, aEnd) and b[bBegin, bEnd) that are not in
// a longest common subsequence (Myers' greedy search, keeping each round's
// furthest reaching points to trace the path back). a is the Old text, so a
// step right deletes and a step down inserts.
void MarkEdits(const Characters& a, std::size_t aBegin, std::size_t aEnd, const Characters& b,
               std::size_t bBegin, std::size_t bEnd, std::vector<bool>& aChanged, std::vector<bool>& bChanged) {
  const int n = static_cast<int>(aEnd - aBegin);
  const int m = static_cast<int>(bEnd - bBegin);
  auto same = [&](int x, int y) { return a.Code[aBegin + x] == b.Code[bBegin + y]; };
  auto markAll = [&] {
    std::fill(aChanged.begin() + static_cast<std::ptrdiff_t>(aBegin), aChanged.begin() + static_cast<std::ptrdiff_t>(aEnd), true);
    std::fill(bChanged.begin() + static_cast<std::ptrdiff_t>(bBegin), bChanged.begin() + static_cast<std::ptrdiff_t>(bEnd), true);
  };
  const int maxD = std::min(n + m, kMaxEdits);
  // Round d's furthest x on diagonal k (-d..d) is trace[d*d + k + d].
  std::vector<int> trace;
  std::vector<int> v(static_cast<std::size_t>(2 * maxD + 3), 0);
  const int off = maxD + 1;
  int found = -1;
  for (int d = 0; d <= maxD && found < 0; ++d) {
    for (int k = -d; k <= d; k += 2) {
      int x = (k == -d || (k != d && v[off + k - 1] < v[off + k + 1])) ? v[off + k + 1] : v[off + k - 1] + 1;
      int y = x - k;
      while (x < n && y < m && same(x, y)) ++x, ++y;
      v[off + k] = x;
      if (x >= n && y >= m) found = d;
    }
    for (int k = -d; k <= d; ++k) trace.push_back(v[off + k]);
  }
  if (found < 0) {
    markAll();
    return;
  }
  int x = n, y = m;
  for (int d = found; d > 0; --d) {
    const int k = x - y;
    const int* prev = trace.data() + static_cast<std::ptrdiff_t>(d - 1) * (d - 1) + (d - 1);
    const bool down = k == -d || (k != d && prev[k - 1] < prev[k + 1]);
    const int prevK = down ? k + 1 : k - 1;
    const int prevX = prev[prevK];
    const int prevY = prevX - prevK;
    if (down)
      bChanged[bBegin + static_cast<std::size_t>(prevY)] = true;
    else
      aChanged[aBegin + static_cast<std::size_t>(prevX)] = true;
    x = prevX;
    y = prevY;
  }
}

std::vector<TextStretch> Stretches(const Characters& chars, const std::vector<bool>& changed) {
  std::vector<TextStretch> out;
  for (std::size_t i = 0; i < changed.size(); ++i) {
    if (!changed[i]) continue;
    if (!out.empty() && out.back().End == chars.Start[i])
      out.back().End = chars.Start[i + 1];
    else
      out.push_back({chars.Start[i], chars.Start[i + 1]});
  }
  return out;
}

}  // namespace

CharDiffResult DiffLineTexts(std::string_view newText, bool newUtf8, std::string_view oldText, bool oldUtf8) {
  CharDiffResult result;
  // Characters are never fewer than bytes / 4: a longer text cannot be short.
  if (newText.size() > 4 * kCharDiffLimit || oldText.size() > 4 * kCharDiffLimit) return result;
  const Characters b = Decode(newText, newUtf8);
  const Characters a = Decode(oldText, oldUtf8);
  if (a.Code.size() > kCharDiffLimit || b.Code.size() > kCharDiffLimit) return result;
  result.Compared = true;

  // Common ends first: they are never highlighted, and the search then
  // works on the differing middle only.
  std::size_t head = 0;
  while (head < a.Code.size() && head < b.Code.size() && a.Code[head] == b.Code[head]) ++head;
  std::size_t aEnd = a.Code.size(), bEnd = b.Code.size();
  while (aEnd > head && bEnd > head && a.Code[aEnd - 1] == b.Code[bEnd - 1]) --aEnd, --bEnd;

  std::vector<bool> aChanged(a.Code.size(), false), bChanged(b.Code.size(), false);
  if (aEnd == head || bEnd == head) {
    // Only an insertion or only a deletion.
    std::fill(aChanged.begin() + static_cast<std::ptrdiff_t>(head), aChanged.begin() + static_cast<std::ptrdiff_t>(aEnd), true);
    std::fill(bChanged.begin() + static_cast<std::ptrdiff_t>(head), bChanged.begin() + static_cast<std::ptrdiff_t>(bEnd), true);
  } else {
    MarkEdits(a, head, aEnd, b, head, bEnd, aChanged, bChanged);
  }
  result.NewStretches = Stretches(b, bChanged);
  result.OldStretches = Stretches(a, aChanged);
  return result;
}

}  // namespace lintrova
