/*
 * Builds the fixed-size main window, keeps its settings between sessions and runs a compare from
 * it. The constructor lays out the pages, then applies the saved settings and last the
 * command-line names, so that the later source wins. Start checks the names and the set size,
 * creates a fresh CompareRun on host_ and hands ResultList1 and ResultList2 to a viewer through
 * ViewResults. Page changes pass through one handler that keeps the options summary current and
 * may refuse the change. Events are processed while running_ is set, so Start and closing the
 * window both test it. Functions set in services_ take the place of message boxes, viewers and
 * help.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "pipeline/compare_driver.h"
#include "engine/dp_options.h"
#include "engine/int_text.h"
#include "engine/run_context.h"
#include "ui/file_select.h"
#include "ui/help_window.h"
#include "ui/main_window_host.h"
#include "ui/on_screen.h"

#include "pipeline/line_list_run.h"

namespace lintrova::ui {

namespace {

// The hint switch holds for every window of the program, the viewers and
// the legend included: while it is off, no tooltip is shown anywhere.
class ToolTipSwitch : public QObject {
 public:
  // Holds a pointer to the flag, not a copy, so flipping hintsShown_ takes effect at the next
  // tooltip event without telling the filter. The window is the parent and deletes the filter; Qt
  // drops a filter when its object is destroyed.
  ToolTipSwitch(const bool* shown, QObject* parent) : QObject(parent), shown_(shown) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning true ends the event here, so the widget under the mouse does not get to show its
    // tooltip.
    if (event->type() == QEvent::ToolTip && !*shown_) return true;
    return QObject::eventFilter(watched, event);
  }

 private:
  const bool* shown_;
};

}  // namespace

namespace {

constexpr int kClientWidth = 510;
constexpr int kClientHeight = 408;
constexpr int kDesignTop = 175;
constexpr int kDesignLeft = 347;
// Also the top of the Old name box in BuildMainPanel, so moving the box moves this boundary with
// it.
constexpr int kOldComboTop = 123;  // drops above it set the New name

// Starts at column 81, directly after the 80 columns written out in the viewer headings: the 9
// stands in column 90, and the first digit of 10 in column 100. ViewResults takes as many
// characters as the longest line has beyond column 80.
const QString kRulerContinuation = QStringLiteral(
    "----+----9----+----10---+----11---+----12---+----13---+----14---+----15---+----16---+----17---+----18---+----19---+----2");

// A combo box that says when its list is about to open, so the typed name
// can be put into the history first.
class HistoryComboBox final : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> onDropDown;
  void showPopup() override {
    if (onDropDown) onDropDown();
    QComboBox::showPopup();
  }
};

// Creates a widget, stores it in the member and names it after that member. It returns the widget
// so that callers can chain a setter. The parent owns it, so the members are not deleted by hand.
template <typename T>
T* Make(QWidget* parent, T*& member, const char* name, int x, int y, int w, int h) {
  member = new T(parent);
  member->setObjectName(QLatin1String(name));
  member->setGeometry(x, y, w, h);
  return member;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w, int h = 17) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, w, h);
  return label;
}

// Removes blanks only: a tab or other white space is part of a name.
QString TrimBlanks(const QString& text) {
  // Text of blanks only gives begin equal to end and so an empty string, which FileExists then
  // refuses.
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin] == QLatin1Char(' ')) ++begin;
  while (end > begin && text[end - 1] == QLatin1Char(' ')) --end;
  return text.mid(begin, end - begin);
}

// True for something that exists and is not a directory. Start uses it on both names before a run
// begins.
bool FileExists(const QString& name) {
  if (name.isEmpty()) return false;
  const QFileInfo info(name);
  return info.exists() && !info.isDir();
}

// The two activity pictures: the same arrows in two phases, so showing them
// alternately turns them.
QPixmap ActivityPixmap(int phase) {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(12, 12);
  p.rotate(phase * 45.0);
  // Four discs at distance 7 from the centre, 90 degrees apart and alternating in colour. Phase 1
  // starts 45 degrees further on, so its discs fall midway between those of phase 0.
  for (int i = 0; i < 4; ++i) {
    p.setBrush(i % 2 == 0 ? QColor(0, 128, 0) : QColor(0, 0, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(0, -7), 3.5, 3.5);
    p.rotate(90);
  }
  return pixmap;
}

// The program picture: a New and an Old sheet with lines, one line marked.
QPixmap ProgramPixmap(int w, int h) {
  QPixmap pixmap(w, h);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // For 72 by 48 the sheets are 40 wide and 42 high. The second starts at x = 72 - 40 - 2 = 30, so
  // it covers the right edge of the first, which is drawn before it.
  const int sw = w * 5 / 9, sh = h - 6;
  const QRect sheets[2] = {QRect(1, 1, sw, sh), QRect(w - sw - 2, 5, sw, sh)};
  const QColor marks[2] = {QColor(0, 0, 200), QColor(200, 0, 0)};
  for (int s = 0; s < 2; ++s) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 255, 240));
    p.drawRect(sheets[s]);
    // A line every 5 pixels, with the fourth (n == 3) in the sheet's own colour and thicker. The
    // right ends step in by 0, 4 and 8 pixels in turn, so the lines look like text of uneven
    // length.
    for (int y = sheets[s].top() + 6, n = 0; y < sheets[s].bottom() - 3; y += 5, ++n) {
      p.setPen(QPen(n == 3 ? marks[s] : QColor(110, 110, 110), n == 3 ? 2 : 1));
      p.drawLine(sheets[s].left() + 4, y, sheets[s].right() - 4 - (n % 3) * 4, y);
    }
  }
  return pixmap;
}

// Date and time for a viewer title in the user's conventions: the short-date
// order and separator with two-digit fields, then hours and minutes on the
// user's 12- or 24-hour clock.
QString TitleDateTime(const QDateTime& now) {
  const QLocale locale = QLocale::system();
  const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
  QString order;
  QChar separator = QLatin1Char('/');
  bool haveSeparator = false;
  // Reads the field order from the locale's format string, taking each letter once however often
  // it is repeated. "M/d/yy" gives the order mdy and the separator "/", so 5 March 2024 becomes
  // 03/05/24; "yyyy-MM-dd" gives 24-03-05.
  for (const QChar c : shortDate) {
    const QChar lower = c.toLower();
    if (lower == QLatin1Char('d') || lower == QLatin1Char('m') || lower == QLatin1Char('y')) {
      if (!order.contains(lower)) order += lower;
    } else if (!order.isEmpty() && !haveSeparator && c != QLatin1Char('\'')) {
      // Only the first character after a field letter counts as the separator, and it is then used
      // in both places. Apostrophes are passed over because they quote literal text in a format
      // string.
      separator = c;
      haveSeparator = true;
    }
  }
  // A format that does not name all three fields falls back to month, day, year. The separator
  // found so far is kept.
  if (order.size() != 3) order = QStringLiteral("mdy");
  QStringList parts;
  for (const QChar c : order)
    parts << (c == QLatin1Char('d') ? now.toString(QStringLiteral("dd"))
              : c == QLatin1Char('m') ? now.toString(QStringLiteral("MM"))
                                      : now.toString(QStringLiteral("yy")));
  const QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
  // Qt writes the 12-hour marker as AP or ap in a time format, so its presence tells which clock
  // the user has.
  const bool twelveHour = timeFormat.contains(QLatin1String("AP"), Qt::CaseInsensitive);
  const QTime time = now.time();
  QString clock;
  if (twelveHour) {
    // The remainder maps 0 and 12 to 0, which is shown as 12: 00:05 becomes 12:05 with the morning
    // text, and 13:05 becomes 01:05 with the afternoon text.
    int hour = time.hour() % 12;
    if (hour == 0) hour = 12;
    clock = QStringLiteral("%1:%2 %3")
                .arg(hour, 2, 10, QLatin1Char('0'))
                .arg(time.minute(), 2, 10, QLatin1Char('0'))
                .arg(time.hour() < 12 ? locale.amText() : locale.pmText());
  } else {
    clock = QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
  }
  return parts.join(separator) + QLatin1Char(' ') + clock;
}

// Puts a value control over the run of blanks that follows `before` in a
// description label, so the label keeps its text and the control sits in it.
void PlaceInGap(QLabel* label, const QString& before, int blanks, QWidget* control) {
  // Measured with the label's own font, so the font, with its wider word spacing, must be set on
  // the label before this is called. The string in before must match the start of the label's
  // text, or the control covers words instead of blanks.
  const QFontMetrics fm(label->font());
  const int x = label->x() + fm.horizontalAdvance(before);
  const int w = fm.horizontalAdvance(QString(blanks, QLatin1Char(' ')));
  // Qt leaves a widget that is moved into a visible parent hidden until show() is called. This
  // works without one because the pages are built before the window is shown.
  control->setParent(label->parentWidget());
  // One pixel stays free on either side. With the label at x = 58, 50 pixels of text before the
  // gap and a gap of 40, the control starts at 109 and is 38 wide.
  control->setGeometry(x + 1, label->y(), w - 2, label->height());
  control->raise();
}

}  // namespace

// The order of the steps matters: the pages must exist before settings can be put into them, the
// hint state is read from a check box the settings may have changed, and the command line comes
// after the settings. A load message waits until the window is complete.
TFrmMain::TFrmMain(const QString& settingsPath, const QStringList& commandLineNames, Services services,
                   QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      settingsPath_(settingsPath),
      services_(std::move(services)),
      host_(std::make_unique<MainWindowHost>(*this)) {
  setObjectName(QStringLiteral("FrmMain"));
  setFixedSize(kClientWidth, kClientHeight);
  // The pages are laid out for a small font in a fixed window; a larger
  // desktop font would cut captions off.
  QFont small = font();
  // Set before the pages are built, because BuildPreferencesPage and BuildDpPage derive their
  // label fonts from font() and place fields by its text widths. A font sized in pixels reports -1
  // here and is left alone.
  if (small.pointSizeF() > 8.0) small.setPointSizeF(8.0);
  setFont(small);
  move(kDesignLeft, kDesignTop);

  AATabbedNotebook1 = new QTabWidget(this);
  AATabbedNotebook1->setObjectName(QStringLiteral("AATabbedNotebook1"));
  AATabbedNotebook1->setGeometry(0, 0, kClientWidth, kClientHeight);
  AATabbedNotebook1->setUsesScrollButtons(false);
  // Six tabs in one row across the fixed width: trim the style's padding.
  AATabbedNotebook1->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 1px; }"));
  // The position of a caption is its page number, and the rest of the code uses the bare numbers:
  // 0 main, 1 file select, 2 preferences, 3 Dp options, 4 about, 5 help. Reordering the tabs means
  // changing AATabbedNotebook1Change and the ShowPage calls. Page 5 stays empty, since choosing it
  // opens the help window instead.
  const QStringList captions = {QStringLiteral(" &Main Panel  "), QStringLiteral("  &File Select   "),
                                QStringLiteral("  &Preferences   "), QStringLiteral("  &Dp Options  "),
                                QStringLiteral("  &About   "), QStringLiteral(" &OverView  ")};
  for (const QString& caption : captions) AATabbedNotebook1->addTab(new QWidget, caption);
  BuildMainPanel(AATabbedNotebook1->widget(0));
  BuildFileSelectPage(AATabbedNotebook1->widget(1));
  BuildPreferencesPage(AATabbedNotebook1->widget(2));
  BuildDpPage(AATabbedNotebook1->widget(3));
  BuildAboutPage(AATabbedNotebook1->widget(4));
  // Connected only after the pages are built: adding the first tab already emits currentChanged,
  // and the handler works with widgets that would not exist yet.
  connect(AATabbedNotebook1, &QTabWidget::currentChanged, this, &TFrmMain::OnTabChanged);

  // Creation sequence.
  ProgressEnabled = true;
  MnVerNum->setText(kVersionLabel + QLatin1Char(' ') + kReleaseDate);
  AbLblVersion->setText(QStringLiteral(": ") + kVersionLabel + QLatin1Char(' ') + kReleaseDate);

  MainSettings settings;
  QString loadMessage;
  const LoadResult loaded = LoadSettingsFile(settingsPath_, settings, loadMessage);
  // A partly read file is still applied, and its message is shown at the end of the constructor.
  // After any other result the defaults set while building the pages stand.
  if (loaded == LoadResult::Loaded || loaded == LoadResult::LoadedPart) ApplySettings(settings);
  SkipSummary = true;
  ShowPage(0);
  // Taken from the check box after ApplySettings, as setChecked does not emit clicked and so does
  // not run MnCkTurnOffHintClick.
  hintsShown_ = !MnCkTurnOffHint->isChecked();
  ApplyHints();
  // Installed on the application object, where the filter sees the events of objects in every
  // window, not only those of this one.
  if (qApp != nullptr) qApp->installEventFilter(new ToolTipSwitch(&hintsShown_, this));
  ResultList1.Clear();
  ResultList2.Clear();
  MnButViewResults->setEnabled(false);
  MnEdPanStatus->setText(QStringLiteral("    Enter file names, set options, then press Start Compare Button"));
  FileDrag1 = new TFileDrag(this);
  FileDrag1->setObjectName(QStringLiteral("FileDrag1"));
  FileDrag1->OnDrop = [this] { FileDrag1Drop(); };
  FileDrag1->SetEnableDrop(true);
  // Comes after ApplySettings, so a name given on the command line replaces the one saved from the
  // last session.
  ApplyCommandLine(commandLineNames);
  setWindowTitle(kWindowCaption);
  if (loaded == LoadResult::Unreadable || loaded == LoadResult::LoadedPart) Message(loadMessage);
}

TFrmMain::~TFrmMain() {
  // The help window is created without a parent, so Qt does not delete it with this window. It is
  // still null when help was not opened, and deleting null does nothing.
  delete helpWindow_;
}

// The viewers are not deleted here and must stay valid while results can be shown. ViewResults
// turns to them only when services_ has no function for the view wanted; with neither, nothing is
// shown.
void TFrmMain::SetViewers(Viewers* viewers) { viewers_ = viewers; }

// ---- Page construction

void TFrmMain::BuildMainPanel(QWidget* page) {
  Make(page, MnLblNF, "MnLblNF", 8, 8, 200, 17)->setText(QStringLiteral("New Input File Name:"));
  SetHint(MnLblNF, QStringLiteral("Used as new file in comparison"));
  auto* newBox = new HistoryComboBox(page);
  MnCbNewFileNm = newBox;
  auto* oldBox = new HistoryComboBox(page);
  MnCbOldFileNm = oldBox;
  for (auto [box, name, y] : {std::tuple{newBox, "MnCbNewFileNm", 26}, std::tuple{oldBox, "MnCbOldFileNm", kOldComboTop}}) {
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // What the user typed is what Start compares: no inline completion from
    // the history, and Return does not swap the text for a history entry
    // that differs in letter case only. The drop-down still offers it.
    box->setCompleter(nullptr);
    box->setDuplicatesEnabled(true);
    box->setGeometry(8, y, 366, 24);
  }
  // The empty test is on for these calls, so opening the list of an empty box adds no blank entry.
  newBox->onDropDown = [this] { PushHistory(MnCbNewFileNm, true); };
  oldBox->onDropDown = [this] { PushHistory(MnCbOldFileNm, true); };

  Make(page, MnLblListType, "MnLblListType", 8, 60, 80, 17)->setText(QStringLiteral("Listing Type:"));
  SetHint(MnLblListType, QStringLiteral("Select listing type for compare listing"));
  Make(page, MnCbListType, "MnCbListType", 90, 56, 80, 24);
  MnCbListType->setEditable(true);
  MnCbListType->setInsertPolicy(QComboBox::NoInsert);
  MnCbListType->addItems({QStringLiteral("Chng"), QStringLiteral("Delta"), QStringLiteral("Long"), QStringLiteral("Ovsum")});
  MnCbListType->setCurrentIndex(0);

  Make(page, MnLblNote, "MnLblNote", 186, 54, 190, 60);
  MnLblNote->setText(QStringLiteral("Note: Use File Select Tab, Button, or Drag-Drop to Set New and Old File Names"));
  MnLblNote->setWordWrap(true);
  MnLblNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  MnLblNote->setStyleSheet(QStringLiteral("color: red;"));

  Make(page, MnLblOF, "MnLblOF", 8, 105, 200, 17)->setText(QStringLiteral("Old Input File Name:"));
  SetHint(MnLblOF, QStringLiteral("Used as Old file in comparison"));

  Make(page, MnLblOptsU, "MnLblOptsU", 8, 158, 366, 17)
      ->setText(QStringLiteral("Preferences and Dp (Don't Process) Options Selected:"));
  SetHint(MnLblOptsU, QStringLiteral("Preference and Dp Options selected to be used in compare"));
  Make(page, MnlblOptsUsed, "MnlblOptsUsed", 8, 176, 490, 34)->setText(QStringLiteral("None"));
  MnlblOptsUsed->setWordWrap(true);
  MnlblOptsUsed->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  MnlblOptsUsed->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));

  Make(page, MnEdPanStatus, "MnEdPanStatus", 8, 214, 456, 24);
  MnEdPanStatus->setReadOnly(true);
  MnEdPanStatus->setFocusPolicy(Qt::NoFocus);
  SetHint(MnEdPanStatus, QStringLiteral("Compare operation status and results"));
  // Both pictures lie on the same spot and start hidden. The end of a run hides both again,
  // whichever was showing.
  Make(page, MnImage1, "MnImage1", 472, 214, 24, 24)->setPixmap(ActivityPixmap(0));
  Make(page, MnImage2, "MnImage2", 472, 214, 24, 24)->setPixmap(ActivityPixmap(1));
  MnImage1->hide();
  MnImage2->hide();

  Make(page, MnCkViewResults, "MnCkViewResults", 8, 248, 240, 20)->setText(QStringLiteral("View results only on demand"));
  SetHint(MnCkViewResults, QStringLiteral("Controls viewing of compare results"));
  Make(page, MnCkTurnOffHint, "MnCkTurnOffHint", 8, 272, 240, 20)->setText(QStringLiteral("Turn off All Panel Hints"));
  SetHint(MnCkTurnOffHint, QStringLiteral("Turns off display of hints to user"));
  connect(MnCkTurnOffHint, &QCheckBox::clicked, this, &TFrmMain::MnCkTurnOffHintClick);

  Make(page, MnButViewResults, "MnButViewResults", 256, 252, 160, 30)->setText(QStringLiteral("&View Latest Results"));
  MnButViewResults->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  SetHint(MnButViewResults, QStringLiteral("Show results from previous comparison"));
  connect(MnButViewResults, &QPushButton::clicked, this, &TFrmMain::MnButViewResultsClick);

  // Command buttons in the right column.
  Make(page, MnbutCompare, "MnbutCompare", 384, 8, 114, 30)->setText(QStringLiteral("&Start    "));
  MnbutCompare->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  SetHint(MnbutCompare, QStringLiteral("Starts comparison of New and Old files"));
  connect(MnbutCompare, &QPushButton::clicked, this, &TFrmMain::MnbutCompareClick);
  Make(page, MnButStop, "MnButStop", 384, 44, 114, 30)->setText(QStringLiteral("S&top   "));
  MnButStop->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
  SetHint(MnButStop, QStringLiteral("Teminate compare processing"));
  connect(MnButStop, &QPushButton::clicked, this, &TFrmMain::MnButStopClick);
  Make(page, MnButBrowse, "MnButBrowse", 384, 80, 114, 30)->setText(QStringLiteral("&File Select"));
  MnButBrowse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  SetHint(MnButBrowse, QStringLiteral("Browse for New and Old input file names"));
  connect(MnButBrowse, &QPushButton::clicked, this, &TFrmMain::MnButBrowseClick);
  Make(page, MnButExit, "MnButExit", 384, 116, 114, 30)->setText(QStringLiteral("E&xit      "));
  MnButExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  SetHint(MnButExit, QStringLiteral("Exit from the Lintrova Program"));
  connect(MnButExit, &QPushButton::clicked, this, &TFrmMain::MnButExitClick);

  Make(page, MnImage3, "MnImage3", 424, 290, 72, 48)->setPixmap(ProgramPixmap(72, 48));
  Make(page, MnVerNum, "MnVerNum", 8, 322, 300, 17);
  SetHint(MnVerNum, QStringLiteral("Version Number and Date of Release"));
}

void TFrmMain::BuildPreferencesPage(QWidget* page) {
  Make(page, PrLblTitle, "PrLblTitle", 8, 4, 400, 18)->setText(QStringLiteral("Process Preferences -- Affects Results and Output"));
  PrLblTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
  Make(page, PrPanPreferences, "PrPanPreferences", 4, 24, 500, 312);
  SetHint(PrPanPreferences, QStringLiteral("Use value when XTAB checked"));
  QWidget* panel = PrPanPreferences;

  // Ties a check box member to its object name, its caption and its description. The caption does
  // more than label the box: it is the word shown in the options summary and the key under which
  // CollectSettings and ApplySettings save and find the preference.
  struct Row {
    QCheckBox** box;
    const char* name;
    const char* caption;
    const char* text;
  };
  const Row rows[] = {
      {&PrCkIcas, "PrCkIcas", "Icas", ":  Ignore Case . Use case insensitive compare on text lines."},
      {&PrCkRovr, "PrCkRovr", "Rovr", ":  Reformat overide.  Reclassify reformatted lines as matched."},
      {&PrCkFmvl, "PrCkFmvl", "Fmvl", ":  Flag insert moved (IM) and delete moved (DM) lines."},
      {&PrCkXdpl, "PrCkXdpl", "Xdpl", ":  Exclude Dp and comments lines from listing."},
      {&PrCkFscl, "PrCkFscl", "Fscl", ":  Full source (up to 128) for all lines. Line ref# numbers omitted."},
      {&PrCkSbsl, "PrCkSbsl", "Sbsl", ":  Side-by-side Listing. Separate insert and delete lists."},
      {&PrCkLorl, "PrCkLorl", "Lorl", ":  List old reformat line on next line after new reformat line."},
      {&PrCkNoss, "PrCkNoss", "Noss", ":  Exclude overall summary and statistics section. ."},
      {&PrCkIeof, "PrCkIeof", "Ieof", ":  Ignore binary EOF character as text file \"end\" character."},
      {&PrCkSubC, "PrCkSubC", "Subc", ":  Use a          character as the control replacement character."},
      {&PrCkXTab, "PrCkXTab", "Xtab", ":  Substitute blanks and expand tabs"},
      {&PrCkCcol, "PrCkCcol", "Ccol", ":  Compare Columns - Start:          and Stop-col/\"EOL\":         ."},
      {&PrCkCLnList, "PrCkCLnList", "Clnc", ":  Compare unordered line-list-files (matches/exclusions/dupes)."},
      {&PrPCmp, "PrPCmp", "Pcmp", ":  Part Compare (Ln#) -- New Top                 Old Top "},
  };
  constexpr int kRowHeight = 20;
  constexpr int kTextX = 58;
  std::vector<QLabel*> texts;
  QFont gapFont = font();
  gapFont.setWordSpacing(2.0);  // wider blanks leave room for the value fields
  // The tag is the row number on the screen and also the index into texts. The fields below rely
  // on it, with 9 for Subc, 10 for Xtab, 11 for Ccol and 13 for Pcmp, so a row inserted above them
  // shifts these numbers.
  for (int tag = 0; tag < 14; ++tag) {
    const Row& row = rows[tag];
    const int y = 2 + tag * kRowHeight;
    QCheckBox* box = Make(panel, *row.box, row.name, 4, y, 54, kRowHeight);
    box->setText(QLatin1String(row.caption));
    box->setProperty("Tag", tag);
    auto* text = MakeLabel(panel, QString::fromLatin1(row.text), kTextX, y, 400, kRowHeight);
    text->setObjectName(QStringLiteral("PrLbl") + QLatin1String(row.caption));
    text->setFont(gapFont);
    texts.push_back(text);
  }
  // The second line of the part-compare row.
  auto* pcmpBottom = MakeLabel(panel, QStringLiteral(":          ( Ln# or EOD) -- New Btm                Old Btm "), kTextX,
                               2 + 14 * kRowHeight, 400, kRowHeight);
  pcmpBottom->setObjectName(QStringLiteral("PrLblPcmp2"));
  pcmpBottom->setFont(gapFont);
  SetHint(PrCkCcol, QStringLiteral("Use Stop column value or EOL (End-of-Line) character string."));
  SetHint(texts[11], QStringLiteral("Use Stop column value or EOL (End-of-Line) character string."));
  SetHint(PrPCmp, QStringLiteral("Part Compare (Ln #)"));
  SetHint(texts[13], QStringLiteral("Part Compare (Ln #)"));

  // Panel order: the order the engine and the summary go through the boxes.
  preferenceBoxes_ = {PrCkIcas, PrCkRovr, PrCkSbsl, PrCkFscl, PrCkFmvl,   PrCkLorl, PrCkNoss,
                      PrCkXdpl, PrCkIeof, PrCkSubC, PrCkXTab, PrCkCcol, PrCkCLnList, PrPCmp};
  // Chains neighbouring boxes, so the Tab key follows preferenceBoxes_ and not the rows on the
  // screen: after Rovr comes Sbsl, which stands three rows further down.
  for (std::size_t i = 1; i < preferenceBoxes_.size(); ++i) setTabOrder(preferenceBoxes_[i - 1], preferenceBoxes_[i]);

  PrEdSubC = new QLineEdit(QStringLiteral("\".\""));
  PrEdSubC->setObjectName(QStringLiteral("PrEdSubC"));
  PrEdSubC->setMaxLength(3);
  PlaceInGap(texts[9], QStringLiteral(":  Use a"), 10, PrEdSubC);
  connect(PrEdSubC, &QLineEdit::editingFinished, this, &TFrmMain::PrEdSubCExit);

  PrCbXTab = new QComboBox;
  PrCbXTab->setObjectName(QStringLiteral("PrCbXTab"));
  PrCbXTab->setEditable(true);
  PrCbXTab->setInsertPolicy(QComboBox::NoInsert);
  // The entries run from \" 1\" to \" 8\", each with a leading blank, so index 3 selects \" 4\" as
  // the default.
  for (int i = 1; i <= 8; ++i) PrCbXTab->addItem(QStringLiteral(" %1").arg(i));
  PrCbXTab->setCurrentIndex(3);
  {
    QLabel* xtab = texts[10];
    // This field follows the end of its text instead of sitting in a gap, so its place comes from
    // the measured width of the whole label. The closing words are a label of their own to the
    // right of it.
    const int x = xtab->x() + QFontMetrics(xtab->font()).horizontalAdvance(xtab->text()) + 4;
    PrCbXTab->setParent(panel);
    PrCbXTab->setGeometry(x, xtab->y(), 48, kRowHeight);
    auto* spaces = MakeLabel(panel, QStringLiteral(" spaces."), x + 50, xtab->y(), 80, kRowHeight);
    spaces->setObjectName(QStringLiteral("PrLblXtab2"));
  }

  auto makeField = [](QLineEdit*& field, const char* name, const QString& text) {
    field = new QLineEdit(text);
    field->setObjectName(QLatin1String(name));
  };
  makeField(PrStCol, "PrStCol", QStringLiteral("1"));
  makeField(PrStopCol, "PrStopCol", QStringLiteral("EOL"));
  PlaceInGap(texts[11], QStringLiteral(":  Compare Columns - Start:"), 10, PrStCol);
  // The second gap of the same label: before has to hold everything up to it, including the ten
  // blanks of the first gap, for the width to come out right.
  PlaceInGap(texts[11], QStringLiteral(":  Compare Columns - Start:          and Stop-col/\"EOL\":"), 9, PrStopCol);
  makeField(PrNewTop, "PrNewTop", QStringLiteral("1"));
  makeField(PrOldTop, "PrOldTop", QStringLiteral("1"));
  makeField(PrNewBtm, "PrNewBtm", QStringLiteral("EOD"));
  makeField(PrOldBtm, "PrOldBtm", QStringLiteral("EOD"));
  PlaceInGap(texts[13], QStringLiteral(":  Part Compare (Ln#) -- New Top "), 15, PrNewTop);
  {
    const QString before = QStringLiteral(":  Part Compare (Ln#) -- New Top                 Old Top ");
    const QFontMetrics fm(texts[13]->font());
    PrOldTop->setParent(panel);
    // Old Top is the last thing on its line, with no run of blanks after it to measure, so the
    // field gets a fixed width of 40. Old Btm on the line below is placed the same way.
    PrOldTop->setGeometry(texts[13]->x() + fm.horizontalAdvance(before), texts[13]->y(), 40, kRowHeight);
    const QString before2 = QStringLiteral(":          ( Ln# or EOD) -- New Btm                Old Btm ");
    PrOldBtm->setParent(panel);
    PrOldBtm->setGeometry(pcmpBottom->x() + fm.horizontalAdvance(before2), pcmpBottom->y(), 40, kRowHeight);
  }
  PlaceInGap(pcmpBottom, QStringLiteral(":          ( Ln# or EOD) -- New Btm "), 14, PrNewBtm);

  // "New" marks at the right end of the newer options' rows.
  QToolButton** marks[] = {&PrButNew1, &PrButNew2, &PrButNew3, &PrButNew4, &PrButNew5, &PrButNew6};
  const char* markNames[] = {"PrButNew1", "PrButNew2", "PrButNew3", "PrButNew4", "PrButNew5", "PrButNew6"};
  const int markRows[] = {4, 5, 11, 12, 13, 14};
  // The numbers in markRows are screen rows counted from 0. Row 14 is the second line of the
  // part-compare entry, so its mark stands at y = 3 + 14 * 20 = 283, beside the label at 282.
  for (int i = 0; i < 6; ++i) {
    QToolButton* mark = Make(panel, *marks[i], markNames[i], 462, 3 + markRows[i] * kRowHeight, 34, kRowHeight - 3);
    mark->setText(QStringLiteral("New"));
    mark->setAutoRaise(true);
    mark->setFocusPolicy(Qt::NoFocus);
    mark->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  }

  Make(page, PrButReturn, "PrButReturn", 8, 340, 90, 28)->setText(QStringLiteral("&Return"));
  SetHint(PrButReturn, QStringLiteral("Return to Main Panel"));
  connect(PrButReturn, &QPushButton::clicked, this, &TFrmMain::PrButReturnClick);
  Make(page, PrButCancel, "PrButCancel", 106, 340, 90, 28)->setText(QStringLiteral("&Cancel"));
  SetHint(PrButCancel, QStringLiteral("Canel Check Box Changes"));
  connect(PrButCancel, &QPushButton::clicked, this, &TFrmMain::PrButCancelClick);
  // No mnemonic: Alt+R is Return's on every page, and Reset is reached by
  // the mouse or Tab.
  Make(page, PrButReset, "PrButReset", 204, 340, 90, 28)->setText(QStringLiteral("Reset"));
  SetHint(PrButReset, QStringLiteral("Reset state of all CheckBoxes "));
  connect(PrButReset, &QPushButton::clicked, this, &TFrmMain::PrButResetClick);

  // Beside the buttons: the panel rows fill the page down to them.
  Make(page, PrLblSetLines, "PrLblSetLines", 314, 345, 104, 17)->setText(QStringLiteral("Compare Set Size:"));
  PrLblSetLines->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Make(page, PrCbSetLines, "PrCbSetLines", 424, 342, 76, 24);
  PrCbSetLines->setEditable(true);
  PrCbSetLines->setInsertPolicy(QComboBox::NoInsert);
  PrCbSetLines->addItems(
      {QString::number(kDefaultSetLines), QString::number(kLargestOfferedSetLines), QStringLiteral("All")});
  PrCbSetLines->setCurrentIndex(0);
  const QString setLinesHint =
      QStringLiteral("Lines per file in one compare set: 7999 (default), any number from 100 up, or All for the whole files");
  SetHint(PrLblSetLines, setLinesHint);
  SetHint(PrCbSetLines, setLinesHint);
}

void TFrmMain::BuildDpPage(QWidget* page) {
  Make(page, DpLblNote, "DpLblNote", 8, 6, 40, 17)->setText(QStringLiteral("Note:"));
  DpLblNote->setStyleSheet(QStringLiteral("color: red; text-decoration: underline;"));
  Make(page, DpLblNoteText, "DpLblNoteText", 48, 6, 450, 34);
  DpLblNoteText->setText(QStringLiteral("Most Dp Options include blank lines as Dp Lines,  are not processed, but are counted as Dp Lines."));
  DpLblNoteText->setWordWrap(true);
  DpLblNoteText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  DpLblNoteText->setStyleSheet(QStringLiteral("color: red;"));

  Make(page, DpRadioGroup1, "DpRadioGroup1", 4, 40, 498, 282);
  DpRadioGroup1->setTitle(QStringLiteral("Don't Process Options -- Limits Compare Set Lines and Sections"));
  DpRadioButtons = new QButtonGroup(this);
  DpRadioButtons->setObjectName(QStringLiteral("DpRadioButtons"));
  QFont gapFont = font();
  gapFont.setWordSpacing(2.0);
  QLabel* udcText = nullptr;
  for (int item = 0; item < static_cast<int>(kDpOptions.size()); ++item) {
    const DpOption& option = kDpOptions[static_cast<std::size_t>(item)];
    const QString keyword = QString::fromLatin1(option.Keyword.data(), static_cast<qsizetype>(option.Keyword.size()));
    auto* radio = new QRadioButton(keyword, DpRadioGroup1);
    radio->setObjectName(QStringLiteral("DpRb") + keyword);
    const int y = 22 + item * 21;
    radio->setGeometry(8, y, 58, 20);
    // The button's id is its index in kDpOptions. DpItemIndex returns that id and CollectSettings
    // saves it, so reordering the table changes what an already saved index selects.
    DpRadioButtons->addButton(radio, item);
    auto* text = MakeLabel(DpRadioGroup1,
                           QString::fromLatin1(option.Description.data(), static_cast<qsizetype>(option.Description.size())),
                           66, y, 426, 20);
    text->setObjectName(QStringLiteral("DpLbl") + keyword);
    // The row with the entry field is found by its option flag and not by position. The table must
    // contain that option, because PlaceInGap below uses the label found here.
    if (option.Flag == &TCompareOptions::Dudc) {
      text->setFont(gapFont);
      udcText = text;
    }
  }
  DpEdUdc = new QLineEdit(QStringLiteral("#"));
  DpEdUdc->setObjectName(QStringLiteral("DpEdUdc"));
  DpEdUdc->setMaxLength(1);
  PlaceInGap(udcText, QStringLiteral(":"), 10, DpEdUdc);
  DpCbUdcYN = new QComboBox(DpRadioGroup1);
  DpCbUdcYN->setObjectName(QStringLiteral("DpCbUdcYN"));
  DpCbUdcYN->setEditable(true);
  DpCbUdcYN->setInsertPolicy(QComboBox::NoInsert);
  DpCbUdcYN->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
  DpCbUdcYN->setCurrentIndex(1);
  DpCbUdcYN->setGeometry(432, 22 + 11 * 21, 58, 22);

  Make(page, DpBtnlDfn, "DpBtnlDfn", 8, 324, 300, 22)->setText(QStringLiteral("New Single Character Generalized Dp Option"));
  DpBtnlDfn->setAutoRaise(true);
  DpBtnlDfn->setFocusPolicy(Qt::NoFocus);
  DpBtnlDfn->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

  Make(page, DpButReturn, "DpButReturn", 8, 350, 90, 28)->setText(QStringLiteral("&Return"));
  DpButReturn->setDefault(true);
  SetHint(DpButReturn, QStringLiteral("Return to Main Panel"));
  connect(DpButReturn, &QPushButton::clicked, this, &TFrmMain::DpButReturnClick);
  Make(page, DpButCancel, "DpButCancel", 106, 350, 90, 28)->setText(QStringLiteral("&Cancel"));
  // Both Cancel buttons share one handler, which names neither page and simply goes back to page
  // 0.
  connect(DpButCancel, &QPushButton::clicked, this, &TFrmMain::PrButCancelClick);
}

void TFrmMain::BuildAboutPage(QWidget* page) {
  auto* picture = MakeLabel(page, QString(), 40, 40, 108, 72);
  picture->setPixmap(ProgramPixmap(108, 72));
  MakeLabel(page, QStringLiteral("Product Name:"), 170, 50, 110);
  auto* product = MakeLabel(page, QStringLiteral("Lintrv32"), 290, 50, 150);
  product->setStyleSheet(QStringLiteral("font-weight: bold;"));
  auto* description = MakeLabel(page, QStringLiteral("A  Multifunctional Line Compare Program"), 170, 80, 320);
  description->setStyleSheet(QStringLiteral("font-style: italic;"));
  MakeLabel(page, QStringLiteral("Version"), 170, 110, 110);
  Make(page, AbLblVersion, "AbLblVersion", 230, 110, 270, 17);
  Make(page, AbButReturn, "AbButReturn", 200, 200, 100, 30)->setText(QStringLiteral("&Return"));
  connect(AbButReturn, &QPushButton::clicked, this, &TFrmMain::AbButReturnClick);
}

// ---- Hints

void TFrmMain::SetHint(QWidget* widget, const QString& hint) { hints_.emplace_back(widget, hint); }

void TFrmMain::ApplyHints() {
  // Hidden hints are replaced by empty tooltips while the texts stay in hints_, so they can be put
  // back when hints are turned on again.
  for (auto& [widget, hint] : hints_) widget->setToolTip(hintsShown_ ? hint : QString());
}

void TFrmMain::MnCkTurnOffHintClick() {
  // Flips the flag without reading the box. The two stay in step because the constructor sets the
  // flag from the box, and clicked is emitted for user clicks but not for setChecked.
  hintsShown_ = !hintsShown_;
  ApplyHints();
}

// ---- Messages

void TFrmMain::Message(const QString& text) {
  // Recorded before the choice of how to show it, so the text is kept in both cases. Start puts it
  // into the status line when a run is refused.
  lastMessage_ = text;
  if (services_.message) {
    services_.message(text);
    return;
  }
  QMessageBox::information(this, kApplicationTitle, text);
}

bool TFrmMain::AskYesNo(const QString& text) {
  if (services_.askYesNo) return services_.askYesNo(text);
  return QMessageBox::question(this, kApplicationTitle, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// ---- History and names

void TFrmMain::PushHistory(QComboBox* box, bool emptyTest) {
  const QString text = box->currentText();
  // Without the empty test, empty text is treated like any other name and is inserted once.
  if (emptyTest && text.isEmpty()) return;
  // Names keep their case on Linux, so the look-up is exact.
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i) == text) return;
  // New names go to the top of the list, and one already present keeps its place. The edit text is
  // set again afterwards, so the field ends up showing the same name whatever the insertion did to
  // the current entry.
  box->insertItem(0, text);
  box->setEditText(text);
}

void TFrmMain::SetComboName(QComboBox* box, const QString& name) { box->setEditText(name); }

void TFrmMain::ApplyCommandLine(const QStringList& names) {
  QComboBox* boxes[] = {MnCbNewFileNm, MnCbOldFileNm};
  // At most two names are used, New first and then Old; further ones are ignored. The name already
  // in the box goes into the history before it is replaced, so the last session's name can still
  // be picked.
  for (int i = 0; i < 2 && i < names.size(); ++i) {
    PushHistory(boxes[i], false);
    SetComboName(boxes[i], names[i]);
  }
}

// ---- Start, Stop, results

void TFrmMain::SetCompareButtonsEnabled(bool enabled) {
  for (QPushButton* button : {MnButBrowse, MnbutCompare, MnButExit, MnButViewResults}) button->setEnabled(enabled);
}

CompareOutcome TFrmMain::RunSelectedCompare(std::string& resultText) {
  // Both kinds of run work on the same CompareRun and result text, so the caller handles their
  // outcomes alike. The box is read when the run starts.
  if (PrCkCLnList->isChecked()) return RunLineListCompare(*lastRun_, resultText);
  return RunCompare(*lastRun_, resultText);
}

void TFrmMain::MnbutCompareClick() {
  // Events are processed during a run, so another click can arrive before it has returned. This
  // stops a second run from replacing lastRun_ while the first still uses it.
  if (running_) return;
  for (QComboBox* box : {MnCbNewFileNm, MnCbOldFileNm}) {
    PushHistory(box, false);
    box->setEditText(TrimBlanks(box->currentText()));
  }
  const QString newName = MnCbNewFileNm->currentText();
  const QString oldName = MnCbOldFileNm->currentText();
  QString offending;
  QComboBox* invalid = nullptr;
  // Only the first bad name is reported, and the New name is tested before the Old one. The
  // message shows at most 80 characters of it, and the focus goes to the box to correct.
  if (!FileExists(newName)) {
    offending = newName.left(80);
    invalid = MnCbNewFileNm;
  } else if (!FileExists(oldName)) {
    offending = oldName.left(80);
    invalid = MnCbOldFileNm;
  }
  if (invalid) {
    invalid->setFocus();
    Message(QStringLiteral("\" ") + offending +
            QStringLiteral(" \" is an invalid input file name. Reenter or us the \"Browse Button\" for assistance."));
    return;
  }
  // Both names are valid here and are entered in trimmed form. A name that trimming left unchanged
  // is already in the list, and PushHistory then adds nothing.
  PushHistory(MnCbNewFileNm, false);
  PushHistory(MnCbOldFileNm, false);
  // Checked before anything is cleared, so the last results stay viewable.
  if (!CompareSetLines()) {
    Message(QStringLiteral("Invalid number in Compare Set Size: \"%1\"").arg(PrCbSetLines->currentText()));
    return;
  }

  // Set before the first processEvents, since the Start button is still enabled at that point and
  // a click handled there must be turned away.
  running_ = true;
  MnEdPanStatus->setText(QStringLiteral("Executing Compare Section."));
  if (ProgressEnabled) QCoreApplication::processEvents();
  ResultList1.Clear();
  ResultList2.Clear();
  SetCompareButtonsEnabled(false);
  StopRequested = false;
  // The old run is destroyed before the new one is created. Assigning directly would build the new
  // run first, and for a moment two runs would share host_.
  lastRun_.reset();
  lastRun_ = std::make_unique<CompareRun>(*host_);
  host_->BeginRun();
  std::string resultText;
  // Keeps an older message out of the status line, which shows lastMessage_ when the run is
  // refused.
  lastMessage_.clear();
  const CompareOutcome outcome = RunSelectedCompare(resultText);
  host_->ShowProgress();
  // The activity images show a run going on; a stopped run may end between
  // the engine's image steps.
  MnImage1->hide();
  MnImage2->hide();
  // A run refused at its start compared nothing: the status says why, and
  // there is nothing to view.
  MnEdPanStatus->setText(outcome == CompareOutcome::kInvalidNumber
                             ? QStringLiteral("No compare was made. ") + lastMessage_
                             : QString::fromLatin1(resultText.data(), static_cast<qsizetype>(resultText.size())));
  if (ProgressEnabled) QCoreApplication::processEvents();
  // Turns on all four buttons, the one for viewing results included. The refused case below
  // therefore has to turn that one off again.
  SetCompareButtonsEnabled(true);
  // Must be cleared before the close() calls below, or closeEvent would take the run as still
  // going and ignore them.
  running_ = false;
  if (outcome == CompareOutcome::kInvalidNumber) {
    MnButViewResults->setEnabled(false);
    if (closeAfterRun_) close();
    return;
  }

  // The user closed the window during the run. It closes now without showing results or the
  // message about a stopped run.
  if (closeAfterRun_) {
    close();
    return;
  }
  if (outcome == CompareOutcome::kStopped) {
    Message(QStringLiteral("Lintrv32 has been prematurely terminated due to User Request"));
    return;
  }
  // With the on-demand box checked nothing opens by itself, and the results wait for the view
  // button enabled above.
  if (!MnCkViewResults->isChecked()) {
    ViewResults();
    MnButViewResults->setEnabled(true);
    MnButExit->setFocus();
  }
}

void TFrmMain::MnButStopClick() { StopRequested = true; }

void TFrmMain::MnButViewResultsClick() {
  const CompareRun* run = lastRun_.get();
  // The stored results fit the options they were made with. If the run used Sbsl or Fscl and that
  // box is now cleared, the view is refused and the button turned off until the next compare. A
  // cleared Sbsl is accepted while the line-list box is checked. Boxes checked since the run are
  // not tested.
  if (run && ((run->Opt.Sbsl && !PrCkSbsl->isChecked() && !PrCkCLnList->isChecked()) ||
              (run->Opt.Fscl && !PrCkFscl->isChecked()))) {
    Message(QStringLiteral("Previous report and current preferences have changed. Rerun compare with newest preferences."));
    MnButViewResults->setEnabled(false);
    return;
  }
  ViewResults();
}

void TFrmMain::ViewResults() {
  const CompareRun* run = lastRun_.get();
  // The layout follows the options of the run that made the lists, not the present check boxes.
  // Without a run the three flags are false, and the single view is shown.
  const bool sbsl = run && run->Opt.Sbsl;
  const bool clnc = run && run->Opt.Clnc;
  const bool fscl = run && run->Opt.Fscl;
  const QString suffix = TitleDateTime(QDateTime::currentDateTime());
  QString extension;
  if (run) {
    // Extends the ruler to the longest line of either file, up to column 128. A longest line of
    // 100 adds 20 characters, one of 200 is cut to 128 and adds 48, and one of 80 or less adds
    // none.
    const int longest = std::min<int>(128, std::max(run->Opt.Totals.NewLongest, run->Opt.Totals.OldLongest));
    if (fscl && longest > 80) extension = kRulerContinuation.left(longest - 80);
  }
  const QString newName = MnCbNewFileNm->currentText();
  const QString oldName = MnCbOldFileNm->currentText();
  if (sbsl) {
    SplitViewRequest request;
    request.list1 = &ResultList1;
    request.list2 = &ResultList2;
    request.clnc = clnc;
    request.fscl = fscl;
    request.title = QStringLiteral(" Lintrv32 ") + kVersionText +
                    (clnc ? QStringLiteral(" Line Compare - (New Src + Insert Chgs Or Old Src + Delete Chgs) ")
                          : QStringLiteral(" Line Compare - (Split Inserts and Deletes (+ New-Source) ) ")) +
                    suffix;
    request.leftHeader = QStringLiteral(
                             "INERT PANEL --+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8") +
                         extension;
    request.rightHeader = QStringLiteral(
                              "DELETE PANEL -+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8") +
                          extension;
    request.newName = newName;
    request.oldName = oldName;
    // A function in services_ takes precedence over the viewers object, and the single view below
    // follows the same order.
    if (services_.showSplit)
      services_.showSplit(request);
    else if (viewers_)
      viewers_->ShowSplit(request);
  } else {
    SingleViewRequest request;
    request.list1 = &ResultList1;
    request.fscl = fscl;
    request.title = QStringLiteral("  Lintrv32 ") + kVersionText +
                    QStringLiteral(" Line Compare - (Source + Single Inserts/Deletes) - ") + suffix;
    request.header = QStringLiteral(
                         "Ref# ID   ----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8") +
                     extension;
    request.newName = newName;
    request.oldName = oldName;
    if (services_.showSingle)
      services_.showSingle(request);
    else if (viewers_)
      viewers_->ShowSingle(request);
  }
  if (services_.closeLegend) services_.closeLegend();
  MnButExit->setFocus();
}

// ---- Pages and tabs

void TFrmMain::ShowPage(int index) {
  if (index == currentPage_) {
    // No change of page, but the handler still consumes a pending skip.
    AATabbedNotebook1Change(index);
    return;
  }
  // The work of changing pages is not done here: setCurrentIndex emits currentChanged, and
  // OnTabChanged has run by the time this returns.
  AATabbedNotebook1->setCurrentIndex(index);
}

void TFrmMain::OnTabChanged(int index) {
  // Setting the tab back below emits currentChanged again. Without this guard, that second signal
  // would run the page handler for a change that did not take place.
  if (revertingTab_) return;
  if (AATabbedNotebook1Change(index)) {
    currentPage_ = index;
    return;
  }
  revertingTab_ = true;
  // The tab bar has already moved when the signal arrives, so a refused page is undone by going
  // back. currentPage_ still holds the page left, as it is updated only on success.
  AATabbedNotebook1->setCurrentIndex(currentPage_);
  revertingTab_ = false;
}

bool TFrmMain::AATabbedNotebook1Change(int newTab) {
  // Decides whether newTab may be shown and does the work of leaving the old page. currentPage_
  // still names the old page during the call; OnTabChanged updates it when this returns true.
  // Order matters: help and file select return before SkipSummary is looked at, so a pending skip
  // survives them.
  const int current = currentPage_;
  if (current != 2 && newTab == 2) {
    // Recorded on entering the page; Cancel deliberately does not restore it.
    recordedPreferences_.clear();
    for (QCheckBox* box : preferenceBoxes_) recordedPreferences_.push_back(box->isChecked());
  } else if (current == 2 && newTab != 2) {
    // Done before the tests below, so the summary is also current when the user goes from the
    // preferences to help or file select, and after Cancel there.
    BuildOptionsSummary();
  }
  if (newTab == 5) {
    OpenHelp();
    // False makes OnTabChanged return to the page the user came from, so help opens beside it and
    // the empty tab is not shown.
    return false;
  }
  if (newTab == 1) {
    PrepareFileSelect();
    return true;
  }
  // Used up by the first change that gets this far. For Cancel on the Dp page, it leaves the
  // summary text as it was.
  if (SkipSummary) {
    SkipSummary = false;
    return true;
  }
  if ((current == 2 && newTab != 2) || (current == 3 && newTab != 3)) BuildOptionsSummary();
  return true;
}

void TFrmMain::BuildOptionsSummary() {
  QStringList words;
  const int dp = DpItemIndex();
  // Both 0, the first radio button, and -1, none checked, add no word. Otherwise the keyword
  // stands one place lower in its table, so item 3 takes kDpKeywords[2]. The checked preferences
  // follow in panel order, for example \"Icas Sbsl\".
  if (dp > 0) words << kDpKeywords[dp - 1];
  for (QCheckBox* box : preferenceBoxes_)
    if (box->isChecked()) words << box->text();
  MnlblOptsUsed->setText(words.isEmpty() ? QStringLiteral("None") : words.join(QLatin1Char(' ')));
}

int TFrmMain::DpItemIndex() const { return DpRadioButtons->checkedId(); }

std::optional<int32_t> TFrmMain::CompareSetLines() const {
  return ParseSetLinesText(TrimBlanks(PrCbSetLines->currentText()).toStdString());
}

void TFrmMain::SetDpItemIndex(int index) {
  if (index >= 0 && index <= 10) {
    DpRadioButtons->button(index)->setChecked(true);
    return;
  }
  // An exclusive group does not let its checked button be unchecked, so exclusiveness is lifted
  // for the loop. Afterwards checkedId() gives -1, which the summary takes as no Dp option.
  DpRadioButtons->setExclusive(false);
  for (QAbstractButton* button : DpRadioButtons->buttons()) button->setChecked(false);
  DpRadioButtons->setExclusive(true);
}

void TFrmMain::MnButBrowseClick() { ShowPage(1); }
void TFrmMain::MnButExitClick() { close(); }
void TFrmMain::AbButReturnClick() { ShowPage(0); }
void TFrmMain::PrButReturnClick() { ShowPage(0); }
void TFrmMain::DpButReturnClick() { ShowPage(0); }

void TFrmMain::PrButCancelClick() {
  // Set before ShowPage, because the page handler reads and clears the flag during that call.
  SkipSummary = true;
  ShowPage(0);
}

void TFrmMain::PrButResetClick() {
  // Clears the check boxes only. The value fields, the set size and the Dp choice keep what they
  // hold.
  for (QCheckBox* box : preferenceBoxes_) box->setChecked(false);
}

void TFrmMain::PrEdSubCExit() { PrEdSubC->setText(NormaliseSubcField(PrEdSubC->text())); }

void TFrmMain::OpenHelp() {
  if (services_.openHelp) {
    services_.openHelp();
    return;
  }
  // Created at the first request and then reused. Having no parent, it is a window of its own,
  // which closeEvent closes and the destructor deletes.
  if (!helpWindow_) helpWindow_ = new HelpWindow(nullptr);
  helpWindow_->ShowContents();
}

// ---- Settings

MainSettings TFrmMain::CollectSettings() const {
  MainSettings s;
  // x() and y() include the window frame, and move() in ApplySettings expects the same, so the
  // window does not creep from one session to the next.
  s.Top = y();
  s.Left = x();
  s.NewFileNm = MnCbNewFileNm->currentText();
  for (int i = 0; i < MnCbNewFileNm->count(); ++i) s.NewHistory << MnCbNewFileNm->itemText(i);
  s.OldFileNm = MnCbOldFileNm->currentText();
  for (int i = 0; i < MnCbOldFileNm->count(); ++i) s.OldHistory << MnCbOldFileNm->itemText(i);
  s.ListType = MnCbListType->currentText();
  s.ViewResults = MnCkViewResults->isChecked();
  s.SubC = PrEdSubC->text();
  s.XTab = PrCbXTab->currentText();
  s.TurnOffHint = MnCkTurnOffHint->isChecked();
  s.DpIndex = DpItemIndex();
  for (QCheckBox* box : preferenceBoxes_)
    if (box->isChecked()) s.CheckedPreferences.insert(box->text());
  // The summary is saved as text and put back as text, so the label is right at the next start
  // without being rebuilt.
  s.OptsUsed = MnlblOptsUsed->text();
  s.Viewer = ViewerTexts;
  s.DpEdUdc = DpEdUdc->text();
  s.UdcYN = DpCbUdcYN->currentText();
  s.CmpStCol = PrStCol->text();
  s.CmpStopCol = PrStopCol->text();
  s.PartNewTop = PrNewTop->text();
  s.PartOldTop = PrOldTop->text();
  s.PartNewBtm = PrNewBtm->text();
  s.PartOldBtm = PrOldBtm->text();
  s.SetLines = PrCbSetLines->currentText();
  return s;
}

void TFrmMain::ApplySettings(const MainSettings& s) {
  // A coordinate missing from the settings leaves the window at its present place on that axis,
  // which is the design position when the constructor calls this.
  move(s.Left.value_or(x()), s.Top.value_or(y()));
  KeepOnScreen(this);
  MnCbNewFileNm->clear();
  MnCbNewFileNm->addItems(s.NewHistory);
  // Must follow addItems: adding entries to an empty combo box makes the first one current and
  // puts it into the edit field. The Old name below is restored in the same order.
  MnCbNewFileNm->setEditText(s.NewFileNm);
  MnCbOldFileNm->clear();
  MnCbOldFileNm->addItems(s.OldHistory);
  MnCbOldFileNm->setEditText(s.OldFileNm);
  MnCbListType->setEditText(s.ListType);
  MnCkViewResults->setChecked(s.ViewResults);
  PrEdSubC->setText(s.SubC);
  PrCbXTab->setEditText(s.XTab);
  MnCkTurnOffHint->setChecked(s.TurnOffHint);
  SetDpItemIndex(s.DpIndex);
  // Captions match whatever their letter case, and unknown ones are ignored. Boxes are only ever
  // checked here, which suits the constructor's call, where they all start cleared.
  for (QCheckBox* box : preferenceBoxes_)
    for (const QString& caption : s.CheckedPreferences)
      if (box->text().compare(caption, Qt::CaseInsensitive) == 0) box->setChecked(true);
  MnlblOptsUsed->setText(s.OptsUsed);
  ViewerTexts = s.Viewer;
  DpEdUdc->setText(s.DpEdUdc);
  DpCbUdcYN->setEditText(s.UdcYN);
  PrStCol->setText(s.CmpStCol);
  PrStopCol->setText(s.CmpStopCol);
  PrNewTop->setText(s.PartNewTop);
  PrOldTop->setText(s.PartOldTop);
  PrNewBtm->setText(s.PartNewBtm);
  PrOldBtm->setText(s.PartOldBtm);
  PrCbSetLines->setEditText(s.SetLines);
}

bool TFrmMain::WriteSettings() {
  QString message;
  if (SaveSettingsFile(settingsPath_, CollectSettings(), message)) return true;
  Message(message);
  return false;
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  // The window cannot go while the compare works with it. This asks the run to stop and refuses
  // the event; MnbutCompareClick calls close() once the run has returned.
  if (running_) {
    // The compare returns at its next progress point; the window closes then.
    StopRequested = true;
    closeAfterRun_ = true;
    event->ignore();
    return;
  }
  // On another page the first request to close only leads back to the main panel, and a second one
  // closes the window. A close put off by a run skips this step, so it ends the window from
  // whichever page is showing.
  if (!closeAfterRun_ && currentPage_ != 0) {
    ShowPage(0);
    event->ignore();
    return;
  }
  // A failed save shows its message, but the result is not used, so the window closes all the
  // same.
  WriteSettings();
  if (helpWindow_) helpWindow_->close();
  event->accept();
}

}  // namespace lintrova::ui
