#include "listing/changed_pairs.h"

#include "listing/display_text.h"

namespace lintrova {

namespace {

bool HasFlag(std::string_view line, std::string_view flag) { return line.substr(0, 3) == flag; }

}  // namespace

std::string_view ReportTextField(std::string_view line, bool fullSource) {
  if (line.size() <= kTextFieldStart) return {};
  std::string_view text = line.substr(kTextFieldStart, fullSource ? std::string_view::npos : kTextFieldWidth);
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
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
  const std::string_view newText = ReportTextField(newLine, fullSource);
  const std::string_view oldText = ReportTextField(oldLine, fullSource);
  CharDiffResult result = DiffLineTexts(newText, IsValidUtf8(newLine), oldText, IsValidUtf8(oldLine));
  for (auto* side : {&result.NewStretches, &result.OldStretches})
    for (TextStretch& s : *side) {
      s.Begin += kTextFieldStart;
      s.End += kTextFieldStart;
    }
  return result;
}

std::vector<TextStretch> RowStretches(ColorRule rule, const MemoryResultList& list,
                                      const MemoryResultList* opposite, std::size_t r, bool fullSource) {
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
  if (opposite == nullptr || r >= opposite->Count()) return {};
  const std::string_view other = opposite->Line(r);
  if (rule == ColorRule::Left)
    return OppositeRowsPaired(line, other) ? PairDiff(line, other, fullSource).NewStretches : std::vector<TextStretch>();
  return OppositeRowsPaired(other, line) ? PairDiff(other, line, fullSource).OldStretches : std::vector<TextStretch>();
}

}  // namespace lintrova
