/*
 * Shows a comparison listing in one coloured list, with jumps from change to change, text search,
 * saving and printing. It also holds the helpers that the side-by-side viewer uses: the font size
 * boxes, the highlight box, centring, and the handling of numbers stored as text. In TFrmSingle
 * the constructor builds the window and restores stored values, Prepare takes in one request, and
 * the click handlers work on the list, title and names it left behind. The list is a plain pointer
 * and has to outlive its use here. RecordSettings copies fonts and geometry back into the shared
 * settings, while the highlight choice is written on each click.
 */
#include "ui/single_list_viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/legend_window.h"
#include "ui/listing_printer.h"
#include "ui/listing_save.h"
#include "ui/on_screen.h"
#include "ui/viewer_widgets.h"

namespace lintrova::ui {

namespace {

// Enter in a size box applies the size (the field's editingFinished) and
// goes no further: the viewer's default button would close the viewer.
class FontSizeBox final : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    QComboBox::keyPressEvent(event);
    // accept() has to follow the base call, which may leave the event marked as ignored and so
    // pass it on to the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
  }
};

}  // namespace

// The box belongs to the parent, which deletes it. The print size boxes ask for the extra entry 6;
// any other size can be typed.
QComboBox* MakeFontSizeBox(QWidget* parent, const char* name, bool withSix, const QString& hint) {
  auto* box = new FontSizeBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  // Both viewers connect to lineEdit(), which is null for a box that is not editable.
  box->setEditable(true);
  // Keeps typed sizes out of the drop-down list.
  box->setInsertPolicy(QComboBox::NoInsert);
  if (withSix) box->addItem(QStringLiteral("6"));
  for (const char* s : {"8", "9", "10", "11", "12"}) box->addItem(QString::fromLatin1(s));
  box->setCurrentText(QStringLiteral("8"));
  box->setToolTip(hint);
  box->setMinimumContentsLength(3);
  return box;
}

// The window is placed by its frame, not its contents. On a free area of 1920 x 1040 at the origin
// the centre is (959, 519), so a frame of 640 x 500 goes to (639, 269). With no screen at all the
// window stays where it is.
void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize frame = window->frameGeometry().size();
  window->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

// Runs the items in the order given. An empty text means that nothing was stored and is passed
// over, but the first text that is not a number ends the whole run. With "40", "", "abc" and "90",
// only 40 is applied. Callers therefore have to choose the order of their items with care.
void ApplyStoredNumbers(const std::initializer_list<std::pair<const QString*, std::function<void(int)>>>& items) {
  for (const auto& [text, apply] : items) {
    if (text->isEmpty()) continue;
    int value = 0;
    if (!ParseWholeNumber(*text, value)) return;
    apply(value);
  }
}

// Keeps at most four characters, the sign included: 627 gives "627", -120 gives "-120" and 12345
// gives "1234".
QString NumberText4(int value) { return QString::number(value).left(4); }

QCheckBox* MakeCharHiliteBox(QWidget* parent, const char* name) {
  auto* box = new QCheckBox(QStringLiteral("&Hilite Chars"), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setToolTip(QStringLiteral("Highlight the characters that differ between the two lines of a changed pair."));
  // This is just the starting state; Prepare sets the box from the stored choice.
  box->setChecked(true);
  return box;
}

// ---------------------------------------------------------------------------

TFrmSingle::TFrmSingle(ViewerSettings& settings, TFrmChgFlag* legend, QWidget* parent)
    : QDialog(parent), dialogs(ViewerDialogs::Defaults(this)), settings_(settings), legend_(legend) {
  // The settings are kept by reference and have to outlive the window. The legend may be null,
  // which LsButLegendClick checks.
  setObjectName(QStringLiteral("FrmSingle"));
  setWindowTitle(QStringLiteral("Lintrova32 -  Single Listbox Display of Comparison Results "));
  setSizeGripEnabled(true);
  resize(627, 450);

  LsButReturn = Button(this, "LsButReturn", QStringLiteral("&Return"), QStringLiteral("Return to Main Tabbed Panel"));
  // Enter triggers this button and closes the viewer, unless the control with the focus keeps the
  // key, as the size boxes do.
  LsButReturn->setDefault(true);
  LsButTop = Button(this, "LsButTop", QStringLiteral("&ToTop"), QStringLiteral("Return to top of Text List."));
  LsButBtm = Button(this, "LsButBtm", QStringLiteral("To&Btm"), QStringLiteral("Return to top of Text List."));
  LsButLegend = Button(this, "LsButLegend", QStringLiteral("&Legend"), QStringLiteral("Show listing change flagging"));
  LsButSaveAs = Button(this, "LsButSaveAs", QStringLiteral("&SaveAs"),
                       QStringLiteral("Save list box contents to a selected file"));
  LsButFind = Button(this, "LsButFind", QStringLiteral("&Find..."),
                     QStringLiteral("Specify string to be found in text list."));
  LsButPrint = Button(this, "LsButPrint", QStringLiteral("&Print..."),
                      QStringLiteral("Specify Printer before printing Quorix output"));
  LsButColorPrint = Button(this, "LsButColorPrint", QStringLiteral("&Color ..."),
                           QStringLiteral("Sends displayed lines to selected color printer."));

  const QString fontHint = QStringLiteral("Specify Print \"Courier New\" Font Size");
  Label1 = Label(this, "Label1", QStringLiteral("Display Font Sz"), fontHint);
  LsCBLBFontSz = MakeFontSizeBox(this, "LsCBLBFontSz", false, QStringLiteral("Select font size for display."));
  LsLblPFSz = Label(this, "LsLblPFSz", QStringLiteral("Print Font Sz"), fontHint);
  LsCbPFontSize = MakeFontSizeBox(this, "LsCbPFontSize", true, QStringLiteral("Select font size for printer output."));
  Label2 = Label(this, "Label2", QStringLiteral("Print No Ref#"), fontHint);
  LsPrintNoRefNum = new QCheckBox(this);
  LsPrintNoRefNum->setObjectName(QStringLiteral("LsPrintNoRefNum"));
  // Controls without a caption of their own get a name for screen readers.
  LsPrintNoRefNum->setAccessibleName(QStringLiteral("Print No Ref#"));
  LsCkCharHilite = MakeCharHiliteBox(this, "LsCkCharHilite");
  LsLblNxtChg = Label(this, "LsLblNxtChg", QStringLiteral("Nxt Chg Seq."), QStringLiteral("Find next changed line in list box"));
  BitChngDown = new QToolButton(this);
  BitChngDown->setObjectName(QStringLiteral("BitChngDown"));
  BitChngDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  BitChngDown->setToolTip(QStringLiteral("Highlight next but different type of changed line."));
  BitChngDown->setAccessibleName(QStringLiteral("Next change"));
  BitChngUp = new QToolButton(this);
  BitChngUp->setObjectName(QStringLiteral("BitChngUp"));
  BitChngUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  BitChngUp->setToolTip(QStringLiteral("Highlight previous but different type of changed line."));
  BitChngUp->setAccessibleName(QStringLiteral("Previous change"));

  LsLblTitle = Label(this, "LsLblTitle", QString());
  SetTextColor(LsLblTitle, colors::kNavy);
  QFont bold = LsLblTitle->font();
  bold.setBold(true);
  LsLblTitle->setFont(bold);

  VLbListbox1 = new ResultView(ColorRule::Single, this);
  VLbListbox1->setObjectName(QStringLiteral("VLbListbox1"));
  VLbListbox1->SetHeaderColor(colors::kNavy);

  const QFont fixed = ListingFont(9);
  NFNameL = Label(this, "NFNameL", QStringLiteral("New File = "));
  OFNameL = Label(this, "OFNameL", QStringLiteral("Old File = "));
  NFNameL->setFont(fixed);
  OFNameL->setFont(fixed);
  NFName = Label(this, "NFName", QString());
  OFName = Label(this, "OFName", QString());
  for (QLabel* l : {NFNameL, NFName}) SetTextColor(l, colors::kBlue);
  for (QLabel* l : {OFNameL, OFName}) SetTextColor(l, colors::kRed);
  LsLblHaltMessage =
      Label(this, "LsLblHaltMessage", QStringLiteral("System is in a disabled state processing a colored RTF request."));
  // Shown to no one at first; the colour exports and the colour print pass it to a ColorWorkScope
  // for as long as they work.
  LsLblHaltMessage->hide();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->setSpacing(3);
  auto* row1 = new QHBoxLayout;
  for (QPushButton* b : {LsButReturn, LsButTop, LsButBtm, LsButLegend, LsButSaveAs, LsButFind, LsButPrint, LsButColorPrint})
    row1->addWidget(b);
  row1->addStretch();
  auto* row2 = new QHBoxLayout;
  row2->addWidget(Label1);
  row2->addWidget(LsCBLBFontSz);
  row2->addSpacing(8);
  row2->addWidget(LsLblPFSz);
  row2->addWidget(LsCbPFontSize);
  row2->addSpacing(8);
  row2->addWidget(Label2);
  row2->addWidget(LsPrintNoRefNum);
  row2->addSpacing(8);
  row2->addWidget(LsLblNxtChg);
  row2->addWidget(BitChngDown);
  row2->addWidget(BitChngUp);
  row2->addSpacing(8);
  row2->addWidget(LsCkCharHilite);
  row2->addStretch();
  outer->addLayout(row1);
  outer->addLayout(row2);
  outer->addWidget(LsLblTitle);
  // Stretch 1 gives the spare height to the list, while the other rows keep the height they need.
  outer->addWidget(VLbListbox1, 1);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  auto* n = new QHBoxLayout;
  n->addWidget(NFNameL);
  n->addWidget(NFName, 1);
  auto* o = new QHBoxLayout;
  o->addWidget(OFNameL);
  o->addWidget(OFName, 1);
  names->addLayout(n);
  names->addLayout(o);
  names->addWidget(LsLblHaltMessage);
  outer->addLayout(names);

  connect(LsButReturn, &QPushButton::clicked, this, &QDialog::accept);
  connect(LsButTop, &QPushButton::clicked, this, &TFrmSingle::LsButTopClick);
  connect(LsButBtm, &QPushButton::clicked, this, &TFrmSingle::LsButBtmClick);
  connect(LsButLegend, &QPushButton::clicked, this, &TFrmSingle::LsButLegendClick);
  connect(LsButSaveAs, &QPushButton::clicked, this, &TFrmSingle::LsButSaveAsClick);
  connect(LsButFind, &QPushButton::clicked, this, &TFrmSingle::LsButFindClick);
  connect(LsButPrint, &QPushButton::clicked, this, &TFrmSingle::LsButPrintClick);
  connect(LsButColorPrint, &QPushButton::clicked, this, &TFrmSingle::LsButColorPrintClick);
  connect(BitChngDown, &QToolButton::clicked, this, &TFrmSingle::BitChngDownClick);
  connect(BitChngUp, &QToolButton::clicked, this, &TFrmSingle::BitChngUpClick);
  // With clicked, only the user's own action runs the handler; setChecked in Prepare does not.
  connect(LsCkCharHilite, &QCheckBox::clicked, this, &TFrmSingle::LsCkCharHiliteClick);
  // Picking an entry and leaving the field or pressing Enter are reported by different signals, so
  // both are connected. The handler can then run twice for one edit, which its check for an
  // unchanged size allows for.
  connect(LsCBLBFontSz, &QComboBox::textActivated, this, &TFrmSingle::LsCBLBFontSzChange);
  connect(LsCBLBFontSz->lineEdit(), &QLineEdit::editingFinished, this, &TFrmSingle::LsCBLBFontSzChange);

  // Needs the size boxes and the list, so it cannot run before they are built.
  FormCreate();
  LsButReturn->setFocus();
}

void TFrmSingle::FormCreate() {
  // The default of "8" goes into the settings as well as the box, so later readers of the field do
  // not meet an empty text.
  if (settings_.Pr1FontSz.isEmpty()) settings_.Pr1FontSz = QStringLiteral("8");
  LsCbPFontSize->setCurrentText(settings_.Pr1FontSz);
  if (settings_.LBx1FontSz.isEmpty()) settings_.LBx1FontSz = QStringLiteral("8");
  LsCBLBFontSz->setCurrentText(settings_.LBx1FontSz);
  int size = 0;
  // A size that is no number or not within 1 to 99 is left out here without a message, and the
  // list keeps its own font size.
  if (ParseWholeNumber(settings_.LBx1FontSz, size) && size > 0 && size < 100) VLbListbox1->SetFontSize(size);
  // A bad number ends the run, so what stands before it is applied and what follows is not: a bad
  // VLLeft1 still lets top and height through, but not the width.
  ApplyStoredNumbers({
      {&settings_.VLTop1, [this](int v) { move(x(), v); }},
      {&settings_.VLHt1, [this](int v) { resize(width(), v); }},
      {&settings_.VLLeft1, [this](int v) { move(v, y()); }},
      {&settings_.VLWide1, [this](int v) { resize(v, height()); }},
  });
  // Must follow the stored numbers, which can place the window anywhere.
  KeepOnScreen(this);
}

void TFrmSingle::Prepare(const SingleViewRequest& r) {
  list_ = r.list1;
  LsLblTitle->setText(r.title);
  VLbListbox1->SetHeaderText(r.header);
  VLbListbox1->SetList(list_);
  // There is no second list to pair with here, hence the null; the side-by-side viewer passes the
  // opposite list instead.
  VLbListbox1->SetPairing(nullptr, r.fscl);
  // The setting is shared with the side-by-side viewer, so it may have changed since the last
  // request and is read afresh.
  LsCkCharHilite->setChecked(settings_.CharHighlights);
  VLbListbox1->SetHighlights(settings_.CharHighlights);
  // Starts a new request at its first row; otherwise the selection and scroll position of the
  // previous list could carry over.
  VLbListbox1->SelectRow(0);
  VLbListbox1->scrollToTop();
  NFName->setText(r.newName);
  OFName->setText(r.oldName);
  newName_ = r.newName;
  oldName_ = r.oldName;
  fullSource_ = r.fscl;
  LsButReturn->setFocus();
}

void TFrmSingle::RecordSettings() {
  // The texts are cut to two characters but not checked, so a print size that is not a number can
  // be stored; PrintTo reports it when it is used.
  settings_.Pr1FontSz = LsCbPFontSize->currentText().left(2);
  settings_.LBx1FontSz = LsCBLBFontSz->currentText().left(2);
  settings_.VLWide1 = NumberText4(width());
  settings_.VLHt1 = NumberText4(height());
  // pos() and move() both count the frame, so the value read here fits the move() in FormCreate.
  settings_.VLTop1 = NumberText4(pos().y());
  settings_.VLLeft1 = NumberText4(pos().x());
}

void TFrmSingle::showEvent(QShowEvent* event) {
  // Centring happens once per window object and takes the place of the restored top and left.
  // After that the window reappears where the user left it.
  if (!centred_) {
    centred_ = true;
    CentreOnScreen(this);
    KeepOnScreen(this);
  }
  QDialog::showEvent(event);
}

void TFrmSingle::BitChngDownClick() {
  const int target = NextChange(list_, VLbListbox1->SelectedRow());
  // A negative target means that there is no change to go to, and the selection stays where it is.
  if (target >= 0) VLbListbox1->SelectRow(target);
}

void TFrmSingle::BitChngUpClick() {
  const int target = PreviousChange(list_, VLbListbox1->SelectedRow());
  if (target >= 0) VLbListbox1->SelectRow(target);
}

void TFrmSingle::LsButTopClick() {
  if (VLbListbox1->Count() > 0 && VLbListbox1->SelectedRow() != 0) VLbListbox1->SelectRow(0);
}

void TFrmSingle::LsButBtmClick() {
  const int last = VLbListbox1->Count() - 1;
  if (VLbListbox1->SelectedRow() != last) VLbListbox1->SelectRow(last);
}

void TFrmSingle::LsButFindClick() {
  // Gives the search a row to start from. FindDialog1Find skips the selected row, so a downward
  // search then begins with row 1.
  if (VLbListbox1->SelectedRow() < 0) VLbListbox1->SelectRow(0);
  // Made once and kept, together with its single connection; connecting at each click would repeat
  // the search for each earlier opening.
  if (!FindDialog1) {
    FindDialog1 = new FindDialog(this);
    FindDialog1->setObjectName(QStringLiteral("FindDialog1"));
    connect(FindDialog1, &FindDialog::FindNext, this, &TFrmSingle::FindDialog1Find);
  }
  FindDialog1->SetDown(true);
  // The search lowers both the text and the rows, so a choice of case would have no effect.
  FindDialog1->matchCase->setEnabled(false);
  LsButReturn->setFocus();
  FindDialog1->show();
  FindDialog1->raise();
  FindDialog1->activateWindow();
}

void TFrmSingle::FindDialog1Find() {
  const int count = VLbListbox1->Count();
  // A missing dialog counts as empty text and so ends in the "Text Not Found" message. The text is
  // not trimmed here, unlike in the side-by-side viewer, and the row is lowered the same way
  // before comparing.
  const QString text = FindDialog1 ? FindDialog1->Text().toLower() : QString();
  const bool down = !FindDialog1 || FindDialog1->Down();
  auto matches = [&](int r) { return RowText(ColorRule::Single, list_, r).toLower().contains(text); };
  int found = -1;
  // An empty search text finds nothing.
  if (count > 0 && !text.isEmpty()) {
    int sel = VLbListbox1->SelectedRow();
    if (down) {
      // The test on found ends the loop at the first hit. With row 4 of 10 selected, rows 5 to 9
      // are read; with nothing selected, sel is negative and the search begins at the top.
      for (int r = sel + 1; r < count && found < 0; ++r)
        if (matches(r)) found = r;
    } else {
      // Without a selection there is nothing to go up from, so the search acts as if it began on
      // row 1: that row is selected and only row 0 is tested.
      if (sel < 0) {
        VLbListbox1->SelectRow(1);
        if (matches(0)) found = 0;
      } else {
        // Goes up to row 0 and stops there, without going on from the bottom of the list.
        for (int r = sel - 1; r >= 0 && found < 0; --r)
          if (matches(r)) found = r;
      }
    }
  }
  if (found >= 0)
    VLbListbox1->SelectRow(found);
  else
    dialogs.showMessage(QStringLiteral("Text Not Found"));
}

void TFrmSingle::LsCBLBFontSzChange() {
  int size = 0;
  const QString text = LsCBLBFontSz->currentText();
  if (!ParseWholeNumber(text, size) || size < 1 || size > 99) {
    dialogs.showMessage(NotAnIntegerText(text));
    // Puts back the size in use, so the box does not go on showing a text that was refused.
    LsCBLBFontSz->setCurrentText(QString::number(VLbListbox1->FontSize()));
    return;
  }
  if (size != VLbListbox1->FontSize()) VLbListbox1->SetFontSize(size);
}

void TFrmSingle::LsCkCharHiliteClick() {
  // The setting is written straight away, as the exports look at it and not at the box.
  settings_.CharHighlights = LsCkCharHilite->isChecked();
  VLbListbox1->SetHighlights(settings_.CharHighlights);
}

void TFrmSingle::LsButLegendClick() {
  if (legend_) legend_->ShowFor(this);
}

void TFrmSingle::LsButSaveAsClick() {
  // The lambdas refer to the local title, so the context must not be kept after RunSaveAs returns.
  // LastOutputName and dialogName_ are passed by address and live on in the settings and the
  // window.
  SaveAsContext c;
  c.dialogs = &dialogs;
  c.lastOutputName = &settings_.LastOutputName;
  c.newInputName = newName_;
  c.dialogName = &dialogName_;
  const QString title = LsLblTitle->text();
  c.writeText = [&](const QString& path, QString& error) { return WriteSingleText(path, title, list_, error); };
  c.writeRtf = [&](const QString& path, QString& error) {
    // The scope lasts until the lambda returns and so covers both building the document and
    // writing it.
    ColorWorkScope busy(LsLblHaltMessage);
    // The last argument is the one that ColorPrintTo takes from the reference number box. A saved
    // file uses true whatever that box says, since the box is meant for printing.
    ListingDocument doc = SingleColorDocument(title, list_, true);
    if (settings_.CharHighlights) doc.MarkChangedCharacters(fullSource_);
    return WriteRtfFile(path, doc, error);
  };
  c.writeHtml = [&](const QString& path, QString& error) {
    ColorWorkScope busy(LsLblHaltMessage);
    return WriteHtmlFile(path, ViewerPage(title, newName_, oldName_, fullSource_, settings_.CharHighlights, list_),
                         error);
  };
  RunSaveAs(c);
  LsButReturn->setFocus();
}

void TFrmSingle::PrintTo(QPrinter& printer) {
  int size = 0;
  // The print size is not checked while it is being typed, so it is done here; a bad one brings a
  // message and no output.
  if (!ParseWholeNumber(LsCbPFontSize->currentText(), size) || size < 1 || size > 99) {
    dialogs.showMessage(NotAnIntegerText(LsCbPFontSize->currentText()));
    return;
  }
  // This viewer drops the numbers with LineOnly, where the side-by-side viewer uses DropNumber for
  // its two lists.
  const RowNumbers numbers = LsPrintNoRefNum->isChecked() ? RowNumbers::LineOnly : RowNumbers::Shown;
  PrintListingOn(printer, size, LsLblTitle->text(), {{list_, numbers}});
}

void TFrmSingle::LsButPrintClick() {
  QPrinter printer(QPrinter::HighResolution);
  // When the dialog is cancelled nothing is printed, but the focus still returns to the Return
  // button.
  if (dialogs.choosePrinter(printer, ProposedPdfName(LastPdfFolder(), newName_))) PrintTo(printer);
  LsButReturn->setFocus();
}

void TFrmSingle::ColorPrintTo(QPrinter& printer) {
  ColorWorkScope busy(LsLblHaltMessage);
  // The box says "no numbers" while the argument asks for numbers, hence the negation. The
  // highlight setting is not consulted for this print.
  PrintColorLines(printer, SingleColorDocument(LsLblTitle->text(), list_, !LsPrintNoRefNum->isChecked()),
                  QStringLiteral("Lintrv32 RichEdit Text"));
}

void TFrmSingle::LsButColorPrintClick() {
  QPrinter printer(QPrinter::HighResolution);
  if (dialogs.choosePrinter(printer, ProposedPdfName(LastPdfFolder(), newName_))) ColorPrintTo(printer);
}

}  // namespace lintrova::ui
