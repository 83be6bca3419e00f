// The unordered line-list compare (Clnc) with the listing type, preferences,
// Dp option, compare columns and part compare the input chooses. The options
// are first run as given; then a Long listing of the same compare is checked
// row by row, on both lists, against a whole-file reading of both inputs.
#include <map>

#include "fuzz_support.h"

namespace lintrova::fuzz {
namespace {

// Turns one fuzz input into two files and a configuration, runs the compare on them and fails on
// any listing that contradicts the files. CheckInput drives it: it tests the result of the run as
// given, then has Rows parse both Long lists and CheckLong hold them against the whole-file
// Reading. The counts CheckLong gathers from the rows are then compared with the printed
// statistics, the totals and the result line. The checks go on indexing after a Fail call, so they
// rely on Fail not returning.
struct Row {
  std::string flag;
  int32_t line = 0, partner = 0;  // partner 0: none listed
  // A comment row carries the same blank flag as a match, so the flag alone does not tell them
  // apart.
  bool comment = false;
};

// A line shorter than four characters yields a shorter view and equals none of the flags. Matches
// and comments have a blank flag and are not changes.
bool IsChangeRow(std::string_view line) {
  const std::string_view f = line.substr(0, 4);
  return f == "I - " || f == "D - " || f == "RN- " || f == "RO- " || f == "XN- " || f == "XO- ";
}

// Copies whole lines in list order, so comparing two results also compares line numbers, order and
// repeats.
std::vector<std::string> ChangeRows(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  for (const auto& l : list)
    if (IsChangeRow(l)) out.push_back(l);
  return out;
}

// The rows of one list: after the heading (when there is one), up to the
// blank line or the file line that opens the statistics.
std::vector<Row> Rows(const Config& c, const std::vector<std::string>& list, bool isNew, int32_t width) {
  // The heading is recognised by its second line, and both lines are then skipped; without it the
  // rows start at index 0.
  std::size_t k = list.size() > 1 && list[1].rfind("ID  ", 0) == 0 ? 2 : 0;
  std::vector<Row> rows;
  // Column just after the flag and the text. With width 30 it is 34: a blank at 34, the line
  // number in 35 to 39, and the tail from 40.
  const std::size_t at = 4 + static_cast<std::size_t>(width);
  for (; k < list.size() && list[k] != " " && list[k].rfind("New File = ", 0) != 0 &&
         list[k].rfind("Old File = ", 0) != 0;
       ++k) {
    const std::string& line = list[k];
    const std::string where = std::string(isNew ? " (New" : " (Old") + " list line " + std::to_string(k + 1) + ")";
    Row r;
    r.flag = line.substr(0, 4);
    r.line = NumberAt(line, at + 1);
    // The length is tested first, so neither line[at] nor the substr below can go out of range.
    if (line.size() < at + 6 || line[at] != ' ' || r.line < 0) Fail("row without its line number" + where, c, list);
    const std::string tail = line.substr(at + 6);
    const std::string partnerTail = tail.substr(0, 11);
    // A tail with a partner is exactly 11 characters of wording plus a 5-character number; any
    // other length leaves partner at 0.
    const bool withPartner = tail.size() == 16 && NumberAt(tail, 11) >= 0;
    if (withPartner) r.partner = NumberAt(tail, 11);
    bool ok;
    // A blank flag is either a match, with blank wording and a partner, or a comment. The
    // assignment inside the condition marks the row only once the tail has proved to be "
    // Comment".
    if (r.flag == "    ")
      ok = (withPartner && partnerTail == "           ") || (tail == " Comment" && (r.comment = true));
    else if (r.flag == (isNew ? "I - " : "D - "))
      ok = tail == (isNew ? " Insert" : " Delete");
    else if (r.flag == (isNew ? "RN- " : "RO- "))
      ok = withPartner && partnerTail == (isNew ? "  New-Refm " : "  Old-Refm ");
    else if (r.flag == (isNew ? "XN- " : "XO- "))
      ok = withPartner && (partnerTail == (isNew ? " New-Dupe  " : " Old-Dupe  ") ||
                           partnerTail == (isNew ? " Dup-NRefm " : " Dup-ORefm "));
    else
      ok = false;
    if (!ok) Fail("row of no known form" + where, c, list);
    rows.push_back(r);
  }
  return rows;
}

// Matches and reformatted count pairs, each once although both lists show them; the other fields
// count rows of a single list.
struct Counts {
  int32_t matches = 0, reformatted = 0, inserted = 0, deleted = 0, newDupes = 0, oldDupes = 0;
};

Counts CheckLong(const Config& c, const Reading& r, const Outcome& out) {
  // The text column follows the longest line, held within 30 to 80: a longest line of 12 gives 30,
  // one of 200 gives 80. Rows needs this same width to find the number columns.
  const int32_t width = MinInt(MaxInt(r.longest, 30), 80);
  const std::vector<Row> newRows = Rows(c, out.list1, true, width), oldRows = Rows(c, out.list2, false, width);
  const bool xdpl = c.Has("Xdpl");
  Counts n;
  // Walks the lines of one file in step with its rows, and is run once per side with the roles
  // swapped. Both passes add to the same n, so the totals are complete only after the second.
  auto check = [&](const std::vector<Row>& rows, const FileLines& self, const FileLines& other, bool isNew) {
    const std::vector<std::string>& list = isNew ? out.list1 : out.list2;
    const std::vector<Row>& otherRows = isNew ? oldRows : newRows;
    auto fail = [&](const std::string& what, int32_t line) {
      Fail(what + (isNew ? " (New line " : " (Old line ") + std::to_string(line) + ")", c, list);
    };
    // The row of an other-side line, or null when it is not listed.
    std::map<int32_t, const Row*> byLine;
    for (const Row& o : otherRows) byLine[o.line] = &o;
    std::size_t next = 0;
    for (int32_t line = self.skip + 1; line <= self.skip + self.Count(); ++line) {
      // With Xdpl a Dp line has no row at all, so next must stay where it is.
      if (xdpl && self.Dp(line)) continue;
      // A missing, repeated or misplaced row shows up here as a line number that differs from the
      // expected one.
      if (next == rows.size() || rows[next].line != line) fail("line not listed once and in order", line);
      const Row& row = rows[next++];
      if (row.comment != self.Dp(line)) fail(row.comment ? "listed as a comment" : "a Dp line compared", line);
      if (row.comment) continue;
      const std::string& text = self.Text(line);
      if (row.partner != 0) {
        if (!other.Taken(row.partner) || other.Dp(row.partner)) fail("partner is no compared line", line);
        if (other.Text(row.partner) != text) fail("paired with a line of another text", line);
      }
      const std::string& f = row.flag;
      if (f == "    " || f == "RN- " || f == "RO- ") {
        auto it = byLine.find(row.partner);
        const std::string want = f == "    " ? "    " : isNew ? "RO- " : "RN- ";
        if (it == byLine.end() || it->second->flag != want || it->second->partner != line)
          fail("pair not listed from both sides", line);
        // A match stands on both lists with the same flag, so it is counted from the Old side
        // only. RN- occurs on the New list alone and needs no such test.
        if (f == "    " && !isNew) ++n.matches;
        if (f == "RN- ") ++n.reformatted;
      } else if (f == "XN- " || f == "XO- ") {
        ++(isNew ? n.newDupes : n.oldDupes);
      } else if (f == "I - ") {
        ++n.inserted;
        // Dp lines of the Old file are passed over, as they take no part in the compare and may
        // hold the same text.
        for (int32_t o = other.skip + 1; o <= other.skip + other.Count(); ++o)
          if (!other.Dp(o) && other.Text(o) == text) fail("excluded though the Old file holds its text", line);
      } else {
        // Rows has already refused unknown flags, so only D - is left here.
        ++n.deleted;
      }
    }
    // Rows still unread after the last line belong to no line of the file.
    if (next != rows.size()) fail("rows beyond the lines compared", rows[next].line);
  };
  check(newRows, r.newFile, r.oldFile, true);
  check(oldRows, r.oldFile, r.newFile, false);

  // The count taken from the rows must equal both the printed statistic and the total, so an error
  // shared by those two is still noticed.
  auto expect = [&](std::string_view words, int32_t want, int32_t total) {
    const int32_t got = Statistic(out.list1, words);
    if (got != want || total != want)
      Fail("statistics \"" + std::string(words) + "\" say " + std::to_string(got) + " (totals " +
               std::to_string(total) + "), the listing " + std::to_string(want),
           c, out.list1);
  };
  const TCompareTotals& t = out.totals;
  expect("Number Of Line Matches", n.matches, t.Matches);
  expect("Reformatted Lines", n.reformatted, t.Reformatted);
  expect("New File Line Insertions", n.inserted, t.Inserted);
  expect("Old File Line Deletions", n.deleted, t.Deleted);
  if (t.NewDupes != n.newDupes || t.OldDupes != n.oldDupes) Fail("dupes counted otherwise than listed", c, out.list1);
  return n;
}

void CheckInput(const Input& in) {
  // Built on the first call and kept for later ones; each input is written through it before
  // anything runs.
  static const InputFiles files;
  files.Write(in);
  const Config& given = in.config;
  const Outcome first = Run(given, files, true);
  CheckReadAheadAgrees(given, files, true, first);
  // An invalid number must stop the compare before it lists anything, and leaves nothing further
  // to check.
  if (first.rc == kRunErrorInvalidNumber) {
    if (!first.list1.empty() || !first.list2.empty()) Fail("a listing despite an invalid number", given, first.list1);
    return;
  }
  if (first.rc != 0) Fail("run error " + std::to_string(first.rc) + " on readable files", given, first.list1);
  // Only the first 70 characters are held against the result; the check below compares the last
  // lines of both lists in full.
  if (first.list1.empty() || first.list1.back().substr(0, 70) != first.result)
    Fail("New list does not end with the result line", given, first.list1);
  if (first.list2.empty() || first.list2.back() != first.list1.back())
    Fail("Old list does not end with the result line", given, first.list2);

  // CheckLong reads the rows of the Long type and the statistics after them, so the options that
  // would alter these are taken out of a copy.
  Config c = given;
  c.listType = "Long";
  c.Drop("Fscl");
  c.Drop("Noss");
  if (HasTab(in.newBytes) || HasTab(in.oldBytes)) c.Drop("Xtab");  // expanded TABs shift the columns
  // When nothing had to be changed, the first outcome already is the Long listing and a second run
  // is saved.
  const Outcome checked = c.Describe() == given.Describe() ? first : Run(c, files, true);
  const Reading r = ReadWhole(c, files);
  if (!r.ok) Fail("options refused by the whole-file reading", c, checked.list1);
  const Counts n = CheckLong(c, r, checked);
  // Dupes are left out: with 3 dupes and no other change, the result line must not report
  // differences.
  const bool differs = n.inserted + n.deleted + n.reformatted > 0;
  if (differs != (checked.result.find("have differences") != std::string::npos))
    Fail("result line does not follow the changes listed", c, checked.list1);

  // Any listing type counts the same compare. With TABs kept for the
  // listing (Xtab) the reformat test sees them, so then only the sum of
  // matched and reformatted pairs is the same as without.
  if (!given.Has("Noss")) {
    // For example, 10 matches with 2 reformatted agree with 12 matches and none reformatted.
    auto pairs = [](const std::vector<std::string>& list) {
      return Statistic(list, "Number Of Line Matches") + Statistic(list, "Reformatted Lines");
    };
    std::vector<const char*> same = {"New File Line Insertions", "Old File Line Deletions"};
    if (c.Has("Xtab") == given.Has("Xtab")) same.insert(same.end(), {"Number Of Line Matches", "Reformatted Lines"});
    if (pairs(first.list1) != pairs(checked.list1)) Fail("pairs counted otherwise than in Long", given, first.list1);
    for (const char* words : same)
      if (Statistic(first.list1, words) != Statistic(checked.list1, words))
        Fail(std::string("\"") + words + "\" differs from the Long listing's", given, first.list1);
  }
  // Chng and Delta show every changed row of the Long listing, in order.
  if ((given.listType == "Chng" || given.listType == "Delta") && !given.Has("Fscl") &&
      c.Has("Xtab") == given.Has("Xtab") &&
      (ChangeRows(first.list1) != ChangeRows(checked.list1) || ChangeRows(first.list2) != ChangeRows(checked.list2)))
    Fail("Chng or Delta listing does not show the Long listing's changes", given, first.list1);
}

}  // namespace
}  // namespace lintrova::fuzz

// The return value carries no verdict: it is 0 for every input that gets through, and a broken
// check is reported through Fail.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  lintrova::fuzz::CheckInput(lintrova::fuzz::Decode(data, size));
  return 0;
}
