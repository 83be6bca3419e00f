// The Don't-process options, one row each, in the order of their item index
// (0 is None). The batch mode's --dp keywords, the settings file's keywords,
// the Dp page's buttons and texts, the decoding of the item index and the
// choice of recogniser are all made from this table; adding an option is a
// row here, a flag in TRunOptions and its recogniser in dp_recognisers.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/compare_host.h"
#include "engine/compare_records.h"
#include "engine/dp_recognisers.h"

namespace lintrova {

// One line for a recogniser: its scan state, entry, compare text and
// length, the log of what it blanks (may be null), and the host that gives
// the user's comment text (Dudc; may be null under any other option).
struct DpLineCall {
  TDpScanState& S;
  TLineEntry& E;
  char* T;
  int n;
  DpBlankLog* log;
  CompareHost* host;
};
using DpRecogniser = void (*)(const DpLineCall&);

struct DpOption {
  std::string_view Keyword;
  std::string_view Description;  // the Dp page's text beside the option's button
  bool TRunOptions::*Flag;       // nullptr for None
  // nullptr when the blank-line tests before it are all the option does.
  DpRecogniser Recognise;
};

namespace dp_recognise {
inline void Sem(const DpLineCall& c) { DpRecogniseSem(c.E, c.T, c.n, c.log); }
inline void Rem(const DpLineCall& c) { DpRecogniseRem(c.E, c.T, c.n, c.log); }
inline void Dlc(const DpLineCall& c) { DpRecogniseDlc(c.S, c.E, c.T, c.n, c.log); }
inline void Dl2(const DpLineCall& c) { DpRecogniseDl2(c.S, c.E, c.T, c.n, c.log); }
inline void Cpp(const DpLineCall& c) { DpRecogniseCpp(c.S, c.E, c.T, c.n, c.log); }
inline void Vbc(const DpLineCall& c) { DpRecogniseVbc(c.E, c.T, c.n, c.log); }
inline void Htm(const DpLineCall& c) { DpRecogniseHtm(c.S, c.E, c.T, c.n, c.log); }
inline void Udc(const DpLineCall& c) {
  // Read at every line: the fields may change while a run lets events run.
  const std::string udc = c.host->UdcText();
  const std::string part = c.host->UdcPartText();
  DpRecogniseUdc(c.E, c.T, c.n, udc, part, c.log);
}
}  // namespace dp_recognise

inline constexpr std::array<DpOption, 11> kDpOptions{{
    {"None", ":  Default.  No special processing option required.", nullptr, nullptr},
    {"Dsem", ":  Don't process semicolon (eg. ini files) leading lines.", &TCompareOptions::Dsem, dp_recognise::Sem},
    {"Drem", ":  Don't process REM (eg. bat files) leading lines.", &TCompareOptions::Drem, dp_recognise::Rem},
    {"Dblk", ":  Don't process blank lines.", &TCompareOptions::Dblk, nullptr},
    {"Ddlc", ":  Don't process Delphi 1/Pascal ( {..} and (*..*) ) comments.", &TCompareOptions::Ddlc, dp_recognise::Dlc},
    {"Ddl2", ":  Don't process Delphi 2/3 comments ({...}, (*...*) and ...//).)", &TCompareOptions::Ddl2, dp_recognise::Dl2},
    {"Dcpp", ":  Don't process C++ ( // and /*..*/ ) comments.", &TCompareOptions::Dcpp, dp_recognise::Cpp},
    {"Dvbc", ":  Don't process VB-3 comments.", &TCompareOptions::Dvbc, dp_recognise::Vbc},
    {"Dhtm", ":  Don't process HTML Tag  (<!-- ... -->) comment lines. ", &TCompareOptions::Dhtm, dp_recognise::Htm},
    {"Dcob", ":  Don't process Cobol comment lines having \"*\" in Column 7.", &TCompareOptions::Dcob, nullptr},
    {"Dudc", ":          Specify single comment leading character. Embedded to EOL.", &TCompareOptions::Dudc, dp_recognise::Udc},
}};

// The keywords by item index.
inline constexpr std::array<std::string_view, kDpOptions.size()> kDpKeywords = [] {
  std::array<std::string_view, kDpOptions.size()> keywords{};
  for (std::size_t i = 0; i < kDpOptions.size(); ++i) keywords[i] = kDpOptions[i].Keyword;
  return keywords;
}();

}  // namespace lintrova
