/*
 * Settles a line by blank-line tests where those suffice, and otherwise by the chosen option's
 * recogniser. Classifying edits the compare text in place and moves the scan state on, so a file's
 * lines must come in order. For the listing, the same stretches are blanked in the raw line,
 * either by rerunning the recogniser on a scratch copy or by replaying logged stretches.
 */
#include "engine/dp_filters.h"

#include <string>
#include <vector>

#include "engine/dp_options.h"
#include "engine/dp_recognisers.h"

namespace lintrova {

namespace {

bool AllBlanks(const char* T, int n) {
  for (int k = 0; k < n; ++k)
    if (T[k] != ' ') return false;
  return true;
}

// The recogniser of the chosen option (a run chooses one at most).
void RunRecogniser(const TCompareOptions& o, CompareHost* host, TDpScanState& S, TLineEntry& E, char* T, int n,
                   DpBlankLog* log = nullptr) {
  // The first set flag in table order wins; an option without a recogniser ends the search too.
  for (const DpOption& d : kDpOptions) {
    if (d.Flag == nullptr || !(o.*d.Flag)) continue;
    if (d.Recognise != nullptr) d.Recognise(DpLineCall{S, E, T, n, log, host});
    return;
  }
}

}  // namespace

void DpDispatch(CompareRun& run, TInputFile& F, TLineEntry& E) { DpClassify(run.Opt, run.host, F.Dp, E); }

void DpClassify(const TCompareOptions& o, CompareHost* host, TDpScanState& S, TLineEntry& E, DpBlankLog* log) {
  char* T = E.Text;
  const int n = o.CcolActive ? E.CompLength : E.Length;
  if (!o.CcolActive) {
    if (n == 1 && T[0] == ' ') {  // every empty line is stored as one blank
      E.DpLine = true;
      return;
    }
    // Under Dsem, a line of several blanks stays an ordinary line.
    if (!o.Dsem && AllBlanks(T, n)) {
      E.DpLine = true;
      return;
    }
    if (o.Dblk) return;
  }
  RunRecogniser(o, host, S, E, T, n, log);
}

void ReblankCommentPart(const CompareRun& run, TLineEntry& E, const TDpScanState& before, ReblankSpace& space) {
  const TCompareOptions& o = run.Opt;
  const int offset = o.CcolActive ? o.CcolStart - 1 : 0;
  const int n = o.CcolActive ? E.CompLength : E.Length;
  if (n <= 0) return;
  // The bytes as the compare phase saw them: TABs as blanks.
  std::vector<char>& scratch = space.Scratch;
  scratch.resize(static_cast<std::size_t>(n) + 4);
  for (int k = 0; k < n; ++k) {
    char c = E.Text[offset + k];
    scratch[static_cast<std::size_t>(k)] = c == '\t' ? ' ' : c;
  }
  // Flags and state are copies, so what the recogniser changes in them is dropped.
  TLineEntry flags = E;
  TDpScanState state = before;
  if (!o.CcolActive) {
    // These exits must match those of DpClassify, or the listing would blank other characters than
    // the compare did.
    if ((n == 1 && scratch[0] == ' ') || (!o.Dsem && AllBlanks(scratch.data(), n)) || o.Dblk) return;
  }
  // Blank exactly the stretches the recogniser blanked, TABs inside them too.
  DpBlankLog& blanked = space.Blanked;
  blanked.clear();
  RunRecogniser(o, run.host, state, flags, scratch.data(), n, &blanked);
  // Stretches count from the compare column: with CcolStart 5, [3, 7) blanks Text[7] to Text[10].
  for (const auto& [from, to] : blanked)
    for (int k = from; k < to; ++k) E.Text[offset + k] = ' ';
}

void ReblankStretches(const CompareRun& run, TLineEntry& E, const BlankedStretches& blanked) {
  const int offset = run.Opt.CcolActive ? run.Opt.CcolStart - 1 : 0;
  for (int32_t i = 0; i < blanked.count; ++i)
    for (int k = blanked.bounds[2 * i]; k < blanked.bounds[2 * i + 1]; ++k) E.Text[offset + k] = ' ';
}

}  // namespace lintrova
