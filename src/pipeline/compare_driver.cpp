#include "pipeline/compare_driver.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/equal_start.h"
#include "engine/huge_pages.h"
#include "engine/input_reader.h"
#include "engine/int_text.h"
#include "engine/line_feed.h"
#include "engine/line_matcher.h"
#include "engine/resumed_sets.h"
#include "pipeline/listing_beside.h"
#include "listing/listing_framework.h"

namespace lintrova {

namespace {

void PassStatus(CompareRun& run, const char* phase, int32_t pass, bool withBlank) {
  const int32_t start = run.Set.NewAt.StartSkip;
  run.Status(withBlank ? "%s(%d) - Start Line = %d UpTo Line = %d ." : "%s(%d) - Start Line = %d UpTo Line = %d.",
             phase, pass, start + 1, start + run.Set.NewAt.StoredCount);
}

// Whether the files can be read ahead of the sets (see line_feed.h) from
// byte `from` of both on: each line's stored form must follow from the
// file's earlier lines alone.
bool FeedSuits(const CompareRun& run, int64_t from) {
  const TCompareOptions& o = run.Opt;
  if (run.SetLimit() <= 0 || o.CcolActive || o.PcmpNew || o.PcmpOld || o.Xtab || o.Dudc || o.Clnc) return false;
  if (run.NewFile.Handle < 0 || run.OldFile.Handle < 0) return false;
  struct stat n {}, d {};
  if (fstat(run.NewFile.Handle, &n) != 0 || fstat(run.OldFile.Handle, &d) != 0) return false;
  // The count of processors last: it is read from a file each time.
  return static_cast<int64_t>(n.st_size) + static_cast<int64_t>(d.st_size) - 2 * from >= run.Tuning.FeedAbove &&
         std::thread::hardware_concurrency() >= 2;
}

// Whether the sets at the start whose bytes are the same in both files can
// be counted from the bytes (equal_start.h): a set of identical lines that
// is neither processed nor listed line by line, from files read whole.
bool EqualSetsSuit(const CompareRun& run) {
  const TCompareOptions& o = run.Opt;
  if (!run.Tuning.CountEqualSets || run.SetLimit() <= 0 || o.LinesDiffer || o.DpActive || o.Long) return false;
  if (o.CcolActive || o.PcmpNew || o.PcmpOld || o.Clnc || run.host->ListingConsumer() != nullptr) return false;
  return run.NewFile.Handle >= 0 && run.OldFile.Handle >= 0;
}

// The passes over the sets at the start that are the same byte for byte in
// both files: the steps of ComparePasses's loop for a set that is neither
// processed nor matched, each set listed in turn (before any listing beside
// starts). Whether a set is such a set is known once its reading begins,
// after its first progress text (the window may have let the files change
// by then). True when the pass begun last is left to be read as usual;
// `from` is where its set starts in both files.
bool PassEqualSets(CompareRun& run, int32_t& pass, int64_t& from) {
  from = 0;
  if (!EqualSetsSuit(run)) return false;
  CompareHost& host = *run.host;
  TCompareOptions& o = run.Opt;
  EqualStart equal(run.NewFile.Handle, run.OldFile.Handle, run.SetLimit(), o.Ieof);
  EqualSet set;
  while (NextPass(run)) {
    o.MovedLinesPending = false;
    ++pass;
    run.Status("Reading Data File(%d) - Start Line = %d", pass, run.Set.NewAt.StartSkip + 1);
    host.InvertImages();
    host.ProcessEvents();
    if (!equal.Next(set)) {
      from = equal.Offset();
      return true;
    }
    ReadEqualSet(run, set);
    o.Totals.NewLongest = run.NewFile.Longest;
    o.Totals.OldLongest = run.OldFile.Longest;
    run.NewFile.NextStartSkip += run.Set.NewAt.LineCount;
    run.OldFile.NextStartSkip += run.Set.OldAt.LineCount;
    PassStatus(run, "Generating Report", pass, true);
    host.ProcessEvents();
    host.InvertImages();
    GenerateListing(run);
    if (host.FmvlChecked()) o.MoveDetectLimited = true;  // never the last set
    FreeLineTexts(run);
  }
  return false;
}

// Bytes of heap the compare faults in while the readers ahead read the
// first set (CompareTuning::WarmHeapPerSetLine).
std::size_t HeapToWarmBytes(const CompareRun& run) {
  return static_cast<std::size_t>(std::min(run.SetLimit(), int32_t{32768})) *
         static_cast<std::size_t>(run.Tuning.WarmHeapPerSetLine);
}

// The feeds of one ComparePasses, gone (their threads ended) when it ends
// however it ends.
class Feeds {
 public:
  // Reading from line NextStartSkip, at byte `from` of both files.
  Feeds(CompareRun& run, int64_t from) : run_(run) {
    if (!FeedSuits(run, from)) return;
    // Until the readers ahead have read the first set the compare mostly
    // waits: the heap pages its tables and the matcher take next are
    // faulted in meanwhile, rather than one by one once the set is there.
    const CompareTuning& t = run.Tuning;
    if (t.WarmHeapPerSetLine > 0 && t.TakeFirstSetAsRead)
      HoldWarm(HeapToWarmBytes(run));
    HeapToWarm* readersWarm = warm_.at != nullptr && t.ReadersWarmHeap ? &warm_ : nullptr;
    // Room for the set being compared, the lines it hands on, and a set more,
    // and for the sets before it that are still being listed beside.
    // (A set size near the largest number takes the whole file.)
    const int64_t sets = !run.host->ListsBeside() ? 3 : 4 + MovedLineSteps(run);
    const int64_t wanted = sets * static_cast<int64_t>(run.SetLimit()) + 2 * LineFeed::kChunkLines;
    const auto ahead = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX));
    try {
      new_ = std::make_unique<LineFeed>(run.Opt, t, run.NewFile.Handle, ahead, from, run.NewFile.NextStartSkip,
                                        readersWarm);
      old_ = std::make_unique<LineFeed>(run.Opt, t, run.OldFile.Handle, ahead, from, run.OldFile.NextStartSkip,
                                        readersWarm);
    } catch (const std::system_error&) {
      new_.reset();  // no thread to be had: the sets read the files themselves
      FirstSetRead();
      return;
    }
    feeds_.New = new_.get();
    feeds_.Old = old_.get();
    feeds_.Warm = warm_.at != nullptr ? &warm_ : nullptr;
  }
  ~Feeds() {
    run_.Set.LinesPrepared = false;
    new_.reset();
    old_.reset();
    std::free(block_);
  }
  Feeds(const Feeds&) = delete;
  Feeds& operator=(const Feeds&) = delete;

  // What the sets are read from; null when they read the files themselves.
  SetFeeds* Reading() { return feeds_.New != nullptr ? &feeds_ : nullptr; }
  // The first set is in its tables: the block it warmed goes back to the
  // heap for what the compare allocates next (the readers may still fault
  // in its pages, leaving what is written there as it is).
  void FirstSetRead() {
    feeds_.Warm = nullptr;
    std::free(block_);
    block_ = nullptr;
  }
  // Whether both readers hold the lines of the set to be read next.
  bool NextSetRead() const {
    const int64_t most = run_.SetLimit();
    return new_->Holds(run_.NewFile.NextStartSkip + most) && old_->Holds(run_.OldFile.NextStartSkip + most);
  }

 private:
  // Allocated before the readers start; what the compare allocates once
  // the first set is read (the matcher's arrays, the sliding window's
  // tables) takes the block's place.
  void HoldWarm(std::size_t bytes) {
    block_ = static_cast<char*>(std::malloc(bytes));
    if (block_ == nullptr) return;
    constexpr std::uintptr_t kPage = 4096;
    const auto from = (reinterpret_cast<std::uintptr_t>(block_) + kPage - 1) & ~(kPage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(block_) + bytes) & ~(kPage - 1);
    if (to <= from) return;
    warm_.at = reinterpret_cast<char*>(from);
    warm_.bytes = to - from;
  }

  CompareRun& run_;
  char* block_ = nullptr;
  HeapToWarm warm_;  // outlives the readers
  std::unique_ptr<LineFeed> new_, old_;
  SetFeeds feeds_;
};

}  // namespace

void BeginPasses(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  o.InputExhausted = false;
  o.HeaderWritten = false;
  o.ListAborted = false;
  run.host->SetImages(true, false);
}

bool NextPass(CompareRun& run) {
  const TCompareOptions& o = run.Opt;
  if (o.InputExhausted || run.host->StopRequested() || o.ListAborted) return false;
  run.Set.NewAt.StartSkip = run.NewFile.NextStartSkip;
  run.Set.OldAt.StartSkip = run.OldFile.NextStartSkip;
  return true;
}

void ComparePasses(CompareRun& run) {
  CompareHost& host = *run.host;
  TCompareOptions& o = run.Opt;
  int32_t pass = 0;
  BeginPasses(run);
  int64_t from = 0;
  bool begun = PassEqualSets(run, pass, from);
  Feeds feeds(run, from);
  ListingBeside beside(run, feeds.Reading());  // ended before the feeds, whose texts it lists
  // The heap warmed before the first set is taken, all of it once both
  // readers hold it; see Feeds for the other way.
  if (feeds.Reading() != nullptr && run.Tuning.WarmHeapPerSetLine > 0 && !run.Tuning.TakeFirstSetAsRead)
    WarmHeap(HeapToWarmBytes(run), [&] { return feeds.NextSetRead(); });
  MatchCarry carry;           // what one set's matcher leaves for the next
  ResumedSets resumed;        // the lines of sets read again after a cut
  for (; begun || NextPass(run); begun = false) {
    o.MovedLinesPending = false;
    if (!begun) {
      ++pass;
      run.Status("Reading Data File(%d) - Start Line = %d", pass, run.Set.NewAt.StartSkip + 1);
      host.InvertImages();
      host.ProcessEvents();
    }
    const bool resume = feeds.Reading() != nullptr && ResumedSets::Suits(run, carry.CutShort());
    if (resume)
      ReadResumedSet(run, *feeds.Reading(), resumed);
    else
      ReadInput(run, feeds.Reading());
    if (feeds.Reading() != nullptr) feeds.FirstSetRead();
    o.Totals.NewLongest = run.NewFile.Longest;
    o.Totals.OldLongest = run.OldFile.Longest;
    if (o.LinesDiffer || o.DpActive) {
      PassStatus(run, "Processing Data ", pass, false);
      host.InvertImages();
      host.ProcessEvents();
      ProcessLines(run);
      PassStatus(run, "Finding Matching Lines", pass, true);
      host.InvertImages();
      host.ProcessEvents();
      FindMatchingLines(run, &carry, resume ? &resumed : nullptr);
    }
    // The run goes on only where the listing before would have let it.
    if (beside.Active() && (!beside.Ready() || host.StopRequested())) break;
    // Before the set goes on: one listed beside takes its positions along.
    run.NewFile.NextStartSkip += run.Set.NewAt.LineCount;
    run.OldFile.NextStartSkip += run.Set.OldAt.LineCount;
    PassStatus(run, "Generating Report", pass, true);
    host.ProcessEvents();
    host.InvertImages();
    if (beside.Active() && o.InputExhausted)
      beside.ListLast();
    else if (beside.Active())
      beside.Start();
    else
      GenerateListing(run);
    if (o.InputExhausted)
      host.SetImages(false, false);
    else if (host.FmvlChecked())
      o.MoveDetectLimited = true;
    FreeLineTexts(run);
  }
  beside.Finish();
}

CompareOutcome ResultMessage(CompareRun& run, std::string& resultText, std::size_t maxLength) {
  // A file that changed under the run makes the listing describe neither
  // its old nor its new contents for sure: said once per file, and the run
  // counts as troubled.
  LookForInputChanges(run);
  for (auto [F, which] : {std::pair{&run.NewFile, "New"}, std::pair{&run.OldFile, "Old"}}) {
    if (!F->Changed) continue;
    run.host->ShowMessage(std::string(which) + " Input File \"" + F->FileName +
                          "\" changed during the compare; the results may not be reliable.");
    if (run.Opt.RunError == 0) run.Opt.RunError = kRunErrorFileChanged;
  }
  const TCompareOptions& o = run.Opt;
  const TCompareTotals& t = o.Totals;
  CompareOutcome listed;
  if (run.host->StopRequested())
    listed = CompareOutcome::kStopped;
  else if (o.RunError == kRunErrorOpen)
    listed = CompareOutcome::kOpenFailed;
  else if (t.Reformatted + t.Inserted + t.Deleted >= 1)
    listed = CompareOutcome::kDifferent;
  else if (o.DpActive || o.Icas || o.Rovr || o.CcolActive || o.PcmpNew || o.PcmpOld)
    listed = CompareOutcome::kFilteredEquivalent;
  else
    listed = CompareOutcome::kEquivalent;
  const std::string_view text = ResultText(listed);
  resultText = text.substr(0, maxLength);
  AppendResultLine(run, text);
  CloseInputFile(run.NewFile);
  CloseInputFile(run.OldFile);
  // A stop outranks a change: the window reports the stop either way.
  if (o.RunError == kRunErrorFileChanged && listed != CompareOutcome::kStopped) return CompareOutcome::kInputChanged;
  return listed;
}

CompareOutcome RunCompare(CompareRun& run, std::string& resultText) {
  PrepareRun(run);
  if (run.Opt.RunError == kRunErrorInvalidNumber) {
    resultText.clear();
    return CompareOutcome::kInvalidNumber;
  }
  if (run.Opt.RunError == 0) ComparePasses(run);
  return ResultMessage(run, resultText, kResultTextMax);
}

}  // namespace lintrova
