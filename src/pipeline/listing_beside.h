// Listing each compare set on threads of its own while the compare reads and
// matches the next set (batch runs of sets taken from the feeds).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "engine/input_reader.h"
#include "engine/run_context.h"

namespace lintrova {

// The order in which steps that hold several sets at once hand their sets
// on (set numbers 0, 1, 2, ... take turns), and how many of them work at
// once.
class SetTurns {
 public:
  explicit SetTurns(int working) : working_(working) {}
  // Until set `set` may be handed on; false when a set before it failed.
  bool Await(int64_t set);
  // Set `set` is handed on (or, failed, will never be).
  void Pass(bool failed);
  void StartWork() { working_.acquire(); }
  void EndWork() { working_.release(); }

 private:
  std::counting_semaphore<> working_;
  std::mutex mutex_;
  std::condition_variable cv_;
  int64_t next_ = 0;
  bool broken_ = false;
};

// One step of the listing of each compare set (finding its moved lines, the
// pre-pass or the walk) on a thread of its own, in a run of its own to
// which each set's tables, texts and file state move. It takes the run's
// fixed options with the first set, and with each set the state the set
// was read and matched with, but for what this step itself carries from
// set to set. Steps given turns are one of `count` that take the sets in
// rotation, this one the sets first, first + count, ...
class ListingStage {
 public:
  using Work = void (*)(CompareRun&);
  // Takes into this step's options, from those a set comes with, what
  // comes with each set.
  using TakeState = void (*)(TCompareOptions& to, const TCompareOptions& from);

  ListingStage(CompareHost& host, const CompareTuning& tuning, Work work, TakeState take, ListingStage* next,
               SetTurns* turns = nullptr, int64_t first = 0, int64_t count = 1)
      : run_(host, tuning), work_(work), take_(take), next_(next), turns_(turns), set_(first - count), count_(count) {}
  ~ListingStage();
  ListingStage(const ListingStage&) = delete;
  ListingStage& operator=(const ListingStage&) = delete;

  // False when no thread can be had.
  bool Begin();
  // How often a step waiting for a set, or for one to be done with, looks
  // before it sleeps.
  static constexpr int kLooks = 4096;
  // Until the set handed over last is done with here, looking `looks`
  // times before sleeping; rethrows what stopped this step (or a later
  // one).
  void Wait(int looks = kLooks);
  // The set in `from` comes here (after Wait). The tables that go back
  // are clean again: a reading finds them as after a set listed in turn.
  void Take(CompareRun& from);
  // The walk, once stopped or aborted, takes no further set (as the
  // compare's loop would read none).
  bool Ended() const { return ended_.load(); }
  bool Taken() const { return taken_; }
  // No set comes any more: the thread ends once done with the one it holds.
  void Quit();
  const TCompareOptions& Options() const { return run_.Opt; }

 private:
  void Serve();
  void HandOn();

  CompareRun run_;
  const Work work_;
  const TakeState take_;
  ListingStage* const next_;
  SetTurns* const turns_;
  int64_t set_;  // the number of the set held
  const int64_t count_;
  int32_t usedNew_ = 0, usedOld_ = 0;  // entries used in the tables held here (0: clean)
  bool taken_ = false;
  std::atomic<bool> ended_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  std::atomic<bool> busy_{false};  // written under mutex_, also looked at without it
  std::atomic<bool> quit_{false};  // written under mutex_, also looked at without it
  std::exception_ptr failure_;
  std::thread thread_;
};

// The steps that find moved lines beside the compare of a run's sets (0
// without Fmvl), each holding one set; the readers keep this many sets
// more. Enough of them for the compare to go on past a few sets whose
// search costs many times the compare's, of which only a few work at once.
inline constexpr int kMostMovedLineSteps = 16;
inline constexpr int kMovedLineWorkers = 4;
int MovedLineSteps(const CompareRun& run);

// Lists each compare set on two threads of their own while this one reads
// and matches the next: one makes the pre-pass of a set while the other
// walks the set before it; the last set this thread lists itself. With
// Fmvl, steps of their own find the moved lines of the sets before their
// pre-pass. Each set is listed exactly as the run would have listed it.
// Only for sets taken from the feeds (their
// texts stay in the feeds, which keep them until the walk is done) and
// hosts that take calls from several threads.
class ListingBeside {
 public:
  // Active only with `feeds`, whose lines of the sets still being listed
  // it keeps.
  ListingBeside(CompareRun& run, SetFeeds* feeds);
  ~ListingBeside();
  ListingBeside(const ListingBeside&) = delete;
  ListingBeside& operator=(const ListingBeside&) = delete;

  bool Active() const { return active_; }
  // Until the pre-pass can take a set; false when the walk has ended (the
  // run reads no further set).
  bool Ready();
  // Hands the set just matched over to be listed (after Ready). The feeds
  // keep the lines of the sets before it too, which may still be listed.
  void Start();
  // Every step done with every set; the listing's state is the run's again.
  void Finish();
  // Lists the set just matched, the run's last, on this thread (after
  // Ready, in place of Start), once every step is done with the sets
  // before it: nothing is left for the listing to overlap, and handing the
  // set from thread to thread would only wait for each to wake. Finishes
  // the listing beside.
  void ListLast();

 private:
  ListingStage& First();
  // How often the last set's listing looks for the walk of the set before
  // it to be done (a millisecond or more) before it sleeps.
  static constexpr int kLooksAtTheEnd = 16 * ListingStage::kLooks;

  CompareRun& run_;
  SetFeeds* const feeds_;
  ListingStage walk_;
  ListingStage prepare_;
  SetTurns turns_{kMovedLineWorkers};
  std::vector<std::unique_ptr<ListingStage>> moved_;  // the sets in rotation
  int64_t sets_ = 0;  // handed over
  bool active_ = false;
  // Where the sets handed over last start, the latest first.
  std::array<int32_t, kMostMovedLineSteps + 1> startsNew_, startsOld_;
};

}  // namespace lintrova
