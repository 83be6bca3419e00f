// Reading the two input files into the line tables of one compare set, and
// the normalisation that gives every line its compare text and key.
#pragma once

#include <cstdint>
#include <string>

#include "engine/run_context.h"

namespace lintrova {

struct HeapToWarm;

// Opens F.FileName (or standard input, when F.FromStandardInput) for reading. A directory fails with EISDIR; a pipe or
// device is copied once into a private temporary file. Returns 0 or the
// system error number.
int OpenInputFile(TInputFile& F);
// The most lines the open file F can give (line ends, plus the pieces of
// long lines and a last line without an end), counted once at least
// `atLeast`; a file smaller than atLeast bytes is not read for it.
int64_t MostLines(const TInputFile& F, int64_t atLeast);
void CloseInputFile(TInputFile& F);

void ReadLine(CompareRun& run, TInputFile& F);
// ReadLine with the two options it depends on given: whether TABs are kept,
// and whether an end-of-file character inside the file is read past (Ieof).
void ReadLineWith(TInputFile& F, bool keepTabs, bool ieof);
void Rewind(CompareRun& run);
void RewindFile(CompareRun& run, TInputFile& F);
class LineFeed;
struct EqualSet;

// The readers of the two files running ahead of the sets (line_feed.h) a
// run's reading takes its sets from.
struct SetFeeds {
  LineFeed* New = nullptr;
  LineFeed* Old = nullptr;
  // First line (counted from 0) of the set another thread is listing: the
  // feeds keep it until that listing is done. Beyond any line when none is.
  int32_t NewListedFrom = INT32_MAX;
  int32_t OldListedFrom = INT32_MAX;
  // Heap the reading of the next set faults in while it waits for the
  // readers (see CompareTuning::WarmHeapPerSetLine); null: none.
  HeapToWarm* Warm = nullptr;
};

// The next set, from `feeds` when given (Set.LinesPrepared then), else
// read from the files.
void ReadInput(CompareRun& run, const SetFeeds* feeds = nullptr);
// A set whose lines EqualStart found the same in both files, in place of
// ReadInput: its lines are counted, not stored (a set of identical lines
// that is not listed line by line reads none of them), and its reading's
// progress and the files' state are as ReadInput leaves them. Only for the
// sets at the start of a run.
void ReadEqualSet(CompareRun& run, const EqualSet& set);
class ResumedSets;
// ReadInput from the feeds for a set ResumedSets::Suits: the set's lines go
// into the window of `sets` instead of the tables, which the matcher fills.
void ReadResumedSet(CompareRun& run, const SetFeeds& feeds, ResumedSets& sets);
// Stores the line last read into E: its length, and its compare columns (or
// the whole line) as the compare text; marks short and Cobol comment lines.
// With keepRaw the raw line is also kept, right behind the compare text
// (see KeptRawLine).
// The text goes into `arena`, or the run's arena when none is given.
void StoreLineText(CompareRun& run, TInputFile& F, TLineEntry& E, int32_t& shortLines, bool keepRaw = false,
                   TextArena* arena = nullptr);
// The listing's second reading of the set: Rewind, then line k of F's table.
// Served from the copy kept while reading where that is the same bytes.
void RewindForListing(CompareRun& run);
const char* ReReadLine(CompareRun& run, TInputFile& F, int32_t k);
// The next line of F read again from the file, where the compare read it
// with the given length. A file that no longer gives it (it ends early, the
// length differs) has changed under the run: that line and the rest of the
// set are then served as blanks of their compared length and marked lost
// (LineLost), so the listing stays whole and never shows text the compare
// did not see.
const char* ReReadFromFile(CompareRun& run, TInputFile& F, int32_t length);
// Sets Changed on an input file whose size or modification time is not
// what the run saw last.
void LookForInputChanges(CompareRun& run);
void ProcessLines(CompareRun& run);
// Entries 0 (or `from`) to used + 1 of a line table back to their defaults.
void ClearTable(std::vector<TLineEntry>& table, int32_t used);
void ClearTableFrom(std::vector<TLineEntry>& table, int32_t from, int32_t used);
int SqueezeBlanks(char* T, int n);
int16_t LineKey(const char* T, int keyLength);
// Both of the above on E.Text over n bytes, setting KeyLength and Key; with
// `from`, the n bytes are read there and the squeezed text lands in E.Text
// (which then needs no copy of them first).
void SqueezeAndKey(TLineEntry& E, int n, const char* from = nullptr);
// Its two ways, the first for any processor, the second with byte shuffles
// (x86 with SSSE3); SqueezeAndKey takes the second where it can.
void SqueezeAndKeyPlain(TLineEntry& E, int n, const char* from = nullptr);
#if defined(__x86_64__) || defined(__i386__)
void SqueezeAndKeyShuffled(TLineEntry& E, int n, const char* from = nullptr);
#endif

// Under Dcob, a line with '*' in column 7 is a comment line whatever the
// compare columns: both readers and the read-ahead mark it so as it is read.
inline bool CobolCommentLine(const TCompareOptions& o, const char* line, int32_t length) {
  return o.Dcob && length >= 7 && line[6] == '*';
}

// Whether the step of reading that just took a line from each file (into
// their line buffers) makes the set's lines differ: a step at the end of
// the New file does, as does any other step unless both lines are equal, in
// the compare columns (compare lengths newComp, oldComp) with Ccol or whole
// (and not empty) without. Both compares test each step so, until a step
// differs; the same test in both is what lets a set of equal lines skip its
// processing and matching.
inline bool StepDiffers(const TCompareOptions& o, const TInputFile& NF, const TInputFile& OF, int32_t newComp,
                        int32_t oldComp) {
  if (NF.AtEof) return true;
  if (!o.CcolActive)
    return !(NF.LineLength == OF.LineLength && NF.LineLength != 0 &&
             SameBytes(NF.LineBuffer, OF.LineBuffer, static_cast<std::size_t>(NF.LineLength)));
  return !(newComp == oldComp &&
           (newComp == 0 || SameBytes(NF.LineBuffer + o.CcolStart - 1, OF.LineBuffer + o.CcolStart - 1,
                                      static_cast<std::size_t>(newComp))));
}

// Modification time of an opened file as "short date, blank, long time" in
// the user's locale (strftime %x %X).
std::string FileDateText(const TInputFile& F);

}  // namespace lintrova
