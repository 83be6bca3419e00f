// Saving a listing: the plain-text layouts byte for byte, the Save As rules
// (extension, start folder, last name, overwrite), and failed saves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "ui/legend_window.h"
#include "ui/listing_save.h"
#include "ui/side_by_side_viewer.h"
#include "ui/single_list_viewer.h"
#include "../write_faults.h"

namespace lintrova::ui {
namespace {

// Rows keep the order of the vector, and the saved layouts number them from 1 in that order.
MemoryResultList MakeList(const std::vector<std::string>& lines) {
  MemoryResultList list;
  for (const auto& l : lines) list.AppendAlways(l);
  return list;
}

// Opened without text translation, so the carriage returns stay in the result and layouts can be
// compared byte for byte. An absent file gives "<missing>" and an empty one gives "", so a test
// can tell them apart.
std::string ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll().toStdString();
}

// Returns void because ASSERT_TRUE needs that. A failed open ends this helper and marks the test
// failed, but the calling test still goes on. Bytes already in the file are dropped by the open.
void WriteAll(const QString& path, const std::string& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Holds both pieces that the split headings take out: the first heading loses "and Deletes " and
// the second "Inserts and ", leaving "(Split Inserts (+" and "(Split Deletes (+".
const QString kSplitTitle = QStringLiteral(" Lintrv32  V4.2  Line Compare - (Split Inserts and Deletes (+ New-Source) ) 01/02/24");

TEST(PlainText, SingleListLayout) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.txt"));
  // The accented letter is the single byte E9, which must come out as that same byte and not as a
  // two-byte UTF-8 sequence.
  MemoryResultList list = MakeList({"    same", std::string("D - caf\xe9 {x}")});
  QString error;
  ASSERT_TRUE(WriteSingleText(path, QStringLiteral("  Title"), &list, error)) << error.toStdString();
  // A row is its number right-aligned in four columns, two blanks, then the row's own text. The
  // four blanks of an unchanged row's flag follow those two, which makes six between "1" and
  // "same".
  EXPECT_EQ(ReadAll(path), " \r\n  Title\r\n   1      same\r\n   2  D - caf\xe9 {x}\r\n");
}

TEST(PlainText, EmptyListingKeepsTheBlankLineAndTitle) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("e.txt"));
  MemoryResultList list;
  QString error;
  ASSERT_TRUE(WriteSingleText(path, QStringLiteral("T"), &list, error));
  EXPECT_EQ(ReadAll(path), " \r\nT\r\n");
}

// Numbering starts again at 1 in the second list. "Ref#" stands over the four number columns and
// "ID" over the flag that follows the two blanks.
TEST(PlainText, SideBySideLayoutDropsOneTitlePieceInEachHeading) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("s.txt"));
  MemoryResultList l1 = MakeList({"I - new"}), l2 = MakeList({"D - old", "    same"});
  QString error;
  ASSERT_TRUE(WriteSplitText(path, kSplitTitle, &l1, &l2, error));
  const std::string expected =
      " \r\n"
      "Ref#  ID   Lintrv32  V4.2  Line Compare - (Split Inserts (+ New-Source) ) 01/02/24\r\n"
      "   1  I - new\r\n"
      " \r\n \r\n \r\n"
      " -------- ListBox Separator --------------------------\r\n"
      " \r\n \r\n \r\n"
      "Ref#  ID   Lintrv32  V4.2  Line Compare - (Split Deletes (+ New-Source) ) 01/02/24\r\n"
      "   1  D - old\r\n"
      "   2      same\r\n";
  EXPECT_EQ(ReadAll(path), expected);
}

// This title says "Insert Chgs" and "Delete Chgs", so neither piece occurs in it and it comes back
// as it was. Where a piece occurs twice, just the first is taken out.
TEST(PlainText, LineListTitleIsWrittenUnchangedInBothHeadings) {
  const QString title = QStringLiteral(" Line Compare - (New Src + Insert Chgs Or Old Src + Delete Chgs) ");
  EXPECT_EQ(WithoutFirst(title, QStringLiteral("and Deletes ")), title);
  EXPECT_EQ(WithoutFirst(title, QStringLiteral("Inserts and ")), title);
  EXPECT_EQ(WithoutFirst(QStringLiteral("a and Deletes and Deletes b"), QStringLiteral("and Deletes ")),
            QStringLiteral("a and Deletes b"));
}

// The name as typed, the name the save uses, and whether that second name selects the RTF writer.
struct NameCase {
  const char* chosen;
  const char* saved;
  bool rtf;
};

class SaveNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SaveNameTest, ExtensionRules) {
  const auto& c = GetParam();
  EXPECT_EQ(WithDefaultExtension(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.saved));
  // The RTF test is made on the completed name, since that is the name the format goes by.
  EXPECT_EQ(IsRtfName(WithDefaultExtension(QString::fromLatin1(c.chosen))), c.rtf);
}

// Letter case is kept in the name but ignored when looking for RTF, and the last extension alone
// counts: "out.rtf.bak" is plain text. An unknown extension such as ".lst" stays, with no ".txt"
// added.
INSTANTIATE_TEST_SUITE_P(Names, SaveNameTest,
                         ::testing::Values(NameCase{"/d/out", "/d/out.txt", false},
                                           NameCase{"/d/out.RTF", "/d/out.RTF", true},
                                           NameCase{"/d/out.Rtf", "/d/out.Rtf", true},
                                           NameCase{"/d/out.lst", "/d/out.lst", false},
                                           NameCase{"/d.x/out", "/d.x/out.txt", false},  // the dot is in the folder
                                           NameCase{"/d/out.rtf.bak", "/d/out.rtf.bak", false}));

// A viewer whose dialogs are answered by the test.
struct SaveFixture {
  QTemporaryDir dir;
  // The settings and the legend are handed to the viewer's constructor, so they must stay declared
  // before it. Saves write LastOutputName back into this object, where the tests read it.
  ViewerSettings settings;
  TFrmChgFlag legend;
  TFrmSingle viewer{settings, &legend};
  // Backslash and braces are control characters in RTF, so this row shows whether a writer escapes
  // them there and leaves them alone in plain text and HTML.
  MemoryResultList list = MakeList({"    same", "D - gone {\\x}"});
  std::vector<QString> messages;
  std::vector<std::pair<QString, QString>> asked;  // folder, name offered
  // An empty answer stands for a cancelled dialog.
  QString answer;
  bool overwrite = true;
  int overwriteAsked = 0;

  SaveFixture() {
    // Each Save answers the dialog once; asked again, it is cancelled.
    viewer.dialogs.askSaveName = [this](const QString& folder, const QString& name) {
      asked.emplace_back(folder, name);
      // Taking the answer out matters when an overwrite is declined: the viewer asks for a name
      // again, and a lasting answer would offer the refused name over and over.
      return std::exchange(answer, QString());
    };
    viewer.dialogs.confirmOverwrite = [this](const QString&) {
      ++overwriteAsked;
      return overwrite;
    };
    viewer.dialogs.showMessage = [this](const QString& m) { messages.push_back(m); };
    SingleViewRequest r;
    r.list1 = &list;
    r.title = QStringLiteral("  Title");
    // The "input" folder is not created. The start folder is worked out from this path alone.
    r.newName = dir.filePath(QStringLiteral("input/new.txt"));
    viewer.Prepare(r);
  }
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  // The click runs the whole save before it returns, dialogs included, so a test can check files
  // and messages straight afterwards. The viewer need not be shown.
  void Save(const QString& name) {
    answer = name;
    viewer.LsButSaveAs->click();
  }
};

TEST(SaveAs, NameWithoutExtensionIsSavedAsTextWithTxt) {
  SaveFixture f;
  f.Save(f.Path("listing"));
  EXPECT_EQ(ReadAll(f.Path("listing.txt")), " \r\n  Title\r\n   1      same\r\n   2  D - gone {\\x}\r\n");
  // The name is remembered with its added extension, not as typed.
  EXPECT_EQ(f.settings.LastOutputName, f.Path("listing.txt"));
  EXPECT_TRUE(f.messages.empty());
  EXPECT_EQ(f.overwriteAsked, 0);
}

TEST(SaveAs, CapitalRtfExtensionSavesColourRtf) {
  SaveFixture f;
  f.Save(f.Path("listing.RTF"));
  const std::string rtf = ReadAll(f.Path("listing.RTF"));
  // rfind with position 0 can match at the very start only, so this is a test for a prefix.
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("D - gone \\{\\\\x\\}"), std::string::npos);
}

// A name ending in .html saves the page; the rows are the listing's,
// escaped, and the viewer's highlights choice is the page's.
TEST(SaveAs, HtmlNameSavesTheListingAsAPage) {
  SaveFixture f;
  // Added after Prepare, yet expected in the page: the viewer was given a pointer to the list, and
  // the save reads the rows it holds by then. The two rows differ in "b" against "i", so the mark
  // goes around the letter, inside the escaped angle brackets.
  f.list.AppendAlways("I - a <b>");
  f.list.AppendAlways("D - a <i>");
  f.Save(f.Path("listing.HTML"));
  const std::string page = ReadAll(f.Path("listing.HTML"));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<h1>  Title</h1>"), std::string::npos);
  EXPECT_NE(page.find("D - gone {\\x}"), std::string::npos);
  EXPECT_NE(page.find("I - a &lt;<mark>b</mark>&gt;"), std::string::npos);
  EXPECT_EQ(f.settings.LastOutputName, f.Path("listing.HTML"));
  // Changed without a new Prepare, so the save has to read the setting at the time it runs.
  f.settings.CharHighlights = false;
  f.Save(f.Path("plain.html"));
  EXPECT_NE(ReadAll(f.Path("plain.html")).find("I - a &lt;b&gt;"), std::string::npos);
}

TEST(SaveAs, StartFolderIsTheLastOutputOrElseTheNewInputsFolder) {
  SaveFixture f;
  f.Save(QString());  // cancel: nothing happens
  ASSERT_EQ(f.asked.size(), 1u);
  EXPECT_EQ(f.asked[0].first, f.Path("input"));
  EXPECT_TRUE(f.settings.LastOutputName.isEmpty());
  f.Save(f.Path("one.txt"));
  f.Save(f.Path("two.txt"));
  // Three dialogs so far, the cancelled one included. The third opened before two.txt was saved,
  // so it offers the folder and name of one.txt.
  ASSERT_EQ(f.asked.size(), 3u);
  EXPECT_EQ(f.asked[2].first, f.dir.path());
  EXPECT_EQ(f.asked[2].second, QStringLiteral("one.txt"));
  // With the last output deleted, its folder no longer serves as the start folder, though
  // LastOutputName is still set.
  QFile::remove(f.Path("two.txt"));
  f.Save(QString());
  EXPECT_EQ(f.asked[3].first, f.Path("input"));  // the last output is gone
  EXPECT_EQ(f.asked[3].second, QStringLiteral("two.txt"));  // the name field keeps its text
}

TEST(SaveAs, LastOutputNameIsCutTo149Characters) {
  SaveFixture f;
  const QString deep = f.dir.path() + QStringLiteral("/") + QString(100, QLatin1Char('d'));
  ASSERT_TRUE(QDir().mkpath(deep));
  // The two long parts, the slashes and ".txt" make 166 characters even before the temporary
  // folder's path, so the name is sure to pass 149. Just the remembered name is cut; the file is
  // written under its full name.
  const QString name = deep + QStringLiteral("/") + QString(60, QLatin1Char('n')) + QStringLiteral(".txt");
  f.Save(name);
  EXPECT_EQ(f.settings.LastOutputName, name.left(149));
  EXPECT_NE(ReadAll(name), "<missing>");
}

TEST(SaveAs, DecliningTheOverwriteLeavesTheFile) {
  SaveFixture f;
  WriteAll(f.Path("keep.txt"), "old");
  f.overwrite = false;
  f.Save(f.Path("keep"));  // ".txt" is added, then the existing file is noticed
  EXPECT_EQ(f.overwriteAsked, 1);
  EXPECT_EQ(ReadAll(f.Path("keep.txt")), "old");
  // No goes back to the dialog on the refused name (cancelled here).
  ASSERT_EQ(f.asked.size(), 2u);
  EXPECT_EQ(f.asked[1], std::make_pair(QFileInfo(f.Path("keep.txt")).absolutePath(), QStringLiteral("keep.txt")));
  f.overwrite = true;
  f.Save(f.Path("keep.txt"));
  // The listing's opening blank line in place of "old" shows that the accepted overwrite went
  // through.
  EXPECT_EQ(ReadAll(f.Path("keep.txt")).substr(0, 3), " \r\n");
}

TEST(SaveAs, AFailedSaveIsReportedAndLeavesTheExistingFileWhole) {
  SaveFixture f;
  // The temporary file beside a name this long cannot be created.
  const QString name = f.dir.path() + QStringLiteral("/") + QString(250, QLatin1Char('x')) + QStringLiteral(".txt");
  WriteAll(name, "previous contents");
  f.Save(name);
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_TRUE(f.messages[0].contains(QStringLiteral("Unable to write file"))) << f.messages[0].toStdString();
  EXPECT_EQ(ReadAll(name), "previous contents");

  // A missing folder is not created by the save; it is reported as one more message.
  f.Save(f.Path("no/such/folder/out.txt"));
  EXPECT_EQ(f.messages.size(), 2u);
}

// A write that fails part way (past the process's file-size limit, or on a
// file system that is full) is reported, leaves the file from before whole
// and no temporary file beside it. A short listing fails only when the save
// file's buffer is written out at the end, a long one in a direct write.
TEST(SaveAs, AWriteThatFailsLeavesThePreviousFile) {
  // Both limits are below the size of the listing. A text row here takes 64 bytes with its number
  // and line end, so 2000 rows come to about 128,000 bytes against 16,384, and 20 rows to 1,280
  // against 64.
  struct Case {
    int lines;
    rlim_t limit;
  };
  for (const char* name : {"keep.txt", "keep.rtf"}) {
    for (const Case& c : {Case{2000, 16384}, Case{20, 64}}) {
      SCOPED_TRACE(std::string(name) + ", " + std::to_string(c.lines) + " lines");
      SaveFixture f;
      for (int k = 0; k < c.lines; ++k) f.list.AppendAlways("I - a line of the listing, long enough to pass the limit");
      WriteAll(f.Path(name), "previous contents");
      {
        // The limit object lives for the save alone; the old contents are written before it and
        // the checks run after it.
        FileSizeLimit limit(c.limit);
        ASSERT_TRUE(limit.Set());
        f.Save(f.Path(name));
      }
      ASSERT_EQ(f.messages.size(), 1u);
      EXPECT_TRUE(f.messages[0].startsWith(QStringLiteral("Unable to write file \"") + f.Path(name)))
          << f.messages[0].toStdString();
      EXPECT_EQ(ReadAll(f.Path(name)), "previous contents");
      // Hidden files are listed too, so a leftover temporary file whose name starts with a dot
      // would also be seen.
      EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(name)});
    }
  }
}

TEST(SaveAs, AFullFileSystemLeavesThePreviousFile) {
  for (const char* name : {"keep.txt", "keep.rtf"}) {
    SCOPED_TRACE(name);
    FullFileSystem disk;
    // The skip leaves the whole test, so the second name is not tried either.
    if (!disk.Ready()) GTEST_SKIP() << disk.Why();
    SaveFixture f;
    const QString path = QString::fromStdString(disk.Path(name));
    WriteAll(path, "previous contents");
    // Filled after the old contents are in place, as there would be no room for them later.
    ASSERT_TRUE(disk.Fill());
    f.Save(path);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_TRUE(f.messages[0].contains(QStringLiteral("No space left on device"))) << f.messages[0].toStdString();
    EXPECT_EQ(ReadAll(path), "previous contents");
    // The filler file takes up the space and is expected here; anything beyond it and the target
    // would be a leftover of the save.
    EXPECT_EQ(QDir(QString::fromStdString(disk.Dir())).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral(".filler"), QString::fromLatin1(name)}));
  }
}

// A device is written to as it stands: renaming a finished temporary file
// onto it would replace the device node with the listing.
TEST(SaveAs, ADeviceIsWrittenToNotReplaced) {
  struct Case {
    const char* name;
    unsigned minor;  // of the memory devices: 3 null, 7 full
    bool written;
  };
  // The null device accepts every write, so no message is due. The full device refuses writes with
  // "No space left on device", so exactly one is.
  for (const Case& c : {Case{"null", 3, true}, Case{"full", 7, false}}) {
    SCOPED_TRACE(c.name);
    SaveFixture f;
    // The extension is given here so that the save adds none and goes to the node itself.
    const QString path = f.Path(c.name) + QStringLiteral(".txt");
    const QByteArray native = QFile::encodeName(path);
    // Making a device node takes privileges that an ordinary user lacks, so the test is skipped
    // without them.
    if (mknod(native.constData(), S_IFCHR | 0666, makedev(1, c.minor)) != 0)
      GTEST_SKIP() << "cannot make a device node here";
    // A file system mounted without device support may let the node be created and still refuse to
    // open it, which this finds out before the save.
    const int probe = ::open(native.constData(), O_WRONLY);
    if (probe < 0) GTEST_SKIP() << "device nodes cannot be opened on this file system";
    ::close(probe);
    f.Save(path);
    struct stat st {};
    // lstat looks at the path itself without following a link, so a link put in the node's place
    // would be noticed as well.
    ASSERT_EQ(lstat(native.constData(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
    EXPECT_EQ(f.messages.size(), c.written ? 0u : 1u);
    if (!c.written && !f.messages.empty()) {
      EXPECT_TRUE(f.messages[0].contains(QStringLiteral("No space left on device"))) << f.messages[0].toStdString();
    }
  }
}

TEST(SaveAs, SideBySideViewerWritesItsOwnLayout) {
  QTemporaryDir dir;
  ViewerSettings settings;
  TFrmVSplit viewer(settings, nullptr);
  MemoryResultList l1 = MakeList({"I - a"}), l2 = MakeList({"D - b"});
  SplitViewRequest r;
  r.list1 = &l1;
  r.list2 = &l2;
  r.title = kSplitTitle;
  viewer.Prepare(r);
  const QString path = dir.filePath(QStringLiteral("split"));
  // The name has no extension, so the ".txt" checked below has to come from this viewer's own
  // save.
  viewer.dialogs.askSaveName = [&](const QString&, const QString&) { return path; };
  viewer.VsButSaveAs->click();
  const std::string text = ReadAll(path + QStringLiteral(".txt"));
  // The leading line end in the searched text makes sure the separator starts a line of its own.
  EXPECT_NE(text.find("\r\n -------- ListBox Separator --------------------------\r\n"), std::string::npos);
  EXPECT_EQ(settings.LastOutputName, path + QStringLiteral(".txt"));
}

}  // namespace
}  // namespace lintrova::ui
