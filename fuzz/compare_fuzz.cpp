// The sequential compare with every listing type, preference, Dp option,
// compare columns, part compare and compare set size the input chooses. The
// options are first run as given; then a Long listing of the same compare
// (without the options that drop the line references or split the list) is
// checked line by line against a whole-file reading of both inputs.
#include <map>
#include <set>

#include "fuzz_support.h"

namespace lintrova::fuzz {
namespace {

constexpr const char* kDifferences = " INFORM01: The processed files have differences            .";

bool IsChangeFlag(std::string_view line) {
  const std::string_view f = line.substr(0, 4);
  return f == "RN- " || f == "RO- " || f == "I - " || f == "D - " || f == "IM- " || f == "DM- ";
}

std::vector<std::string> ChangeLines(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  for (const auto& l : list)
    if (IsChangeFlag(l)) out.push_back(l);
  return out;
}

struct Counts {
  int32_t matches = 0, reformatted = 0, inserted = 0, deleted = 0, moved = 0;
};

// Every New line listed once (a Dp line as a Dp line, or not at all with
// Xdpl), every Old line that is not a Dp line once, New lines in order, each
// pair of equal compare texts, moved lines listed from both sides.
Counts CheckLong(const Config& c, const Reading& r, const std::vector<std::string>& list) {
  auto fail = [&](const std::string& what) { Fail(what, c, list); };
  std::size_t from = 0;
  while (from < list.size() && list[from].rfind("ID  ", 0) != 0) ++from;
  if (from == list.size()) fail("no ruler in a Long listing");
  const bool xdpl = c.Has("Xdpl"), lorl = c.Has("Lorl"), fmvl = c.Has("Fmvl");
  Counts n;
  std::set<int32_t> newSeen, oldSeen;
  std::map<int32_t, int32_t> movedNew, movedOld;
  int32_t lastNew = 0, lastReformOld = -1;
  std::size_t k = from + 1;
  for (; k < list.size() && list[k] != " "; ++k) {
    const std::string& line = list[k];
    const std::string where = " (listing line " + std::to_string(k + 1) + ")";
    if (line.size() < 97) fail("short listing line" + where);
    const std::string_view flag = std::string_view(line).substr(0, 4);
    const int32_t at85 = NumberAt(line, 85), at104 = NumberAt(line, 104);
    if (flag == "RO- ") {
      if (!lorl) fail("RO- line without Lorl" + where);
      if (at85 != lastReformOld) fail("RO- line not beside its RN- line" + where);
      lastReformOld = -1;
      continue;
    }
    lastReformOld = -1;
    const bool dpLine = flag == "    " && line.compare(91, 11, "DPLINE(NEW)") == 0;
    if (!(flag == "    " || flag == "RN- " || flag == "I - " || flag == "D - " || flag == "IM- " || flag == "DM- "))
      fail("unknown flag" + where);
    const bool hasNew = flag != "D - " && flag != "DM- ";
    const bool hasOld = !dpLine && flag != "I - " && flag != "IM- ";
    if (hasNew) {
      if (!r.newFile.Taken(at85)) fail("New line number outside the compared lines" + where);
      if (at85 <= lastNew) fail("New lines out of order" + where);
      lastNew = at85;
      if (!newSeen.insert(at85).second) fail("New line listed twice" + where);
      if (r.newFile.Dp(at85) != dpLine) fail(dpLine ? "a line listed as Dp that is none" + where
                                                    : "a Dp line listed as compared" + where);
      if (dpLine && xdpl) fail("a Dp line listed with Xdpl" + where);
    }
    if (hasOld) {
      if (!r.oldFile.Taken(at104)) fail("Old line number outside the compared lines" + where);
      if (!oldSeen.insert(at104).second) fail("Old line listed twice" + where);
      if (r.oldFile.Dp(at104)) fail("an Old Dp line listed" + where);
    }
    if (dpLine) continue;
    if (hasNew && hasOld) {
      if (r.newFile.Text(at85) != r.oldFile.Text(at104)) fail("paired lines differ" + where);
      if (flag == "RN- ") {
        ++n.reformatted;
        lastReformOld = at104;
      } else {
        ++n.matches;
      }
    } else if (hasNew) {
      ++n.inserted;
      if (flag == "IM- ") {
        if (!fmvl) fail("IM- line without Fmvl" + where);
        if (!r.oldFile.Taken(at104) || r.oldFile.Dp(at104)) fail("moved to no compared Old line" + where);
        if (r.newFile.Text(at85) != r.oldFile.Text(at104)) fail("moved lines differ" + where);
        movedNew[at85] = at104;
      }
    } else {
      ++n.deleted;
      if (flag == "DM- ") {
        if (!fmvl) fail("DM- line without Fmvl" + where);
        movedOld[at85] = at104;
        ++n.moved;
      }
    }
  }
  if (k == list.size()) fail("Long listing without its end");
  if (movedNew != movedOld) fail("moved pairs not listed from both sides");
  for (int32_t line = r.newFile.skip + 1; line <= r.newFile.skip + r.newFile.Count(); ++line)
    if (!newSeen.count(line) && !(xdpl && r.newFile.Dp(line)))
      fail("New line " + std::to_string(line) + " not listed");
  int32_t oldDp = 0, newDp = 0;
  for (int32_t line = r.oldFile.skip + 1; line <= r.oldFile.skip + r.oldFile.Count(); ++line) {
    if (r.oldFile.Dp(line))
      ++oldDp;
    else if (!oldSeen.count(line))
      fail("Old line " + std::to_string(line) + " not listed");
  }
  for (int32_t line = r.newFile.skip + 1; line <= r.newFile.skip + r.newFile.Count(); ++line) newDp += r.newFile.Dp(line);

  // The statistics count what the listing flags.
  auto expect = [&](std::string_view words, int32_t want) {
    const int32_t got = Statistic(list, words);
    if (got != want)
      fail("statistics \"" + std::string(words) + "\" say " + std::to_string(got) + ", the listing " +
           std::to_string(want));
  };
  expect("Number Of Line Matches", n.matches);
  expect("Reformatted Lines", n.reformatted);
  expect("New File Line Insertions", n.inserted);
  expect("Old File Line Deletions", n.deleted);
  expect("New File Lines Processed", r.newFile.Count() - newDp);
  expect("Old File Lines Processed", r.oldFile.Count() - oldDp);
  if (fmvl) expect("Number of Moved lines detected", n.moved);
  return n;
}

void CheckResult(const Config& c, const Outcome& out, int32_t changes) {
  const bool differs = out.result == std::string(kDifferences).substr(0, 70);
  if (differs != (changes > 0)) Fail("result line does not follow the changes listed", c, out.list1);
  if (out.list1.empty() || out.list1.back().substr(0, 70) != out.result)
    Fail("listing does not end with the result line", c, out.list1);
}

void CheckInput(const Input& in) {
  static const InputFiles files;
  files.Write(in);
  const Config& given = in.config;
  const Outcome first = Run(given, files, false);
  CheckReadAheadAgrees(given, files, false, first);
  if (first.rc == kRunErrorInvalidNumber) {
    if (!first.list1.empty()) Fail("a listing despite an invalid number", given, first.list1);
    return;
  }
  if (first.rc != 0) Fail("run error " + std::to_string(first.rc) + " on readable files", given, first.list1);
  if (given.Has("Sbsl") && first.list1.size() != first.list2.size())
    Fail("side-by-side lists of different lengths", given, first.list1);

  // The checked form: a Long listing with line references, one list, statistics.
  Config c = given;
  c.listType = "Long";
  c.Drop("Fscl");
  c.Drop("Sbsl");
  c.Drop("Noss");
  if (HasTab(in.newBytes) || HasTab(in.oldBytes)) c.Drop("Xtab");  // expanded TABs shift the columns
  const Outcome checked = c.Describe() == given.Describe() ? first : Run(c, files, false);
  const Reading r = ReadWhole(c, files);
  if (!r.ok) Fail("options refused by the whole-file reading", c, checked.list1);
  const Counts n = CheckLong(c, r, checked.list1);
  CheckResult(c, checked, n.reformatted + n.inserted + n.deleted);

  // Any listing type counts the same compare. With TABs kept for the
  // listing (Xtab) the reformat test sees them, so then only the sum of
  // matched and reformatted pairs is the same as without.
  if (!given.Has("Noss")) {
    auto pairs = [](const std::vector<std::string>& list) {
      return Statistic(list, "Number Of Line Matches") + Statistic(list, "Reformatted Lines");
    };
    std::vector<const char*> same = {"New File Line Insertions", "Old File Line Deletions", "Number of Moved lines detected"};
    if (c.Has("Xtab") == given.Has("Xtab")) same.insert(same.end(), {"Number Of Line Matches", "Reformatted Lines"});
    if (pairs(first.list1) != pairs(checked.list1)) Fail("pairs counted otherwise than in Long", given, first.list1);
    for (const char* words : same)
      if (Statistic(first.list1, words) != Statistic(checked.list1, words))
        Fail(std::string("\"") + words + "\" differs from the Long listing's", given, first.list1);
  }
  if (c.Has("Xtab") == given.Has("Xtab"))
    CheckResult(given, first, n.reformatted + n.inserted + n.deleted);
  else if (!given.Has("Noss"))
    CheckResult(given, first, Statistic(first.list1, "Reformatted Lines") + n.inserted + n.deleted);
  // A Chng listing shows every change line of the Long listing.
  if (given.listType == "Chng" && !given.Has("Sbsl") && !given.Has("Fscl") && c.Has("Xtab") == given.Has("Xtab") &&
      ChangeLines(first.list1) != ChangeLines(checked.list1))
    Fail("Chng listing does not show the Long listing's changes", given, first.list1);
}

}  // namespace
}  // namespace lintrova::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  lintrova::fuzz::CheckInput(lintrova::fuzz::Decode(data, size));
  return 0;
}
