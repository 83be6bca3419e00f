// Thresholds that choose between two ways of doing the same work: each way
// gives the same listings, so the choice is only about speed. A run takes
// them when it is made; tests lower or turn them off to run both ways over
// the same input and compare.
#pragma once

#include <cstdint>

namespace lintrova {

struct CompareTuning {
  // Files smaller than this together are read by the sets themselves
  // rather than by readers running ahead of them.
  int64_t FeedAbove = 256 * 1024;
  // Bytes of heap per line of a set (at most 32768 lines' worth) that the
  // compare faults in while the readers ahead read the first set (and the
  // readers of small files once done, ReadersWarmHeap), rather than a page
  // at a time as the set's tables and the matcher take them after; 0: none.
  // 256 was best when only the compare warmed; with the readers' help more
  // of what the later sets take is warm (512 gave the readers' faults time
  // to get in the compare's way).
  int32_t WarmHeapPerSetLine = 320;
  // The first set's lines are copied into its tables as the readers hand
  // them out, the heap warmed while the next stretch is not there yet,
  // rather than all of them once the heap is warm and both readers hold
  // the set.
  bool TakeFirstSetAsRead = true;
  // With TakeFirstSetAsRead, a reader that has read all of its file without
  // waiting for a set goes on faulting in the heap the compare takes next.
  bool ReadersWarmHeap = true;
  // Chunks of lines (with their first megabyte of texts) a reader ahead
  // takes from one mapping made for it before it starts, rather than from
  // its own thread's heap: a thread's first allocation makes that heap,
  // and it and each growth of the heap are calls that wait for the memory
  // map while the other threads start. 0: none.
  int32_t FeedPoolChunks = 4;
  // List files larger than this are read by two threads, from their start
  // and from their middle.
  int64_t ListHalvesAbove = 4 << 20;
  // Sets with more Old lines than this find equal lines through a table of
  // texts rather than by walking key buckets.
  int32_t TextTableAbove = 4 * 8192;
  // Smaller sets also use the table of texts when a sample of New lines
  // passes more than this many Old lines of other texts on average before
  // its bucket walk ends: lines that differ only in a few digits have keys
  // close together and fill the same buckets.
  int32_t CrowdedBucketsAbove = 3;
  // A line read ahead that keying leaves as read (no blank to squeeze out,
  // no letter to fold) keeps one copy of its text: the compare text serves
  // as the raw line the listing shows, rather than a second copy behind it.
  bool OneCopyOfKeptLines = true;
  // A set read again after a cut takes the numbers of its texts from the
  // set before (MatchCarry) instead of finding its equal lines anew.
  bool CarryTextsAcrossSets = true;
  // Where a set's equal lines come from the table of texts, the carried
  // numbers or the window, the chains of equal Old lines are linked and the
  // classes given in one pass in line order rather than chain by chain.
  bool LinkChainsInLineOrder = true;
  // The sets at the start of a run whose bytes are the same in both files
  // are compared in large blocks and their lines only counted, where such a
  // set is not listed line by line (equal_start.h).
  bool CountEqualSets = true;
  // The first sweep's scan ends once its list is full and no later scan
  // start can give a longer run than the list's ninth.
  bool EndFullFirstSweep = true;
  // A later sweep's scan ends once the rest of it could neither list a run
  // nor settle a line or move its candidate on.
  bool EndQuietSweeps = true;
  // With the rest of a later sweep's scan unable to list a run or settle a
  // line, and only moving candidates on along their chains, the scan ends
  // and the moves are left to the scans that read them next.
  bool LeaveCandidateMoves = true;
  // A scan start at the first line of a row of one text passes in one step
  // the equal Old lines deep inside a row that would all give it the same
  // run, once that run is not listed.
  bool PassSameRuns = true;
  // So does a start further inside a New row, at the Old lines deeper
  // inside their row than it is in its own.
  bool PassRunsInsideRows = true;
  // A scan start in a New row also passes the Old lines of a row that ends
  // well before the New row, which give it ever shorter runs, once one of
  // them is not listed.
  bool PassRunsToRowEnds = true;
  // A later sweep's scan starts along a New row that all settle their line,
  // or all give one unlisted pair, are made in one pass.
  bool PassAlikeStarts = true;
  // So are the starts r lines apart along a New row whose candidate begins
  // an Old row of r lines, which all give runs of r pairs.
  bool PassStartsOverOldRows = true;
  // The next block's first line is found in a bitmap of the blocks' first
  // lines rather than by walking the lines up to it.
  bool FindAnchorsByBits = true;
  // The bound on the runs the first sweep's later starts can give (the
  // longest stretch of paired New lines from each line on) is made in one
  // pass from the set's end, not three.
  bool StretchBoundsInOnePass = true;
  // A set read again after a cut short is taken through a window of lines
  // that slides with the sets (ResumedSets), not built anew.
  bool ResumeCutSets = true;
  // The window's arrays are freed once the last set, delivered as read,
  // has found its equal lines there, so that its matcher's arrays take
  // their pages rather than fresh ones.
  bool ReleaseWindowAtLastSet = true;
  // The moved-line search passes the short stretches of a chain of equal
  // lines in one step.
  bool PassShortStretches = true;
  // Once its list is full, the moved-line search passes in one step the free
  // New lines that can only start runs of one pair.
  bool PassSinglePairLines = true;

  // Not a choice of method but the bounds of what a run can count: line
  // numbers and set positions are 32-bit, and the matchers' class numbers
  // leave room for sets of at most MaxSetLines lines. A file that may hold
  // more is refused before anything is compared; tests lower them to try
  // that without files of billions of lines.
  int64_t MaxFileLines = (int64_t{1} << 31) - (int64_t{1} << 24);
  int64_t MaxSetLines = int64_t{1} << 28;
};

}  // namespace lintrova
