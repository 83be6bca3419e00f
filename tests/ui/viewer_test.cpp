// The two result viewers: row texts and colours, change navigation, find,
// top and bottom, scroll linking, settings, legend, and plain printing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <vector>

#include "ui/legend_window.h"
#include "ui/listing_printer.h"
#include "ui/listing_save.h"
#include "ui/result_model.h"
#include "ui/side_by_side_viewer.h"
#include "ui/single_list_viewer.h"
#include "ui/viewer_api.h"

namespace lintrova::ui {
namespace {

// The lines are appended in order, so a row's index in the list equals its position in the vector,
// and tests can name rows by counting the literals they pass.
MemoryResultList MakeList(const std::vector<std::string>& lines) {
  MemoryResultList list;
  for (const auto& l : lines) list.AppendAlways(l);
  return list;
}

MemoryResultList Numbered(int count, const char* prefix = "    line ") {
  MemoryResultList list;
  for (int i = 0; i < count; ++i) list.AppendAlways(prefix + std::to_string(i));
  return list;
}

// Handling one event can post further ones, such as a layout request after a show or resize, so a
// single pass may leave geometry unfinished. Three passes are a fixed bound, not a wait for some
// condition.
void Settle() {
  for (int k = 0; k < 3; ++k) QApplication::processEvents();
}

// ---------------------------------------------------------------------------
// Row texts and colours

TEST(RowText, NumberIsRightAlignedInFourThenTwoBlanks) {
  // 12000 rows are needed to reach a five-digit number. "12000" is wider than the four columns, so
  // it is written in full and pushes its line one place to the right instead of losing a digit.
  MemoryResultList list = Numbered(12000, "I - x");
  EXPECT_EQ(RowBytes(ColorRule::Single, &list, 0), "   1  I - x0");
  EXPECT_EQ(RowBytes(ColorRule::Single, &list, 9998), "9999  I - x9998");
  EXPECT_EQ(RowBytes(ColorRule::Single, &list, 11999), "12000  I - x11999");
}

TEST(RowText, IndexOutsideTheListGivesEachListsErrorText) {
  MemoryResultList list = MakeList({"a"});
  // The list has one row, so 0 is its one valid index. The indexes -1, 5 and 1 cover a value below
  // the range, one far past it and the first one past the end. Each gives an error text in place
  // of the row, with the index quoted after a blank.
  EXPECT_EQ(RowBytes(ColorRule::Single, &list, -1),
            "*** Orpheus VCL Program Error  - Negative index\" -1\" to GetItem*** ");
  EXPECT_EQ(RowBytes(ColorRule::Left, &list, 5), "*** Orpheus VCL Program Error  - Invalid index\" 5\" to GetItem*** ");
  EXPECT_EQ(RowBytes(ColorRule::Right, &list, 1), "*** Orpheus VCL Program Error  - Improper index\" 1\" to GetItem*** ");
  // A row that does not exist still has a colour. Green is not expected by any case of
  // LineColorTest, so it sets such a row apart from the ones that hold a line.
  EXPECT_EQ(RowColor(ColorRule::Single, &list, 1), colors::kGreen);
  EXPECT_EQ(RowColor(ColorRule::Right, &list, -1), colors::kGreen);
}

TEST(RowText, BytesAboveAsciiShowAsOneCharacterEach) {
  MemoryResultList list = MakeList({std::string("    caf\xe9")});
  const QString text = RowText(ColorRule::Single, &list, 0);
  EXPECT_EQ(text.size(), 6 + 8);
  EXPECT_EQ(text.back(), QChar(0xe9));
}

TEST(RowText, EachLineIsUtf8WhenValidElseLatin1) {
  // "café €" in UTF-8, the same word in Latin-1 beside it, then valid again.
  MemoryResultList list = MakeList({"I - caf\xc3\xa9 \xe2\x82\xac", "D - caf\xe9 \x80", "    \xc3\xa9"});
  ResultModel model(ColorRule::Single);
  model.SetList(&list);
  // The choice is made for a whole line: in row 2 the byte E9 followed by a blank breaks UTF-8, so
  // 80 is read as Latin-1 too and becomes U+0080, not a euro sign. Row 3 decodes as UTF-8 again,
  // so a fallback on one line does not carry over to the next.
  const QString shown[] = {QStringLiteral("   1  I - caf\u00e9 \u20ac"), QStringLiteral("   2  D - caf\u00e9 \u0080"),
                           QStringLiteral("   3      \u00e9")};
  for (int r = 0; r < 3; ++r) EXPECT_EQ(model.data(model.index(r, 0), Qt::DisplayRole).toString(), shown[r]) << r;
}

// The line is given without its number column, so the flag stands at its first character, as
// LineColor expects it.
struct ColorCase {
  ColorRule rule;
  const char* line;
  QColor color;
};

class LineColorTest : public ::testing::TestWithParam<ColorCase> {};

// The line is printed on failure because many cases share this one body, and the text helps to
// tell which of them broke.
TEST_P(LineColorTest, ColourByFlagAndHeadings) {
  const auto& c = GetParam();
  EXPECT_EQ(LineColor(c.rule, c.line), c.color) << c.line;
}

// The same flag can change colour with the rule: "XN-" is black under Single but red under Left,
// and "RN-" is blue under Single but teal under Left. Left leaves "D - " black and Right leaves "I
// - " black. Matching is by exact letter case and needs more than the first letter, so "d - " and
// a lone "D" stay black.
INSTANTIATE_TEST_SUITE_P(
    Rules, LineColorTest,
    ::testing::Values(
        ColorCase{ColorRule::Single, "D - 00001 text", colors::kRed},
        ColorCase{ColorRule::Single, "DM- x", colors::kRed}, ColorCase{ColorRule::Single, "RO- x", colors::kRed},
        ColorCase{ColorRule::Single, "I - x", colors::kBlue}, ColorCase{ColorRule::Single, "IM- x", colors::kBlue},
        ColorCase{ColorRule::Single, "RN- x", colors::kBlue},
        ColorCase{ColorRule::Single, "Lintrova COMPARE TOTALS AND STATISTICS SECTION", colors::kBlue},
        ColorCase{ColorRule::Single, "New File = a.txt", colors::kBlue},
        ColorCase{ColorRule::Single, "Old File = b.txt", colors::kRed},
        ColorCase{ColorRule::Single, "d - lower case", colors::kBlack},
        ColorCase{ColorRule::Single, "D", colors::kBlack}, ColorCase{ColorRule::Single, "", colors::kBlack},
        ColorCase{ColorRule::Single, "Lintrova", colors::kBlack},  // shorter than "Lintrova "
        ColorCase{ColorRule::Single, "XN- x", colors::kBlack},
        ColorCase{ColorRule::Left, "I - x", colors::kBlue}, ColorCase{ColorRule::Left, "IM- x", colors::kBlue},
        ColorCase{ColorRule::Left, "XN- x", colors::kRed},  // the legend shows it blue
        ColorCase{ColorRule::Left, "RN- x", colors::kTeal}, ColorCase{ColorRule::Left, "XR- x", colors::kTeal},
        ColorCase{ColorRule::Left, "*** x", colors::kPurple}, ColorCase{ColorRule::Left, "D - x", colors::kBlack},
        ColorCase{ColorRule::Left, "Old File = x", colors::kRed},
        ColorCase{ColorRule::Right, "D - x", colors::kRed}, ColorCase{ColorRule::Right, "DM- x", colors::kRed},
        ColorCase{ColorRule::Right, "XO- x", colors::kBlue}, ColorCase{ColorRule::Right, "RO- x", colors::kMaroon},
        ColorCase{ColorRule::Right, "XR- x", colors::kMaroon}, ColorCase{ColorRule::Right, "*** x", colors::kPurple},
        ColorCase{ColorRule::Right, "I - x", colors::kBlack},
        ColorCase{ColorRule::Right, "Lintrova x", colors::kBlue}));

TEST(ResultModel, SuppliesTextAndColourOnDemand) {
  MemoryResultList list = MakeList({"    same", "D - gone"});
  ResultModel model(ColorRule::Single);
  // The model is given the list's address and asks it for rows later, so the list must outlive
  // that use. Declaring it before the model gives that order, since locals are destroyed in
  // reverse.
  model.SetList(&list);
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("   2  D - gone"));
  EXPECT_EQ(model.data(model.index(1, 0), Qt::ForegroundRole).value<QColor>(), colors::kRed);
  list.AppendAlways("I - new");  // nothing cached: the next request sees the list as it is
  EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("   1      same"));
}

// ---------------------------------------------------------------------------
// Change navigation

// Rows 0-3 heading lines, then blocks of changes between unchanged lines.
MemoryResultList NavigationListing() {
  // The expected numbers in NavigationTest and in the arrow button test are positions in this
  // listing. Adding or removing a line shifts every target after it, so those numbers must be
  // changed along with it.
  return MakeList({
      "Lintrova heading",  // 0
      "New File = a",      // 1
      "Old File = b",      // 2
      "I - on row 3",      // 3: never the first target of Next
      "    same",          // 4
      "I - a1",            // 5
      "I - a2",            // 6
      "I - a3",            // 7
      "D - b1",            // 8
      "D - b2",            // 9
      "    same",          // 10
      "RN- c1",            // 11
      "RO- c2",            // 12
      "ID  heading",       // 13
      "XN- plain change",  // 14
      "    same",          // 15
  });
}

// As the selected row, -1 means that nothing is selected; as a result, it means that there is no
// change to go to in that direction.
struct NavCase {
  int selected;
  int next;
  int previous;
};

class NavigationTest : public ::testing::TestWithParam<NavCase> {};

// Both directions are asked from the same selected row, since they are not mirror images: Next
// stops at the first row of a run of inserts or deletes, Previous at the last row of the run
// before.
TEST_P(NavigationTest, NextAndPreviousChange) {
  MemoryResultList list = NavigationListing();
  const auto& c = GetParam();
  EXPECT_EQ(NextChange(&list, c.selected), c.next) << "selected " << c.selected;
  EXPECT_EQ(PreviousChange(&list, c.selected), c.previous) << "selected " << c.selected;
}

// Traced from row 6, inside the inserts 5 to 7: Next skips the rest of its own side and gives 8,
// the first delete. Previous skips row 5 for the same reason, passes the unchanged row 4 and gives
// 3. From row 8 Previous gives 7, the last insert, not 5.
INSTANTIATE_TEST_SUITE_P(Cases, NavigationTest,
                         ::testing::Values(NavCase{-1, 5, 14},  // nothing selected: Next from row 4, Previous from the end
                                           NavCase{0, 5, -1},   // rows 0-2 restart Next at row 4
                                           NavCase{2, 5, -1},   // Previous never reaches rows 0 to 2
                                           NavCase{3, 5, -1},   // the unchanged row 4 ends the side of row 3
                                           NavCase{5, 8, 3},    // first insert -> first delete
                                           NavCase{6, 8, 3},
                                           NavCase{8, 11, 7},  // first delete -> next block; back to the last insert
                                           NavCase{9, 11, 7},
                                           NavCase{11, 12, 9},  // RN- is the insert side, RO- the delete side
                                           NavCase{12, 14, 11},  // "ID " breaks the block
                                           NavCase{14, -1, 12},  // nothing further: no change
                                           NavCase{15, -1, 14}));

TEST(Navigation, EmptyListHasNoTarget) {
  MemoryResultList list;
  // With nothing selected, Next would begin at row 4 and Previous at the end of the list. An empty
  // list has neither row, so both must answer -1 without reading one.
  EXPECT_EQ(NextChange(&list, -1), -1);
  EXPECT_EQ(PreviousChange(&list, -1), -1);
}

// ---------------------------------------------------------------------------
// The single-list viewer

struct SingleFixture {
  // Members are constructed in the order they are declared, so settings and legend must stand
  // before viewer, whose initializer uses both. The reverse order of destruction also takes the
  // viewer down before the legend.
  ViewerSettings settings;
  TFrmChgFlag legend;
  TFrmSingle viewer{settings, &legend};
  std::vector<QString> messages;
  MemoryResultList list;
  // The list is moved into the fixture first, because the request points at the member and not at
  // the argument. The message callback holds this as well, so the fixture has to stay where it was
  // built.
  explicit SingleFixture(MemoryResultList l) : list(std::move(l)) {
    // Messages are recorded instead of shown. A real message box would wait for a user and hold up
    // the test.
    viewer.dialogs.showMessage = [this](const QString& m) { messages.push_back(m); };
    SingleViewRequest r;
    r.list1 = &list;
    r.title = QStringLiteral("  Lintrv32  V4.2  Line Compare - (Source + Single Inserts/Deletes) - x");
    r.header = QStringLiteral("Ref# ID   ----+----1");
    r.newName = QStringLiteral("/tmp/new.txt");
    r.oldName = QStringLiteral("/tmp/old.txt");
    viewer.Prepare(r);
    viewer.resize(627, 450);
    viewer.show();
    // Scroll positions and visible rows depend on the finished layout, so the events from resizing
    // and showing are handled before a test asks for them.
    Settle();
  }
  // The legend moves under the viewer that shows it; take it back first.
  ~SingleFixture() { legend.setParent(nullptr); }
  // The value is a row index from 0, one less than the number shown beside the row.
  int Selected() const { return viewer.VLbListbox1->SelectedRow(); }
  // The dialog does not exist until the Find button is first pressed, and later calls reuse it.
  // Text and direction must be set before the click on Find Next, which runs the search. The
  // search goes on from the selected row, so the result of one call depends on the call before it.
  void Find(const QString& text, bool down) {
    if (!viewer.FindDialog1) viewer.LsButFind->click();
    viewer.FindDialog1->SetText(text);
    viewer.FindDialog1->SetDown(down);
    viewer.FindDialog1->findNextButton->click();
  }
};

TEST(SingleViewer, PrepareSelectsRowZeroAndShowsTheNames) {
  SingleFixture f(NavigationListing());
  EXPECT_EQ(f.Selected(), 0);
  EXPECT_EQ(f.viewer.VLbListbox1->TopRow(), 0);
  EXPECT_EQ(f.viewer.NFName->text(), QStringLiteral("/tmp/new.txt"));
  EXPECT_EQ(f.viewer.windowTitle(), QStringLiteral("Lintrova32 -  Single Listbox Display of Comparison Results "));
  // Being the default button, Return would take an Enter pressed elsewhere in the window, which is
  // why the size box has a test of its own for that key.
  EXPECT_TRUE(f.viewer.LsButReturn->isDefault());
}

TEST(SingleViewer, ArrowButtonsStepThroughTheBlocks) {
  SingleFixture f(NavigationListing());
  f.viewer.BitChngDown->click();
  EXPECT_EQ(f.Selected(), 5);
  f.viewer.BitChngDown->click();
  EXPECT_EQ(f.Selected(), 8);
  f.viewer.BitChngDown->click();
  EXPECT_EQ(f.Selected(), 11);
  // Up is not the reverse of Down: Down went from 8 to 11, but Up from 11 stops at 9, the last row
  // of the delete side it enters.
  f.viewer.BitChngUp->click();
  EXPECT_EQ(f.Selected(), 9);
  f.viewer.VLbListbox1->SelectRow(15);
  f.viewer.BitChngDown->click();  // no target: stays, no message
  EXPECT_EQ(f.Selected(), 15);
  EXPECT_TRUE(f.messages.empty());
}

TEST(SingleViewer, ToTopAndToBtm) {
  SingleFixture f(Numbered(500));
  f.viewer.LsButBtm->click();
  EXPECT_EQ(f.Selected(), 499);
  // The exact top row depends on the font and the window height, so the test only asks that the
  // list has scrolled near its end.
  EXPECT_GT(f.viewer.VLbListbox1->TopRow(), 400);
  f.viewer.LsButTop->click();
  EXPECT_EQ(f.Selected(), 0);
  EXPECT_EQ(f.viewer.VLbListbox1->TopRow(), 0);
}

// Out-of-range rows go to the nearest end instead of being refused: with ten rows, 50 selects 9
// and -3 selects 0.
TEST(SingleViewer, SelectingIsClampedToTheList) {
  SingleFixture f(Numbered(10));
  f.viewer.VLbListbox1->SelectRow(50);
  EXPECT_EQ(f.Selected(), 9);
  f.viewer.VLbListbox1->SelectRow(-3);
  EXPECT_EQ(f.Selected(), 0);
}

TEST(SingleViewer, FindDownUpAndNotFound) {
  // The search leaves out the selected row and does not wrap round. From row 1 "BeTa" therefore
  // finds row 3 and not row 1 again, and a further search down reports failure although row 1
  // still matches. A failed search leaves the selection where it was.
  SingleFixture f(MakeList({"    alpha", "    Beta", "    gamma", "    BETA again"}));
  f.Find(QStringLiteral("beta"), true);  // letter case does not matter
  EXPECT_EQ(f.Selected(), 1);
  f.Find(QStringLiteral("BeTa"), true);
  EXPECT_EQ(f.Selected(), 3);
  f.Find(QStringLiteral("beta"), true);  // nothing below
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0], QStringLiteral("Text Not Found"));
  EXPECT_EQ(f.Selected(), 3);
  f.Find(QStringLiteral("alpha"), false);
  EXPECT_EQ(f.Selected(), 0);
  f.Find(QStringLiteral("alpha"), false);  // nothing above row 0
  EXPECT_EQ(f.messages.size(), 2u);
  EXPECT_EQ(f.Selected(), 0);
}

TEST(SingleViewer, FindSearchesTheRowNumbersAndDoesNotTrim) {
  SingleFixture f(Numbered(30, "    x"));
  // Row index 11 shows number 12 but holds "x11", while "x12" is on index 12. Landing on 11 shows
  // that the match came from the number column and not from the line.
  f.Find(QStringLiteral("  12  "), true);  // the number column of row 12
  EXPECT_EQ(f.Selected(), 11);
  f.Find(QStringLiteral(" x"), true);  // a leading blank is kept: still matches the next row
  EXPECT_EQ(f.Selected(), 12);
  EXPECT_TRUE(f.messages.empty());
}

TEST(SingleViewer, FindOnAnEmptyListingIsNotFound) {
  // The braces matter: with round brackets this would declare a function named f instead of
  // creating the fixture.
  SingleFixture f{MemoryResultList()};
  f.Find(QStringLiteral("a"), true);
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0], QStringLiteral("Text Not Found"));
}

TEST(SingleViewer, FontSizeBoxRefusesANonNumber) {
  SingleFixture f(Numbered(5));
  f.viewer.LsCBLBFontSz->setCurrentText(QStringLiteral("12"));
  // Setting the text does not by itself apply it here, so the handler is called directly. It
  // accepts "12"; for "1x" it reports the text once and keeps the size already in use.
  f.viewer.LsCBLBFontSzChange();
  EXPECT_EQ(f.viewer.VLbListbox1->FontSize(), 12);
  EXPECT_GE(f.viewer.VLbListbox1->RowHeight(), 14);
  f.viewer.LsCBLBFontSz->setCurrentText(QStringLiteral("1x"));
  f.viewer.LsCBLBFontSzChange();
  EXPECT_EQ(f.viewer.VLbListbox1->FontSize(), 12);
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0], QStringLiteral("'1x' is not a valid integer value"));
}

// Enter applies a typed size and leaves the viewer open, though Return is
// the viewer's default button.
TEST(SingleViewer, EnterInTheSizeBoxOnlyAppliesTheSize) {
  SingleFixture f(Numbered(5));
  QLineEdit* edit = f.viewer.LsCBLBFontSz->lineEdit();
  edit->setFocus();
  // Typed characters replace a selection. Without this the two digits would be added to the size
  // already in the box.
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("11"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(f.viewer.VLbListbox1->FontSize(), 11);
  EXPECT_TRUE(f.viewer.isVisible());
  EXPECT_TRUE(f.messages.empty());
}

// Home and End move to the first and last row; a selected row is marked
// across the whole width of a list wider than its text.
TEST(SingleViewer, HomeEndAndAFullWidthSelection) {
  SingleFixture f(Numbered(40));
  ResultView* view = f.viewer.VLbListbox1;
  view->setFocus();
  QTest::keyClick(view, Qt::Key_End);
  EXPECT_EQ(f.Selected(), 39);
  QTest::keyClick(view, Qt::Key_Home);
  EXPECT_EQ(f.Selected(), 0);
  f.viewer.resize(3000, 450);
  // The column is widened through events that follow the resize, so they must be handled before
  // its width is compared with the viewport's.
  Settle();
  EXPECT_GE(view->columnWidth(0), view->viewport()->width());
}

// The Find dialog's label carries the Alt+N mnemonic of its field, and the
// viewers' message boxes are titled as the main window's are, wide enough
// to show the title.
TEST(SingleViewer, FindLabelMnemonicAndMessageTitle) {
  SingleFixture f(Numbered(3));
  f.viewer.LsButFind->click();
  FindDialog* find = f.viewer.FindDialog1;
  ASSERT_NE(find, nullptr);
  Settle();
  find->activateWindow();
  // A window becomes active some time after the request, and the mnemonic works only in the active
  // window. The test therefore waits up to two seconds and stops here if activation does not come.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == find; }, 2000));
  // Focus is first moved away from the field. Otherwise the field could have had it from the
  // start, and the check after Alt+N would prove nothing.
  find->findNextButton->setFocus();
  QTest::keyClick(find, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(find->edit->hasFocus());
  find->hide();

  QString title;
  int width = 0;
  // The timer is set before the box opens because showMessage does not return until the box is
  // closed. It fires inside the box's own event loop, reads title and width, and then accepts the
  // box; without that accept the test would hang.
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      title = box->windowTitle();
      width = box->width();
      box->accept();
    }
  });
  // The default dialogs are used here in place of the fixture's recording callback, since the
  // point is the real message box.
  ViewerDialogs::Defaults(&f.viewer).showMessage(QStringLiteral("Text Not Found"));
  EXPECT_EQ(title, kApplicationTitle);
  EXPECT_GT(width, f.viewer.fontMetrics().horizontalAdvance(kApplicationTitle) + 100);
}

TEST(SingleViewer, AMillionRowsOpenOnTheVirtualList) {
  SingleFixture f(Numbered(1000000, "    "));
  EXPECT_EQ(f.viewer.VLbListbox1->Count(), 1000000);
  f.viewer.LsButBtm->click();
  Settle();
  // The last index is 999999 and its shown number 1000000. That number is followed by the column's
  // two blanks and then the four of the prefix, which makes the six blanks in the expected text.
  EXPECT_EQ(f.Selected(), 999999);
  EXPECT_EQ(f.viewer.VLbListbox1->Model()->data(f.viewer.VLbListbox1->Model()->index(999999, 0), Qt::DisplayRole),
            QStringLiteral("1000000      999999"));
}

// ---------------------------------------------------------------------------
// The side-by-side viewer

struct SplitFixture {
  ViewerSettings settings;
  TFrmChgFlag legend;
  TFrmVSplit viewer{settings, &legend};
  std::vector<QString> messages;
  MemoryResultList list1, list2;
  // With clnc false the two lists scroll together; with true each scrolls alone. Tests that need
  // the lists at different positions pass true.
  SplitFixture(MemoryResultList l1, MemoryResultList l2, bool clnc = false)
      : list1(std::move(l1)), list2(std::move(l2)) {
    viewer.dialogs.showMessage = [this](const QString& m) { messages.push_back(m); };
    SplitViewRequest r;
    r.list1 = &list1;
    r.list2 = &list2;
    r.clnc = clnc;
    r.title = QStringLiteral(" Lintrv32  V4.2  Line Compare - (Split Inserts and Deletes (+ New-Source) ) x");
    r.leftHeader = QStringLiteral("INERT PANEL --+----1");
    r.rightHeader = QStringLiteral("DELETE PANEL -+----1");
    viewer.Prepare(r);
    viewer.resize(619, 465);
    viewer.show();
    Settle();
  }
  // The viewer is destroyed before the legend, and a Qt parent deletes its children. The legend is
  // a member and not a heap object, so it must have no parent by then.
  ~SplitFixture() { legend.setParent(nullptr); }
  ResultView* Left() { return viewer.VsListbox2; }
  ResultView* Right() { return viewer.VsListbox3; }
  void Find(const QString& text, bool down) {
    if (!viewer.FindDialog1) viewer.VsButFind->click();
    viewer.FindDialog1->SetText(text);
    viewer.FindDialog1->SetDown(down);
    viewer.FindDialog1->findNextButton->click();
  }
};

TEST(SplitViewer, ScrollingOneListScrollsTheOther) {
  SplitFixture f(Numbered(1000), Numbered(1000));
  // A list that has not been laid out could not scroll as expected, so the visible rows are
  // checked first. The scroll bars count in rows, which is why a value of 100 means top row 100.
  ASSERT_GT(f.Left()->VisibleRows(), 5);
  f.Left()->verticalScrollBar()->setValue(100);
  EXPECT_EQ(f.Right()->TopRow(), 100);
  f.Right()->verticalScrollBar()->setValue(250);
  EXPECT_EQ(f.Left()->TopRow(), 250);
}

TEST(SplitViewer, NoLinkingAfterALineListCompare) {
  SplitFixture f(Numbered(1000), Numbered(1000), true);
  f.Left()->verticalScrollBar()->setValue(100);
  EXPECT_EQ(f.Right()->TopRow(), 0);
}

TEST(SplitViewer, AShorterListIgnoresRowsBeyondItsEndAndPullsTheLongerBack) {
  SplitFixture f(Numbered(300), Numbered(120));
  // The maximum is the highest top row the right list can have, which is its 120 rows less those
  // that fit on screen. With 20 rows visible it would be 100: asking the left list for 105 would
  // stop the right one at 100 and bring the left back to 100.
  const int rightMax = f.Right()->verticalScrollBar()->maximum();
  ASSERT_GT(rightMax, 50);
  ASSERT_LT(rightMax, 120);
  f.Left()->verticalScrollBar()->setValue(10);
  EXPECT_EQ(f.Right()->TopRow(), 10);
  f.Left()->verticalScrollBar()->setValue(150);  // beyond the right list's last row: ignored
  EXPECT_EQ(f.Right()->TopRow(), 10);
  EXPECT_EQ(f.Left()->TopRow(), 150);
  f.Left()->verticalScrollBar()->setValue(rightMax + 5);  // within the list but past its bottom
  EXPECT_EQ(f.Right()->TopRow(), rightMax);
  EXPECT_EQ(f.Left()->TopRow(), rightMax);  // pulled back to what the right list could reach
}

TEST(SplitViewer, ToBtmSelectsEachListsLastRow) {
  {
    SplitFixture f(Numbered(300), Numbered(120));
    f.viewer.VsButBottom->click();
    EXPECT_EQ(f.Left()->SelectedRow(), 299);
    EXPECT_EQ(f.Right()->SelectedRow(), 119);
  }
  {
    SplitFixture f(Numbered(120), Numbered(300));
    // Row 119 is where the left list ends. The button must still move the right list on to its own
    // last row, 299, and not treat the shared position as the end.
    f.Right()->SelectRow(119);
    f.viewer.VsButBottom->click();
    EXPECT_EQ(f.Left()->SelectedRow(), 119);
    EXPECT_EQ(f.Right()->SelectedRow(), 299);
  }
}

TEST(SplitViewer, ToTopScrollsBothToRowZero) {
  // Linking is switched off so that the lists can stand at 200 and 300. With linking on, the
  // second scroll would have moved the left list too.
  SplitFixture f(Numbered(400), Numbered(400), true);
  f.Left()->verticalScrollBar()->setValue(200);
  f.Right()->verticalScrollBar()->setValue(300);
  // Scrolling leaves the selection alone, so selecting row 0 once more changes nothing in itself.
  // The button has to scroll as well, and that is what the TopRow checks at the end look for.
  ASSERT_EQ(f.Left()->SelectedRow(), 0);  // row 0 still selected, out of view
  f.viewer.VsButTop->click();
  EXPECT_EQ(f.Left()->SelectedRow(), 0);
  EXPECT_EQ(f.Right()->SelectedRow(), 0);
  EXPECT_EQ(f.Left()->TopRow(), 0);
  EXPECT_EQ(f.Right()->TopRow(), 0);
}

// The left list decides whether the button acts: the right one has 50 rows and a selection at 30,
// and it keeps both its rows and its place.
TEST(SplitViewer, ToTopOnAnEmptyLeftListDoesNothing) {
  SplitFixture f(MemoryResultList(), Numbered(50));
  f.Right()->SelectRow(30);
  f.viewer.VsButTop->click();
  EXPECT_EQ(f.Right()->SelectedRow(), 30);
}

TEST(SplitViewer, FindTrimsAndFindsInEitherList) {
  SplitFixture f(MakeList({"    a", "I - left only", "    c", "    d"}), MakeList({"    a", "    b", "D - Right Only"}));
  // Outer blanks are removed before the search, unlike in the single viewer. The match is in the
  // right list alone, yet both lists select row 2, so the rows stay side by side. The next search
  // runs up from there and finds row 1 on the left.
  f.Find(QStringLiteral("   right only  "), true);
  EXPECT_EQ(f.Left()->SelectedRow(), 2);
  EXPECT_EQ(f.Right()->SelectedRow(), 2);
  f.Find(QStringLiteral("LEFT ONLY"), false);
  EXPECT_EQ(f.Left()->SelectedRow(), 1);
  EXPECT_EQ(f.Right()->SelectedRow(), 1);
  EXPECT_TRUE(f.messages.empty());
  f.Find(QStringLiteral("nowhere"), true);
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0], QStringLiteral("Text Not Found"));
}

TEST(SplitViewer, RightRowsBeyondTheLeftListAreNotSearched) {
  // The left list has rows 0 and 1 and the match is on right row 3. The search ends with the left
  // list, so it reports that nothing was found.
  SplitFixture f(MakeList({"    a", "    b"}), MakeList({"    a", "    b", "    c", "    target"}));
  f.Find(QStringLiteral("target"), true);
  EXPECT_EQ(f.messages.size(), 1u);
}

// ---------------------------------------------------------------------------
// Settings, showing and the legend

// The listing and the legend keep their own light page under a dark theme,
// where the change colours read as they should.
TEST(Viewers, ListingAndLegendStayLightUnderADarkTheme) {
  const QPalette before = QApplication::palette();
  QPalette dark = before;
  for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button}) dark.setColor(role, QColor(30, 30, 30));
  for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) dark.setColor(role, QColor(230, 230, 230));
  // The palette belongs to the whole application and is set before the windows are built, so they
  // start out under the dark theme. It is put back after the inner block has destroyed them, or
  // later tests would run with it.
  QApplication::setPalette(dark);
  {
    SplitFixture f(Numbered(3), Numbered(3));
    TFrmChgFlag legend;
    for (ResultView* view : {f.viewer.VsListbox2, f.viewer.VsListbox3}) {
      EXPECT_EQ(view->palette().color(QPalette::Base), QColor(Qt::white));
      EXPECT_EQ(view->palette().color(QPalette::HighlightedText), dark.color(QPalette::HighlightedText));
      EXPECT_GT(view->horizontalHeader()->palette().color(QPalette::Button).lightness(), 200);
      EXPECT_EQ(view->Model()->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), colors::kBlack);
    }
    // The legend's parts are looked up by object name, so renaming them in the legend breaks this
    // test even when nothing visible changes.
    auto* panel = legend.findChild<QWidget*>(QStringLiteral("LegendPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->autoFillBackground());
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(Qt::white));
    auto* blank = legend.findChild<QLabel*>(QStringLiteral("LegendFlag0"));
    auto* inserted = legend.findChild<QLabel*>(QStringLiteral("LegendFlag1"));
    EXPECT_EQ(blank->palette().color(QPalette::WindowText), colors::kBlack);
    EXPECT_EQ(inserted->palette().color(QPalette::WindowText), colors::kBlue);
  }
  QApplication::setPalette(before);
}

TEST(Viewers, UncaptionedControlsHaveAccessibleNames) {
  SingleFixture f(Numbered(3));
  SplitFixture s(Numbered(3), Numbered(3));
  EXPECT_EQ(f.viewer.BitChngDown->accessibleName(), QStringLiteral("Next change"));
  EXPECT_EQ(f.viewer.BitChngUp->accessibleName(), QStringLiteral("Previous change"));
  EXPECT_EQ(f.viewer.LsPrintNoRefNum->accessibleName(), QStringLiteral("Print No Ref#"));
  EXPECT_EQ(s.viewer.VsPrintNoRefNum->accessibleName(), QStringLiteral("Print No Ref#"));
}

TEST(Viewers, StoredGeometryIsAppliedUntilTheFirstTextThatIsNoNumber) {
  ViewerSettings s;
  s.VLTop1 = QStringLiteral("40");
  s.VLHt1 = QStringLiteral("500");
  s.VLLeft1 = QStringLiteral("left");
  // The values are applied in the order top, height, left, width. Top 40 and height 500 take
  // effect, "left" is no number and ends the sequence, and so the width stays at 627. The split
  // window's font size and divider are still applied afterwards.
  s.VLWide1 = QStringLiteral("900");  // not applied: the sequence ended at VLLeft1
  s.LBx2FontSz = QStringLiteral("10");
  s.SpSplit = QStringLiteral("350");
  Viewers viewers(s, nullptr);
  EXPECT_EQ(viewers.SingleViewer()->height(), 500);
  EXPECT_EQ(viewers.SingleViewer()->width(), 627);
  // Neither size was set above, yet both read 8 in the caller's settings once Viewers has been
  // constructed.
  EXPECT_EQ(s.Pr1FontSz, QStringLiteral("8"));
  EXPECT_EQ(s.LBx1FontSz, QStringLiteral("8"));
  auto* split = static_cast<TFrmVSplit*>(viewers.SplitViewer());
  EXPECT_EQ(split->VsListbox2->FontSize(), 10);
  EXPECT_EQ(split->VsListbox3->FontSize(), 10);
  EXPECT_EQ(split->LeftWidth(), 350);
}

TEST(Viewers, ReturnRecordsTheSettingsAndClosesTheLegend) {
  ViewerSettings s;
  Viewers viewers(s, nullptr);
  auto* split = static_cast<TFrmVSplit*>(viewers.SplitViewer());
  MemoryResultList l1 = Numbered(20), l2 = Numbered(20);
  SplitViewRequest r;
  r.list1 = &l1;
  r.list2 = &l2;
  // ShowSplit does not return until the viewer is closed, so the user's steps are queued
  // beforehand and run while it is open. Return must be clicked last, since it records the values
  // that the other steps change.
  QTimer::singleShot(0, split, [split] {
    split->resize(700, 480);
    split->SetLeftWidth(333);
    split->VsCbPFontSz->setCurrentText(QStringLiteral("12"));
    split->VsButLegend->click();
    split->VsButLegend->click();
    split->VsButReturn->click();
  });
  viewers.ShowSplit(r);
  EXPECT_EQ(s.SpSplit, QStringLiteral("333"));
  EXPECT_EQ(s.VLWide2, QStringLiteral("700"));
  EXPECT_EQ(s.VLHt2, QStringLiteral("480"));
  EXPECT_EQ(s.Pr2FontSz, QStringLiteral("12"));
  // Hidden windows stay in the list of top-level widgets, so visibility is tested along with the
  // name. After two presses of Legend and then Return, none may be left on screen.
  int legends = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("FrmChgFlag") && w->isVisible()) ++legends;
  EXPECT_EQ(legends, 0);
}

TEST(Legend, PressingLegendTwiceLeavesOneWindow) {
  SingleFixture f(Numbered(3));
  f.viewer.LsButLegend->click();
  f.viewer.LsButLegend->click();
  Settle();
  EXPECT_TRUE(f.legend.isVisible());
  int legends = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("FrmChgFlag") && w->isVisible()) ++legends;
  EXPECT_EQ(legends, 1);
  EXPECT_EQ(f.legend.windowTitle(), QStringLiteral("Lintrova Change Flagging Legend"));
  // Closing hides the legend without destroying it. It is a member of the fixture, so it can still
  // be asked whether it is visible.
  f.legend.ButClose->click();
  EXPECT_FALSE(f.legend.isVisible());
}

// ---------------------------------------------------------------------------
// Plain printing

// Records what plain printing draws, on a page of a chosen number of lines.
class RecordingCanvas : public PrintCanvas {
 public:
  explicit RecordingCanvas(int linesPerPage) : lines_(linesPerPage) {}
  void SetBold(bool bold) override { bold_ = bold; }
  // Bold and normal widths differ on purpose, so that a drawn x position shows which of the two it
  // was measured with.
  int CharWidth() override { return bold_ ? 11 : 10; }
  int LineHeight() override { return 20; }
  int PageWidth() override { return 1000; }
  // The height is a whole number of lines of 20 units, so a recorded y divided by 20 gives the
  // line on the page.
  int PageHeight() override { return lines_ * 20; }
  // The first item drawn opens page one if nothing has done so yet, so the recording does not
  // depend on NewPage being called before the first page.
  void DrawText(int x, int y, const QString& text) override {
    if (pages.empty()) pages.emplace_back();
    pages.back().push_back({x, y, text, bold_});
  }
  // A page is recorded as soon as it is begun, so one without any rows still counts. The result
  // true tells the caller that printing can go on.
  bool NewPage() override {
    pages.emplace_back();
    return true;
  }
  struct Item {
    int x, y;
    QString text;
    bool bold;
  };
  std::vector<std::vector<Item>> pages;

 private:
  int lines_;
  bool bold_ = false;
};

TEST(Printing, SixtySixLinePagesHoldFiftyEightRows) {
  MemoryResultList list = Numbered(58 * 8 + 3);
  RecordingCanvas canvas(66);
  const int pages = PrintListing(canvas, QStringLiteral("Title"), {{&list, RowNumbers::Shown}});
  ASSERT_EQ(pages, 9);
  ASSERT_EQ(canvas.pages.size(), 9u);
  const auto& p1 = canvas.pages[0];
  ASSERT_EQ(p1.size(), 2u + 58u);
  EXPECT_EQ(p1[0].text, QStringLiteral("Title"));
  EXPECT_TRUE(p1[0].bold);
  EXPECT_EQ(p1[0].x, 30);  // three normal character widths
  EXPECT_EQ(p1[0].y, 40);  // 2H
  EXPECT_EQ(p1[1].text, QStringLiteral("Page   1"));
  // Whole characters are counted before multiplying: 1000 / 11 gives 90, less 12 is 78, and 78
  // times 11 is 858. The width 11 shows that the place is measured in bold.
  EXPECT_EQ(p1[1].x, (1000 / 11 - 12) * 11);
  EXPECT_EQ(p1[2].y, 4 * 20);
  EXPECT_FALSE(p1[2].bold);
  EXPECT_EQ(p1[2].text, QStringLiteral("   1      line 0"));
  EXPECT_EQ(p1.back().y, 61 * 20);
  EXPECT_EQ(canvas.pages[6][1].text, QStringLiteral("Page   7"));
  EXPECT_EQ(canvas.pages[8].size(), 2u + 3u);
}

TEST(Printing, PageNumbersWidenPastThreeDigits) {
  MemoryResultList list = Numbered(130);
  RecordingCanvas canvas(5);  // one row per page
  PrintListing(canvas, QStringLiteral("T"), {{&list, RowNumbers::Shown}});
  // Pages are indexed from 0, so 122 is page 123. Its three digits fill the room that "Page   1"
  // pads with blanks, leaving one blank after the word.
  EXPECT_EQ(canvas.pages[122][1].text, QStringLiteral("Page 123"));
}

TEST(Printing, RowsEndingAtTheLimitLeaveAHeadingOnlyPage) {
  // The 58 rows fill page one exactly, and reaching the limit begins page two at once. The second
  // list then starts on a page of its own, so page two keeps just its title and number and the
  // rows of the right list go to page three.
  MemoryResultList left = Numbered(58), right = Numbered(2, "D - r");
  RecordingCanvas canvas(66);
  const int pages = PrintListing(canvas, QStringLiteral("T"),
                                 {{&left, RowNumbers::DropNumber}, {&right, RowNumbers::DropNumber}});
  ASSERT_EQ(pages, 3);
  EXPECT_EQ(canvas.pages[1].size(), 2u);  // heading only, between the two lists
  EXPECT_EQ(canvas.pages[1][1].text, QStringLiteral("Page   2"));
  ASSERT_EQ(canvas.pages[2].size(), 4u);
  EXPECT_EQ(canvas.pages[2][2].text, QStringLiteral("  D - r0"));  // number gone, its two blanks kept
  EXPECT_EQ(canvas.pages[2][1].text, QStringLiteral("Page   3"));
}

TEST(Printing, SingleListWithoutNumbersPrintsTheLineAlone) {
  MemoryResultList list = MakeList({"I - x", "I - caf\xc3\xa9 \xe2\x82\xac", "D - caf\xe9"});
  RecordingCanvas canvas(66);
  // LineOnly removes the two blanks after the number as well, where DropNumber keeps them: the
  // line prints as "I - x" and not with a gap in front.
  PrintListing(canvas, QStringLiteral("T"), {{&list, RowNumbers::LineOnly}});
  EXPECT_EQ(canvas.pages[0][2].text, QStringLiteral("I - x"));
  // Printed text is decoded per line as the viewers show it.
  EXPECT_EQ(canvas.pages[0][3].text, QStringLiteral("I - caf\u00e9 \u20ac"));
  EXPECT_EQ(canvas.pages[0][4].text, QStringLiteral("D - caf\u00e9"));
}

// Counts the page objects by searching the raw bytes of the file, which relies on the PDF writer
// leaving them uncompressed and spelling them with one blank. A file that cannot be opened gives
// -1, so it cannot pass for a document without pages.
int PdfPages(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray pdf = file.readAll();
  int pages = 0;
  // The searched text is 11 characters long, so the character at offset 11 is the one right after
  // it. An "s" there marks the page tree, which is not a page.
  for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
    if (pdf.mid(at + 11, 1) != "s") ++pages;  // not "/Type /Pages"
  return pages;
}

TEST(Printing, PdfHasThePagesTheLayoutImplies) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  MemoryResultList list = Numbered(300);
  PrintLayout layout;
  const int pages = PrintListingOn(printer, 12, QStringLiteral("Title"), {{&list, RowNumbers::Shown}}, &layout);
  ASSERT_GT(layout.rowLimit, 4);
  const int rowsPerPage = layout.rowLimit - 4;
  // With 58 rows a page, 300 rows would give 5 full pages and one for the last 10, so 6. The
  // formula also holds when the rows fit exactly: at 60 a page it is again 6, because filling the
  // last page begins another with just its heading.
  EXPECT_EQ(pages, 1 + 300 / rowsPerPage);
  EXPECT_EQ(PdfPages(path), pages);
}

TEST(Printing, ViewerPrintsBothListsToPdf) {
  QTemporaryDir dir;
  SplitFixture f(Numbered(10), Numbered(10));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath(QStringLiteral("split.pdf")));
  f.viewer.PrintTo(printer);
  EXPECT_EQ(PdfPages(dir.filePath(QStringLiteral("split.pdf"))), 2);  // the right list starts a new page

  QPrinter color(QPrinter::HighResolution);
  color.setOutputFormat(QPrinter::PdfFormat);
  color.setOutputFileName(dir.filePath(QStringLiteral("color.pdf")));
  f.viewer.ColorPrintTo(color);
  EXPECT_GE(PdfPages(dir.filePath(QStringLiteral("color.pdf"))), 1);
  // Colour printing runs one job for each list. The second job's file name is the first with "-2"
  // before the extension, so it does not overwrite the first.
  EXPECT_GE(PdfPages(dir.filePath(QStringLiteral("color-2.pdf"))), 1);  // the second job
}

// Colour printing cuts a row at the page edge as plain printing does: rows
// wider than the page take no more pages than short ones.
TEST(Printing, ColourPrintDoesNotWrapLongRows) {
  QTemporaryDir dir;
  const auto pages = [&](const std::string& text) {
    MemoryResultList list;
    for (int i = 0; i < 150; ++i) list.AppendAlways("I - " + text);
    // The first letter of the text names the file, giving s.pdf and l.pdf, so the two runs write
    // to separate files.
    const QString path = dir.filePath(QString::fromStdString(text.substr(0, 1)) + QStringLiteral(".pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    EXPECT_TRUE(PrintColorLines(printer, SingleColorDocument(QStringLiteral("T"), &list, true), QStringLiteral("job")));
    return PdfPages(path);
  };
  const int shortPages = pages("s");
  EXPECT_GE(shortPages, 1);
  // The long rows have 305 characters with their flag. Were they wrapped, each of the 150 rows
  // would take several lines and the page count would rise above that of the short rows.
  EXPECT_EQ(pages("l" + std::string(300, 'x')), shortPages);
}

TEST(Printing, PrintDialogCancelPrintsNothing) {
  SingleFixture f(Numbered(3));
  std::vector<QString> proposed;
  f.viewer.dialogs.choosePrinter = [&](QPrinter&, const QString& pdfName) {
    proposed.push_back(pdfName);
    // Returning false stands for a user who cancels. The proposed name is noted first, so the test
    // sees what each button offered even though nothing is printed.
    return false;
  };
  f.viewer.LsButPrint->click();
  f.viewer.LsButColorPrint->click();
  // A PDF file would go beside the New file, not into the home folder.
  const QString beside = QStringLiteral("/tmp/new-listing.pdf");
  // The fixture's New file is /tmp/new.txt; its extension is dropped and "-listing.pdf" added. Two
  // equal entries mean that plain and colour printing each asked once and offered the same name.
  EXPECT_EQ(proposed, (std::vector<QString>{beside, beside}));
  EXPECT_TRUE(f.messages.empty());
}

TEST(Printing, PdfNameFollowsTheLastFolderThenTheNewFile) {
  // A known last folder wins over the New file's own folder, but the base name still comes from
  // the New file. With neither known, the name is a fixed one in the home folder.
  EXPECT_EQ(ProposedPdfName(QString(), QStringLiteral("/data/src/u_new.c")), QStringLiteral("/data/src/u_new-listing.pdf"));
  EXPECT_EQ(ProposedPdfName(QStringLiteral("/out"), QStringLiteral("/data/src/u_new.c")), QStringLiteral("/out/u_new-listing.pdf"));
  EXPECT_EQ(ProposedPdfName(QString(), QString()), QDir::home().filePath(QStringLiteral("lintrova-listing.pdf")));
}

}  // namespace
}  // namespace lintrova::ui
