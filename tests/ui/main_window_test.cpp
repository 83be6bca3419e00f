// The main window driven through its real controls: Start and its checks,
// a compare run into the result lists, Stop and close during a long run, the
// viewer choice, the tab rules and options summary, hints, file drop and the
// File Select page. Messages, questions, viewers and help are recorded, so
// nothing blocks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHelpEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <thread>

#include "../fake_host.h"
#include "pipeline/compare_driver.h"
#include "engine/run_context.h"
#include "ui/file_select.h"
#include "ui/help_window.h"
#include "ui/main_window.h"
#include "ui/main_window_host.h"

namespace lintrova::ui {
namespace {

// The name goes between a quote with a blank before it and this tail, which opens with a blank and
// a quote. An empty name therefore shows as a quote, two blanks and a quote.
const QString kInvalidTail =
    QStringLiteral(" \" is an invalid input file name. Reenter or us the \"Browse Button\" for assistance.");
const QString kStopMessage = QStringLiteral("Lintrv32 has been prematurely terminated due to User Request");

// Gives the stored history entries in list order. Text that was merely typed into the edit field
// does not appear here until the window adds it as an item.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// Shows the window and makes it the active one, as mnemonics need.
void ShowActive(QWidget& w) {
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Presses Alt+key; a button reached by its mnemonic clicks a moment later,
// so this waits until done() holds or gives up.
void PressAlt(QWidget& w, Qt::Key key, const std::function<bool()>& done) {
  QTest::keyClick(&w, key, Qt::AltModifier);
  (void)QTest::qWaitFor(done, 2000);  // the caller checks what came of it
}

// An editable combo box passes the focus to its inner line edit, so a focused child counts as well
// as the box itself. Asking the window rather than the application also works when the window is
// not the active one.
bool HasFocus(QWidget* window, QWidget* box) {
  QWidget* focus = window->focusWidget();
  return focus == box || (focus && box->isAncestorOf(focus));
}

// Each test gets a fresh fixture, so the folder and the recorded lists start empty. The recorders
// are lambdas that hold this fixture, and within a test they go on adding to the same lists until
// the test clears them.
class MainWindowTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on without its folder.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  QString Path(const QString& name) const { return dir.filePath(name); }

  // Ends every line with a newline, the last one included, and writes raw bytes, so no platform
  // changes the line ends. The file closes when the function returns, and an existing file of that
  // name is replaced. The folder must already exist.
  QString WriteFile(const QString& name, const QStringList& lines) {
    QFile file(Path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString& line : lines) file.write(line.toLatin1() + "\n");
    return Path(name);
  }

  // Builds a new window and drops the previous one, so a reference from an earlier call is dead
  // after the next. Windows of one test share one settings path, which is how a later window can
  // load what an earlier one saved.
  TFrmMain& Window(const QStringList& names = {}) {
    TFrmMain::Services services;
    services.message = [this](const QString& text) { messages << text; };
    // The question is noted and answered with no, so a run that asks goes on as if the user had
    // declined.
    services.askYesNo = [this](const QString& text) {
      questions << text;
      return false;
    };
    services.showSingle = [this](const SingleViewRequest& r) { singles.push_back(r); };
    services.showSplit = [this](const SplitViewRequest& r) { splits.push_back(r); };
    services.openHelp = [this] { ++helpOpened; };
    window = std::make_unique<TFrmMain>(Path("cfg/Lintrv32.ini"), names, services);
    return *window;
  }

  // A compare of two small files that differ in one line.
  TFrmMain& WindowWithFiles() {
    // The second line differs in letter case alone, and the old file has "delta" beyond the last
    // new line, so a run with default options has both changed and deleted lines to report.
    const QString a = WriteFile("new.txt", {"alpha", "beta", "gamma"});
    const QString b = WriteFile("old.txt", {"alpha", "BETA", "gamma", "delta"});
    return Window({a, b});
  }

  // Declared before the window, so it is destroyed after it and the settings folder is still there
  // while the window goes away.
  QTemporaryDir dir;
  std::unique_ptr<TFrmMain> window;
  QStringList messages;
  QStringList questions;
  // A recorded request points at the result lists inside the window, so its list pointers hold
  // only while that window lives.
  std::vector<SingleViewRequest> singles;
  std::vector<SplitViewRequest> splits;
  int helpOpened = 0;
};

// ---- Start: names and their checks

TEST_F(MainWindowTest, StartRefusesMissingOrEmptyNames) {
  const QString existing = WriteFile("exists.txt", {"x"});
  // The file name alone has 90 characters, so the full path is sure to exceed the 80 that the
  // message shows, while it stays a legal name that simply does not exist.
  const QString longMissing = Path(QString(90, QLatin1Char('m')));
  struct Case {
    QString newName, oldName, shown;
    // Tells which box must have the focus afterwards. With both names empty the New box is
    // expected, and just one message: the New name is checked first and the check ends at the
    // first bad name.
    bool focusOld;
  } cases[] = {
      {existing, QString(), QString(), true},
      {QString(), existing, QString(), false},
      {QString(), QString(), QString(), false},
      {longMissing, existing, longMissing.left(80), false},
      {existing, Path("nothere.txt"), Path("nothere.txt"), true},
  };
  for (const Case& c : cases) {
    messages.clear();
    TFrmMain& w = Window();
    w.show();
    w.MnCbNewFileNm->setEditText(c.newName);
    w.MnCbOldFileNm->setEditText(c.oldName);
    // Taken just before the click, so the later comparison proves that a refused start leaves the
    // status line alone.
    const QString statusBefore = w.MnEdPanStatus->text();
    w.MnbutCompare->click();
    ASSERT_EQ(messages.size(), 1) << c.newName.toStdString();
    EXPECT_EQ(messages[0], QStringLiteral("\" ") + c.shown + kInvalidTail);
    EXPECT_TRUE(HasFocus(&w, c.focusOld ? w.MnCbOldFileNm : w.MnCbNewFileNm));
    EXPECT_EQ(w.MnEdPanStatus->text(), statusBefore);
    EXPECT_EQ(w.LastRun(), nullptr);
    EXPECT_TRUE(singles.empty());
  }
}

// Typed keys, not set texts: the history must not complete what the user
// types, nor swap it on Return for an entry that differs in letter case.
TEST_F(MainWindowTest, TypedNameIsComparedAsTyped) {
  const QString dirName = Path("pair");
  ASSERT_TRUE(QDir().mkpath(dirName));
  const QString entry = WriteFile("pair/u_new.c", {"x"});
  const QString upper = WriteFile("pair/A.txt", {"x"});
  TFrmMain& w = Window();
  ShowActive(w);
  for (const QString& name : {entry, upper}) w.MnCbNewFileNm->insertItem(0, name);
  struct Case {
    QString typed;
    bool pressReturn;
  } cases[] = {{dirName, false}, {dirName + QStringLiteral("/u"), true}, {Path("pair/a.txt"), true}};
  for (const Case& c : cases) {
    messages.clear();
    w.MnCbNewFileNm->setFocus();
    w.MnCbNewFileNm->lineEdit()->clear();
    QTest::keyClicks(w.MnCbNewFileNm->lineEdit(), c.typed);
    if (c.pressReturn) QTest::keyClick(w.MnCbNewFileNm->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(w.MnCbNewFileNm->currentText(), c.typed);
    PressAlt(w, Qt::Key_S, [&] { return !messages.isEmpty(); });
    ASSERT_EQ(messages.size(), 1) << c.typed.toStdString();
    EXPECT_EQ(messages[0], QStringLiteral("\" ") + c.typed + kInvalidTail);
  }
  EXPECT_EQ(w.MnCbNewFileNm->currentText(), Path("pair/a.txt"));
}

// The refused empty name still becomes an entry, so the Old list holds exactly one item with no
// text. A null and an empty QString compare equal, which lets the expected list be written with
// QString().
TEST_F(MainWindowTest, EmptyOldNameGoesIntoTheHistory) {
  const QString existing = WriteFile("exists.txt", {"x"});
  TFrmMain& w = Window();
  w.MnCbNewFileNm->setEditText(existing);
  w.MnbutCompare->click();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("\"  \"")));
  EXPECT_EQ(Items(w.MnCbOldFileNm), QStringList{QString()});
}

TEST_F(MainWindowTest, StartTrimsBlanksAndKeepsLetterCase) {
  // The blank inside the name must survive: outer blanks are cut, inner ones belong to the file
  // name. The capital letters check that the path is not folded to one case.
  const QString a = WriteFile("New File.TXT", {"a"});
  const QString b = WriteFile("old.txt", {"a"});
  TFrmMain& w = Window();
  w.MnCbNewFileNm->setEditText(QStringLiteral("   ") + a + QStringLiteral("  "));
  w.MnCbOldFileNm->setEditText(b);
  w.MnbutCompare->click();
  EXPECT_TRUE(messages.isEmpty()) << messages.value(0).toStdString();
  EXPECT_EQ(w.MnCbNewFileNm->currentText(), a);
  EXPECT_TRUE(Items(w.MnCbNewFileNm).contains(a));
}

// ---- A compare run and its viewer

TEST_F(MainWindowTest, CompareFillsListsShowsResultAndOpensSingleViewer) {
  TFrmMain& w = WindowWithFiles();
  w.MnbutCompare->click();
  ASSERT_TRUE(messages.isEmpty()) << messages.value(0).toStdString();
  ASSERT_NE(w.LastRun(), nullptr);
  ASSERT_GT(w.ResultList1.Count(), 0u);
  // The status line repeats the last line of the first result list. The size is passed on
  // explicitly because the line is handed out as data and length.
  const auto last = w.ResultList1.Line(w.ResultList1.Count() - 1);
  EXPECT_EQ(w.MnEdPanStatus->text(), QString::fromLatin1(last.data(), static_cast<qsizetype>(last.size())));
  EXPECT_TRUE(w.MnEdPanStatus->text().contains(QStringLiteral("INFORM01")));
  ASSERT_EQ(singles.size(), 1u);
  EXPECT_TRUE(splits.empty());
  const SingleViewRequest& r = singles[0];
  EXPECT_EQ(r.list1, &w.ResultList1);
  // Only the fixed front part is compared, since the title goes on after the dash.
  EXPECT_TRUE(r.title.startsWith(QStringLiteral("  Lintrv32  V4.2  Line Compare - (Source + Single Inserts/Deletes) - ")));
  // Ten characters of column heading come first, then a ruler of eight tens, so a default run
  // shows 80 columns. FullSourceRulerGrowsWithTheLongestLine builds on the same text.
  EXPECT_EQ(r.header, QStringLiteral("Ref# ID   ----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8"));
  EXPECT_EQ(r.newName, w.MnCbNewFileNm->currentText());
  EXPECT_EQ(r.oldName, w.MnCbOldFileNm->currentText());
  // The run switches these buttons off, as StopEndsTheRunWithTheStopMessage sees from inside it,
  // so they must all be back on once the click returns.
  for (QPushButton* b : {w.MnbutCompare, w.MnButBrowse, w.MnButExit, w.MnButViewResults}) EXPECT_TRUE(b->isEnabled());
  EXPECT_TRUE(w.MnImage1->isHidden() && w.MnImage2->isHidden());
}

// One tick in PrCkSbsl moves the result from the single viewer to the split one, which gets both
// lists. The clnc flag stays false here and is true for the PrCkCLnList run in the next test.
TEST_F(MainWindowTest, SideBySideRunOpensSplitViewer) {
  TFrmMain& w = WindowWithFiles();
  w.PrCkSbsl->setChecked(true);
  w.MnbutCompare->click();
  ASSERT_EQ(splits.size(), 1u);
  EXPECT_TRUE(singles.empty());
  const SplitViewRequest& r = splits[0];
  EXPECT_EQ(r.list1, &w.ResultList1);
  EXPECT_EQ(r.list2, &w.ResultList2);
  EXPECT_FALSE(r.clnc);
  EXPECT_TRUE(r.title.startsWith(QStringLiteral(" Lintrv32  V4.2  Line Compare - (Split Inserts and Deletes (+ New-Source) ) ")));
  EXPECT_TRUE(r.leftHeader.startsWith(QStringLiteral("INERT PANEL --+----1")));
  EXPECT_TRUE(r.rightHeader.startsWith(QStringLiteral("DELETE PANEL -+----1")));
}

TEST_F(MainWindowTest, LineListRunOpensSplitViewerUnlinked) {
  TFrmMain& w = WindowWithFiles();
  w.PrCkCLnList->setChecked(true);
  w.MnbutCompare->click();
  ASSERT_EQ(splits.size(), 1u);
  EXPECT_TRUE(splits[0].clnc);
  EXPECT_TRUE(splits[0].title.startsWith(
      QStringLiteral(" Lintrv32  V4.2  Line Compare - (New Src + Insert Chgs Or Old Src + Delete Chgs) ")));
  EXPECT_GT(w.ResultList2.Count(), 0u);
  // The finished run keeps the options it was made with, so they can be read from it after the
  // compare.
  EXPECT_TRUE(w.LastRun()->Opt.Clnc);
}

TEST_F(MainWindowTest, ViewOnDemandOnlyUpdatesStatusUntilAsked) {
  TFrmMain& w = WindowWithFiles();
  // There is nothing to view before the first run, so the button starts disabled and the compare
  // turns it on.
  EXPECT_FALSE(w.MnButViewResults->isEnabled());
  // With this box ticked the run stops at updating the status line. The viewer request then comes
  // from the button click alone, which is why the count is 0 after the compare and 1 at the end.
  w.MnCkViewResults->setChecked(true);
  w.MnbutCompare->click();
  EXPECT_TRUE(singles.empty());
  EXPECT_TRUE(w.MnEdPanStatus->text().contains(QStringLiteral("INFORM01")));
  ASSERT_TRUE(w.MnButViewResults->isEnabled());
  w.MnButViewResults->click();
  EXPECT_EQ(singles.size(), 1u);
}

TEST_F(MainWindowTest, ViewLatestResultsChecksChangedPreferences) {
  const QString mismatch =
      QStringLiteral("Previous report and current preferences have changed. Rerun compare with newest preferences.");
  {
    // The inner block ends the use of this reference before the next WindowWithFiles call destroys
    // the window behind it.
    TFrmMain& w = WindowWithFiles();
    w.PrCkSbsl->setChecked(true);
    w.MnCkViewResults->setChecked(true);
    w.MnbutCompare->click();
    // A split result no longer fits once Sbsl is cleared: the request is refused with the message,
    // no viewer opens and the button goes off until another compare. The second half shows that
    // the opposite change is accepted.
    w.PrCkSbsl->setChecked(false);
    w.MnButViewResults->click();
    EXPECT_EQ(messages, QStringList{mismatch});
    EXPECT_FALSE(w.MnButViewResults->isEnabled());
    EXPECT_TRUE(splits.empty());
  }
  // The second half expects no message at all, so the one recorded above has to go first.
  messages.clear();
  {
    // A single-list run still opens the single-list viewer after Sbsl is ticked.
    TFrmMain& w = WindowWithFiles();
    w.MnCkViewResults->setChecked(true);
    w.MnbutCompare->click();
    w.PrCkSbsl->setChecked(true);
    w.MnButViewResults->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(singles.size(), 1u);
    EXPECT_TRUE(splits.empty());
  }
}

// The ruler has 80 columns at least and grows with the longest line. At 60 nothing is added, at
// 100 twenty characters are, and at 200 the growth stops after 48, which makes 128 columns.
TEST_F(MainWindowTest, FullSourceRulerGrowsWithTheLongestLine) {
  struct Case {
    int length;
    QString extension;
  } cases[] = {{60, QString()}, {100, QStringLiteral("----+----9----+----1")}, {200, QString()}};
  // Numbers from 10 up take two characters and start on the column of the ten, so cutting can
  // split them. At length 100 the ruler ends in "1", the first digit of 10, and at 128 it ends in
  // the dashes after 12.
  cases[2].extension = QStringLiteral(
                           "----+----9----+----10---+----11---+----12---+----13---+----14---+----15---+----16---+----17---+----18---+----19---+----2")
                           .left(48);
  for (const Case& c : cases) {
    singles.clear();
    // The long line is in the new file alone, so one long line on one side is enough to widen the
    // ruler.
    const QString a = WriteFile("long-new.txt", {QString(c.length, QLatin1Char('a')), "x"});
    const QString b = WriteFile("long-old.txt", {"y"});
    TFrmMain& w = Window({a, b});
    w.PrCkFscl->setChecked(true);
    w.MnbutCompare->click();
    ASSERT_EQ(singles.size(), 1u);
    const QString base =
        QStringLiteral("Ref# ID   ----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8");
    EXPECT_EQ(singles[0].header, base + c.extension) << c.length;
    EXPECT_TRUE(singles[0].fscl);
  }
}

// ---- Stop and close during a long compare

class LongCompareTest : public MainWindowTest {
 protected:
  // Files this large keep the compare busy long enough for the event hook to be called at least
  // twice, which the Stop and close tests depend on.
  TFrmMain& LongWindow() {
    QStringList newLines, oldLines;
    newLines.reserve(200000);
    oldLines.reserve(200000);
    for (int i = 0; i < 200000; ++i) {
      newLines << QStringLiteral("line %1").arg(i);
      oldLines << QStringLiteral("line %1").arg(i % 7 == 0 ? -i : i);
    }
    const QString a = WriteFile("big-new.txt", newLines);
    const QString b = WriteFile("big-old.txt", oldLines);
    return Window({a, b});
  }
};

TEST_F(LongCompareTest, StopEndsTheRunWithTheStopMessage) {
  TFrmMain& w = LongWindow();
  int polls = 0;
  w.Host().afterProcessEvents = [&] {
    // Running: the buttons are off except Stop, which is pressed once.
    if (++polls == 2) {
      EXPECT_FALSE(w.MnbutCompare->isEnabled());
      EXPECT_FALSE(w.MnButExit->isEnabled());
      EXPECT_TRUE(w.MnButStop->isEnabled());
      w.MnButStop->click();
    }
  };
  w.MnbutCompare->click();
  EXPECT_EQ(messages, QStringList{kStopMessage});
  EXPECT_TRUE(singles.empty());
  EXPECT_TRUE(w.MnbutCompare->isEnabled());
  EXPECT_TRUE(w.MnButViewResults->isEnabled());
  EXPECT_TRUE(w.MnImage1->isHidden() && w.MnImage2->isHidden());  // no activity left showing
  // Stopped after the first compare set, far short of 200,000 lines.
  EXPECT_LT(w.ResultList1.Count(), 100000u);
}

TEST_F(LongCompareTest, CloseDuringRunStopsAndClosesAfterwards) {
  TFrmMain& w = LongWindow();
  w.show();
  w.ShowPage(2);  // a close from another page would only bring page 0 forward
  int polls = 0;
  w.Host().afterProcessEvents = [&] {
    if (++polls == 2) {
      // A close is refused while the compare is on the stack, because the window must outlast the
      // run. The request is remembered instead, and the window closes by itself once the run has
      // unwound.
      EXPECT_FALSE(w.close());
    }
  };
  w.MnbutCompare->click();
  EXPECT_TRUE(w.StopRequested);
  EXPECT_FALSE(w.isVisible());
  // Stopping by closing is silent, unlike the Stop button, which reports the early end. The
  // settings are still written.
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(QFile::exists(Path("cfg/Lintrv32.ini")));
}

// A Stop click that arrives as a window event, as a user's does: the
// window lets pending events run only now and then during a run, and must
// still take it and stop.
TEST_F(LongCompareTest, StopClickQueuedDuringTheRunIsTaken) {
  TFrmMain& w = LongWindow();
  w.show();
  int polls = 0;
  int stoppedAt = 0;
  w.Host().afterProcessEvents = [&] {
    ++polls;
    if (polls == 2)
      QMetaObject::invokeMethod(w.MnButStop, [&w] { w.MnButStop->click(); }, Qt::QueuedConnection);
    if (w.StopRequested && stoppedAt == 0) stoppedAt = polls;
    // Each progress point made slow, so that the run is still going when
    // the window next lets its events run.
    QThread::usleep(300);
  };
  w.MnbutCompare->click();
  EXPECT_EQ(messages, QStringList{kStopMessage});
  EXPECT_GT(stoppedAt, 2);
  EXPECT_LT(w.ResultList1.Count(), 100000u);
  // The result text, not a progress text held back, is left in the status field.
  EXPECT_FALSE(w.MnEdPanStatus->text().contains(QStringLiteral("Line")));
}

// What the listing's threads give the host waits for the window's thread:
// the status, the images and the messages appear at its next event point,
// in the order given, and a ProcessEvents from a listing thread runs no
// events there.
TEST_F(MainWindowTest, ListingThreadProgressIsShownByTheWindowThread) {
  TFrmMain& w = WindowWithFiles();
  w.MnlblOptsUsed->setText(QStringLiteral("Icas Sbsl"));
  MainWindowHost& host = w.Host();
  host.BeginRun();
  int eventPoints = 0;
  host.afterProcessEvents = [&] { ++eventPoints; };
  std::string summary;
  std::thread listing([&] {
    host.SetImages(true, false);
    host.InvertImages();
    host.SetStatus("Writing Report lines 400");
    host.ShowMessage("first");
    host.ShowMessage("second");
    summary = host.OptionsSummary();
    host.ProcessEvents();
  });
  listing.join();
  EXPECT_EQ(summary, "Icas Sbsl");
  EXPECT_EQ(eventPoints, 0);
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(w.MnImage1->isHidden() && w.MnImage2->isHidden());
  host.ProcessEvents();
  EXPECT_EQ(eventPoints, 1);
  EXPECT_EQ(w.MnEdPanStatus->text(), QStringLiteral("Writing Report lines 400"));
  EXPECT_TRUE(w.MnImage1->isHidden());
  EXPECT_FALSE(w.MnImage2->isHidden());
  EXPECT_EQ(messages, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

// The window's run gives the listing a batch run gives, whatever its
// progress points and event processing do, whether its sets are listed
// beside the compare (the default) or in turn (with Fmvl, and with sets
// larger than the window offers).
TEST_F(MainWindowTest, WindowListingIsTheBatchListing) {
  QStringList newLines, oldLines;
  for (int i = 0; i < 30000; ++i) {
    const QString line = QStringLiteral("row %1 value=%2").arg(i).arg(i * 7919 % 10007);
    if (i % 9 != 4) oldLines << line;  // deleted from Old: inserted lines
    newLines << (i % 7 == 0 ? line + QStringLiteral(" changed") : line);
    if (i % 11 == 0) oldLines << QStringLiteral("only old %1").arg(i);
    if (i % 997 == 0) oldLines << QStringLiteral("row %1 value=%2").arg(i + 500).arg((i + 500) * 7919 % 10007);
  }
  const QString a = WriteFile("even-new.txt", newLines);
  const QString b = WriteFile("even-old.txt", oldLines);
  struct Case {
    const char* type;
    const char* box;  // a preference ticked, or none
    const char* setLines;
    bool beside;
  } cases[] = {
      {"Chng", nullptr, "7999", true},  {"Delta", nullptr, "7999", true}, {"Long", nullptr, "7999", true},
      {"Long", "Sbsl", "7999", true},   {"Chng", "Fmvl", "7999", false},  {"Chng", nullptr, "3000", true},
      {"Delta", nullptr, "70000", false},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.type) + " " + (c.box ? c.box : "") + " " + c.setLines;
    TFrmMain& w = Window({a, b});
    w.show();
    w.MnCbListType->setCurrentText(QString::fromLatin1(c.type));
    w.PrCbSetLines->setEditText(QString::fromLatin1(c.setLines));
    for (QCheckBox* box : w.PreferenceBoxes())
      if (c.box && box->text() == QLatin1String(c.box)) box->setChecked(true);
    w.MnbutCompare->click();
    EXPECT_EQ(w.Host().ListsBeside(), c.beside) << label;
    ASSERT_EQ(singles.size() + splits.size(), 1u) << label;
    singles.clear();
    splits.clear();
    EXPECT_TRUE(messages.isEmpty()) << label;

    lintrova::test::FakeHost batch;
    batch.newName = a.toStdString();
    batch.oldName = b.toStdString();
    batch.listType = c.type;
    batch.setLines = std::atoi(c.setLines);
    if (c.box) batch.Tick(c.box);
    batch.progress = false;
    batch.beside = true;
    lintrova::CompareRun run(batch);
    std::string result;
    lintrova::RunCompare(run, result);
    EXPECT_EQ(lintrova::test::FakeHost::Lines(w.ResultList1), lintrova::test::FakeHost::Lines(batch.list1)) << label;
    EXPECT_EQ(lintrova::test::FakeHost::Lines(w.ResultList2), lintrova::test::FakeHost::Lines(batch.list2)) << label;
    EXPECT_EQ(w.MnEdPanStatus->text().toStdString(), result) << label;
  }
}

// A full result list stops the listing with a message; listed beside the
// compare, the message comes from the listing's thread, and the window
// shows it itself, once, with the lines listed up to there.
TEST_F(MainWindowTest, FullResultListMessageIsShownByTheWindow) {
  QStringList newLines, oldLines;
  for (int i = 0; i < 40000; ++i) {
    newLines << QStringLiteral("entry %1 of the new file").arg(i);
    oldLines << QStringLiteral("entry %1 of the %2 file").arg(i).arg(i % 3 == 0 ? "old" : "new");
  }
  const QString a = WriteFile("full-new.txt", newLines);
  const QString b = WriteFile("full-old.txt", oldLines);
  TFrmMain& w = Window({a, b});
  const auto record = w.services().message;
  std::vector<bool> onWindowThread;
  w.services().message = [&](const QString& text) {
    onWindowThread.push_back(QThread::currentThread() == w.thread());
    record(text);
  };
  w.ResultList1.SetCapacity(20000);
  w.MnbutCompare->click();
  ASSERT_TRUE(w.Host().ListsBeside());

  lintrova::test::FakeHost batch;
  batch.newName = a.toStdString();
  batch.oldName = b.toStdString();
  batch.listType = "Chng";
  batch.progress = false;
  batch.beside = true;
  batch.list1.SetCapacity(20000);
  lintrova::CompareRun run(batch);
  std::string result;
  lintrova::RunCompare(run, result);
  ASSERT_EQ(batch.messages.size(), 1u);
  EXPECT_EQ(messages, QStringList{QString::fromStdString(batch.messages[0])});
  EXPECT_EQ(onWindowThread, std::vector<bool>{true});
  EXPECT_EQ(lintrova::test::FakeHost::Lines(w.ResultList1), lintrova::test::FakeHost::Lines(batch.list1));
}

TEST_F(MainWindowTest, StopWhileIdleIsForgottenByTheNextStart) {
  TFrmMain& w = WindowWithFiles();
  // Start has to clear a stop request left from idle time. If it stayed set, the run would end
  // early with the stop message and no viewer, and both checks below would fail.
  w.MnButStop->click();
  EXPECT_TRUE(messages.isEmpty());
  w.MnbutCompare->click();
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(singles.size(), 1u);
}

TEST_F(MainWindowTest, OpenFailureAsksThroughTheWindow) {
  const QString a = WriteFile("a.txt", {"a"});
  const QString b = WriteFile("vanishing.txt", {"b"});
  TFrmMain& w = Window({a, b});
  // Start lets pending events run before the engine opens the files: the
  // Old file disappears in between.
  QTimer::singleShot(0, [b] { QFile::remove(b); });
  w.MnbutCompare->click();
  // The recorder answers no, so one question is expected and the run ends with the error in the
  // status line.
  EXPECT_EQ(questions.size(), 1);
  EXPECT_TRUE(w.MnEdPanStatus->text().contains(QStringLiteral("ERROR08"))) << w.MnEdPanStatus->text().toStdString();
}

// ---- Tabs, summary, substitution field, hints

TEST_F(MainWindowTest, SummaryFollowsPanelOrderAndTheTabRules) {
  TFrmMain& w = Window();
  w.ShowPage(2);
  // Ticked in the order Fscl, Sbsl, Icas but listed as Icas, Sbsl, Fscl: the summary follows the
  // panel and not the order of the clicks.
  for (QCheckBox* box : {w.PrCkFscl, w.PrCkSbsl, w.PrCkIcas}) box->setChecked(true);
  w.PrButReturn->click();
  EXPECT_EQ(w.CurrentPage(), 0);
  EXPECT_EQ(w.MnlblOptsUsed->text(), QStringLiteral("Icas Sbsl Fscl"));

  // Dp Return puts the Dp keyword first; Dp Cancel leaves the summary.
  w.ShowPage(3);
  // Cancel keeps the chosen index 6 yet leaves the summary as it was. The later Return, with no
  // new choice made, is what brings in the keyword Dcpp.
  w.SetDpItemIndex(6);
  w.DpButCancel->click();
  EXPECT_EQ(w.MnlblOptsUsed->text(), QStringLiteral("Icas Sbsl Fscl"));
  EXPECT_EQ(w.DpItemIndex(), 6);
  w.ShowPage(3);
  w.DpButReturn->click();
  EXPECT_EQ(w.MnlblOptsUsed->text(), QStringLiteral("Dcpp Icas Sbsl Fscl"));

  // Leaving Preferences refreshes the summary even through Cancel.
  w.SetDpItemIndex(0);
  w.ShowPage(2);
  // Reset clears the boxes at once and Cancel does not bring them back, so with index 0 set above
  // the summary reads None and Icas stays unticked.
  w.PrButReset->click();
  w.PrButCancel->click();
  EXPECT_EQ(w.MnlblOptsUsed->text(), QStringLiteral("None"));
  EXPECT_FALSE(w.PrCkIcas->isChecked());
}

TEST_F(MainWindowTest, OverViewOpensHelpAndKeepsThePage) {
  TFrmMain& w = Window();
  // Goes through the tab widget itself, as a click on a tab does, instead of through ShowPage.
  w.AATabbedNotebook1->setCurrentIndex(2);
  w.PrCkNoss->setChecked(true);
  // Tab 5 acts as a button: it opens help once and the notebook returns to page 2. The attempt
  // still counts as leaving Preferences, so Noss reaches the summary.
  w.AATabbedNotebook1->setCurrentIndex(5);
  EXPECT_EQ(helpOpened, 1);
  EXPECT_EQ(w.AATabbedNotebook1->currentIndex(), 2);
  EXPECT_EQ(w.CurrentPage(), 2);
  EXPECT_EQ(w.MnlblOptsUsed->text(), QStringLiteral("Noss"));
}

TEST(HelpWindow, EscapeAndCtrlWClose) {
  HelpWindow help;
  for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
    help.ShowContents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &help; }, 2000));
    QTest::keyClick(help.HelpText, keys.key(), keys.keyboardModifiers());
    EXPECT_FALSE(help.isVisible());
  }
}

TEST_F(MainWindowTest, CloseFromAnotherPageFirstShowsMainPanel) {
  TFrmMain& w = Window();
  w.show();
  w.ShowPage(2);
  // The first close is used up by the return to the main page and reports false. The second, made
  // from page 0, really closes and writes the settings.
  EXPECT_FALSE(w.close());
  EXPECT_EQ(w.CurrentPage(), 0);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(QFile::exists(Path("cfg/Lintrv32.ini")));
}

// Alt+R is Return on every page that has one; on Preferences it must not
// reach Reset, which would clear the ticks.
TEST_F(MainWindowTest, AltRReturnsToTheMainPanel) {
  TFrmMain& w = Window();
  ShowActive(w);
  for (int page : {2, 3, 4}) {
    w.ShowPage(page);
    w.PrCkSbsl->setChecked(true);
    PressAlt(w, Qt::Key_R, [&] { return w.CurrentPage() == 0; });
    EXPECT_EQ(w.CurrentPage(), 0) << page;
    EXPECT_TRUE(w.PrCkSbsl->isChecked()) << page;
  }
}

TEST_F(MainWindowTest, ButtonsShowTheirPages) {
  TFrmMain& w = Window();
  struct Case {
    QPushButton* button;
    int from, to;
  } cases[] = {{w.MnButBrowse, 0, 1}, {w.FsbutReturn, 1, 0}, {w.AbButReturn, 4, 0}, {w.DpButReturn, 3, 0}};
  for (const Case& c : cases) {
    // Puts the window on the page that holds the button, so each case starts from a known page.
    // Afterwards the window's own page number and the tab index must agree.
    w.ShowPage(c.from);
    c.button->click();
    EXPECT_EQ(w.CurrentPage(), c.to);
    EXPECT_EQ(w.AATabbedNotebook1->currentIndex(), c.to);
  }
}

// Leaving the field always yields one character in quotes. Empty input becomes a dot, a lone
// character is wrapped, and in the longer cases here the second character is kept, so ab gives b
// and a quote followed by x gives x.
TEST_F(MainWindowTest, SubstitutionFieldIsRepairedOnLeaving) {
  TFrmMain& w = Window();
  const std::pair<QString, QString> cases[] = {
      {QString(), QStringLiteral("\".\"")},       {QStringLiteral("\"x"), QStringLiteral("\"x\"")},
      {QStringLiteral("\"#\""), QStringLiteral("\"#\"")}, {QStringLiteral("x"), QStringLiteral("\"x\"")},
      {QStringLiteral("ab"), QStringLiteral("\"b\"")},
  };
  for (const auto& [typed, result] : cases) {
    w.PrEdSubC->setText(typed);
    // Called directly, so the repair is tested without moving the focus.
    w.PrEdSubCExit();
    EXPECT_EQ(w.PrEdSubC->text(), result) << typed.toStdString();
  }
}

TEST_F(MainWindowTest, TurnOffHintsClearsAndRestoresTooltips) {
  TFrmMain& w = Window();
  EXPECT_EQ(w.MnbutCompare->toolTip(), QStringLiteral("Starts comparison of New and Old files"));
  w.MnCkTurnOffHint->click();
  EXPECT_FALSE(w.HintsShown());
  EXPECT_TRUE(w.MnbutCompare->toolTip().isEmpty());
  EXPECT_TRUE(w.MnButStop->toolTip().isEmpty());
  // The second click has to bring back the first texts, so clearing the tooltips must not lose
  // them.
  w.MnCkTurnOffHint->click();
  EXPECT_EQ(w.MnButStop->toolTip(), QStringLiteral("Teminate compare processing"));
}

// The switch holds for the other windows too: their tooltips are not shown.
TEST_F(MainWindowTest, TurnOffHintsSilencesTheOtherWindows) {
  // A widget with no tie to the main window. It counts the tooltip events that reach it, so the
  // switch passes only if it stops them before delivery, for the whole application.
  class Recorder : public QWidget {
   public:
    int toolTips = 0;
    bool event(QEvent* e) override {
      if (e->type() == QEvent::ToolTip) ++toolTips;
      return QWidget::event(e);
    }
  } viewer;
  viewer.setToolTip(QStringLiteral("Return to Main Panel"));
  TFrmMain& w = Window();
  // One event object serves all three sends: sendEvent delivers at once and leaves the ownership
  // with the caller.
  QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
  QApplication::sendEvent(&viewer, &help);
  EXPECT_EQ(viewer.toolTips, 1);
  w.MnCkTurnOffHint->click();
  QApplication::sendEvent(&viewer, &help);
  EXPECT_EQ(viewer.toolTips, 1);
  w.MnCkTurnOffHint->click();
  QApplication::sendEvent(&viewer, &help);
  EXPECT_EQ(viewer.toolTips, 2);
}

// The temporary folder has no settings file yet, so everything checked here comes from the
// window's own defaults and not from loaded values.
TEST_F(MainWindowTest, DesignDefaults) {
  TFrmMain& w = Window();
  EXPECT_EQ(w.windowTitle(), kWindowCaption);
  EXPECT_EQ(w.size(), QSize(510, 408));
  EXPECT_EQ(w.AATabbedNotebook1->count(), 6);
  EXPECT_EQ(w.AATabbedNotebook1->tabText(5), QStringLiteral(" &OverView  "));
  EXPECT_EQ(w.MnVerNum->text(), QStringLiteral("Lintrv32  V4.2 - August 30, 1998"));
  EXPECT_EQ(w.MnCbListType->currentText(), QStringLiteral("Chng"));
  EXPECT_EQ(w.MnlblOptsUsed->text(), QStringLiteral("None"));
  EXPECT_EQ(w.DpItemIndex(), -1);
  EXPECT_EQ(w.PrCbXTab->currentText(), QStringLiteral(" 4"));
  EXPECT_EQ(w.MnEdPanStatus->text(), QStringLiteral("    Enter file names, set options, then press Start Compare Button"));
  // The order of these captions is a rule, not just a list: the options summary names the ticked
  // boxes in the same order.
  QStringList captions;
  for (QCheckBox* box : w.PreferenceBoxes()) captions << box->text();
  EXPECT_EQ(captions.join(' '), QStringLiteral("Icas Rovr Sbsl Fscl Fmvl Lorl Noss Xdpl Ieof Subc Xtab Ccol Clnc Pcmp"));
  // Looks the controls up by object name, which must equal the member name.
  EXPECT_EQ(w.findChild<QCheckBox*>(QStringLiteral("PrCkCLnList")), w.PrCkCLnList);
  EXPECT_EQ(w.findChild<QComboBox*>(QStringLiteral("PrCbSetLines")), w.PrCbSetLines);
  EXPECT_EQ(Items(w.PrCbSetLines), (QStringList{"7999", "65534", "All"}));
  EXPECT_EQ(w.PrCbSetLines->currentText(), QStringLiteral("7999"));
  EXPECT_TRUE(w.PrCbSetLines->isEditable());
}

// The set-size box and its label share the button row of the Preferences
// page, inside the page and clear of the panel and the buttons.
TEST_F(MainWindowTest, SetSizeBoxFitsBesideThePreferencesButtons) {
  TFrmMain& w = Window();
  w.show();
  // The page has to be in front of a shown window, or its controls would not count as visible.
  w.ShowPage(2);
  QWidget* page = w.AATabbedNotebook1->widget(2);
  for (QWidget* control : {static_cast<QWidget*>(w.PrLblSetLines), static_cast<QWidget*>(w.PrCbSetLines)}) {
    // The geometry of a control is relative to its parent. Only when that parent is the page can
    // it be compared with the page's rectangle and with the neighbours.
    ASSERT_EQ(control->parentWidget(), page);
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(page->rect().contains(control->geometry())) << control->objectName().toStdString();
    for (QWidget* other : {w.PrPanPreferences, static_cast<QWidget*>(w.PrButReturn),
                           static_cast<QWidget*>(w.PrButCancel), static_cast<QWidget*>(w.PrButReset)})
      EXPECT_FALSE(control->geometry().intersects(other->geometry()))
          << control->objectName().toStdString() << " over " << other->objectName().toStdString();
  }
  EXPECT_FALSE(w.PrLblSetLines->geometry().intersects(w.PrCbSetLines->geometry()));
  EXPECT_LE(w.PrLblSetLines->sizeHint().width(), w.PrLblSetLines->width()) << "label text cut off";
  EXPECT_FALSE(w.PrCbSetLines->toolTip().isEmpty());
}

// The box as typed reaches the compare; the statistics name any size but
// the default.
TEST_F(MainWindowTest, SetSizeReachesTheCompare) {
  struct Case {
    QString typed;
    // Zero stands for no limit and is what All turns into. The case with blanks around 250 shows
    // that the text is trimmed before it is read.
    int32_t lines;
    QString statisticsLine;  // empty: no such line
  };
  const Case cases[] = {{"7999", 7999, ""},
                        {"100", 100, "Compare Set Size = 100 Lines"},
                        {" 250 ", 250, "Compare Set Size = 250 Lines"},
                        {"65534", 65534, "Compare Set Size = 65534 Lines"},
                        {"All", 0, "Compare Set Size = All Lines"}};
  TFrmMain& w = WindowWithFiles();
  for (const Case& c : cases) {
    w.PrCbSetLines->setEditText(c.typed);
    w.MnbutCompare->click();
    ASSERT_TRUE(messages.isEmpty()) << c.typed.toStdString() << ": " << messages.value(0).toStdString();
    ASSERT_NE(w.LastRun(), nullptr);
    EXPECT_EQ(w.LastRun()->SetSize.Lines, c.lines) << c.typed.toStdString();
    // Stays null when no line matches, and a null string equals the empty text expected for the
    // default size 7999.
    QString found;
    for (std::size_t i = 0; i < w.ResultList1.Count(); ++i) {
      const QString line = QString::fromLatin1(w.ResultList1.Line(i));
      if (line.startsWith(QStringLiteral("Compare Set Size"))) found = line;
    }
    EXPECT_EQ(found, c.statisticsLine) << c.typed.toStdString();
  }
}

// An invalid size is reported when Start is pressed, as the other number
// fields are; nothing runs and the last results stay as they were.
TEST_F(MainWindowTest, InvalidSetSizeIsReportedAtStart) {
  TFrmMain& w = WindowWithFiles();
  // A valid compare first gives the baseline: a run, a filled list, a status text and one recorded
  // viewer. Each refused start below must leave all four as they are.
  w.MnbutCompare->click();
  ASSERT_TRUE(messages.isEmpty());
  const CompareRun* run = w.LastRun();
  const std::size_t listed = w.ResultList1.Count();
  const QString status = w.MnEdPanStatus->text();
  // The values sit near the limits: 99 is one below the 100 accepted above, and 2147483648 is one
  // more than a 32-bit signed number can hold. The lower-case all is refused, so the word is
  // matched with its capital.
  for (const QString& typed : {QStringLiteral("abc"), QStringLiteral("99"), QStringLiteral(""), QStringLiteral("all"),
                               QStringLiteral("1e5"), QStringLiteral("-500"), QStringLiteral("2147483648")}) {
    messages.clear();
    w.PrCbSetLines->setEditText(typed);
    w.MnbutCompare->click();
    ASSERT_EQ(messages.size(), 1) << typed.toStdString();
    EXPECT_EQ(messages[0], QStringLiteral("Invalid number in Compare Set Size: \"") + typed + QLatin1Char('"'));
    EXPECT_EQ(w.LastRun(), run) << typed.toStdString();
    EXPECT_EQ(w.ResultList1.Count(), listed);
    EXPECT_EQ(w.MnEdPanStatus->text(), status);
    EXPECT_EQ(singles.size(), 1u) << "no viewer for a run that did not happen";
    EXPECT_FALSE(w.Running());
    for (QPushButton* b : {w.MnbutCompare, w.MnButBrowse, w.MnButExit}) EXPECT_TRUE(b->isEnabled());
  }
  // Mended, the next Start compares again.
  messages.clear();
  // Index 2 is the entry All, so the run reports 0 lines and adds the second viewer request.
  w.PrCbSetLines->setCurrentIndex(2);
  w.MnbutCompare->click();
  EXPECT_TRUE(messages.isEmpty());
  ASSERT_NE(w.LastRun(), nullptr);
  EXPECT_EQ(w.LastRun()->SetSize.Lines, 0);
  EXPECT_EQ(singles.size(), 2u);
}

// A number field that is no number refuses the run at its start: its
// message, the reason in the status field, and no viewer.
TEST_F(MainWindowTest, RefusedRunShowsNoViewerAndSaysWhy) {
  TFrmMain& w = WindowWithFiles();
  for (bool lineList : {false, true}) {
    messages.clear();
    w.PrCkCLnList->setChecked(lineList);
    w.PrPCmp->setChecked(true);
    w.PrNewTop->setText(QStringLiteral("x1"));
    w.MnbutCompare->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Invalid number in Part Compare New Top: \"x1\""));
    EXPECT_EQ(w.MnEdPanStatus->text(), QStringLiteral("No compare was made. ") + messages[0]);
    EXPECT_TRUE(singles.empty() && splits.empty()) << lineList;
    EXPECT_FALSE(w.MnButViewResults->isEnabled());
    EXPECT_TRUE(w.MnbutCompare->isEnabled());
  }
}

// ---- Drop and File Select

// Drags local files onto target and drops them there, as a file manager does.
void DropFiles(QWidget* target, const QStringList& names, QPoint point) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& name : names) urls << QUrl::fromLocalFile(name);
  mime.setUrls(urls);
  QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(point), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  EXPECT_TRUE(drop.isAccepted());
}

TEST_F(MainWindowTest, DroppedFilesSetTheNames) {
  // A single file goes by height: up to 122 it sets the New name, from 123 on the Old one. With
  // two or more the height does not matter: the first becomes New, the second Old and a third is
  // ignored. The paths need not exist.
  struct Case {
    QStringList names;
    int y;
    QString newName, oldName;
  } cases[] = {
      {{"/d/One.txt"}, 60, "/d/One.txt", "/old"},
      {{"/d/One.txt"}, 122, "/d/One.txt", "/old"},
      {{"/d/One.txt"}, 123, "/new", "/d/One.txt"},
      {{"/d/a.txt", "/d/b.txt"}, 300, "/d/a.txt", "/d/b.txt"},
      {{"/d/a.txt", "/d/b.txt", "/d/c.txt"}, 10, "/d/a.txt", "/d/b.txt"},
  };
  for (const Case& c : cases) {
    TFrmMain& w = Window({"/new", "/old"});
    DropFiles(&w, c.names, QPoint(200, c.y));
    EXPECT_EQ(w.MnCbNewFileNm->currentText(), c.newName) << c.y;
    EXPECT_EQ(w.MnCbOldFileNm->currentText(), c.oldName) << c.y;
    EXPECT_EQ(w.CurrentPage(), 0);
  }
}

TEST_F(MainWindowTest, DropOnAControlCountsInWindowCoordinates) {
  TFrmMain& w = Window({"/new", "/old"});
  // The Old combo's edit lies below 123 in the window: the name is the Old one.
  QWidget* edit = w.MnCbOldFileNm->lineEdit();
  // Taken in the edit's own coordinates, a height of 5 would pick the New name. The drop sets the
  // Old name only if the point is first mapped to the window.
  DropFiles(edit, {"/d/x.txt"}, QPoint(5, 5));
  EXPECT_EQ(w.MnCbOldFileNm->currentText(), QStringLiteral("/d/x.txt"));
  EXPECT_EQ(w.MnCbNewFileNm->currentText(), QStringLiteral("/new"));
  EXPECT_EQ(w.FileDrag1->DropPoint, edit->mapTo(&w, QPoint(5, 5)));
}

TEST_F(MainWindowTest, DropListsNamesAndExtensions) {
  TFrmMain& w = Window();
  // All three names are listed though two can be used. An extension starts after the first dot of
  // the bare name, so archive.tar.gz gives tar.gz, the dot in the folder b.c does not count, and
  // x. gives an empty one.
  w.FileDrag1->Drop({"/a/b.c/archive.tar.gz", "/a/README", "/a/x."}, QPoint(1, 200));
  EXPECT_EQ(w.FileDrag1->FileCount, 3);
  EXPECT_EQ(w.FileDrag1->NameOnly, (QStringList{"archive.tar.gz", "README", "x."}));
  EXPECT_EQ(w.FileDrag1->Extension, (QStringList{"tar.gz", "", ""}));
  // An empty New name went into its history before the drop set it.
  EXPECT_EQ(Items(w.MnCbNewFileNm), QStringList{QString()});
  EXPECT_EQ(w.MnCbNewFileNm->currentText(), QStringLiteral("/a/b.c/archive.tar.gz"));
}

TEST_F(MainWindowTest, ValidateChosenFileRepairsAndRefuses) {
  const QString file = WriteFile("pick.txt", {"x"});
  QStringList said;
  auto message = [&](const QString& text) { said << text; };
  // The surplus leading slash is removed and the repaired name is handed back through the
  // argument.
  QString name = QStringLiteral("/") + file;
  EXPECT_TRUE(ValidateChosenFile(name, message));
  EXPECT_EQ(name, file);
  // Four kinds of refusal: no name, a wildcard, a missing file, and a folder, which exists but is
  // not a file.
  for (QString bad : {QString(), Path("*.*"), Path("none.txt"), dir.path()}) {
    said.clear();
    // Copied first because the call may change its argument, while the message must quote the name
    // as it was given.
    const QString shown = bad;
    EXPECT_FALSE(ValidateChosenFile(bad, message));
    EXPECT_EQ(said, QStringList{QStringLiteral("The File name \"") + shown +
                                QStringLiteral("\" is not a valid file name.  Re-enter or cancel")});
  }
}

TEST_F(MainWindowTest, FileSelectPageSetsNames) {
  const QString file = WriteFile("Chosen.txt", {"x"});
  WriteFile("other.ini", {"x"});
  TFrmMain& w = Window({file});
  // Browse opens the page on the folder of the New name, so both files written above are in the
  // list.
  w.MnButBrowse->click();
  EXPECT_EQ(w.FsEdDirPath->text(), QDir(dir.path()).absolutePath());
  EXPECT_EQ(w.FsFileListBox1->findItems(QStringLiteral("Chosen.txt"), Qt::MatchExactly).size(), 1);

  // "*.*" in the name field is refused and changes nothing.
  w.FsButUseAsOld->click();
  EXPECT_EQ(messages.size(), 1);
  EXPECT_TRUE(w.MnCbOldFileNm->currentText().isEmpty());

  // Selecting an entry fills in the bare name. Use As Old then joins it with the folder to a full
  // path, and the page stays open so that the other name can be picked too.
  w.FsFileListBox1->setCurrentItem(w.FsFileListBox1->findItems(QStringLiteral("Chosen.txt"), Qt::MatchExactly)[0]);
  EXPECT_EQ(w.FsFileName->text(), QStringLiteral("Chosen.txt"));
  w.FsButUseAsOld->click();
  EXPECT_EQ(w.MnCbOldFileNm->currentText(), file);
  EXPECT_EQ(w.CurrentPage(), 1);

  // The pattern box filters the list.
  w.FsFilterComboBox1->setCurrentText(QStringLiteral("Ini files (*.ini)"));
  EXPECT_EQ(w.FsFileListBox1->count(), 1);
  EXPECT_EQ(w.FsFileListBox1->item(0)->text(), QStringLiteral("other.ini"));
}

TEST_F(MainWindowTest, CommandLineNamesPushTheLoadedOnesIntoHistory) {
  {
    TFrmMain& w = Window({"/x/First.txt", "/x/Second.txt"});
    // Closing writes the two names to the settings file, which the window built below then loads.
    EXPECT_TRUE(w.close());
  }
  // One name replaces the loaded New name and pushes it into the history. The Old name was not
  // given, so the loaded one stays current.
  TFrmMain& w = Window({"/y/Third.txt"});
  EXPECT_EQ(w.MnCbNewFileNm->currentText(), QStringLiteral("/y/Third.txt"));
  EXPECT_TRUE(Items(w.MnCbNewFileNm).contains(QStringLiteral("/x/First.txt")));
  EXPECT_EQ(w.MnCbOldFileNm->currentText(), QStringLiteral("/x/Second.txt"));
}


// A settings file written by hand ticks the options its summary names at the
// next start, and a line the reader cannot use leaves the defaults.
TEST_F(MainWindowTest, HandWrittenSettingsTickTheirOptions) {
  // WriteFile does not create folders, so the settings folder has to be made before the file.
  QDir().mkpath(Path("cfg"));
  WriteFile("cfg/Lintrv32.ini", {"[Lintrv32]", "OptsUsed=Sbsl", "this line means nothing", "XTab="});
  TFrmMain& w = Window();
  EXPECT_TRUE(w.PrCkSbsl->isChecked());
  EXPECT_FALSE(w.PrCkIcas->isChecked());
  EXPECT_EQ(w.MnlblOptsUsed->text(), QStringLiteral("Sbsl"));
}

}  // namespace
}  // namespace lintrova::ui
