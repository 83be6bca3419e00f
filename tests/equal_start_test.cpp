// Sets at the start of a run whose bytes are the same in both files are
// counted from the bytes instead of read line by line: every listing, the
// progress texts and the result must be what reading them gives, whatever
// the lines hold and wherever the files first differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fake_host.h"
#include "pipeline/compare_driver.h"

namespace lintrova::test {
namespace {

struct Way {
  bool counted;
  bool readAhead;
  bool beside;
};

struct Case {
  std::string listType;
  int dpIndex = 0;
  int32_t setLines = 100;
  std::vector<std::string> ticks;
  std::string ccolStart = "1", newTop = "1";
};

struct Outcome {
  std::vector<std::string> list1, list2, messages, statuses;
  std::string result;
  int32_t rc = 0;
};

Outcome RunWay(const std::string& newName, const std::string& oldName, const Case& c, const Way& way) {
  TwoThreadHost host;
  host.beside = way.beside;
  host.newName = newName;
  host.oldName = oldName;
  host.listType = c.listType;
  host.dpIndex = c.dpIndex;
  host.setLines = c.setLines;
  host.ccolStart = c.ccolStart;
  host.newTop = c.newTop;
  for (const std::string& t : c.ticks) host.Tick(t);
  CompareTuning tuning;
  tuning.CountEqualSets = way.counted;
  tuning.FeedAbove = way.readAhead ? 0 : std::numeric_limits<int64_t>::max();
  CompareRun run(host, tuning);
  Outcome out;
  RunCompare(run, out.result);
  out.rc = run.Opt.RunError;
  out.list1 = FakeHost::Lines(host.list1);
  out.list2 = FakeHost::Lines(host.list2);
  out.messages = host.messages;
  // A listing beside the compare shows its own progress in between.
  if (!way.beside) out.statuses = host.statuses;
  return out;
}

// Lines that change where reading ends a line or what it stores: empty
// lines, TABs, lines of and around the longest stored length, case for
// Icas; now and then an end-of-file character inside a line (without Ieof
// the files end there).
const std::vector<std::string> kVocabulary = {
    "", "   ", "\tx", "int x = 1;", "Int X = 1;", "  return 0;", "}",
    std::string(1023, 'p'), std::string(1024, 'q'), std::string(1025, 'r'), std::string(2048, 's'),
    std::string(1500, ' ') + "t",
};

std::string Text(std::mt19937& rng, int lines) {
  const char* const kEnds[] = {"\n", "\r\n", "\r"};
  const bool mixed = rng() % 3 == 0;
  const char* end = kEnds[rng() % 3];
  std::string out;
  for (int k = 0; k < lines; ++k) {
    const std::size_t pick = rng() % (kVocabulary.size() + 8);
    out += pick < kVocabulary.size() ? kVocabulary[pick] : "line " + std::to_string(rng() % 50);
    if (rng() % 500 == 0) out += rng() % 2 ? "a\x1A" "b" : "\x1A";
    out += mixed ? kEnds[rng() % 3] : end;
  }
  return out;
}

// The same bytes but for a few edits, often late, and edits that change the
// bytes but not the lines (a CR LF for an LF) or only their case.
std::string NearlySame(std::mt19937& rng, std::string text) {
  const int edits = static_cast<int>(rng() % 3);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const std::size_t at = rng() % 2 == 0 ? text.size() - 1 - rng() % std::min<std::size_t>(text.size(), 200)
                                          : rng() % text.size();
    switch (rng() % 6) {
      case 0: text.insert(at, "inserted\n"); break;
      case 1: text.erase(at, 1 + rng() % 40); break;
      case 2: text[at] = static_cast<char>(text[at] ^ 0x20); break;  // case, or another byte
      case 3: text.insert(at, "\r"); break;
      case 4: text.insert(at, "\x1A"); break;
      default: text.insert(at, std::string(1024, 'u')); break;
    }
  }
  return text;
}

TEST(EqualStart, ListsAsReadingTheSets) {
  TempDir dir;
  std::mt19937 rng(20270102);
  const char* const kTypes[] = {"Delta", "Chng", "Ovsum", "Long"};
  const char* const kTicks[] = {"Icas", "Fmvl", "Sbsl", "Ieof", "Xtab", "Fscl", "Noss", "Lorl", "Rovr"};
  const Way kLiteral{false, false, false};
  const Way kWays[] = {{true, false, false}, {true, true, false}, {true, true, true}};
  for (int n = 0; n < 160; ++n) {
    std::string oldText = Text(rng, 50 + static_cast<int>(rng() % 900));
    std::string newText = n % 5 == 0 ? oldText : NearlySame(rng, oldText);
    // The end of the files: no last line end, an end-of-file character as
    // the last byte.
    if (n % 7 == 1) newText.pop_back();
    if (n % 11 == 2) (rng() % 2 ? newText : oldText) += "\x1A";
    const std::string newName = dir.Write("new.txt", newText), oldName = dir.Write("old.txt", oldText);
    Case c;
    c.listType = kTypes[n % 4];
    const int32_t kSizes[] = {100, 150, 333, 7999};
    c.setLines = kSizes[rng() % 4];
    for (const char* t : kTicks)
      if (rng() % 3 == 0) c.ticks.emplace_back(t);
    // Now and then an option under which a set's lines are not compared
    // whole or not all read: the files are then read as before.
    switch (n % 13) {
      case 3: c.dpIndex = 6; break;
      case 6: c.ticks.emplace_back("Ccol"), c.ccolStart = "3"; break;
      case 9: c.ticks.emplace_back("Pcmp"), c.newTop = "40"; break;
      default: break;
    }
    const std::string what = "case " + std::to_string(n) + " (" + c.listType + ", sets of " +
                             std::to_string(c.setLines) + ")";
    const Outcome literal = RunWay(newName, oldName, c, kLiteral);
    for (const Way& way : kWays) {
      const Outcome got = RunWay(newName, oldName, c, way);
      const std::string how = what + (way.beside ? ", listed beside" : way.readAhead ? ", read ahead" : "");
      EXPECT_EQ(got.list1, literal.list1) << how << "\n--- read:\n" << Join(literal.list1) << "--- counted:\n"
                                          << Join(got.list1);
      EXPECT_EQ(got.list2, literal.list2) << how;
      EXPECT_EQ(got.messages, literal.messages) << how;
      EXPECT_EQ(got.result, literal.result) << how;
      EXPECT_EQ(got.rc, literal.rc) << how;
      if (!way.beside) {
        EXPECT_EQ(got.statuses, literal.statuses) << how;
      }
    }
    if (HasFailure()) return;
  }
}

// What the counted sets leave to the sets read after them: the longest line
// so far (the Fscl ruler of the first listed set), an end-of-file character
// read past with Ieof (the statistics' warning), the line a set after a cut
// line starts at.
TEST(EqualStart, WhatTheCountedSetsLeaveBehind) {
  TempDir dir;
  std::string lines;
  for (int k = 0; k < 450; ++k) lines += "line " + std::to_string(k) + "\n";
  struct Pair {
    std::string newText, oldText, what;
    std::vector<std::string> ticks;
  };
  const std::string wide = std::string(200, 'w') + "\n";
  const std::string cut = std::string(2500, 'c') + "\r\n";
  const Pair kPairs[] = {
      {wide + lines + "new\n", wide + lines + "old\n", "a wide first line", {"Fscl"}},
      {"a\x1A" "b\n" + lines + "new\n", "a\x1A" "b\n" + lines + "old\n", "an end-of-file character", {"Ieof"}},
      {lines.substr(0, 300) + cut + lines + "x", lines.substr(0, 300) + cut + lines + "y", "a line cut in pieces", {}},
  };
  for (const Pair& p : kPairs) {
    const std::string newName = dir.Write("new.txt", p.newText), oldName = dir.Write("old.txt", p.oldText);
    Case c;
    c.listType = "Delta";
    c.ticks = p.ticks;
    const Outcome literal = RunWay(newName, oldName, c, {false, false, false});
    const Outcome counted = RunWay(newName, oldName, c, {true, false, false});
    EXPECT_EQ(counted.list1, literal.list1) << p.what << "\n--- read:\n" << Join(literal.list1) << "--- counted:\n"
                                            << Join(counted.list1);
  }
}

}  // namespace
}  // namespace lintrova::test
