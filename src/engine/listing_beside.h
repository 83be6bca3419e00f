// Listing each compare set on threads of its own while the compare reads and
// matches the next set (batch runs of sets taken from the feeds).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/run_context.h"

namespace lintrova {

// One step of the listing of each compare set (the pre-pass or the walk) on
// a thread of its own, in a run of its own to which each set's tables, texts
// and file state move; the options it takes with a set are the run's, with
// what this step itself carries from set to set kept.
class ListingStage {
 public:
  using Work = void (*)(CompareRun&);
  using Keep = void (*)(TCompareOptions&, const TCompareOptions&);

  ListingStage(CompareHost& host, Work work, Keep keep, ListingStage* next)
      : run_(host), work_(work), keep_(keep), next_(next) {}
  ~ListingStage();
  ListingStage(const ListingStage&) = delete;
  ListingStage& operator=(const ListingStage&) = delete;

  // False when no thread can be had.
  bool Begin();
  // Until the set handed over last is done with here; rethrows what
  // stopped this step (or a later one).
  void Wait();
  // The set in `from` comes here (after Wait). The tables that go back
  // are clean again: a reading finds them as after a set listed in turn.
  void Take(CompareRun& from);
  // The walk, once stopped or aborted, takes no further set (as the
  // compare's loop would read none).
  bool Ended() const { return ended_.load(); }
  bool Taken() const { return taken_; }
  const TCompareOptions& Options() const { return run_.Opt; }

 private:
  void Serve();

  CompareRun run_;
  const Work work_;
  const Keep keep_;
  ListingStage* const next_;
  int32_t usedNew_ = 0, usedOld_ = 0;  // entries used in the tables held here (0: clean)
  bool taken_ = false;
  std::atomic<bool> ended_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool busy_ = false;
  bool quit_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

// Lists each compare set on two threads of their own while this one reads
// and matches the next: one makes the pre-pass of a set while the other
// walks the set before it. Each set is listed exactly as the run would have
// listed it. Only for sets taken from the feeds (their texts stay in the
// feeds, which keep them until the walk is done) and hosts that take calls
// from two threads.
class ListingBeside {
 public:
  explicit ListingBeside(CompareRun& run);
  ~ListingBeside();
  ListingBeside(const ListingBeside&) = delete;
  ListingBeside& operator=(const ListingBeside&) = delete;

  bool Active() const { return active_; }
  // Until the pre-pass can take a set; false when the walk has ended (the
  // run reads no further set).
  bool Ready();
  // Hands the set just matched over to be listed (after Ready). The feeds
  // keep the lines of the set before it too, which the walk may still list.
  void Start();
  // Both steps done with every set; the listing's state is the run's again.
  void Finish();

 private:
  CompareRun& run_;
  ListingStage walk_;
  ListingStage prepare_;
  bool active_ = false;
  int32_t lastNew_ = INT32_MAX, lastOld_ = INT32_MAX;
};

}  // namespace lintrova
