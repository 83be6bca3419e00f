#include "listing/changed_pairs.h"

#include "listing/display_text.h"

namespace lintrova {

namespace {

bool HasFlag(std::string_view line, std::string_view flag) { return line.substr(0, 3) == flag; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text field from column 5, width characters wide, without the blanks
// that pad it.
std::string_view TextField(std::string_view line, std::size_t width) {
  if (line.size() <= kTextFieldStart) return {};
  std::string_view text = line.substr(kTextFieldStart, width);
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

CharDiffResult DiffFields(std::string_view newLine, std::string_view oldLine, std::size_t width) {
  CharDiffResult result = DiffLineTexts(TextField(newLine, width), IsValidUtf8(newLine), TextField(oldLine, width),
                                        IsValidUtf8(oldLine));
  for (auto* side : {&result.NewStretches, &result.OldStretches})
    for (TextStretch& s : *side) {
      s.Begin += kTextFieldStart;
      s.End += kTextFieldStart;
    }
  return result;
}

// A line-list listing narrows the text field to its longest line, and ends
// a reformatted line with " %.5d  New-Refm %.5d" (or Old-Refm): the line's
// own number, at the same column on every numbered line of both lists, and
// its partner's.
struct RefmFields {
  std::size_t NumberColumn = 0;  // byte offset of the line's own number
  long long Number = 0, Partner = 0;
};

// The number of at least five digits that ends at end, with its start.
bool NumberBefore(std::string_view line, std::size_t end, std::size_t& start, long long& value) {
  start = end;
  while (start > 0 && IsDigit(line[start - 1])) --start;
  if (end - start < 5 || end - start > 18) return false;
  value = std::stoll(std::string(line.substr(start, end - start)));
  return true;
}

bool ParseRefm(std::string_view line, std::string_view flag, std::string_view word, RefmFields& out) {
  if (!HasFlag(line, flag)) return false;
  std::size_t start = 0;
  if (!NumberBefore(line, line.size(), start, out.Partner)) return false;
  const std::string tail = "  " + std::string(word) + " ";
  if (start < tail.size() || line.substr(start - tail.size(), tail.size()) != tail) return false;
  if (!NumberBefore(line, start - tail.size(), out.NumberColumn, out.Number)) return false;
  return out.NumberColumn > kTextFieldStart && line[out.NumberColumn - 1] == ' ';
}

// The line number at column of a line-list row, or -1 for a row without one
// (headings, group and "not shown" lines).
long long NumberAt(std::string_view line, std::size_t column) {
  if (column == 0 || line.size() < column + 5 || line[column - 1] != ' ') return -1;
  std::size_t end = column;
  while (end < line.size() && IsDigit(line[end])) ++end;
  if (end - column < 5 || end - column > 18 || (end < line.size() && line[end] != ' ')) return -1;
  return std::stoll(std::string(line.substr(column, end - column)));
}

// The row of list numbered number: each side of a line-list listing lists
// its lines in file order, so the numbered rows rise and a binary search
// finds it. A row that only looks numbered (a statistics line) can at worst
// hide a pair from it.
long long FindNumberedRow(const MemoryResultList& list, std::size_t column, long long number) {
  std::size_t lo = 0, hi = list.Count();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    std::size_t m = mid;
    long long value = -1;
    while (m < hi && (value = NumberAt(list.Line(m), column)) < 0) ++m;
    if (m == hi || value > number) {
      hi = mid;
    } else if (value < number) {
      lo = m + 1;
    } else {
      return static_cast<long long>(m);
    }
  }
  return -1;
}

// The changed stretches of a reformatted line of a line-list listing, found
// with its partner in the other list.
std::vector<TextStretch> LineListStretches(bool newSide, std::string_view line, const MemoryResultList& other) {
  RefmFields mine, theirs;
  if (!ParseRefm(line, newSide ? "RN-" : "RO-", newSide ? "New-Refm" : "Old-Refm", mine)) return {};
  const long long row = FindNumberedRow(other, mine.NumberColumn, mine.Partner);
  if (row < 0) return {};
  const std::string_view partner = other.Line(static_cast<std::size_t>(row));
  if (!ParseRefm(partner, newSide ? "RO-" : "RN-", newSide ? "Old-Refm" : "New-Refm", theirs) ||
      theirs.Partner != mine.Number || theirs.NumberColumn != mine.NumberColumn)
    return {};
  // The text field ends with the blank before the number.
  const std::size_t width = mine.NumberColumn - 1 - kTextFieldStart;
  return newSide ? DiffFields(line, partner, width).NewStretches : DiffFields(partner, line, width).OldStretches;
}

}  // namespace

std::string_view ReportTextField(std::string_view line, bool fullSource) {
  return TextField(line, fullSource ? std::string_view::npos : kTextFieldWidth);
}

long long PairedRow(const MemoryResultList& list, std::size_t r) {
  const std::size_t count = list.Count();
  if (r >= count) return -1;
  auto flagAt = [&](std::size_t i, std::string_view flag) { return i < count && HasFlag(list.Line(i), flag); };
  const std::string_view line = list.Line(r);
  if (HasFlag(line, "RN-")) return flagAt(r + 1, "RO-") ? static_cast<long long>(r) + 1 : -1;
  if (HasFlag(line, "RO-")) return r > 0 && flagAt(r - 1, "RN-") ? static_cast<long long>(r) - 1 : -1;
  // An insert at i with the delete at i + 1.
  auto pairedAt = [&](std::size_t i) {
    return flagAt(i, "I -") && flagAt(i + 1, "D -") && !(i > 0 && flagAt(i - 1, "I -")) && !flagAt(i + 2, "D -");
  };
  if (HasFlag(line, "I -")) return pairedAt(r) ? static_cast<long long>(r) + 1 : -1;
  if (HasFlag(line, "D -")) return r > 0 && pairedAt(r - 1) ? static_cast<long long>(r) - 1 : -1;
  return -1;
}

bool OppositeRowsPaired(std::string_view left, std::string_view right) {
  return (HasFlag(left, "I -") && HasFlag(right, "D -")) || (HasFlag(left, "RN-") && HasFlag(right, "RO-"));
}

CharDiffResult PairDiff(std::string_view newLine, std::string_view oldLine, bool fullSource) {
  return DiffFields(newLine, oldLine, fullSource ? std::string_view::npos : kTextFieldWidth);
}

std::vector<TextStretch> RowStretches(ColorRule rule, const MemoryResultList& list,
                                      const MemoryResultList* opposite, std::size_t r, bool fullSource,
                                      bool levelRows) {
  if (r >= list.Count()) return {};
  const std::string_view line = list.Line(r);
  if (rule == ColorRule::Single) {
    const long long p = PairedRow(list, r);
    if (p < 0) return {};
    const std::string_view partner = list.Line(static_cast<std::size_t>(p));
    // The New line comes first.
    return p > static_cast<long long>(r) ? PairDiff(line, partner, fullSource).NewStretches
                                         : PairDiff(partner, line, fullSource).OldStretches;
  }
  if (opposite == nullptr) return {};
  // Full-source lines carry no numbers to find the partner by.
  if (!levelRows) return fullSource ? std::vector<TextStretch>() : LineListStretches(rule == ColorRule::Left, line, *opposite);
  if (r >= opposite->Count()) return {};
  const std::string_view other = opposite->Line(r);
  if (rule == ColorRule::Left)
    return OppositeRowsPaired(line, other) ? PairDiff(line, other, fullSource).NewStretches : std::vector<TextStretch>();
  return OppositeRowsPaired(other, line) ? PairDiff(other, line, fullSource).OldStretches : std::vector<TextStretch>();
}

}  // namespace lintrova
