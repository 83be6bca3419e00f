#include "engine/dp_filters.h"

#include <string>
#include <vector>

#include "engine/dp_recognisers.h"

namespace lintrova {

namespace {

bool AllBlanks(const char* T, int n) {
  for (int k = 0; k < n; ++k)
    if (T[k] != ' ') return false;
  return true;
}

// The recogniser of the chosen option; Dblk and Dcob have none.
void RunRecogniser(const TCompareOptions& o, CompareHost* host, TDpScanState& S, TLineEntry& E, char* T, int n,
                   DpBlankLog* log = nullptr) {
  if (o.Dsem) {
    DpRecogniseSem(E, T, n, log);
  } else if (o.Drem) {
    DpRecogniseRem(E, T, n, log);
  } else if (o.Ddlc) {
    DpRecogniseDlc(S, E, T, n, log);
  } else if (o.Ddl2) {
    DpRecogniseDl2(S, E, T, n, log);
  } else if (o.Dcpp) {
    DpRecogniseCpp(S, E, T, n, log);
  } else if (o.Dhtm) {
    DpRecogniseHtm(S, E, T, n, log);
  } else if (o.Dvbc) {
    DpRecogniseVbc(E, T, n, log);
  } else if (o.Dudc) {
    // Read at every line: the fields may change while a run lets events run.
    const std::string udc = host->UdcText();
    const std::string part = host->UdcPartText();
    DpRecogniseUdc(E, T, n, udc, part, log);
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
    if (!o.Dsem && AllBlanks(T, n)) {
      E.DpLine = true;
      return;
    }
    if (o.Dblk) return;
  }
  RunRecogniser(o, host, S, E, T, n, log);
}

void ReblankCommentPart(CompareRun& run, TLineEntry& E, const TDpScanState& before) {
  const TCompareOptions& o = run.Opt;
  const int offset = o.CcolActive ? o.CcolStart - 1 : 0;
  const int n = o.CcolActive ? E.CompLength : E.Length;
  if (n <= 0) return;
  // The bytes as the compare phase saw them: TABs as blanks.
  std::vector<char>& scratch = run.DpScratch;
  scratch.resize(static_cast<std::size_t>(n) + 4);
  for (int k = 0; k < n; ++k) {
    char c = E.Text[offset + k];
    scratch[static_cast<std::size_t>(k)] = c == '\t' ? ' ' : c;
  }
  TLineEntry flags = E;
  TDpScanState state = before;
  if (!o.CcolActive) {
    if ((n == 1 && scratch[0] == ' ') || (!o.Dsem && AllBlanks(scratch.data(), n)) || o.Dblk) return;
  }
  // Blank exactly the stretches the recogniser blanked, TABs inside them too.
  DpBlankLog& blanked = run.DpBlanked;
  blanked.clear();
  RunRecogniser(o, run.host, state, flags, scratch.data(), n, &blanked);
  for (const auto& [from, to] : blanked)
    for (int k = from; k < to; ++k) E.Text[offset + k] = ' ';
}

void ReblankStretches(const CompareRun& run, TLineEntry& E, const BlankedStretches& blanked) {
  const int offset = run.Opt.CcolActive ? run.Opt.CcolStart - 1 : 0;
  for (int32_t i = 0; i < blanked.count; ++i)
    for (int k = blanked.bounds[2 * i]; k < blanked.bounds[2 * i + 1]; ++k) E.Text[offset + k] = ' ';
}

}  // namespace lintrova
