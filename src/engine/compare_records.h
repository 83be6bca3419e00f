// The shared records of one compare run: line entries, input files, the run
// record with its totals. Every engine and listing routine works on these
// through one CompareRun (run_context.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lintrova {

inline constexpr int32_t kDefaultSetLines = 7999;   // lines per file in one compare set
inline constexpr int32_t kMaxLineLength = 1024;     // longer physical lines are split
inline constexpr int32_t kReadBufferSize = 262144;  // block size of file reads
inline constexpr int32_t kResultTextMax = 70;
inline constexpr int32_t kReportLineMax = 132;
inline constexpr unsigned char kEofChar = 26;

struct TLineEntry {
  // One bit each: the table of a set of all lines holds millions of entries.
  bool Matched : 1 = false;
  bool Settled : 1 = false;
  bool DpLine : 1 = false;
  bool PartDp : 1 = false;
  bool Reformat : 1 = false;
  bool Anchor : 1 = false;
  bool Moved : 1 = false;
  bool ShortLine : 1 = false;
  // The raw line kept for the listing is Text itself: keying left its
  // bytes as they were read.
  bool RawInText : 1 = false;
  int16_t Key = 0;
  int16_t Length = 0;
  int16_t KeyLength = 0;
  int16_t CompLength = 0;
  // 32 bits rather than 16: with a compare set of all lines a run can exceed
  // 32767 lines, and a wrapped count would derail the listing walks.
  int32_t RunCount = 0;
  int32_t Partner = 0;
  int32_t SameTextLink = 0;
  // Compare text; owned by the set's arena. The raw copy of a Dp or
  // part-Dp line the listing keeps is in CompareSet::NewListText and
  // OldListText, not here: 32 bytes an entry let the matcher's tables hold
  // a quarter more lines in a core's cache.
  char* Text = nullptr;
};

// The entry behind the last line of a set's table: an anchor paired with the
// entry behind the other table's `otherCount` lines.
inline TLineEntry EndOfSetEntry(int32_t otherCount) {
  TLineEntry E;
  E.Anchor = true;
  E.Partner = otherCount + 1;
  return E;
}

// The stretches [from, to) a Don't-process recogniser blanked in a line.
struct BlankedStretches {
  const int16_t* bounds = nullptr;  // from, to, from, to, ...
  int32_t count = 0;
};

// Don't-process scan state carried from line to line of one file.
struct TDpScanState {
  bool DpStrOpen = false;
  bool DpBlockOpen = false;
  bool DpParenOpen = false;
  bool DpHtmlOpen = false;
  bool DpBraceOpen = false;
};

struct TInputFile {
  bool AtEof = false;
  bool PrematureEof = false;
  bool ShortLineSeen = false;
  TDpScanState Dp;
  std::string FileName;
  bool FromStandardInput = false;  // read from fd 0; FileName is only shown
  int Handle = -1;
  int64_t ModTime = 0;      // modification time, seconds since the epoch
  bool ModTimeKnown = false;
  std::vector<unsigned char> ReadBuffer;
  char LineBuffer[kMaxLineLength] = {};
  int32_t LineLength = 0;
  int32_t LinesRead = 0;
  int32_t Longest = 0;
  int32_t BufRemaining = 0;
  int32_t BufPos = 0;
  int32_t NextStartSkip = 0;  // where the next set starts (its StartSkip)

  // Reading state below is ours, not part of the classic record.
  int64_t BufFileOffset = 0; // file offset of ReadBuffer[0]
  // Byte offsets of the line starts of the last compare set read, so that
  // Rewind can seek instead of re-reading every earlier line of the file.
  int32_t CheckpointBase = -1;
  std::vector<int64_t> LineOffsets;
  int64_t ConsumedOffset() const { return BufFileOffset + BufPos; }
  // Size and modification time as last seen, to notice the file changing
  // under the run; Changed stays set once it has.
  int64_t SeenSize = 0;
  int64_t SeenModTimeNs = 0;
  bool Changed = false;
};

// Where one compare set lies in one file; it goes with the set.
struct TSetPositions {
  int32_t StartSkip = 0;    // lines of the file before the set
  int32_t LineCount = 0;
  int32_t StoredCount = 0;
  // From line LostFrom of the set on (0: none) the file no longer gave the
  // lines the compare read, so the listing shows them blank and takes no
  // decision on them.
  int32_t LostFrom = 0;
  bool LineLost(int32_t k) const { return LostFrom > 0 && k >= LostFrom; }
};

// The totals of a run in three parts, by who counts them: a stage that
// lists the sets on a thread of its own hands back only its own part.
// Counted as the sets are matched and prepared for listing.
struct TSetTotals {
  int32_t TotalNewLines = 0;
  int32_t TotalOldLines = 0;
  int32_t Matches = 0;
  int32_t Reformatted = 0;
  int32_t Inserted = 0;
  int32_t Deleted = 0;
  int32_t NewDpLines = 0;
  int32_t NewPartDpLines = 0;
  int32_t OldDpLines = 0;
  int32_t OldPartDpLines = 0;
  int32_t NewDupes = 0;
  int32_t OldDupes = 0;
  int32_t MovedLines = 0;
};
// Counted by the reading.
struct TReadTotals {
  int32_t NewShortLines = 0;
  int32_t OldShortLines = 0;
  int32_t NewLongest = 0;
  int32_t OldLongest = 0;
};
// Counted by the listing's walk.
struct TWalkTotals {
  int32_t PairedChanges = 0;
};
struct TCompareTotals : TSetTotals, TReadTotals, TWalkTotals {};

// The options a run decodes at its start (PrepareRun); the stages read them
// and no stage changes them while the sets are compared.
struct TRunOptions {
  bool Ovsum = false, Delta = false, Chng = false, Long = false;
  bool Icas = false;
  bool Rovr = false;
  bool Fmvl = false;
  bool Xdpl = false;
  bool Lorl = false;
  bool Fscl = false;
  bool Noss = false;
  bool Ieof = false;
  bool Subc = false;
  bool Xtab = false;
  bool Dsem = false, Drem = false, Dblk = false, Ddlc = false, Dcpp = false,
       Dvbc = false, Ddl2 = false, Dhtm = false, Dudc = false, Dcob = false;
  bool AnyDpOption() const;  // any of the Dp flags (dp_options.h)
  bool Sbsl = false;
  bool Clnc = false;
  bool CcolActive = false;
  bool PcmpNew = false, PcmpOld = false;
  int32_t CcolStart = 0;
  int32_t CcolStop = 0;  // the closing statistics fill in the longest line for EOL
  int32_t PcmpNewTop = 0, PcmpOldTop = 0;
  int32_t PcmpNewBottom = 0, PcmpOldBottom = 0;
  int32_t XtabWidth = 0;
  char SubcChar = 0;
  std::string ListingType;
};

// What the reading, the matching and the listing's pre-pass carry from set
// to set.
struct TSetState {
  bool DpActive = false;  // a Dp option, or a line shorter than the compare columns
  bool InputExhausted = false;
  bool LinesDiffer = false;
  bool ListingPhase = false;
  bool MoveDetectLimited = false;
  bool MovedLinesPending = false;  // the set's matcher left its moved lines to the listing
  int32_t RunError = 0;
  int32_t NewStored = 0, OldStored = 0;
  TCompareTotals Totals;
};

// What only the listing's walk changes, carried by it from set to set (a
// walk on a thread of its own hands it back when the run ends).
struct TWalkState {
  bool HeaderWritten = false;
  bool ChngTrailing = false, ChngSkipping = false;
  bool ListAborted = false;
  bool NewSideListing = false;  // the line-list listing writes its New side's lines
  int32_t ChngSavedCount = 0, ChngNotShown = 0;
  int32_t CarriedMatches = 0;
  // The Chng listing's last lines held back (slots 1..7, the first
  // ChngSavedCount in use).
  std::array<std::string, 8> ContextWindow;
};

struct TCompareOptions : TRunOptions, TSetState, TWalkState {};

// Lines per file of one compare set; 0 means the whole files.
struct TSetSize {
  int32_t Lines = kDefaultSetLines;
};

}  // namespace lintrova
