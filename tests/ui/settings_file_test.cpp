// The settings file: the INI service's reading, the read rules of every key,
// a round trip of all keys, hand-edited bad lines, unreadable and unwritable
// places, and the window writing at close what the next window reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ui/main_window.h"
#include "ui/settings_file.h"
#include "../write_faults.h"

namespace lintrova::ui {
namespace {

// Runs the reader on a body of key lines: the section header is put in front, no file is involved,
// and the struct starts from its defaults, so a key that is missing or refused shows as the
// default.
MainSettings Read(const QString& body) {
  MainSettings s;
  ApplySettingsLines(ReadIniSection(QStringLiteral("[Lintrv32]\r\n") + body, kSettingsSection), s);
  return s;
}

// Writer to reader in memory. What the writer leaves out or the reader refuses comes back as the
// default.
MainSettings RoundTrip(const MainSettings& s) {
  MainSettings back;
  ApplySettingsLines(ReadIniSection(SettingsFileText(s), kSettingsSection), back);
  return back;
}

// The section name matches in any case and only its first appearance counts: [lintrv32] is read,
// Top=99 under the later [Lintrv32] is not, nor is Top=1 from [Other]. Of the lines inside, those
// with an empty value, an empty key or no equals sign are dropped, which leaves three. Blanks
// around key and value go, and so do the quotes around a value.
TEST(IniSection, BehavesLikeTheClassicService) {
  const QString text = QStringLiteral(
      "; comment\n[Other]\nTop=1\n[lintrv32]\n  Left =  12  \nSubC=\".\"\nEmpty=\n  \nno equals sign\n"
      "=novalue\nXTab= 8\n[Lintrv32]\nTop=99\n");
  const auto lines = ReadIniSection(text, kSettingsSection);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (std::pair<QString, QString>{"Left", "12"}));
  EXPECT_EQ(lines[1], (std::pair<QString, QString>{"SubC", "."}));
  EXPECT_EQ(lines[2], (std::pair<QString, QString>{"XTab", "8"}));
}

TEST(SettingsRead, NoLinesKeepsDesignDefaults) {
  const MainSettings s = Read(QString());
  EXPECT_FALSE(s.Top.has_value());
  EXPECT_EQ(s.ListType, QStringLiteral("Chng"));
  // The quotes are part of the value in memory, although the section reader strips them from the
  // line.
  EXPECT_EQ(s.SubC, QStringLiteral("\".\""));
  EXPECT_EQ(s.XTab, QStringLiteral(" 4"));
  EXPECT_EQ(s.OptsUsed, QStringLiteral("None"));
  EXPECT_EQ(s.DpEdUdc, QStringLiteral("#"));
  EXPECT_EQ(s.UdcYN, QStringLiteral("No"));
  EXPECT_EQ(s.CmpStopCol, QStringLiteral("EOL"));
  EXPECT_EQ(s.PartOldBtm, QStringLiteral("EOD"));
  EXPECT_EQ(s.SetLines, QStringLiteral("7999"));  // as a file written before the key existed
}

// ListType, SubC, XTab and others differ from the defaults checked above, so a key lost by the
// writer or the reader fails here. PartOldBtm is given its default, EOD.
TEST(SettingsRead, EveryKeyRoundTrips) {
  MainSettings s;
  s.Top = 40;
  s.Left = -3;
  s.NewFileNm = QStringLiteral("/home/u/New Version.cpp");
  s.NewHistory = {QStringLiteral("/home/u/New Version.cpp"), QStringLiteral("/a/B.txt")};
  s.OldFileNm = QStringLiteral("/home/u/Old.cpp");
  s.OldHistory = {QStringLiteral("/home/u/Old.cpp")};
  s.ListType = QStringLiteral("Delta");
  s.ViewResults = true;
  s.SubC = QStringLiteral("\"~\"");
  s.XTab = QStringLiteral("6");
  s.TurnOffHint = true;
  // DpIndex and CheckedPreferences have no keys of their own. They come back from the tokens of
  // OptsUsed, so the three must agree here: Dudc is item 10, Icas and Pcmp are the boxes.
  s.DpIndex = 10;
  s.CheckedPreferences = {QStringLiteral("Icas"), QStringLiteral("Pcmp")};
  s.OptsUsed = QStringLiteral("Dudc Icas Pcmp");
  ViewerSettings& v = s.Viewer;
  v.VLTop1 = "10", v.VLHt1 = "400", v.VLWide1 = "640", v.VLLeft1 = "20";
  v.VLLeft2 = "30", v.VLTop2 = "11", v.VLHt2 = "500", v.VLWide2 = "1024", v.SpSplit = "512";
  v.LBx1FontSz = "9", v.Pr1FontSz = "10", v.LBx2FontSz = "11", v.Pr2FontSz = "12";
  v.LastOutputName = QStringLiteral("/tmp/out.rtf");
  s.DpEdUdc = QStringLiteral("%");
  s.UdcYN = QStringLiteral("Yes");
  s.CmpStCol = QStringLiteral("3");
  s.CmpStopCol = QStringLiteral("72");
  s.PartNewTop = QStringLiteral("5");
  s.PartOldTop = QStringLiteral("6");
  s.PartNewBtm = QStringLiteral("100");
  s.PartOldBtm = QStringLiteral("EOD");
  s.SetLines = QStringLiteral("All");

  const MainSettings b = RoundTrip(s);
  EXPECT_EQ(b.Top, s.Top);
  EXPECT_EQ(b.Left, s.Left);
  EXPECT_EQ(b.NewFileNm, s.NewFileNm);
  EXPECT_EQ(b.NewHistory, s.NewHistory);
  EXPECT_EQ(b.OldFileNm, s.OldFileNm);
  EXPECT_EQ(b.OldHistory, s.OldHistory);
  EXPECT_EQ(b.ListType, s.ListType);
  EXPECT_EQ(b.ViewResults, s.ViewResults);
  EXPECT_EQ(b.SubC, s.SubC);
  EXPECT_EQ(b.XTab, s.XTab);
  EXPECT_EQ(b.TurnOffHint, s.TurnOffHint);
  EXPECT_EQ(b.DpIndex, s.DpIndex);
  EXPECT_EQ(b.CheckedPreferences, s.CheckedPreferences);
  EXPECT_EQ(b.OptsUsed, s.OptsUsed);
  const ViewerSettings& w = b.Viewer;
  EXPECT_EQ(QStringList({w.VLTop1, w.VLHt1, w.VLWide1, w.VLLeft1, w.VLLeft2, w.VLTop2, w.VLHt2, w.VLWide2, w.SpSplit,
                         w.LBx1FontSz, w.Pr1FontSz, w.LBx2FontSz, w.Pr2FontSz, w.LastOutputName}),
            QStringList({v.VLTop1, v.VLHt1, v.VLWide1, v.VLLeft1, v.VLLeft2, v.VLTop2, v.VLHt2, v.VLWide2, v.SpSplit,
                         v.LBx1FontSz, v.Pr1FontSz, v.LBx2FontSz, v.Pr2FontSz, v.LastOutputName}));
  EXPECT_EQ(QStringList({b.DpEdUdc, b.UdcYN, b.CmpStCol, b.CmpStopCol, b.PartNewTop, b.PartOldTop, b.PartNewBtm,
                         b.PartOldBtm, b.SetLines}),
            QStringList({s.DpEdUdc, s.UdcYN, s.CmpStCol, s.CmpStopCol, s.PartNewTop, s.PartOldTop, s.PartNewBtm,
                         s.PartOldBtm, s.SetLines}));
}

TEST(SettingsWrite, KeysStandInTheWriteOrder) {
  MainSettings s;
  // Each history item gets a key numbered from 0, so two and one items give NFCombo0, NFCombo1 and
  // OFCombo0.
  s.NewHistory = {"a", "b"};
  s.OldHistory = {"c"};
  QStringList keys;
  // The section header has no equals sign, so section() returns it whole and it stands first among
  // the keys.
  for (const QString& line : SettingsFileText(s).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    keys << line.section(QLatin1Char('='), 0, 0);
  EXPECT_EQ(keys.join(' '),
            QStringLiteral("[Lintrv32] Top Left NewFileNm NFCombo0 NFCombo1 OldFileNm OFCombo0 ListType ViewResults SubC "
                           "XTab TurnOffHint OptsUsed VLTop1 VLHt1 VLWide1 VLLeft1 VLLeft2 VLTop2 VLHt2 VLWide2 SpSplit "
                           "LBx1FontSz Pr1FontSz LBx2FontSz Pr2FontSz DpEdUdc UdcYN CmpStCol CmpStopCol PartNewTop "
                           "PartOldTop PartNewBtm PartOldBtm OutFn SetLines ChrHilite"));
}

TEST(SettingsRead, OnlyTheFirstFourHistoryItemsComeBack) {
  MainSettings s;
  // Six items go in and four come back. In the hand-written lines further down, OFCombo2 arrives
  // while the list is empty and is dropped; OFCombo0 and OFCombo1 then fill it, and the second
  // OFCombo0 replaces /y with /w, because a position already filled is overwritten.
  for (int i = 0; i < 6; ++i) s.NewHistory << QStringLiteral("/f%1").arg(i);
  EXPECT_EQ(RoundTrip(s).NewHistory, (QStringList{"/f0", "/f1", "/f2", "/f3"}));
  // A position further on than the next free one is ignored.
  EXPECT_EQ(Read("OFCombo2=/x\nOFCombo0=/y\nOFCombo1=/z\nOFCombo0=/w\n").OldHistory, (QStringList{"/w", "/z"}));
}

// The character highlights are on unless the file turns them off; older
// files lack the key.
TEST(SettingsRead, CharacterHighlightsOnUnlessTurnedOff) {
  EXPECT_TRUE(Read("ListType=Long\n").Viewer.CharHighlights);
  EXPECT_FALSE(Read("ChrHilite=0\n").Viewer.CharHighlights);
  EXPECT_TRUE(Read("chrhilite=1\n").Viewer.CharHighlights);
  MainSettings off;
  off.Viewer.CharHighlights = false;
  EXPECT_FALSE(RoundTrip(off).Viewer.CharHighlights);
}

TEST(SettingsRead, LinesAreCutToNinetyCharacters) {
  // The limit covers the whole line, key and equals sign included. The name has 85 characters:
  // after NewFileNm= (10) there is room for 80 of them, after OutFn= (6) for 84.
  const QString name = QStringLiteral("/") + QString(84, QLatin1Char('n'));
  EXPECT_EQ(Read(QStringLiteral("NewFileNm=") + name).NewFileNm, name.left(80));
  EXPECT_EQ(Read(QStringLiteral("OutFn=") + name).Viewer.LastOutputName, name.left(84));
}

TEST(SettingsRead, OptionsUsedSelectsDpAndChecksBoxes) {
  // One token picks the Dp item and the others tick boxes. Dcpp is item 6; index 0 stands for no
  // choice, as the None case below shows.
  const MainSettings s = Read("OptsUsed=Dcpp Icas Xtab\n");
  EXPECT_EQ(s.DpIndex, 6);
  EXPECT_EQ(s.CheckedPreferences, (std::set<QString>{"Icas", "Xtab"}));
  EXPECT_EQ(s.OptsUsed, QStringLiteral("Dcpp Icas Xtab"));

  const MainSettings none = Read("OptsUsed=None\n");
  EXPECT_EQ(none.DpIndex, 0);
  EXPECT_TRUE(none.CheckedPreferences.empty());
  EXPECT_EQ(none.OptsUsed, QStringLiteral("None"));

  // Case is ignored, unknown tokens are skipped, the summary is rebuilt.
  const MainSettings mixed = Read("OptsUsed=icas Zzzz SBSL dhtm\n");
  EXPECT_EQ(mixed.DpIndex, 8);
  EXPECT_EQ(mixed.CheckedPreferences, (std::set<QString>{"Icas", "Sbsl"}));
  EXPECT_EQ(mixed.OptsUsed, QStringLiteral("Icas Sbsl Dhtm"));
}

TEST(SettingsRead, HandEditedBadLinesAreSkipped) {
  // A number must fill the whole value: abc and 12x both leave the position unset. ListTypeX is
  // not taken for ListType, and NFCombo7 finds an empty list and is dropped. Texts that are too
  // long are cut, not refused: 123456 to four characters and 123 to two. A switch is on for 1,
  // while yes leaves it off.
  const MainSettings s = Read(
      "Top=abc\nLeft=12x\nnewfilenm=/Mixed/Case.TXT\ngarbage line\nListTypeX=Long\nNFCombo7=/late\n"
      "VLTop1=123456\nPr1FontSz=123\nViewResults=yes\nTurnOffHint=1\nXTab= 8\nSubC=x\nUnknown=1\n");
  EXPECT_FALSE(s.Top.has_value());
  EXPECT_FALSE(s.Left.has_value());
  EXPECT_EQ(s.NewFileNm, QStringLiteral("/Mixed/Case.TXT"));
  EXPECT_EQ(s.ListType, QStringLiteral("Chng"));
  EXPECT_TRUE(s.NewHistory.isEmpty());
  EXPECT_EQ(s.Viewer.VLTop1, QStringLiteral("1234"));
  EXPECT_EQ(s.Viewer.Pr1FontSz, QStringLiteral("12"));
  EXPECT_FALSE(s.ViewResults);
  EXPECT_TRUE(s.TurnOffHint);
  EXPECT_EQ(s.XTab, QStringLiteral("8"));
  // SubC=x has no quotes in the file and gets them on reading.
  EXPECT_EQ(s.SubC, QStringLiteral("\"x\""));
}

TEST(SettingsFile, DefaultPathFollowsXdgConfigHome) {
  // The variable belongs to the whole process, so its value is put back at the end. If it was not
  // set, qgetenv gives a null array and the last qunsetenv already leaves it as it was.
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", "/cfg/here");
  EXPECT_EQ(DefaultSettingsPath(), QStringLiteral("/cfg/here/lintrova/Lintrv32.ini"));
  // The XDG rules count a relative path as invalid, so the result is the same as with the variable
  // unset.
  qputenv("XDG_CONFIG_HOME", "relative/dir");
  EXPECT_EQ(DefaultSettingsPath(), QDir::homePath() + QStringLiteral("/.config/lintrova/Lintrv32.ini"));
  qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(DefaultSettingsPath(), QDir::homePath() + QStringLiteral("/.config/lintrova/Lintrv32.ini"));
  if (!saved.isNull()) qputenv("XDG_CONFIG_HOME", saved);
}

TEST(SettingsFile, SaveLoadAndFailures) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  MainSettings s;
  s.NewFileNm = QStringLiteral("/n");
  QString message;
  // The folder sub does not exist yet; saving has to create it.
  const QString path = dir.filePath("sub/Lintrv32.ini");
  ASSERT_TRUE(SaveSettingsFile(path, s, message)) << message.toStdString();
  MainSettings back;
  EXPECT_EQ(LoadSettingsFile(path, back, message), LoadResult::Loaded);
  EXPECT_EQ(back.NewFileNm, QStringLiteral("/n"));

  MainSettings untouched;
  EXPECT_EQ(LoadSettingsFile(dir.filePath("none.ini"), untouched, message), LoadResult::NoFile);

  // A folder where the file should be cannot be read.
  ASSERT_TRUE(QDir(dir.path()).mkpath("isdir/Lintrv32.ini"));
  // Cleared first, so that a text found afterwards comes from this call.
  message.clear();
  EXPECT_EQ(LoadSettingsFile(dir.filePath("isdir/Lintrv32.ini"), untouched, message), LoadResult::Unreadable);
  EXPECT_FALSE(message.isEmpty());

  // A file where the folder should be: nothing is written, the reason is given.
  QFile blocker(dir.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  message.clear();
  EXPECT_FALSE(SaveSettingsFile(dir.filePath("blocker/Lintrv32.ini"), s, message));
  EXPECT_FALSE(message.isEmpty());

}

// A save that cannot be written whole leaves the previous file as it was and
// says why. The settings text fits in the save file's buffer, so its write
// fails only when that buffer is written out at the end.
TEST(SettingsFile, AFailedWriteKeepsThePreviousFile) {
  MainSettings s;
  s.NewFileNm = QStringLiteral("/new/name");
  const QByteArray previous = "[Lintrv32]\r\nNewFileNm=/previous\r\n";
  // The old bytes must be there and the folder must hold nothing else, so a temporary file left
  // behind fails too. Hidden files are listed for that reason; .filler is taken out of the list
  // first. The ASSERT leaves just this lambda, not the test.
  auto check = [&](const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), previous);
    QStringList left = QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral(".filler"));
    EXPECT_EQ(left, QStringList{kSettingsFileName});
  };
  auto writePrevious = [&](const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(previous);
  };
  {
    SCOPED_TRACE("file-size limit");
    QTemporaryDir dir;
    const QString path = dir.filePath(kSettingsFileName);
    writePrevious(path);
    QString message;
    {
      // The limit object lives just for the save. 64 bytes are less than the settings text, whose
      // key names alone are longer, so the write has to fail.
      FileSizeLimit limit(64);
      ASSERT_TRUE(limit.Set());
      EXPECT_FALSE(SaveSettingsFile(path, s, message));
    }
    EXPECT_TRUE(message.contains(QStringLiteral("could not be saved"))) << message.toStdString();
    check(path);
  }
  FullFileSystem disk;
  // Where no such file system can be set up the rest is skipped. The file-size case stands first
  // so that it has run by then.
  if (!disk.Ready()) GTEST_SKIP() << disk.Why();
  SCOPED_TRACE("full file system");
  const QString path = QString::fromStdString(disk.Path("Lintrv32.ini"));
  // The old file is written before the disk is filled, as there would be no room for it
  // afterwards.
  writePrevious(path);
  ASSERT_TRUE(disk.Fill());
  QString message;
  EXPECT_FALSE(SaveSettingsFile(path, s, message));
  EXPECT_TRUE(message.contains(QStringLiteral("No space left on device"))) << message.toStdString();
  check(path);
}

// The window writes at close what the next window restores.
TEST(SettingsFile, WindowRestoresWhatItWrote) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("Lintrv32.ini");
  QStringList messages;
  TFrmMain::Services services;
  services.message = [&](const QString& text) { messages << text; };
  {
    // The block ends the first window before the second reads the file. The two arguments are the
    // new and the old file name.
    TFrmMain w(path, {"/d/New.txt", "/d/Old.txt"}, services);
    w.MnCbListType->setEditText(QStringLiteral("Long"));
    w.PrCkIcas->setChecked(true);
    w.PrCkCcol->setChecked(true);
    w.SetDpItemIndex(3);
    w.ShowPage(2);
    w.ShowPage(0);  // leaving Preferences builds the summary
    w.PrStCol->setText(QStringLiteral("7"));
    w.PrEdSubC->setText(QStringLiteral("\"?\""));
    // click() and not setChecked(), which would not emit clicked(); a handler on that signal thus
    // runs as it does for a user.
    w.MnCkTurnOffHint->click();
    w.ViewerTexts.VLWide1 = QStringLiteral("777");
    w.PrCbSetLines->setEditText(QStringLiteral("20000"));
    EXPECT_EQ(w.MnlblOptsUsed->text(), QStringLiteral("Dblk Icas Ccol"));
    ASSERT_TRUE(w.close());
  }
  // No file names this time, so those in the boxes can come from the settings file alone.
  TFrmMain w(path, {}, services);
  EXPECT_TRUE(messages.isEmpty()) << messages.value(0).toStdString();
  EXPECT_EQ(w.MnCbNewFileNm->currentText(), QStringLiteral("/d/New.txt"));
  EXPECT_EQ(w.MnCbOldFileNm->currentText(), QStringLiteral("/d/Old.txt"));
  EXPECT_EQ(w.MnCbListType->currentText(), QStringLiteral("Long"));
  EXPECT_TRUE(w.PrCkIcas->isChecked());
  EXPECT_TRUE(w.PrCkCcol->isChecked());
  EXPECT_FALSE(w.PrCkSbsl->isChecked());
  EXPECT_EQ(w.DpItemIndex(), 3);
  EXPECT_EQ(w.MnlblOptsUsed->text(), QStringLiteral("Dblk Icas Ccol"));
  EXPECT_EQ(w.PrStCol->text(), QStringLiteral("7"));
  EXPECT_EQ(w.PrEdSubC->text(), QStringLiteral("\"?\""));
  EXPECT_TRUE(w.MnCkTurnOffHint->isChecked());
  EXPECT_FALSE(w.HintsShown());
  EXPECT_EQ(w.ViewerTexts.VLWide1, QStringLiteral("777"));
  EXPECT_EQ(w.PrCbSetLines->currentText(), QStringLiteral("20000"));
}

// A file written before the set size was kept: the window shows the default,
// and the next close adds the key.
TEST(SettingsFile, FileWithoutSetLinesGivesTheDefault) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("Lintrv32.ini");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Lintrv32]\r\nListType=Long\r\nPartOldBtm=EOD\r\nOutFn=/tmp/out.txt\r\n");
  }
  TFrmMain::Services services;
  services.message = [](const QString&) {};
  {
    TFrmMain w(path, {}, services);
    EXPECT_EQ(w.MnCbListType->currentText(), QStringLiteral("Long"));
    EXPECT_EQ(w.PrCbSetLines->currentText(), QStringLiteral("7999"));
    // Index 0: the default is the first entry of the list, not a text typed over it.
    EXPECT_EQ(w.PrCbSetLines->currentIndex(), 0);
    ASSERT_TRUE(w.close());
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().endsWith("OutFn=/tmp/out.txt\r\nSetLines=7999\r\nChrHilite=1\r\n"));
}

TEST(SettingsFile, UnreadableFileGivesDefaultsAndAMessage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A folder under the file's name makes reading fail whatever the user's rights; taking away the
  // read permission would not stop root.
  ASSERT_TRUE(QDir(dir.path()).mkpath("Lintrv32.ini"));
  QStringList messages;
  TFrmMain::Services services;
  services.message = [&](const QString& text) { messages << text; };
  TFrmMain w(dir.filePath("Lintrv32.ini"), {}, services);
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(w.MnlblOptsUsed->text(), QStringLiteral("None"));
  EXPECT_EQ(w.MnCbListType->currentText(), QStringLiteral("Chng"));
}

// A FIFO, a device or a file of many megabytes where the settings file
// should be: the window neither waits for a writer nor reads without end.
// A large file is read to its first 64 KiB, in whole lines, with a message.
TEST(SettingsFile, EndlessOrHugeFilesAreNotReadWhole) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath("fifo.ini");
  // Nobody has the FIFO open for writing, so a plain blocking open for reading would wait here for
  // good.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Should the load wait on the FIFO, a writer comes after a while and lets
  // it go on, so the test fails instead of hanging.
  std::mutex mutex;
  std::condition_variable cv;
  bool loaded = false;
  // The wait takes a predicate, so a load that finishes before this thread starts waiting is not
  // missed, and a spurious wake-up changes nothing. After 20 seconds without a result the thread
  // steps in.
  std::thread releaser([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (cv.wait_for(lock, std::chrono::seconds(20), [&] { return loaded; })) return;
    // O_NONBLOCK keeps this thread from hanging in turn: without a reader the open fails at once.
    // With one, opening and closing lets the reader go on to an end of file.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  MainSettings s;
  QString message;
  const LoadResult fromFifo = LoadSettingsFile(fifo, s, message);
  {
    std::lock_guard<std::mutex> lock(mutex);
    loaded = true;
  }
  cv.notify_one();
  // A std::thread destroyed while joinable ends the program, so it is joined before a fatal
  // assertion below can leave the test.
  releaser.join();
  EXPECT_EQ(fromFifo, LoadResult::Unreadable);
  EXPECT_TRUE(message.contains(QStringLiteral("not a regular file"))) << message.toStdString();
  // Exit puts a regular file in its place rather than wait for a reader.
  EXPECT_TRUE(SaveSettingsFile(fifo, s, message)) << message.toStdString();
  EXPECT_TRUE(QFileInfo(fifo).isFile());

  const QString zero = dir.filePath("zero.ini");
  // Reached through a link, so the check must look at the target: /dev/zero never ends.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  message.clear();
  EXPECT_EQ(LoadSettingsFile(zero, s, message), LoadResult::Unreadable);
  EXPECT_TRUE(message.contains(QStringLiteral("not a regular file"))) << message.toStdString();

  const QString huge = dir.filePath(kSettingsFileName);
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Lintrv32]\r\nNewFileNm=/first\r\n");
    // A junk line is 5 + 90 + 2 = 97 bytes and there are 20000, about 1.9 MB. OldFileNm after them
    // lies far beyond 64 KiB, while NewFileNm stands in the first lines.
    const QByteArray junk = QByteArray("Junk=") + QByteArray(90, 'j') + "\r\n";
    for (int k = 0; k < 20000; ++k) f.write(junk);
    f.write("OldFileNm=/past/the/limit\r\n");
  }
  QStringList messages;
  TFrmMain::Services services;
  services.message = [&](const QString& text) { messages << text; };
  TFrmMain w(huge, {}, services);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("larger than 64 KiB"))) << messages[0].toStdString();
  EXPECT_EQ(w.MnCbNewFileNm->currentText(), QStringLiteral("/first"));
  EXPECT_EQ(w.MnCbOldFileNm->currentText(), QString());
}

}  // namespace
}  // namespace lintrova::ui
