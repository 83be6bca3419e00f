// Reading ahead on threads of their own must give every set the lines its
// own reading would, and listing each set on a thread of its own while the
// next is compared must list it as in turn: each case here is run all three
// ways and must list the same.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pipeline/compare_driver.h"
#include "fake_host.h"

namespace lintrova::test {
namespace {

// Notes whether a run took its sets from the feeds.
class WatchingHost : public TwoThreadHost {
 public:
  CompareRun* run = nullptr;
  std::atomic<bool> fed{false};
  int stopAfter = -1;  // statuses, then the user stops the run
  const std::thread::id compareThread = std::this_thread::get_id();
  void ProcessEvents() override {
    // Only the compare's own thread reads its set: a listing beside has one
    // of its own.
    if (run != nullptr && std::this_thread::get_id() == compareThread && run->Set.LinesPrepared) fed = true;
    if (stopAfter >= 0 && static_cast<int>(StatusCount()) >= stopAfter) SetStopRequested(true);
  }
};

struct FeedCase {
  std::string listType = "Long";
  int dpIndex = 0;
  int32_t setLines = 7999;
  std::vector<std::string> ticks;
  int stopAfter = -1;
  std::size_t capacity = 0;  // of the first result list; 0: the default
};

struct Listed {
  std::vector<std::string> list1, list2, messages;
  std::string result;
  int32_t rc = 0;
  bool fed = false;
  bool operator==(const Listed& o) const {
    return list1 == o.list1 && list2 == o.list2 && messages == o.messages && result == o.result && rc == o.rc;
  }
};

Listed RunOnce(const std::string& newName, const std::string& oldName, const FeedCase& s, bool readAhead,
               bool beside = false, bool plainWays = false) {
  WatchingHost host;
  host.beside = beside;
  host.newName = newName;
  host.oldName = oldName;
  host.listType = s.listType;
  host.dpIndex = s.dpIndex;
  host.setLines = s.setLines;
  if (s.capacity != 0) host.list1.SetCapacity(s.capacity);
  host.stopAfter = s.stopAfter;
  for (const std::string& t : s.ticks) host.Tick(t);
  CompareRun run(host, CompareTuning{.FeedAbove = readAhead ? 0 : std::numeric_limits<int64_t>::max(),
                                     .TakeFirstSetAsRead = !plainWays,
                                     .FeedPoolChunks = plainWays ? 0 : 4,
                                     .OneCopyOfKeptLines = !plainWays});
  host.run = &run;
  Listed out;
  RunCompare(run, out.result);
  out.rc = run.Opt.RunError;
  out.list1 = FakeHost::Lines(host.list1);
  out.list2 = FakeHost::Lines(host.list2);
  out.messages = host.messages;
  out.fed = host.fed;
  return out;
}

void ExpectSameBothWays(const std::string& newName, const std::string& oldName, const FeedCase& s, bool mustFeed,
                        const std::string& what) {
  const Listed own = RunOnce(newName, oldName, s, false);
  const Listed fed = RunOnce(newName, oldName, s, true);
  const Listed beside = RunOnce(newName, oldName, s, true, true);
  // Read ahead the plainer ways: every text held twice, all chunks on the
  // reader's own heap, the first set taken once the heap is warm.
  const Listed plain = RunOnce(newName, oldName, s, true, false, true);
  EXPECT_FALSE(own.fed) << what;
  if (mustFeed) {
    EXPECT_TRUE(fed.fed) << what;
  }
  EXPECT_TRUE(own == fed) << what << "\n--- own reading:\n" << Join(own.list1) << "--- read ahead:\n" << Join(fed.list1);
  EXPECT_TRUE(own == beside) << what << "\n--- own reading:\n"
                             << Join(own.list1) << "--- listed beside:\n"
                             << Join(beside.list1);
  EXPECT_TRUE(own == plain) << what << "\n--- own reading:\n"
                            << Join(own.list1) << "--- read ahead the plainer ways:\n"
                            << Join(plain.list1);
}

// Lines that exercise what the reading and processing of a line depend on:
// blanks, TABs, case, comments of every Don't-process option (some left
// open across lines), Cobol column 7, lines longer than a physical line.
const std::vector<std::string> kVocabulary = {
    "}", "{", "", "   ", "\t", "  return 0;", "x = 1;", "X  =  1;", "x\t=\t1;", "// note", "x = 1; // note",
    "/* open", "still inside", "close */ y = 2;", "a /* in */ b", "'str /* not */'", "REM remark", "10 rem x",
    "; semi", "x ; semi", "<!-- open", "-->", "<b>x</b>", "-- dl", "      * cobol", "      x cobol", "(* paren",
    "*) z", "' vb", "Dim x ' c", "\"quoted // not\"", "Id=X1;", "id=x1;", std::string(1500, 'w'), std::string(2100, ' ') + "q",
};

std::string Lines(std::mt19937& rng, int count, const char* end) {
  std::string out;
  for (int k = 0; k < count; ++k) {
    const int pick = static_cast<int>(rng() % (kVocabulary.size() + 6));
    if (pick >= static_cast<int>(kVocabulary.size()))
      out += "line " + std::to_string(rng() % 300);
    else
      out += kVocabulary[static_cast<std::size_t>(pick)];
    out += end;
  }
  return out;
}

std::string Edited(std::mt19937& rng, std::string text, const char* end) {
  for (int e = static_cast<int>(rng() % 30); e > 0 && !text.empty(); --e) {
    std::size_t at = rng() % text.size();
    at = text.find(end, at);
    if (at == std::string::npos) at = text.size();
    const int what = static_cast<int>(rng() % 4);
    if (what == 0) {
      text.insert(at, std::string(end) + Lines(rng, 1 + static_cast<int>(rng() % 4), end));
    } else if (what == 1) {
      const std::size_t next = text.find(end, at + 1);
      text.erase(at, next == std::string::npos ? std::string::npos : next - at);
    } else if (what == 2) {
      text.insert(at, "  ");  // a blank more: reformatted
    } else {
      text.insert(at, 1, static_cast<char>(rng() % 2 ? 'A' : 'a'));
    }
  }
  return text;
}

TEST(ReadAhead, ListsAsTheSetsOwnReading) {
  TempDir dir;
  std::mt19937 rng(20261222);
  const char* const kTypes[] = {"Long", "Delta", "Chng", "Ovsum"};
  const char* const kEnds[] = {"\n", "\r\n", "\r"};
  const char* const kTicks[] = {"Icas", "Fmvl", "Sbsl", "Rovr", "Lorl", "Xdpl", "Fscl", "Ieof"};
  for (int c = 0; c < 120; ++c) {
    const char* end = kEnds[c % 3 == 2 ? rng() % 3 : 0];
    std::string oldText = Lines(rng, static_cast<int>(rng() % 900), end);
    std::string newText = c % 11 == 0 ? oldText : Edited(rng, oldText, end);
    // End-of-file characters inside and at the end; no final line end.
    if (c % 7 == 3) newText.insert(newText.size() / 2, "\x1A" "after eof\n");
    if (c % 9 == 4) oldText += "\x1A";
    if (c % 5 == 2 && !newText.empty()) newText.pop_back();
    const std::string newName = dir.Write("new.txt", newText), oldName = dir.Write("old.txt", oldText);
    FeedCase s;
    s.listType = kTypes[c % 4];
    s.dpIndex = static_cast<int>(rng() % 11);  // none, every option, and the user's own
    const int32_t kSizes[] = {40, 100, 150, 7999};
    s.setLines = kSizes[rng() % 4];
    for (const char* t : kTicks)
      if (rng() % 3 == 0) s.ticks.emplace_back(t);
    ExpectSameBothWays(newName, oldName, s, s.dpIndex != 10,
                       "case " + std::to_string(c) + " (" + s.listType + ", Dp " + std::to_string(s.dpIndex) +
                           ", set " + std::to_string(s.setLines) + ")");
    if (HasFailure()) return;
  }
}

// A line holding an end-of-file character with bytes after it, as the last
// line of a set, the first of the next and the file's last: the run ends
// with the same warning read ahead.
TEST(ReadAhead, EndOfFileCharacterAtTheEdgesOfASet) {
  TempDir dir;
  std::string plain;
  for (int k = 0; k < 80; ++k) plain += "line " + std::to_string(k) + "\n";
  const std::string oldName = dir.Write("old.txt", plain);
  for (const int at : {39, 40, 79}) {
    std::string text;
    for (int k = 0; k < 80; ++k)
      text += "line " + std::to_string(k) + (k == at ? "\x1A" "tail" : "") + (k == 79 && at == 79 ? "" : "\n");
    const std::string newName = dir.Write("new.txt", text);
    for (const bool ieof : {false, true}) {
      FeedCase s;
      s.listType = "Delta";
      s.setLines = 40;
      if (ieof) s.ticks = {"Ieof"};
      ExpectSameBothWays(newName, oldName, s, true,
                         "end-of-file character in line " + std::to_string(at + 1) + (ieof ? ", Ieof" : ""));
    }
  }
}

// Files many times longer than the lines held ahead: the readers wait for
// the sets, and what they hold is handed from set to set.
TEST(ReadAhead, LongFilesInSmallAndDefaultSets) {
  TempDir dir;
  std::mt19937 rng(7);
  const std::string oldText = Lines(rng, 60000, "\n");
  const std::string newText = Edited(rng, oldText, "\n");
  const std::string newName = dir.Write("new.txt", newText), oldName = dir.Write("old.txt", oldText);
  const std::string sameName = dir.Write("same.txt", oldText);
  for (int32_t lines : {100, 7999}) {
    for (const char* type : {"Long", "Delta"}) {
      FeedCase s;
      s.listType = type;
      s.setLines = lines;
      s.dpIndex = 6;
      ExpectSameBothWays(newName, oldName, s, true, std::string(type) + " in sets of " + std::to_string(lines));
      // Moved lines are found beside the compare: one set more in flight.
      s.ticks = {"Fmvl"};
      ExpectSameBothWays(newName, oldName, s, true, std::string(type) + " with Fmvl in sets of " + std::to_string(lines));
      s.dpIndex = 0;
      s.ticks = {"Sbsl"};
      ExpectSameBothWays(sameName, oldName, s, true, std::string(type) + ", identical files");
    }
  }
}

// A set size near the largest number: the readers may hold the whole file
// (the room they keep is not to wrap round and stop them short of a set).
TEST(ReadAhead, SetSizesBeyondTheFiles) {
  TempDir dir;
  std::mt19937 rng(5);
  const std::string text = Lines(rng, 30000, "\n");
  const std::string newName = dir.Write("new.txt", Edited(rng, text, "\n")), oldName = dir.Write("old.txt", text);
  for (int32_t lines : {1000000000, 2147483647}) {
    FeedCase s;
    s.listType = "Delta";
    s.setLines = lines;
    ExpectSameBothWays(newName, oldName, s, true, "sets of " + std::to_string(lines));
  }
}

// A listing refused part way (the result list is full) ends the run there:
// the totals of the result are those of the sets listed until then. Here
// the refusal comes in the files' identical first part, so the later
// differences must not count.
TEST(ReadAhead, RefusedListingEndsTheRun) {
  TempDir dir;
  std::mt19937 rng(13);
  const std::string same = Lines(rng, 5000, "\n");
  const std::string tail = Lines(rng, 3000, "\n");
  const std::string newName = dir.Write("new.txt", same + Edited(rng, tail, "\n"));
  const std::string oldName = dir.Write("old.txt", same + tail);
  for (const char* type : {"Long", "Chng"}) {
    FeedCase s;
    s.listType = type;
    s.setLines = 150;
    s.capacity = 1200;
    ExpectSameBothWays(newName, oldName, s, true, std::string(type) + ", list full at 1200 lines");
  }
  // Refused in the walk of a large set while the short last one, with the
  // differences, is already matched.
  const std::string whole = Lines(rng, 7999, "\n");
  const std::string shortTail = Lines(rng, 5, "\n");
  const std::string bigNew = dir.Write("big-new.txt", whole + "changed\n" + shortTail);
  const std::string bigOld = dir.Write("big-old.txt", whole + shortTail);
  FeedCase s;
  s.capacity = 1200;
  ExpectSameBothWays(bigNew, bigOld, s, true, "Long, list full at 1200 lines in the set before the last");
}

// A run the user stops ends its readers with it, wherever they are.
TEST(ReadAhead, StoppedRunEndsItsReaders) {
  TempDir dir;
  std::mt19937 rng(11);
  const std::string text = Lines(rng, 40000, "\n");
  const std::string newName = dir.Write("new.txt", Edited(rng, text, "\n")), oldName = dir.Write("old.txt", text);
  for (int after : {0, 3, 40, 41}) {
    FeedCase s;
    s.setLines = 100;
    s.stopAfter = after;
    if (after == 41) s.ticks = {"Fmvl"};  // sets wait for their moved lines beside
    for (const bool beside : {false, true}) {
      const Listed fed = RunOnce(newName, oldName, s, true, beside);
      EXPECT_EQ(fed.result.rfind("INFORM01: The User requested a premature program stop.", 0), 0u) << fed.result;
    }
  }
}

}  // namespace
}  // namespace lintrova::test
