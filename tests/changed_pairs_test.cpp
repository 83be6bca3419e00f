// Which rows of a real listing are the two lines of a changed pair, and that
// only their text fields are compared.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fake_host.h"
#include "listing/changed_pairs.h"
#include "pipeline/line_list_run.h"

namespace lintrova::test {
namespace {

using Pairs = std::set<std::pair<std::string, std::string>>;

struct ListingCase {
  const char* name;
  const char* type;
  std::vector<const char*> options;
};

class PairedRowTest : public ::testing::TestWithParam<ListingCase> {};

// Two inserts paired with two deletes, three inserts against two deletes
// (not paired: listed as a block of each), one insert against two deletes,
// and a reformatted pair.
TEST_P(PairedRowTest, FindsThePairedChangesAndReformatsOnly) {
  TempDir dir;
  FakeHost host;
  host.listType = GetParam().type;
  for (const char* o : GetParam().options) host.Tick(o);
  host.newName = dir.Write("new", Join({"a", "X1", "X2", "b", "Y1", "Y2", "Y3", "c", "Z1", "d", "p = 1", "e"}));
  host.oldName = dir.Write("old", Join({"a", "x1", "x2", "b", "y1", "y2", "c", "z1", "z2", "d", "p=1", "e"}));
  CompareRun run(host);
  std::string result;
  RunCompare(run, result);

  const MemoryResultList& list = host.list1;
  Pairs found;
  for (std::size_t r = 0; r < list.Count(); ++r) {
    const long long p = PairedRow(list, r);
    if (p < 0) continue;
    // The relation is symmetric and neighbours only.
    ASSERT_EQ(PairedRow(list, static_cast<std::size_t>(p)), static_cast<long long>(r)) << list.Line(r);
    ASSERT_EQ(p > static_cast<long long>(r) ? p - 1 : p + 1, static_cast<long long>(r));
    if (p > static_cast<long long>(r))
      found.emplace(ReportTextField(list.Line(r), false),
                    ReportTextField(list.Line(static_cast<std::size_t>(p)), false));
  }
  Pairs expected = {{"X1", "x1"}, {"X2", "x2"}};
  for (const char* o : GetParam().options)
    if (std::string(o) == "Lorl") expected.emplace("p = 1", "p=1");
  EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Listings, PairedRowTest,
                         ::testing::Values(ListingCase{"Long", "Long", {}}, ListingCase{"LongLorl", "Long", {"Lorl"}},
                                           ListingCase{"ChngLorl", "Chng", {"Lorl"}},
                                           ListingCase{"DeltaLorl", "Delta", {"Lorl"}},
                                           ListingCase{"FullSource", "Long", {"Fscl", "Lorl"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A line-list listing's lists are not level: its reformatted line is paired
// with the line its reference fields name, in each listing type, and only
// its narrowed text field is compared.
TEST(LineListPairs, ReformattedLineFindsItsPartnerByNumber) {
  for (const char* type : {"Long", "Chng", "Delta"}) {
    for (bool fullSource : {false, true}) {
      TempDir dir;
      FakeHost host;
      host.listType = type;
      host.Tick("Clnc");
      host.Tick("Icas");  // matches "B b" with "b  b"; the listing still sees the case
      if (fullSource) host.Tick("Fscl");
      host.newName = dir.Write("new", Join({"A", "Z", "B b", "C", "d"}));
      host.oldName = dir.Write("old", Join({"d", "b  b", "C", "x"}));
      CompareRun run(host);
      std::string result;
      RunLineListCompare(run, result);
      int marked = 0;
      for (const auto& [list, other, rule] : {std::tuple{&host.list1, &host.list2, ColorRule::Left},
                                               std::tuple{&host.list2, &host.list1, ColorRule::Right}}) {
        for (std::size_t r = 0; r < list->Count(); ++r) {
          const auto stretches = RowStretches(rule, *list, other, r, fullSource, false);
          const std::string_view line = list->Line(r);
          if (line.substr(0, 3) == "RN-" && !fullSource) {
            EXPECT_EQ(stretches, (std::vector<TextStretch>{{4, 5}})) << type << ": " << line;
            ++marked;
          } else if (line.substr(0, 3) == "RO-" && !fullSource) {
            EXPECT_EQ(stretches, (std::vector<TextStretch>{{4, 6}})) << type << ": " << line;
            ++marked;
          } else {
            EXPECT_TRUE(stretches.empty()) << type << ": " << line;
          }
        }
      }
      EXPECT_EQ(marked, fullSource ? 0 : 2) << type;
    }
  }
}

TEST(PairDiff, ComparesTheTextFieldsOnly) {
  const std::string pad(77, ' ');
  // Line numbers and change words differ too; only "c"/"d" are marked.
  const std::string newLine = "I - abc" + pad + " 00002 INSERT(NEW)          1    ";
  const std::string oldLine = "D - abd" + pad + "       DELETED(OLD) 00007   1    ";
  const CharDiffResult r = PairDiff(newLine, oldLine, false);
  ASSERT_TRUE(r.Compared);
  EXPECT_EQ(r.NewStretches, (std::vector<TextStretch>{{6, 7}}));
  EXPECT_EQ(r.OldStretches, (std::vector<TextStretch>{{6, 7}}));
  // A full-source line has no reference fields: its text runs to the end,
  // and the blanks that end it are not compared.
  const CharDiffResult full = PairDiff("RN- a = 1;  ", "RO- a=1;", true);
  EXPECT_EQ(full.NewStretches, (std::vector<TextStretch>{{5, 6}, {7, 8}}));
  EXPECT_TRUE(full.OldStretches.empty());
  // Each line is decoded by itself: a Latin-1 line against a UTF-8 one.
  const CharDiffResult mixed = PairDiff("RN- caf\xc3\xa9 !", "RO- caf\xe9?", true);
  EXPECT_EQ(mixed.NewStretches, (std::vector<TextStretch>{{9, 11}}));
  EXPECT_EQ(mixed.OldStretches, (std::vector<TextStretch>{{8, 9}}));
}

TEST(OppositeRows, InsertBesideDeleteAndTheTwoReformatLines) {
  EXPECT_TRUE(OppositeRowsPaired("I - a", "D - b"));
  EXPECT_TRUE(OppositeRowsPaired("RN- a", "RO- b"));
  EXPECT_FALSE(OppositeRowsPaired("RN- a", " "));
  EXPECT_FALSE(OppositeRowsPaired("IM- a", "DM- a"));
  EXPECT_FALSE(OppositeRowsPaired("    a", "    a"));
  EXPECT_FALSE(OppositeRowsPaired("XN- a", "XO- a"));
}

}  // namespace
}  // namespace lintrova::test
