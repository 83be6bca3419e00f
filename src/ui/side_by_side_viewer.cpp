/*
 * Shows the two sides of a comparison listing in two lists next to each other, and searches, saves
 * and prints that same pair. The constructor builds the controls, connects the signals and
 * restores stored fonts and geometry; Prepare then takes in one request, and the click handlers
 * work on what it stored. The row lists are held as plain pointers, so they have to stay alive as
 * long as the window uses them. Scrolling one list moves the other unless the request set clnc.
 * Fonts, place and split go back into the shared ViewerSettings only through RecordSettings, while
 * the highlight choice is written there at once.
 */
#include "ui/side_by_side_viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "ui/legend_window.h"
#include "ui/listing_printer.h"
#include "ui/listing_save.h"
#include "ui/on_screen.h"
#include "ui/viewer_widgets.h"
#include "ui/single_list_viewer.h"

namespace lintrova::ui {

namespace {

// "listing.pdf" -> "listing-2.pdf", so the second job does not overwrite the
// first when both go to a file.
QString SecondJobFile(const QString& name) {
  const QFileInfo info(name);
  const QString suffix = info.suffix();
  // The cut is made in the full name, so a folder in front survives: "/tmp/a.tar.gz" has the
  // suffix "gz" and becomes "/tmp/a.tar-2.gz". The extra 1 takes off the dot. A name without a
  // suffix just gets "-2" at its end.
  const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
  return base + QStringLiteral("-2") + (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix);
}

}  // namespace

TFrmVSplit::TFrmVSplit(ViewerSettings& settings, TFrmChgFlag* legend, QWidget* parent)
    : QDialog(parent), dialogs(ViewerDialogs::Defaults(this)), settings_(settings), legend_(legend) {
  // The settings are kept by reference and have to outlive the window. The legend may be null; its
  // button then does nothing.
  setObjectName(QStringLiteral("FrmVSplit"));
  setWindowTitle(QStringLiteral("Lintrova32 - Side-by-Side Display of Comparison Results"));
  setSizeGripEnabled(true);
  resize(619, 465);

  VsButReturn = Button(this, "VsButReturn", QStringLiteral("&Return"), QStringLiteral("Return to Main Tabbed Panel"));
  // As the default button it reacts to Enter and closes the viewer, which is why the font size
  // boxes keep that key to themselves.
  VsButReturn->setDefault(true);
  VsButTop = Button(this, "VsButTop", QStringLiteral("To &Top"), QStringLiteral("Return to top of Text List."));
  VsButBottom = Button(this, "VsButBottom", QStringLiteral("To &Btm"), QStringLiteral("Return to Bottom of Text List."));
  VsButLegend = Button(this, "VsButLegend", QStringLiteral("&Legend ..."), QStringLiteral("Show listing change flagging"));
  VsButPrint = Button(this, "VsButPrint", QStringLiteral("&Print..."),
                      QStringLiteral("Specify Printer before printing Quorix output"));
  VsButSaveAs = Button(this, "VsButSaveAs", QStringLiteral("&SaveAs ..."),
                       QStringLiteral("Save list box to a selected file (*.txt and *.rft)"));
  VsButFind = Button(this, "VsButFind", QStringLiteral("&Find..."),
                     QStringLiteral("Specify string to be found in text list."));
  LsButColorPrint = Button(this, "LsButColorPrint", QStringLiteral("&Color ..."),
                           QStringLiteral("Sends displayed lines to selected color printer."));

  VsLblVLFSz = Label(this, "VsLblVLFSz", QStringLiteral("Disply Font Sz"),
                     QStringLiteral("Specify Display ListBox \"Courier New\" Font Size"));
  VsCbLBFontSz = MakeFontSizeBox(this, "VsCbLBFontSz", false, QStringLiteral("Select font size for printer output."));
  VsLbPFontSz = Label(this, "VsLbPFontSz", QStringLiteral("Print Font Sz"),
                      QStringLiteral("Specify Print \"Courier New\" Font Size"));
  VsCbPFontSz = MakeFontSizeBox(this, "VsCbPFontSz", true, QStringLiteral("Select font size for printer output."));
  VsLblPRefNum = Label(this, "VsLblPRefNum", QStringLiteral("Print No Ref#"),
                       QStringLiteral("Omit Reference Numbers in Printer Output"));
  VsPrintNoRefNum = new QCheckBox(this);
  VsPrintNoRefNum->setObjectName(QStringLiteral("VsPrintNoRefNum"));
  VsPrintNoRefNum->setAccessibleName(QStringLiteral("Print No Ref#"));  // its caption is a separate label
  VsCkCharHilite = MakeCharHiliteBox(this, "VsCkCharHilite");

  VsLblTitle = Label(this, "VsLblTitle", QString());
  SetTextColor(VsLblTitle, colors::kNavy);
  QFont bold = VsLblTitle->font();
  bold.setBold(true);
  VsLblTitle->setFont(bold);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setHandleWidth(9);
  // Keeps the user from dragging either list down to nothing.
  Splitter1->setChildrenCollapsible(false);
  VsListbox2 = new ResultView(ColorRule::Left, Splitter1);
  VsListbox2->setObjectName(QStringLiteral("VsListbox2"));
  VsListbox3 = new ResultView(ColorRule::Right, Splitter1);
  VsListbox3->setObjectName(QStringLiteral("VsListbox3"));
  Splitter1->addWidget(VsListbox2);
  Splitter1->addWidget(VsListbox3);
  // With factors 0 and 1, extra window width goes to the right list and the left one keeps the
  // width set for it.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  // Handle 1 is the bar between the two lists, so both must be in the splitter before it can be
  // styled.
  Splitter1->handle(1)->setCursor(Qt::SplitHCursor);
  {
    QPalette pal = Splitter1->handle(1)->palette();
    pal.setColor(QPalette::Window, palette().color(QPalette::Shadow));
    Splitter1->handle(1)->setPalette(pal);
    Splitter1->handle(1)->setAutoFillBackground(true);
  }
  for (ResultView* v : {VsListbox2, VsListbox3}) v->SetHeaderColor(colors::kBlack);
  // The window is not visible yet, so this only stores the width; showEvent gives it to the
  // splitter.
  SetLeftWidth(281);

  const QFont fixed = ListingFont(9);
  VsNFNameL = Label(this, "VsNFNameL", QStringLiteral("New File = "));
  VsOFNameL = Label(this, "VsOFNameL", QStringLiteral("Old File = "));
  VsNFNameL->setFont(fixed);
  VsOFNameL->setFont(fixed);
  VsNDirName = Label(this, "VsNDirName", QString());
  VsODirName = Label(this, "VsODirName", QString());
  for (QLabel* l : {VsNFNameL, VsNDirName}) SetTextColor(l, colors::kBlue);
  for (QLabel* l : {VsOFNameL, VsODirName}) SetTextColor(l, colors::kRed);
  LsLblHaltMessage =
      Label(this, "LsLblHaltMessage", QStringLiteral("System is in a disabled state processing a colored RTF request."));
  // Stays hidden until a colour export or colour print hands it to a ColorWorkScope.
  LsLblHaltMessage->hide();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->setSpacing(3);
  auto* row1 = new QHBoxLayout;
  for (QPushButton* b : {VsButReturn, VsButTop, VsButBottom, VsButLegend, VsButPrint, VsButSaveAs, VsButFind, LsButColorPrint})
    row1->addWidget(b);
  row1->addStretch();
  auto* row2 = new QHBoxLayout;
  row2->addWidget(VsLblVLFSz);
  row2->addWidget(VsCbLBFontSz);
  row2->addSpacing(8);
  row2->addWidget(VsLbPFontSz);
  row2->addWidget(VsCbPFontSz);
  row2->addSpacing(8);
  row2->addWidget(VsLblPRefNum);
  row2->addWidget(VsPrintNoRefNum);
  row2->addSpacing(8);
  row2->addWidget(VsCkCharHilite);
  row2->addStretch();
  outer->addLayout(row1);
  outer->addLayout(row2);
  outer->addWidget(VsLblTitle);
  outer->addWidget(Splitter1, 1);
  auto* n = new QHBoxLayout;
  n->addWidget(VsNFNameL);
  n->addWidget(VsNDirName, 1);
  auto* o = new QHBoxLayout;
  o->addWidget(VsOFNameL);
  o->addWidget(VsODirName, 1);
  outer->addLayout(n);
  outer->addLayout(o);
  outer->addWidget(LsLblHaltMessage);

  connect(VsButReturn, &QPushButton::clicked, this, &QDialog::accept);
  connect(VsButTop, &QPushButton::clicked, this, &TFrmVSplit::VsButTopClick);
  connect(VsButBottom, &QPushButton::clicked, this, &TFrmVSplit::VsButBottomClick);
  connect(VsButLegend, &QPushButton::clicked, this, &TFrmVSplit::VsButLegendClick);
  connect(VsButSaveAs, &QPushButton::clicked, this, &TFrmVSplit::VsButSaveAsClick);
  connect(VsButFind, &QPushButton::clicked, this, &TFrmVSplit::VsButFindClick);
  connect(VsButPrint, &QPushButton::clicked, this, &TFrmVSplit::VsButPrintClick);
  connect(LsButColorPrint, &QPushButton::clicked, this, &TFrmVSplit::LsButColorPrintClick);
  // Uses clicked rather than toggled, so that setChecked in Prepare does not run the handler.
  connect(VsCkCharHilite, &QCheckBox::clicked, this, &TFrmVSplit::VsCkCharHiliteClick);
  // One edit can arrive twice, first by picking an entry and then by leaving the field. The
  // handler stops early when the size is already in use, so the second arrival does no harm.
  connect(VsCbLBFontSz, &QComboBox::textActivated, this, &TFrmVSplit::VsCbLBFontSzChange);
  connect(VsCbLBFontSz->lineEdit(), &QLineEdit::editingFinished, this, &TFrmVSplit::VsCbLBFontSzChange);
  connect(VsListbox2, &ResultView::TopRowChanged, this, [this](int t) { LinkTop(VsListbox3, t); });
  connect(VsListbox3, &ResultView::TopRowChanged, this, [this](int t) { LinkTop(VsListbox2, t); });

  // Has to come after all controls exist, because it writes into the size boxes, the lists and the
  // split.
  FormCreate();
  VsButReturn->setFocus();
}

void TFrmVSplit::FormCreate() {
  // An empty stored size is replaced in the settings themselves, not just in the box.
  if (settings_.Pr2FontSz.isEmpty()) settings_.Pr2FontSz = QStringLiteral("8");
  VsCbPFontSz->setCurrentText(settings_.Pr2FontSz);
  if (settings_.LBx2FontSz.isEmpty()) settings_.LBx2FontSz = QStringLiteral("8");
  VsCbLBFontSz->setCurrentText(settings_.LBx2FontSz);
  int size = 0;
  // Sizes outside 1 to 99, and text that is no number, leave the lists at the font they were built
  // with.
  if (ParseWholeNumber(settings_.LBx2FontSz, size) && size > 0 && size < 100)
    for (ResultView* v : {VsListbox2, VsListbox3}) v->SetFontSize(size);
  // The order counts, because ApplyStoredNumbers stops at the first text that is not a number.
  // With "abc" in VLHt2 the top is applied, but height, width, left and split are not. Each lambda
  // changes one value and passes the current one for the other, so an empty entry leaves its value
  // as it was.
  ApplyStoredNumbers({
      {&settings_.VLTop2, [this](int v) { move(x(), v); }},
      {&settings_.VLHt2, [this](int v) { resize(width(), v); }},
      {&settings_.VLWide2, [this](int v) { resize(v, height()); }},
      {&settings_.VLLeft2, [this](int v) { move(v, y()); }},
      {&settings_.SpSplit, [this](int v) { SetLeftWidth(v); }},
  });
  // Comes after the stored numbers, since those may have been saved on a different screen
  // arrangement.
  KeepOnScreen(this);
}

// While the window is visible the splitter knows the true width, including what the user dragged;
// otherwise the remembered value counts.
int TFrmVSplit::LeftWidth() const { return isVisible() ? Splitter1->sizes().value(0) : leftWidth_; }

void TFrmVSplit::SetLeftWidth(int width) {
  leftWidth_ = width;
  // The right list gets what remains after the left one and the bar: a splitter 600 wide with a
  // left width of 281 and a bar of 9 leaves 310. The max keeps the remainder from going negative
  // when the left width exceeds the splitter.
  if (isVisible()) Splitter1->setSizes({width, std::max(0, Splitter1->width() - width - Splitter1->handleWidth())});
}

// Can be called again on the same window: it replaces the lists and resets selection, scroll
// position and names, so nothing of the previous request remains in them.
void TFrmVSplit::Prepare(const SplitViewRequest& r) {
  list1_ = r.list1;
  list2_ = r.list2;
  clnc_ = r.clnc;
  VsLblTitle->setText(r.title);
  VsListbox2->SetHeaderText(r.leftHeader);
  VsListbox3->SetHeaderText(r.rightHeader);
  VsListbox2->SetList(list1_);
  VsListbox3->SetList(list2_);
  // A line-list listing's two lists are not level with each other.
  VsListbox2->SetPairing(list2_, r.fscl, !clnc_);
  VsListbox3->SetPairing(list1_, r.fscl, !clnc_);
  // The single-list viewer writes CharHighlights too, so box and lists are set from the setting at
  // each request instead of keeping their own state.
  VsCkCharHilite->setChecked(settings_.CharHighlights);
  for (ResultView* v : {VsListbox2, VsListbox3}) v->SetHighlights(settings_.CharHighlights);
  for (ResultView* v : {VsListbox2, VsListbox3}) {
    v->SelectRow(0);
    v->scrollToTop();
  }
  VsNDirName->setText(r.newName);
  VsODirName->setText(r.oldName);
  newName_ = r.newName;
  oldName_ = r.oldName;
  fullSource_ = r.fscl;
  VsButReturn->setFocus();
}

void TFrmVSplit::RecordSettings() {
  // The font texts are stored as they stand in the boxes, cut to two characters and not checked;
  // FormCreate does the checking when they are read back.
  settings_.Pr2FontSz = VsCbPFontSz->currentText().left(2);
  settings_.LBx2FontSz = VsCbLBFontSz->currentText().left(2);
  settings_.VLWide2 = NumberText4(width());
  settings_.VLHt2 = NumberText4(height());
  // pos() includes the window frame, as move() in FormCreate does, while width() and height()
  // leave it out, as resize() does. Mixing the two kinds would shift the window by its frame at
  // each run.
  settings_.VLTop2 = NumberText4(pos().y());
  settings_.VLLeft2 = NumberText4(pos().x());
  settings_.SpSplit = NumberText4(LeftWidth());
}

void TFrmVSplit::showEvent(QShowEvent* event) {
  // Only the first show centres the window. That replaces the top and left restored by FormCreate
  // but keeps the restored size; later shows leave the window where it was.
  if (!centred_) {
    centred_ = true;
    CentreOnScreen(this);
    KeepOnScreen(this);
  }
  QDialog::showEvent(event);
  // Done at each show, because a width set while the window was hidden has only been stored in
  // leftWidth_ so far.
  Splitter1->setSizes({leftWidth_, std::max(0, Splitter1->width() - leftWidth_ - Splitter1->handleWidth())});
}

void TFrmVSplit::hideEvent(QHideEvent* event) {
  // Saves the dragged split before the window is gone from the screen, so that RecordSettings
  // after closing, and the next show, still find it.
  leftWidth_ = Splitter1->sizes().value(0);
  QDialog::hideEvent(event);
}

void TFrmVSplit::LinkTop(ResultView* other, int top) {
  // The other list takes the row within its own limits; when it moves, its
  // own change comes back here, so a shorter list pulls the longer one back.
  if (!clnc_) other->SetTopRow(top);
}

void TFrmVSplit::VsButTopClick() {
  if (ListCount(list1_) == 0) return;
  for (ResultView* v : {VsListbox2, VsListbox3}) {
    // Moving away first makes the list scroll to row 0 even when row 0 was
    // already selected.
    v->SelectRow(static_cast<long long>(v->SelectedRow()) + 1);
    v->SelectRow(0);
  }
}

void TFrmVSplit::VsButBottomClick() {
  // Each list goes to its own last row, as the two may differ in length: 120 and 80 rows give 119
  // and 79.
  const int last1 = static_cast<int>(ListCount(list1_)) - 1;
  if (VsListbox2->SelectedRow() != last1) VsListbox2->SelectRow(last1);
  const int last2 = static_cast<int>(ListCount(list2_)) - 1;
  if (VsListbox3->SelectedRow() != last2) VsListbox3->SelectRow(last2);
}

void TFrmVSplit::VsButFindClick() {
  if (VsListbox2->SelectedRow() < 0) VsListbox2->SelectRow(0);
  // The dialog is made on first use and then kept. The connection belongs in this block, since a
  // second one would run the search twice for one click.
  if (!FindDialog1) {
    FindDialog1 = new FindDialog(this);
    FindDialog1->setObjectName(QStringLiteral("FindDialog1"));
    connect(FindDialog1, &FindDialog::FindNext, this, &TFrmVSplit::FindDialog1Find);
  }
  // Each opening starts with a downward search. Upper and lower case are never told apart in
  // FindDialog1Find, so the case box is switched off.
  FindDialog1->SetDown(true);
  FindDialog1->matchCase->setEnabled(false);
  VsButReturn->setFocus();
  FindDialog1->show();
  FindDialog1->raise();
  FindDialog1->activateWindow();
}

void TFrmVSplit::FindDialog1Find() {
  const long long count1 = static_cast<long long>(ListCount(list1_));
  const long long count2 = static_cast<long long>(ListCount(list2_));
  // Without a dialog the text is empty, which ends in the "Text Not Found" message. Otherwise it
  // is trimmed, lowered and then cut to 128 characters.
  const QString text = FindDialog1 ? FindDialog1->Text().trimmed().toLower().left(128) : QString();
  const bool down = !FindDialog1 || FindDialog1->Down();
  long long found = -1;
  // An empty search text finds nothing.
  if (count1 > 0 && !text.isEmpty()) {
    const long long step = down ? 1 : -1;
    // The selected row itself is left out, so that pressing Find again moves on to the next hit.
    // From row 5 an upward search reads 4 to 0 and ends when r reaches -1; it does not wrap round.
    for (long long r = VsListbox2->SelectedRow() + step; r >= 0 && r < count1; r += step) {
      // Both lists are searched at the same row number. The test against count2 keeps a shorter
      // right list from being read past its end: with 10 and 7 rows, rows 7 to 9 are looked up on
      // the left only.
      if (RowText(ColorRule::Left, list1_, r).toLower().contains(text) ||
          (r < count2 && RowText(ColorRule::Right, list2_, r).toLower().contains(text))) {
        found = r;
        break;
      }
    }
  }
  if (found < 0) {
    dialogs.showMessage(QStringLiteral("Text Not Found"));
    return;
  }
  // A hit on either side selects the row number in both lists, so that the pair is seen together.
  VsListbox2->SelectRow(found);
  VsListbox3->SelectRow(found);
}

void TFrmVSplit::VsCbLBFontSzChange() {
  int size = 0;
  const QString text = VsCbLBFontSz->currentText();
  // Text such as "abc" or "120" brings a message, and the box goes back to the size the lists
  // really have.
  if (!ParseWholeNumber(text, size) || size < 1 || size > 99) {
    dialogs.showMessage(NotAnIntegerText(text));
    VsCbLBFontSz->setCurrentText(QString::number(VsListbox2->FontSize()));
    return;
  }
  if (size == VsListbox2->FontSize()) return;
  for (ResultView* v : {VsListbox2, VsListbox3}) v->SetFontSize(size);
}

void TFrmVSplit::VsCkCharHiliteClick() {
  // Stored at once, because the RTF and HTML exports read the setting and not the box.
  settings_.CharHighlights = VsCkCharHilite->isChecked();
  for (ResultView* v : {VsListbox2, VsListbox3}) v->SetHighlights(settings_.CharHighlights);
}

void TFrmVSplit::VsButLegendClick() {
  if (legend_) legend_->ShowFor(this);
}

void TFrmVSplit::VsButSaveAsClick() {
  // The lambdas below hold the local title by reference, so the context is good only for the
  // RunSaveAs call in this method. The two names passed by address are a setting and a member,
  // which last beyond it.
  SaveAsContext c;
  c.dialogs = &dialogs;
  c.lastOutputName = &settings_.LastOutputName;
  c.newInputName = newName_;
  c.dialogName = &dialogName_;
  const QString title = VsLblTitle->text();
  c.writeText = [&](const QString& path, QString& error) {
    return WriteSplitText(path, title, list1_, list2_, error);
  };
  c.writeRtf = [&](const QString& path, QString& error) {
    ColorWorkScope busy(LsLblHaltMessage);
    ListingDocument doc = SplitColorDocument(title, list1_, list2_, !clnc_);
    // The marks are added only when the highlights are on, so the file agrees with the lists on
    // screen.
    if (settings_.CharHighlights) doc.MarkChangedCharacters(fullSource_);
    return WriteRtfFile(path, doc, error);
  };
  c.writeHtml = [&](const QString& path, QString& error) {
    ColorWorkScope busy(LsLblHaltMessage);
    return WriteHtmlFile(
        path, ViewerPage(title, newName_, oldName_, fullSource_, settings_.CharHighlights, list1_, list2_, clnc_),
        error);
  };
  if (RunSaveAs(c)) VsButReturn->setFocus();
}

void TFrmVSplit::PrintTo(QPrinter& printer) {
  int size = 0;
  // The print size box has no change handler, so its text is checked only here. A bad size prints
  // nothing.
  if (!ParseWholeNumber(VsCbPFontSz->currentText(), size) || size < 1 || size > 99) {
    dialogs.showMessage(NotAnIntegerText(VsCbPFontSz->currentText()));
    return;
  }
  const RowNumbers numbers = VsPrintNoRefNum->isChecked() ? RowNumbers::DropNumber : RowNumbers::Shown;
  PrintListingOn(printer, size, VsLblTitle->text(), {{list1_, numbers}, {list2_, numbers}});
}

void TFrmVSplit::VsButPrintClick() {
  QPrinter printer(QPrinter::HighResolution);
  if (dialogs.choosePrinter(printer, ProposedPdfName(LastPdfFolder(), newName_))) PrintTo(printer);
  VsButReturn->setFocus();
}

void TFrmVSplit::ColorPrintTo(QPrinter& printer) {
  ColorWorkScope busy(LsLblHaltMessage);
  const QString title = VsLblTitle->text();
  const bool numbered = !VsPrintNoRefNum->isChecked();
  PrintColorLines(printer, SplitColorHalf(title, list1_, true, numbered),
                  QStringLiteral("Lintrv32 RichEditSplit-1 Text"));
  // An empty name means that the job goes to a real printer, and then no second name is needed.
  const QString file = printer.outputFileName();
  if (!file.isEmpty()) printer.setOutputFileName(SecondJobFile(file));
  PrintColorLines(printer, SplitColorHalf(title, list2_, false, numbered),
                  QStringLiteral("Lintrova SplitRichEdit2-2 Text"));
  // The printer belongs to the caller, so it gets its own file name back: "out.pdf" turns into
  // "out-2.pdf" for the second job and then "out.pdf" again.
  if (!file.isEmpty()) printer.setOutputFileName(file);
}

void TFrmVSplit::LsButColorPrintClick() {
  QPrinter printer(QPrinter::HighResolution);
  if (dialogs.choosePrinter(printer, ProposedPdfName(LastPdfFolder(), newName_))) ColorPrintTo(printer);
}

}  // namespace lintrova::ui
