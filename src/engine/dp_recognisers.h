// Don't-process comment recognisers: one pure function per Dp
// option. Each one classifies one line: it may overwrite comment parts of the
// compare text T with blanks (byte 32), set E.DpLine or E.PartDp, and read and
// update the scan state S that carries open comments from line to line.
//
// Contract for every function: T is the compare text of the line as read
// (case and blanks kept, tabs already blanks), n its compare length; nothing
// at T[n] or beyond is read or written. The blank-line tests of DpDispatch are
// not part of these functions: the dispatcher runs them first and then calls
// the recogniser of the chosen option.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "engine/compare_records.h"

namespace lintrova {

// The stretches [from, to) of T a recogniser blanked, for callers that must
// blank the same characters in another copy of the line.
using DpBlankLog = std::vector<std::pair<int, int>>;

// Blanks T[s..n-1] (nothing when s >= n). Then the line is a Dp line when s
// is 1 or T[0..n-1] is all blanks, else a part-Dp line; exactly one of
// DpLine and PartDp is left set.
void MarkCommentToEnd(TLineEntry& E, char* T, int s, int n, DpBlankLog* log = nullptr);

// Blanks T[s..e-1]. Then, when s is 1 or T[0..n-1] is all blanks, the line is
// a Dp line (PartDp cleared); otherwise PartDp is set unless the line is
// already a Dp line. A line with several closed comments stays part-Dp.
void MarkCommentSpan(TLineEntry& E, char* T, int s, int e, int n, DpBlankLog* log = nullptr);

void DpRecogniseSem(TLineEntry& E, char* T, int n, DpBlankLog* log = nullptr);                   // Dsem
void DpRecogniseRem(TLineEntry& E, char* T, int n, DpBlankLog* log = nullptr);                   // Drem
void DpRecogniseDlc(TDpScanState& S, TLineEntry& E, char* T, int n, DpBlankLog* log = nullptr);  // Ddlc
void DpRecogniseDl2(TDpScanState& S, TLineEntry& E, char* T, int n, DpBlankLog* log = nullptr);  // Ddl2
void DpRecogniseCpp(TDpScanState& S, TLineEntry& E, char* T, int n, DpBlankLog* log = nullptr);  // Dcpp
void DpRecogniseHtm(TDpScanState& S, TLineEntry& E, char* T, int n, DpBlankLog* log = nullptr);  // Dhtm
void DpRecogniseVbc(TLineEntry& E, char* T, int n, DpBlankLog* log = nullptr);                   // Dvbc

// Dudc: udcText is the text of DpEdUdc (its first character is the comment
// character; empty marks nothing), udcPart the text of DpCbUdcYN ("No" turns a
// part-Dp line back into an ordinary line, its comment part still blanked).
void DpRecogniseUdc(TLineEntry& E, char* T, int n, std::string_view udcText,
                    std::string_view udcPart, DpBlankLog* log = nullptr);

}  // namespace lintrova
