// The changed characters of a pair as the viewers show them: which
// characters of each row are highlighted, in the single list and in both
// lists of the side-by-side view, and what the list paints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <string>
#include <utility>
#include <vector>

#include "ui/legend_window.h"
#include "ui/result_model.h"
#include "ui/side_by_side_viewer.h"
#include "ui/single_list_viewer.h"
#include "ui/viewer_api.h"

namespace lintrova::ui {
namespace {

using Stretches = std::vector<std::pair<int, int>>;

void Settle() {
  for (int k = 0; k < 3; ++k) QApplication::processEvents();
}

// A text with its changed characters in brackets: "x = [2];".
struct Marked {
  std::string bytes;
  Stretches stretches;  // positions in the shown text of a row of number `row`
};

Marked Parse(const std::string& marked, int head) {
  Marked out;
  auto position = [&] { return head + static_cast<int>(QString::fromUtf8(out.bytes.c_str()).size()); };
  for (char c : marked) {
    if (c == '[')
      out.stretches.emplace_back(position(), 0);
    else if (c == ']')
      out.stretches.back().second = position();
    else
      out.bytes += c;
  }
  return out;
}

// A listing line of the given flag: the text padded to 80 and a reference
// field, or the text alone for a full-source listing.
std::string Line(const char* flag, const std::string& text, bool fullSource, const char* refs) {
  if (fullSource) return flag + text;
  return flag + text + std::string(text.size() < 80 ? 80 - text.size() : 0, ' ') + refs;
}

MemoryResultList List(const std::vector<std::string>& lines) {
  MemoryResultList list;
  for (const auto& l : lines) list.AppendAlways(l);
  return list;
}

struct PairCase {
  const char* name;
  std::string newMarked;
  std::string oldMarked;
  bool fullSource = false;
};

class ViewerHighlights : public ::testing::TestWithParam<PairCase> {};

// Row 1 holds "   2  " and the flag before the text: 10 characters.
constexpr int kHead = 10;

TEST_P(ViewerHighlights, SingleListMarksBothLinesOfAReformat) {
  const PairCase& c = GetParam();
  const Marked n = Parse(c.newMarked, kHead), o = Parse(c.oldMarked, kHead);
  MemoryResultList list = List({"    unchanged", Line("RN- ", n.bytes, c.fullSource, " 00002 REFORM(NEW)  00002   1    "),
                                Line("RO- ", o.bytes, c.fullSource, " 00002 REFORM(OLD)  00002"), "    after"});
  ViewerSettings settings;
  TFrmChgFlag legend;
  TFrmSingle viewer(settings, &legend);
  SingleViewRequest r;
  r.list1 = &list;
  r.fscl = c.fullSource;
  viewer.Prepare(r);
  const ResultModel* model = viewer.VLbListbox1->Model();
  EXPECT_EQ(model->RowHighlights(1), n.stretches);
  EXPECT_EQ(model->RowHighlights(2), o.stretches);
  EXPECT_TRUE(model->RowHighlights(0).empty());
  EXPECT_TRUE(model->RowHighlights(3).empty());
}

TEST_P(ViewerHighlights, SideBySideMarksTheRowsOppositeEachOther) {
  const PairCase& c = GetParam();
  const Marked n = Parse(c.newMarked, kHead), o = Parse(c.oldMarked, kHead);
  MemoryResultList left = List({"    same", Line("I - ", n.bytes, c.fullSource, " 00002 INSERT(NEW)          1    ")});
  MemoryResultList right = List({"    same", Line("D - ", o.bytes, c.fullSource, "       DELETED(OLD) 00002   1    ")});
  ViewerSettings settings;
  TFrmChgFlag legend;
  TFrmVSplit viewer(settings, &legend);
  SplitViewRequest r;
  r.list1 = &left;
  r.list2 = &right;
  r.fscl = c.fullSource;
  viewer.Prepare(r);
  EXPECT_EQ(viewer.VsListbox2->Model()->RowHighlights(1), n.stretches);
  EXPECT_EQ(viewer.VsListbox3->Model()->RowHighlights(1), o.stretches);
  // The rows of a line-list listing are not opposite each other.
  r.clnc = true;
  viewer.Prepare(r);
  EXPECT_TRUE(viewer.VsListbox2->Model()->RowHighlights(1).empty());
  EXPECT_TRUE(viewer.VsListbox3->Model()->RowHighlights(1).empty());
}

// After a line-list compare the reformatted line is paired with the line
// of the other list that its reference fields name, on another row.
TEST(ViewerHighlights, LineListPairsByTheirReferences) {
  const std::string pad(26, ' ');
  MemoryResultList left = List({"I - A   " + pad + " 00001 Insert", "RN- B b " + pad + " 00002  New-Refm 00001"});
  MemoryResultList right = List({"RO- b  b" + pad + " 00001  Old-Refm 00002"});
  ViewerSettings settings;
  TFrmChgFlag legend;
  TFrmVSplit viewer(settings, &legend);
  SplitViewRequest r;
  r.list1 = &left;
  r.list2 = &right;
  r.clnc = true;
  viewer.Prepare(r);
  EXPECT_EQ(viewer.VsListbox2->Model()->RowHighlights(1), (Stretches{{kHead, kHead + 1}}));
  EXPECT_EQ(viewer.VsListbox3->Model()->RowHighlights(0), (Stretches{{kHead, kHead + 2}}));
  EXPECT_TRUE(viewer.VsListbox2->Model()->RowHighlights(0).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ViewerHighlights,
    ::testing::Values(PairCase{"OneCharacterChanged", "total = [2];", "total = [1];"},
                      PairCase{"Insertion", "call(a, [b, ]c)", "call(a, c)"},
                      PairCase{"Deletion", "call(a)", "call(a[, b])"},
                      PairCase{"BlanksOnly", "a[ ]=[ ]1", "a=1"},
                      PairCase{"Utf8Characters", "gr[\xc3\xbc]\xc3\x9f \xe2\x82\xac[1]", "gr[ue]\xc3\x9f \xe2\x82\xac[2]"},
                      PairCase{"FullSourceLine", "x = [new]", "x = [old]", true},
                      // Past the character compare's limit nothing is marked.
                      PairCase{"PastTheCutOff", std::string(5000, 'a') + "b", std::string(5000, 'a') + "c", true}),
    [](const auto& info) { return std::string(info.param.name); });

// What the list paints: the changed blank in a tint of the row's colour,
// the unchanged blank in the list's background; the box turns it off and
// keeps the choice in the settings.
TEST(ViewerHighlights, ThePaintedRowAndTheCheckBox) {
  MemoryResultList list = List({"    first", Line("RN- ", "a = b", false, " 00002 REFORM(NEW)  00002   1    "),
                                Line("RO- ", "a= b", false, " 00002 REFORM(OLD)  00002")});
  ViewerSettings settings;
  TFrmChgFlag legend;
  TFrmSingle viewer(settings, &legend);
  SingleViewRequest r;
  r.list1 = &list;
  viewer.Prepare(r);
  viewer.resize(627, 450);
  viewer.show();
  Settle();
  ResultView* view = viewer.VLbListbox1;
  const QModelIndex index = view->Model()->index(1, 0);
  const QString text = index.data(Qt::DisplayRole).toString();
  const QRect rect = view->visualRect(index);
  const QFontMetrics fm(view->font());
  auto pixelAt = [&](int position) {
    const QImage image = view->viewport()->grab().toImage();
    const int x0 = rect.left() + 3 + fm.horizontalAdvance(text.left(position));
    const int x1 = rect.left() + 3 + fm.horizontalAdvance(text.left(position + 1));
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>((x0 + x1) / 2 * ratio), static_cast<int>(rect.center().y() * ratio));
  };
  const QColor base = view->palette().color(QPalette::Base);
  const int changedBlank = kHead + 1, unchangedBlank = kHead + 3;
  EXPECT_EQ(pixelAt(changedBlank), HighlightTint(colors::kBlue, base));
  EXPECT_EQ(pixelAt(unchangedBlank), base);

  ASSERT_TRUE(viewer.LsCkCharHilite->isChecked());
  viewer.LsCkCharHilite->click();
  Settle();
  EXPECT_FALSE(settings.CharHighlights);
  EXPECT_EQ(pixelAt(changedBlank), base);
  // The next showing starts from the setting.
  viewer.Prepare(r);
  EXPECT_FALSE(viewer.LsCkCharHilite->isChecked());
  EXPECT_TRUE(view->Model()->RowHighlights(1).empty());
}

}  // namespace
}  // namespace lintrova::ui
