/*
 * Lists compare sets through a pipeline of two threads while the run goes on to the next set.
 * Start gives a matched set to prepare_, whose thread makes the pre-pass, waits until walk_ is
 * idle and passes the set on. Sets move by swapping tables and arenas, so a hand-over gives the
 * storage held before back to the giver. An exception in walk_ surfaces in prepare_'s wait for it
 * and so reaches the run's thread. The calls go Ready, then Start for each set, and Finish at the
 * end.
 */
#include "engine/listing_beside.h"

#include <system_error>
#include <utility>
#include <vector>

#include "engine/compare_driver.h"
#include "engine/input_reader.h"
#include "listing/listing_framework.h"

namespace lintrova {

namespace {

// The state of an input file a listing reads, without the reading buffers
// (a listing of a set taken from the feeds reads no file).
void CopyForListing(TInputFile& to, TInputFile& from) {
  // Held aside so that the assignment copies neither vector; `to` ends with both empty.
  std::vector<unsigned char> buffer = std::move(from.ReadBuffer);
  std::vector<int64_t> offsets = std::move(from.LineOffsets);
  to = from;
  from.ReadBuffer = std::move(buffer);
  from.LineOffsets = std::move(offsets);
}

// What the listing's pre-pass counts: every total but the reading's own and
// the walk's paired changes.
void TakePrepareState(TCompareOptions& to, const TCompareOptions& from) {
  const TCompareTotals kept = to.Totals;
  to.Totals = from.Totals;
  to.Totals.NewLongest = kept.NewLongest;
  to.Totals.OldLongest = kept.OldLongest;
  to.Totals.NewShortLines = kept.NewShortLines;
  to.Totals.OldShortLines = kept.OldShortLines;
  to.Totals.PairedChanges = kept.PairedChanges;
}

// What only the listing's walk changes, carried by it from set to set.
void TakeWalkState(TCompareOptions& to, const TCompareOptions& from) {
  to.HeaderWritten = from.HeaderWritten;
  to.ChngTrailing = from.ChngTrailing;
  to.ChngSkipping = from.ChngSkipping;
  to.ListAborted = from.ListAborted;
  to.ChngSavedCount = from.ChngSavedCount;
  to.ChngNotShown = from.ChngNotShown;
  to.CarriedMatches = from.CarriedMatches;
  to.Totals.PairedChanges = from.Totals.PairedChanges;
}

}  // namespace

ListingStage::~ListingStage() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool ListingStage::Begin() {
  try {
    thread_ = std::thread([this] { Serve(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void ListingStage::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [&] { return !busy_; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void ListingStage::Take(CompareRun& from) {
  CompareRun& l = run_;
  const TCompareOptions own = l.Opt;
  l.Opt = from.Opt;
  // Puts back what this step has carried so far, which the incoming options have just overwritten.
  keep_(l.Opt, own);
  l.SetSize = from.SetSize;
  l.RawKept = from.RawKept;
  l.LinesPrepared = from.LinesPrepared;
  CopyForListing(l.NewFile, from.NewFile);
  CopyForListing(l.OldFile, from.OldFile);
  std::swap(l.NewLineTable, from.NewLineTable);
  std::swap(l.OldLineTable, from.OldLineTable);
  // `from` now holds the tables kept here before, so the old used counts apply; they must be
  // replaced only afterwards.
  ClearTable(from.NewLineTable, usedNew_);
  ClearTable(from.OldLineTable, usedOld_);
  usedNew_ = l.NewFile.StoredCount;
  usedOld_ = l.OldFile.StoredCount;
  std::swap(l.NewDpBefore, from.NewDpBefore);
  std::swap(l.OldDpBefore, from.OldDpBefore);
  std::swap(l.NewBlanked, from.NewBlanked);
  std::swap(l.OldBlanked, from.OldBlanked);
  std::swap(l.Arena, from.Arena);
  taken_ = true;
  {
    // run_ is filled before busy_ is set under the lock, so the thread wakes to a complete set.
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = true;
  }
  cv_.notify_all();
}

void ListingStage::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    cv_.wait(lock, [&] { return busy_ || quit_; });
    // A set already handed over is still worked off before quit_ ends the thread.
    if (!busy_) return;
    lock.unlock();
    try {
      if (next_ == nullptr && run_.host->StopRequested()) {
        ended_ = true;
      } else {
        work_(run_);
        if (next_ != nullptr) {
          next_->Wait();
          // Asked again after the wait, since the walk may have ended after Ready returned true;
          // the set then stays here.
          if (!next_->Ended()) {
            next_->Take(run_);
            usedNew_ = usedOld_ = 0;  // the tables that came back were cleared there
          }
        } else if (run_.host->StopRequested() || run_.Opt.ListAborted) {
          ended_ = true;
        }
      }
      FreeLineTexts(run_);
    } catch (...) {
      lock.lock();
      failure_ = std::current_exception();
      busy_ = false;
      ended_ = true;
      cv_.notify_all();
      continue;
    }
    lock.lock();
    busy_ = false;
    cv_.notify_all();
  }
}

ListingBeside::ListingBeside(CompareRun& run)
    : run_(run),
      walk_(*run.host, WalkListing, TakeWalkState, nullptr),
      prepare_(*run.host, PrepareListing, TakePrepareState, &walk_) {
  if (run.NewFeed == nullptr || !run.host->ListsBeside()) return;
  active_ = walk_.Begin() && prepare_.Begin();  // without both, the sets are listed in turn
}

ListingBeside::~ListingBeside() {
  try {
    Finish();
  } catch (...) {
    // Only when leaving by an exception already: the first one is reported.
  }
}

bool ListingBeside::Ready() {
  prepare_.Wait();
  return !walk_.Ended();
}

void ListingBeside::Start() {
  // The walk may be one set behind. With StartSkip 100 and then 180, the first set gives
  // min(INT32_MAX, 100) = 100 and the second min(100, 180) = 100, so the earlier set's lines still
  // count as listed from.
  run_.NewListedFrom = MinInt(lastNew_, run_.NewFile.StartSkip);
  run_.OldListedFrom = MinInt(lastOld_, run_.OldFile.StartSkip);
  lastNew_ = run_.NewFile.StartSkip;
  lastOld_ = run_.OldFile.StartSkip;
  prepare_.Take(run_);
}

void ListingBeside::Finish() {
  if (!active_) return;
  // Cleared first, so that if a wait below throws, the destructor's call returns at once.
  active_ = false;
  // prepare_ comes first: until it is done it may still hand walk_ a set.
  prepare_.Wait();
  walk_.Wait();
  run_.NewListedFrom = run_.OldListedFrom = INT32_MAX;
  if (walk_.Taken()) {
    TakePrepareState(run_.Opt, walk_.Options());
    TakeWalkState(run_.Opt, walk_.Options());
  }
}

}  // namespace lintrova
