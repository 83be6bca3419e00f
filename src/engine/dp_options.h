// The Don't-process options, one row each, in the order of their item index
// (0 is None). The batch mode's --dp keywords, the settings file's keywords,
// the Dp page's buttons and texts and the decoding of the item index are all
// made from this table; adding an option is a row here, a flag in
// TCompareOptions and its recogniser in dp_filters.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/compare_records.h"

namespace lintrova {

struct DpOption {
  std::string_view Keyword;
  std::string_view Description;  // the Dp page's text beside the option's button
  bool TRunOptions::*Flag;       // nullptr for None
};

inline constexpr std::array<DpOption, 11> kDpOptions{{
    {"None", ":  Default.  No special processing option required.", nullptr},
    {"Dsem", ":  Don't process semicolon (eg. ini files) leading lines.", &TCompareOptions::Dsem},
    {"Drem", ":  Don't process REM (eg. bat files) leading lines.", &TCompareOptions::Drem},
    {"Dblk", ":  Don't process blank lines.", &TCompareOptions::Dblk},
    {"Ddlc", ":  Don't process Delphi 1/Pascal ( {..} and (*..*) ) comments.", &TCompareOptions::Ddlc},
    {"Ddl2", ":  Don't process Delphi 2/3 comments ({...}, (*...*) and ...//).)", &TCompareOptions::Ddl2},
    {"Dcpp", ":  Don't process C++ ( // and /*..*/ ) comments.", &TCompareOptions::Dcpp},
    {"Dvbc", ":  Don't process VB-3 comments.", &TCompareOptions::Dvbc},
    {"Dhtm", ":  Don't process HTML Tag  (<!-- ... -->) comment lines. ", &TCompareOptions::Dhtm},
    {"Dcob", ":  Don't process Cobol comment lines having \"*\" in Column 7.", &TCompareOptions::Dcob},
    {"Dudc", ":          Specify single comment leading character. Embedded to EOL.", &TCompareOptions::Dudc},
}};

// The keywords by item index.
inline constexpr std::array<std::string_view, kDpOptions.size()> kDpKeywords = [] {
  std::array<std::string_view, kDpOptions.size()> keywords{};
  for (std::size_t i = 0; i < kDpOptions.size(); ++i) keywords[i] = kDpOptions[i].Keyword;
  return keywords;
}();

}  // namespace lintrova
