// The two lines of a changed pair in a listing, found from the report lines
// alone, and the characters that differ between them (from column 5 on,
// never the flag or the reference fields).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/compare_host.h"
#include "listing/char_diff.h"
#include "listing/line_colours.h"

namespace lintrova {

// Report column 5 is byte 4; without full-source lines the text field ends
// at column 84, where the reference fields begin.
inline constexpr std::size_t kTextFieldStart = 4;
inline constexpr std::size_t kTextFieldWidth = 80;

// The text field of a report line, without the blanks that pad it (or end
// the line: a pair differing only there is listed as matched).
std::string_view ReportTextField(std::string_view line, bool fullSource);

// The row of a single listing paired with row r, or -1: an "RN-" line with
// the "RO-" line after it, and an "I -" line with the "D -" line after it when
// the two are a paired change. Paired changes are listed interleaved
// (insert, delete, insert, delete), so an insert directly after an insert,
// or a delete directly before a delete, belongs to a block of unpaired
// changes.
long long PairedRow(const MemoryResultList& list, std::size_t r);

// Rows opposite each other in a side-by-side listing that are a pair: an
// inserted line beside a deleted one, or the two lines of a reformat.
bool OppositeRowsPaired(std::string_view left, std::string_view right);

// The changed stretches of the text fields of a pair's New and Old line, as
// byte offsets into each whole line. Each line is decoded as UTF-8 when valid,
// else byte by byte, as the viewers show it. Both rows of a pair ask with
// the same arguments, so they agree on one alignment.
CharDiffResult PairDiff(std::string_view newLine, std::string_view oldLine, bool fullSource);

// The changed stretches of row r of list (byte offsets into its line), or
// none when the row is no pair's. A single listing (rule Single) pairs
// neighbouring rows; the left (New) or right (Old) list of a side-by-side
// listing pairs its row with the row of opposite level with it. The two
// lists of a line-list listing are not level (levelRows false): there a
// reformatted line is paired with the line of the other list its reference
// fields name.
std::vector<TextStretch> RowStretches(ColorRule rule, const MemoryResultList& list,
                                      const MemoryResultList* opposite, std::size_t r, bool fullSource,
                                      bool levelRows = true);

}  // namespace lintrova
