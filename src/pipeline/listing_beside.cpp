#include "pipeline/listing_beside.h"

#include <system_error>
#include <utility>
#include <vector>

#include "pipeline/compare_driver.h"
#include "engine/input_reader.h"
#include "engine/moved_lines.h"
#include "listing/listing_framework.h"

namespace lintrova {

namespace {

// The state of an input file a listing reads, without the reading buffers
// (a listing of a set taken from the feeds reads no file).
void CopyForListing(TInputFile& to, TInputFile& from) {
  std::vector<unsigned char> buffer = std::move(from.ReadBuffer);
  std::vector<int64_t> offsets = std::move(from.LineOffsets);
  to = from;
  from.ReadBuffer = std::move(buffer);
  from.LineOffsets = std::move(offsets);
}

// What the listing's pre-pass counts: every total but the reading's own and
// the walk's paired changes.
void TakePrepareState(TCompareOptions& to, const TCompareOptions& from) {
  static_cast<TSetTotals&>(to.Totals) = from.Totals;
}

// What only the listing's walk changes, carried by it from set to set: its
// state, and the one total it counts.
void TakeWalkState(TCompareOptions& to, const TCompareOptions& from) {
  static_cast<TWalkState&>(to) = from;
  static_cast<TWalkTotals&>(to.Totals) = from.Totals;
}

// What each step takes with a set: the state the set was read, matched
// and so far listed with, but for what the step carries itself.
void TakeForMovedLines(TCompareOptions& to, const TCompareOptions& from) {
  static_cast<TSetState&>(to) = from;
  static_cast<TWalkState&>(to) = from;
}
void TakeForPrepare(TCompareOptions& to, const TCompareOptions& from) {
  const TSetTotals own = to.Totals;
  TakeForMovedLines(to, from);
  static_cast<TSetTotals&>(to.Totals) = own;
}
void TakeForWalk(TCompareOptions& to, const TCompareOptions& from) {
  const TWalkTotals own = to.Totals;
  static_cast<TSetState&>(to) = from;
  static_cast<TWalkTotals&>(to.Totals) = own;
}

// The moved-line search its matcher left to this step; it changes the
// line tables alone. After a stop the walk lists no further set, and the
// search would be lost.
void FindPendingMovedLines(CompareRun& run) {
  if (!run.Opt.MovedLinesPending) return;
  run.Opt.MovedLinesPending = false;
  if (run.host->StopRequested()) return;
  std::vector<int32_t> keyHash;
  TRunList list;
  FindMovedLines(run, keyHash, list);
}

}  // namespace

bool SetTurns::Await(int64_t set) {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [&] { return next_ == set; });
  return !broken_;
}

void SetTurns::Pass(bool failed) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++next_;
    if (failed) broken_ = true;
  }
  cv_.notify_all();
}

int MovedLineSteps(const CompareRun& run) {
  if (!run.Opt.Fmvl) return 0;
  // Tables of larger sets cost too much memory to hold several of them.
  const int32_t limit = run.SetLimit();
  if (std::thread::hardware_concurrency() < 8 || limit <= 0 || limit > 131072 / 2) return 1;
  return MinInt(kMostMovedLineSteps, 131072 / limit);
}

ListingStage::~ListingStage() {
  Quit();
  if (thread_.joinable()) thread_.join();
}

void ListingStage::Quit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  cv_.notify_all();
}

bool ListingStage::Begin() {
  try {
    thread_ = std::thread([this] { Serve(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

namespace {
// One of the steps that take turns at work, for as long as it lives.
struct Working {
  SetTurns* turns;
  explicit Working(SetTurns* t) : turns(t) {
    if (turns != nullptr) turns->StartWork();
  }
  ~Working() {
    if (turns != nullptr) turns->EndWork();
  }
  Working(const Working&) = delete;
  Working& operator=(const Working&) = delete;
};

// Small sets follow each other every few microseconds, less than a sleeping
// thread takes to wake: a step waiting for the next set, or for a set to be
// done with, looks a while before it sleeps.
template <class Ready>
void LookBeforeSleeping(Ready ready, int looks = ListingStage::kLooks) {
  for (int k = 0; k < looks && !ready(); ++k) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}
}  // namespace

void ListingStage::Wait(int looks) {
  LookBeforeSleeping([&] { return !busy_.load(std::memory_order_acquire); }, looks);
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [&] { return !busy_; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void ListingStage::Take(CompareRun& from) {
  CompareRun& l = run_;
  TCompareOptions& o = l.Opt;
  if (!taken_) {
    // Fixed while the sets are compared, taken once with the first set; so
    // is what this step carries itself, as the sets listed in turn before
    // it (equal ones at the start of the run) left it.
    o = from.Opt;
    l.SetSize = from.SetSize;
  }
  take_(o, from.Opt);
  CopyForListing(l.NewFile, from.NewFile);
  CopyForListing(l.OldFile, from.OldFile);
  // The set comes here whole; the one that goes back is the set this step
  // was done with, its tables cleared for the next reading.
  std::swap(l.Set, from.Set);
  ClearTable(from.Set.NewLineTable, usedNew_);
  ClearTable(from.Set.OldLineTable, usedOld_);
  usedNew_ = l.Set.NewAt.StoredCount;
  usedOld_ = l.Set.OldAt.StoredCount;
  taken_ = true;
  set_ += count_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = true;
  }
  cv_.notify_all();
}

void ListingStage::HandOn() {
  next_->Wait();
  if (!next_->Ended()) {
    next_->Take(run_);
    usedNew_ = usedOld_ = 0;  // the tables that came back were cleared there
  }
}

void ListingStage::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!busy_ && !quit_) {
      lock.unlock();
      LookBeforeSleeping([&] { return busy_.load(std::memory_order_acquire) || quit_.load(std::memory_order_relaxed); });
      lock.lock();
    }
    cv_.wait(lock, [&] { return busy_ || quit_; });
    if (!busy_) return;
    lock.unlock();
    std::exception_ptr failure;
    try {
      if (next_ == nullptr && run_.host->StopRequested()) {
        ended_ = true;
      } else {
        const Working working(turns_);
        work_(run_);
        if (next_ == nullptr && (run_.host->StopRequested() || run_.Opt.ListAborted)) ended_ = true;
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (next_ != nullptr) {
      // A set whose turn never comes would hold every later one up: a set
      // that failed passes its turn too, and no later set is handed on.
      const bool turn = turns_ == nullptr || turns_->Await(set_);
      if (failure == nullptr && turn) {
        try {
          HandOn();
        } catch (...) {
          failure = std::current_exception();
        }
      }
      if (turns_ != nullptr) turns_->Pass(failure != nullptr);
    }
    FreeLineTexts(run_);
    lock.lock();
    if (failure != nullptr) {
      failure_ = failure;
      ended_ = true;
    }
    busy_ = false;
    cv_.notify_all();
  }
}

ListingBeside::ListingBeside(CompareRun& run, SetFeeds* feeds)
    : run_(run),
      feeds_(feeds),
      walk_(*run.host, run.Tuning, WalkListing, TakeForWalk, nullptr),
      prepare_(*run.host, run.Tuning, PrepareListing, TakeForPrepare, &walk_) {
  startsNew_.fill(INT32_MAX);
  startsOld_.fill(INT32_MAX);
  if (feeds == nullptr || !run.host->ListsBeside()) return;
  active_ = walk_.Begin() && prepare_.Begin();  // without both, the sets are listed in turn
  const int steps = active_ ? MovedLineSteps(run) : 0;
  for (int k = 0; k < steps; ++k) {
    moved_.push_back(
        std::make_unique<ListingStage>(*run.host, run.Tuning, FindPendingMovedLines, TakeForMovedLines, &prepare_, &turns_, k, steps));
    if (!moved_.back()->Begin()) {
      moved_.clear();  // none has taken a set yet
      break;
    }
  }
  run.MovedLinesApart = !moved_.empty();
}

ListingBeside::~ListingBeside() {
  try {
    Finish();
  } catch (...) {
    // Only when leaving by an exception already: the first one is reported.
  }
}

ListingStage& ListingBeside::First() {
  if (moved_.empty()) return prepare_;
  return *moved_[static_cast<std::size_t>(sets_ % static_cast<int64_t>(moved_.size()))];
}

bool ListingBeside::Ready() {
  First().Wait();
  return !walk_.Ended();
}

void ListingBeside::Start() {
  // The sets handed over before this one that a later step may still hold:
  // one in each moved-line step but the one taking this set, one in the
  // pre-pass and one in the walk.
  const std::size_t held = moved_.empty() ? 1 : moved_.size() + 1;
  feeds_->NewListedFrom = run_.Set.NewAt.StartSkip;
  feeds_->OldListedFrom = run_.Set.OldAt.StartSkip;
  for (std::size_t k = 0; k < held; ++k) {
    feeds_->NewListedFrom = MinInt(feeds_->NewListedFrom, startsNew_[k]);
    feeds_->OldListedFrom = MinInt(feeds_->OldListedFrom, startsOld_[k]);
  }
  for (std::size_t k = held - 1; k > 0; --k) {
    startsNew_[k] = startsNew_[k - 1];
    startsOld_[k] = startsOld_[k - 1];
  }
  startsNew_[0] = run_.Set.NewAt.StartSkip;
  startsOld_[0] = run_.Set.OldAt.StartSkip;
  First().Take(run_);
  ++sets_;
}

void ListingBeside::Finish() {
  if (!active_) return;
  active_ = false;
  // Each step's thread ends while the next one is waited for.
  for (auto& step : moved_) step->Wait();
  for (auto& step : moved_) step->Quit();
  prepare_.Wait();
  prepare_.Quit();
  walk_.Wait();
  walk_.Quit();
  run_.MovedLinesApart = false;
  feeds_->NewListedFrom = feeds_->OldListedFrom = INT32_MAX;
  if (walk_.Taken()) {
    TakePrepareState(run_.Opt, walk_.Options());
    TakeWalkState(run_.Opt, walk_.Options());
  }
}

void ListingBeside::ListLast() {
  active_ = false;
  // A step is told to end as soon as no set can come to it: one busy with
  // a set then ends once done with it, without being woken for it later.
  for (auto& step : moved_) step->Quit();
  // The set's own moved-line search goes on beside those of the sets
  // before it, as one more of the searches that take turns at work.
  if (run_.Opt.MovedLinesPending) {
    const Working working(&turns_);
    FindPendingMovedLines(run_);
  }
  for (auto& step : moved_) step->Wait();
  run_.MovedLinesApart = false;
  // Each step's state is taken once it is done with the sets before this
  // one: the pre-pass of this set meanwhile overlaps the walk of the last
  // set before it, as a step of its own would.
  prepare_.Wait();
  walk_.Quit();
  if (prepare_.Taken()) TakePrepareState(run_.Opt, prepare_.Options());
  PrepareListing(run_);
  prepare_.Quit();
  // Nothing else is left to do here: waking from a sleep would only add to
  // the end of the run.
  walk_.Wait(kLooksAtTheEnd);
  if (walk_.Taken()) TakeWalkState(run_.Opt, walk_.Options());
  if (walk_.Ended()) {
    // Stopped, or its list full, in a set before this one: the walk would
    // not have taken this set, and the run's totals are those of the sets
    // it took.
    TakePrepareState(run_.Opt, walk_.Options());
  } else if (!run_.host->StopRequested()) {
    // As the walk's step would: a stop seen by now leaves the set unlisted.
    WalkListing(run_);
  }
  feeds_->NewListedFrom = feeds_->OldListedFrom = INT32_MAX;
}

}  // namespace lintrova
