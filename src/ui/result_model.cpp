/*
 * Shows a compare listing as a one-column table, finds the changes in it and supplies the dialogs
 * around it. ResultView owns a ResultModel, which keeps only a pointer to the list and builds
 * text, colour and highlight positions whenever a row is asked for. The list must therefore stay
 * alive while it is set, and SetList must be called again when its rows change, since that reset
 * is what makes the view count them anew. RowDelegate and RulerHeader paint with the same font and
 * margin, which keeps the ruler over the characters it measures.
 */
#include "ui/result_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "listing/changed_pairs.h"

namespace lintrova::ui {

namespace {

bool StartsWith(std::string_view line, std::string_view prefix) {
  return line.size() >= prefix.size() && line.substr(0, prefix.size()) == prefix;
}

bool FlagIs(std::string_view line, std::initializer_list<std::string_view> flags) {
  for (auto f : flags)
    if (StartsWith(line, f)) return true;
  return false;
}

// Each text holds exactly one %lld, which RowBytes fills with the index. A changed text must keep
// it and still fit the 128 bytes there, since the length snprintf returns is used unchecked.
const char* OutOfRangeFormat(ColorRule rule) {
  switch (rule) {
    case ColorRule::Single:
      return "*** Orpheus VCL Program Error  - Negative index\" %lld\" to GetItem*** ";
    case ColorRule::Left:
      return "*** Orpheus VCL Program Error  - Invalid index\" %lld\" to GetItem*** ";
    case ColorRule::Right:
      break;
  }
  return "*** Orpheus VCL Program Error  - Improper index\" %lld\" to GetItem*** ";
}

// A null list has no row in range. The sign is tested before the cast, so only non-negative values
// become unsigned.
bool InRange(const MemoryResultList* list, long long i) {
  return list && i >= 0 && static_cast<unsigned long long>(i) < list->Count();
}

enum class RowClass { Break, Insert, Delete, Other };
enum class Side { None, Insert, Delete };

RowClass Classify(std::string_view line) {
  // An empty line is no change either, nor is a heading.
  if (line.empty() || line[0] == ' ') return RowClass::Break;
  // Headings are sorted out before the flag lookup, so a line starting with one of these is a
  // break whatever follows. The blank in "ID " belongs to the match.
  if (FlagIs(line, {"New", "Old", "ID "})) return RowClass::Break;
  // A line with no known flag ends as Other: it does not end a block of changes as a break does,
  // but it has no side either.
  const ChangeFlag* flag = FindChangeFlag(line);
  switch (flag == nullptr ? FlagStep::kOther : flag->Step) {
    case FlagStep::kBreak: return RowClass::Break;
    case FlagStep::kInsert: return RowClass::Insert;
    case FlagStep::kDelete: return RowClass::Delete;
    case FlagStep::kOther: break;
  }
  return RowClass::Other;
}

Side SideOf(RowClass c) {
  return c == RowClass::Insert ? Side::Insert : c == RowClass::Delete ? Side::Delete : Side::None;
}

// One step of the change scan: true when row is the target.
bool ScanStep(RowClass c, Side& side) {
  // A break forgets the side, so the next row that is not a break is a target whatever its class.
  if (c == RowClass::Break) {
    side = Side::None;
    return false;
  }
  // With side at Delete, further delete rows are passed over as the same block and the first
  // insert row is the target. A row of class Other is a target only while there is no side. The
  // side need not be updated on a hit, because both callers return at once.
  return side == Side::None || (side == Side::Delete && c == RowClass::Insert) ||
         (side == Side::Insert && c == RowClass::Delete);
}

// Shared by the rows, the ruler and UpdateColumnWidth; a different value in one of them would
// shift the text against the ruler.
constexpr int kTextMargin = 3;

// Draws the row text at a fixed offset, so the header ruler above it lines up
// character for character.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    const bool selected = opt.state & QStyle::State_Selected;
    QColor pen = index.data(Qt::ForegroundRole).value<QColor>();
    if (selected) {
      // The Active group is used whatever the focus, so the selected row looks the same while the
      // user works in another window.
      p->fillRect(opt.rect, opt.palette.brush(QPalette::Active, QPalette::Highlight));
      pen = opt.palette.color(QPalette::Active, QPalette::HighlightedText);
    }
    p->save();
    p->setFont(opt.font);
    const QFontMetrics fm(opt.font);
    const QString text = index.data(Qt::DisplayRole).toString();
    const int x = opt.rect.left() + kTextMargin;
    // With any other model the cast gives null and the row is painted without highlights.
    if (const auto* model = qobject_cast<const ResultModel*>(index.model())) {
      const auto stretches = model->RowHighlights(index.row());
      if (!stretches.empty()) {
        // The tint is mixed for the background that really lies under the text, so it differs on a
        // selected row.
        const QColor background = selected ? opt.palette.color(QPalette::Active, QPalette::Highlight)
                                            : opt.palette.color(QPalette::Base);
        const QColor tint = HighlightTint(pen, background);
        const QFontMetricsF metrics(opt.font);
        const qreal cell = metrics.horizontalAdvance(QLatin1Char('X'));
        // In the fixed-pitch listing font every Latin-1 character takes one
        // cell; only a text with other characters is measured by shaping it,
        // which would cost more than the rest of the row's painting.
        int plainUpTo = 0;
        while (plainUpTo < text.size() && text[plainUpTo].unicode() < 0x100) ++plainUpTo;
        // Positions count characters of the shown text, row number included. With a cell of 7
        // pixels, position 10 lies at 70 as long as the ten characters before it are Latin-1; past
        // the first other character the whole text up to the position is measured.
        auto offset = [&](int position) {
          return position <= plainUpTo ? position * cell : metrics.horizontalAdvance(text.left(position));
        };
        // Filled before the text is drawn, so that the letters lie on top of the tint.
        for (const auto& [begin, end] : stretches) {
          const QRectF cellRect(x + offset(begin), opt.rect.top(), offset(end) - offset(begin), opt.rect.height());
          p->fillRect(cellRect, tint);
        }
      }
    }
    p->setPen(pen);
    // drawText wants the baseline. In a row 14 high with a font height of 12 and an ascent of 9,
    // that is 1 + 9 = 10 pixels below the top.
    const int y = opt.rect.top() + (opt.rect.height() - fm.height()) / 2 + fm.ascent();
    p->drawText(x, y, text);
    p->restore();
  }
};

class RulerHeader : public QHeaderView {
 public:
  explicit RulerHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  void paintSection(QPainter* p, const QRect& rect, int section) const override {
    if (!rect.isValid() || !model()) return;
    p->save();
    p->fillRect(rect, palette().brush(QPalette::Button));
    p->setPen(palette().color(QPalette::Mid));
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    p->setFont(font());
    p->setPen(model()->headerData(section, Qt::Horizontal, Qt::ForegroundRole).value<QColor>());
    const QFontMetrics fm(font());
    const int y = rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent();
    p->drawText(rect.left() + kTextMargin, y, model()->headerData(section, Qt::Horizontal).toString());
    p->restore();
  }
};

}  // namespace

void UseListingPalette(QWidget* widget) {
  // The change colours are chosen for a light page: a dark desktop theme
  // must not put them on a dark one.
  QPalette pal = widget->palette();
  // All three groups are set, so the listing keeps its colours when its window is inactive or the
  // widget is disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Base, Qt::white);
    pal.setColor(group, QPalette::AlternateBase, Qt::white);
    pal.setColor(group, QPalette::Window, Qt::white);
    pal.setColor(group, QPalette::Text, colors::kBlack);
    pal.setColor(group, QPalette::WindowText, colors::kBlack);
    pal.setColor(group, QPalette::Button, QColor(240, 240, 240));
    pal.setColor(group, QPalette::ButtonText, colors::kBlack);
    pal.setColor(group, QPalette::Mid, QColor(160, 160, 160));
  }
  widget->setPalette(pal);
}

void WidenForTitle(QMessageBox& box) {
  // A short text makes a box too narrow for its title, which the window
  // manager then cuts down; the box sizes itself, so a spacer in its grid
  // sets the least width: the title and room for the title bar's buttons.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160;
  // rowCount() is the first row past those in use, so the spacer lies below the box's own contents
  // and moves none of them. The grid takes ownership of it.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}

QColor FlagColor(ColourRole role) {
  // An invalid colour stands for "no colour of its own"; LineColor turns that case into black.
  if (role == ColourRole::kPlain) return QColor();
  const Rgb rgb = RoleRgb(role);
  return QColor(rgb.Red, rgb.Green, rgb.Blue);
}

QColor LineColor(ColorRule rule, std::string_view line) {
  const ColourRole role = LineColourRole(rule, line);
  return role == ColourRole::kPlain ? colors::kBlack : FlagColor(role);
}

QColor RowColor(ColorRule rule, const MemoryResultList* list, long long i) {
  // Goes with the error text that RowBytes gives for the same index.
  if (!InRange(list, i)) return colors::kGreen;
  return LineColor(rule, list->Line(static_cast<std::size_t>(i)));
}

void AppendRowNumber(std::string& out, long long number) {
  char buf[32];
  // The number takes at least four places and then two blanks: 7 becomes six bytes, 12345 seven.
  // Code that needs the start of the line must use the real length, as RowHighlights does.
  const int n = std::snprintf(buf, sizeof buf, "%4lld  ", number);
  out.append(buf, static_cast<std::size_t>(n));
}

std::string RowBytes(ColorRule rule, const MemoryResultList* list, long long i) {
  std::string out;
  if (!InRange(list, i)) {
    char buf[128];
    const int n = std::snprintf(buf, sizeof buf, OutOfRangeFormat(rule), i);
    out.assign(buf, static_cast<std::size_t>(n));
    return out;
  }
  const auto line = list->Line(static_cast<std::size_t>(i));
  // Eight bytes hold the number and its blanks up to row 999999; beyond that the string just
  // grows.
  out.reserve(line.size() + 8);
  // Rows count from 0 inside and from 1 on the screen.
  AppendRowNumber(out, i + 1);
  out.append(line);
  return out;
}

QColor HighlightTint(const QColor& lineColor, const QColor& background) {
  auto rgb = [](const QColor& c) {
    return Rgb{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue())};
  };
  // The qualified name leads to the function on Rgb values and not back to this one.
  const Rgb tint = lintrova::HighlightTint(rgb(lineColor), rgb(background));
  return QColor(tint.Red, tint.Green, tint.Blue);
}

QFont ListingFont(int pointSize) {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSize(pointSize);
  // QFontInfo tells of the font really found, which may be a proportional substitute. The ruler
  // and the cell arithmetic in RowDelegate need a fixed pitch, so the system's fixed font is taken
  // then.
  if (!QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system font comes with a size of its own, so the wanted one is set again.
    font.setPointSize(pointSize);
  }
  return font;
}

int NextChange(const MemoryResultList* list, int selected) {
  const long long count = static_cast<long long>(ListCount(list));
  Side side = Side::None;
  long long start = 4;
  if (selected > 2 && selected < count) {
    // Taking the side of the selected row makes the scan pass over the rest of its block. With
    // deletes at rows 10 and 11 and an insert at 12, a selection at 10 leads to 12, not 11. A
    // selected row without a side makes the next row that is not a break the target.
    side = SideOf(Classify(list->Line(static_cast<std::size_t>(selected))));
    start = selected + 1;
  }
  for (long long r = start; r < count; ++r)
    if (ScanStep(Classify(list->Line(static_cast<std::size_t>(r))), side)) return static_cast<int>(r);
  // -1 means there is no further change; the scan does not wrap around to the top.
  return -1;
}

int PreviousChange(const MemoryResultList* list, int selected) {
  const long long count = static_cast<long long>(ListCount(list));
  Side side = Side::None;
  long long start = count - 1;
  if (selected >= 0 && selected < count) {
    // Works as in NextChange but upwards, so it stops at the last row of a block. With inserts at
    // rows 10 to 12 and a break at 13, a selection at 13 leads to 12, and the next call passes
    // over 11 and 10.
    side = SideOf(Classify(list->Line(static_cast<std::size_t>(selected))));
    start = selected - 1;
  }
  // Rows 0 to 2 are never a target. For an empty list start is -1 and the loop does not run.
  for (long long r = start; r >= 3; --r)
    if (ScanStep(Classify(list->Line(static_cast<std::size_t>(r))), side)) return static_cast<int>(r);
  return -1;
}

bool ParseWholeNumber(const QString& text, int& value) {
  bool ok = false;
  // Blanks around the number are allowed, but an empty text, a fraction or a number too large for
  // an int fails. The caller's value is changed only on success.
  const int v = text.trimmed().toInt(&ok);
  if (!ok) return false;
  value = v;
  return true;
}

QString NotAnIntegerText(const QString& text) {
  return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

// Handed out by reference, so choosePrinter stores a folder by assigning to the call. It is empty
// until then.
QString& LastPdfFolder() {
  static QString folder;  // for this session, shared by both viewers
  return folder;
}

QString ProposedPdfName(const QString& lastFolder, const QString& newInputName) {
  const QFileInfo input(newInputName);
  // Only the last suffix is dropped. For /data/report.v2.txt and no last folder the proposal is
  // /data/report.v2-listing.pdf; with a last folder the name stays and only the folder differs.
  // With neither, it is lintrova-listing.pdf in the home folder.
  const QString base = newInputName.isEmpty() ? QStringLiteral("lintrova") : input.completeBaseName();
  const QString folder = !lastFolder.isEmpty()     ? lastFolder
                         : !newInputName.isEmpty() ? input.absolutePath()
                                                   : QDir::homePath();
  return QDir(folder).filePath(base + QStringLiteral("-listing.pdf"));
}

ViewerDialogs ViewerDialogs::Defaults(QWidget* owner) {
  ViewerDialogs d;
  // The functions keep the bare owner pointer, so they must not be called after that widget is
  // gone.
  d.askSaveName = [owner](const QString& folder, const QString& name) {
    QFileDialog dialog(owner, QStringLiteral("Save Compare Results"), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The overwrite question comes after ".txt" may have been added.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters({QStringLiteral("Any File (*)"), QStringLiteral("Text File (*.txt *.Txt *.TXT)"),
                           QStringLiteral("RTF Color File (*.rtf *.Rtf *.RTF)"),
                           QStringLiteral("HTML Page (*.html *.htm *.HTML *.HTM)")});
    if (!name.isEmpty()) dialog.selectFile(name);
    // Cancelling and choosing nothing both give an empty string, so the caller has a single case
    // to test.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
  };
  d.confirmOverwrite = [owner](const QString& name) {
    // No is the default button, so pressing Enter at once leaves the existing file alone.
    return QMessageBox::question(owner, QStringLiteral("Save Compare Results"),
                                 QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  };
  d.showMessage = [owner](const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok, owner);
    WidenForTitle(box);
    box.exec();
  };
  d.choosePrinter = [owner](QPrinter& printer, const QString& pdfName) {
    // Without an installed printer the dialog still offers a PDF file.
    if (QPrinterInfo::availablePrinterNames().isEmpty() && printer.outputFileName().isEmpty()) {
      // Reached only when no output name was set before, so a file the caller chose is kept.
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdfName);
    }
    QPrintDialog dialog(&printer, owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Remembered only after the dialog was accepted, and only for output to a file; printing on
    // paper leaves the last folder as it was.
    if (!printer.outputFileName().isEmpty()) LastPdfFolder() = QFileInfo(printer.outputFileName()).absolutePath();
    return true;
  };
  return d;
}

// ---------------------------------------------------------------------------

ResultModel::ResultModel(ColorRule rule, QObject* parent) : QAbstractTableModel(parent), rule_(rule) {}

void ResultModel::SetList(const MemoryResultList* list) {
  // The pointer changes between the two reset calls, so the view drops its old indexes and
  // selection and asks for the row count again.
  beginResetModel();
  list_ = list;
  endResetModel();
}

void ResultModel::SetHeaderText(const QString& text) {
  header_ = text;
  emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void ResultModel::SetPairing(const MemoryResultList* opposite, bool fullSource, bool levelRows) {
  // No signal is sent, so a new pairing shows when the rows are next painted.
  opposite_ = opposite;
  fullSource_ = fullSource;
  levelRows_ = levelRows;
}

std::vector<std::pair<int, int>> ResultModel::RowHighlights(int row) const {
  std::vector<std::pair<int, int>> out;
  // RowDelegate asks for each row it paints, so the cheap tests come before the comparison of
  // rows.
  if (!highlights_ || !InRange(list_, row)) return out;
  const std::string_view line = list_->Line(static_cast<std::size_t>(row));
  const auto stretches = RowStretches(rule_, *list_, opposite_, static_cast<std::size_t>(row), fullSource_, levelRows_);
  if (stretches.empty()) return out;
  // Byte offsets into the line to positions in the shown text, which starts
  // with the ASCII row number.
  std::string number;
  AppendRowNumber(number, row + 1LL);
  // In a UTF-8 line a character may take several bytes. With a six-character row number and one
  // two-byte character before it, byte offset 12 becomes position 6 + 11 = 17; in a line that is
  // not valid UTF-8 each byte counts as one character, giving 18.
  const bool utf8 = IsValidUtf8(line);
  auto position = [&](std::size_t offset) {
    const auto head = static_cast<int>(number.size());
    if (!utf8) return head + static_cast<int>(offset);
    return head + static_cast<int>(QString::fromUtf8(line.data(), static_cast<qsizetype>(offset)).size());
  };
  for (const TextStretch& s : stretches) out.emplace_back(position(s.Begin), position(s.End));
  return out;
}

int ResultModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: only the invisible root has rows, and a cell has no children.
  if (parent.isValid()) return 0;
  // A view cannot address more rows than an int holds.
  return static_cast<int>(std::min<std::size_t>(ListCount(list_), 0x7fffffff));
}

int ResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant ResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The text is built on each request and not stored, so memory does not grow with the rows shown.
  // Other roles get an empty value, which leaves the view to its defaults.
  if (role == Qt::DisplayRole) return RowText(rule_, list_, index.row());
  if (role == Qt::ForegroundRole) return RowColor(rule_, list_, index.row());
  return {};
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section != 0) return {};
  if (role == Qt::DisplayRole) return header_;
  if (role == Qt::ForegroundRole) return headerColor_;
  return {};
}

// ---------------------------------------------------------------------------

ResultView::ResultView(ColorRule rule, QWidget* parent) : QTableView(parent), model_(new ResultModel(rule, this)) {
  setHorizontalHeader(new RulerHeader(this));
  setModel(model_);
  // The view does not take ownership of a delegate; having it as parent is what deletes it.
  setItemDelegate(new RowDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setTabKeyNavigation(false);
  setCornerButtonEnabled(false);
  // Scrolling by item makes the scroll bar's value the index of the top row, which TopRow,
  // SetTopRow and TopRowChanged depend on.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // With both bars always present, the viewport's size does not change with the length or width of
  // the list.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Keeps a larger least height of the style from overriding the row height that SetFontSize works
  // out.
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ResultView::TopRowChanged);
  // Must follow setModel and the header set-up, because it sizes the header and, through
  // UpdateColumnWidth, the model's column.
  SetFontSize(8);
  UseListingPalette(this);
  UseListingPalette(horizontalHeader());
}

QModelIndex ResultView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // One column: Home and End go to the first and last row, as with Ctrl.
  if (action == MoveHome || action == MoveEnd) {
    const int count = Count();
    // Without rows there is nothing to go to, and count - 1 would be -1.
    if (count == 0) return {};
    return model_->index(action == MoveHome ? 0 : count - 1, 0);
  }
  return QTableView::moveCursor(action, modifiers);
}

void ResultView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  // The column is never narrower than the viewport, so its width is worked out again once the new
  // size is in place.
  UpdateColumnWidth();
}

void ResultView::SetList(const MemoryResultList* list) {
  // The model comes first, since the width depends on how many digits the new row count has.
  model_->SetList(list);
  UpdateColumnWidth();
}

void ResultView::SetHeaderText(const QString& text) {
  model_->SetHeaderText(text);
  UpdateColumnWidth();
}

void ResultView::SetHighlights(bool on) {
  model_->SetHighlights(on);
  // The rows and their texts stay the same, so a repaint is enough and the selection is kept.
  viewport()->update();
}

void ResultView::SetHeaderColor(const QColor& color) {
  model_->SetHeaderColor(color);
  horizontalHeader()->viewport()->update();
}

int ResultView::SelectedRow() const {
  const auto rows = selectionModel()->selectedRows();
  // -1 stands for no selection, which NextChange and PreviousChange accept as it is.
  return rows.isEmpty() ? -1 : rows.first().row();
}

void ResultView::SelectRow(long long i) {
  // The empty list is handled apart because clamp needs an upper bound that is not below the lower
  // one.
  const int count = Count();
  if (count == 0) {
    selectionModel()->clear();
    return;
  }
  // A row outside the list goes to the nearest end: in a list of 120 rows, 500 selects row 119 and
  // -3 selects row 0.
  const int row = static_cast<int>(std::clamp<long long>(i, 0, count - 1));
  const QModelIndex index = model_->index(row, 0);
  // The row becomes current as well as selected, so the arrow keys go on from it.
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index, QAbstractItemView::EnsureVisible);
}

int ResultView::TopRow() const { return verticalScrollBar()->value(); }

void ResultView::SetTopRow(int t) {
  // Unlike SelectRow, a row outside the list is ignored and the view stays where it is.
  if (t < 0 || t >= Count()) return;
  verticalScrollBar()->setValue(t);  // the bar's maximum keeps the last row at the bottom
}

// Counts whole rows only: a viewport 300 pixels high with rows of 14 gives 21. The test guards the
// division while no height is set.
int ResultView::VisibleRows() const { return rowHeight_ > 0 ? viewport()->height() / rowHeight_ : 0; }

void ResultView::SetFontSize(int points) {
  fontSize_ = points;
  const QFont font = ListingFont(points);
  setFont(font);
  // The ruler needs the same font as the rows, or its marks would drift away from the characters
  // below.
  horizontalHeader()->setFont(font);
  // Rows stay 14 pixels high unless the font needs more, so large sizes are
  // not clipped.
  const QFontMetrics fm(font);
  rowHeight_ = std::max(14, fm.height());
  verticalHeader()->setDefaultSectionSize(rowHeight_);
  horizontalHeader()->setFixedHeight(fm.height() + 4);
  UpdateColumnWidth();
}

void ResultView::UpdateColumnWidth() {
  const QFontMetrics fm(font());
  int digits = 4;
  // Counts the digits of the largest row number, from the four places AppendRowNumber always uses:
  // 12345 rows give 5, a million gives 7.
  for (long long n = Count(); n > 9999; n /= 10) ++digits;
  // Room for the number, its two blanks and 132 characters of line, or for the header text if that
  // is longer, and one character more. For 12345 rows and a short header that is 5 + 2 + 132 + 1 =
  // 140.
  const int chars = std::max<int>(static_cast<int>(model_->HeaderText().size()), digits + 2 + 132) + 1;
  // At least as wide as the list, so that a selected row is marked across
  // the whole width.
  setColumnWidth(0, std::max(fm.horizontalAdvance(QString(chars, QLatin1Char('X'))) + 2 * kTextMargin,
                             viewport()->width()));
}

// ---------------------------------------------------------------------------

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Find"));
  // Not modal, so the listing can still be scrolled and selected while the dialog is open.
  setModal(false);
  auto* grid = new QGridLayout(this);
  auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
  grid->addWidget(label, 0, 0);
  edit = new QLineEdit(this);
  edit->setObjectName(QStringLiteral("FindText"));
  // The buddy turns the ampersand into the Alt+N mnemonic of the field.
  label->setBuddy(edit);
  grid->addWidget(edit, 0, 1, 1, 2);
  matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
  matchCase->setEnabled(false);
  grid->addWidget(matchCase, 1, 0);
  auto* box = new QGroupBox(QStringLiteral("Direction"), this);
  auto* boxLayout = new QHBoxLayout(box);
  // Both buttons have the group box as parent, which makes them exclude each other.
  upButton = new QRadioButton(QStringLiteral("&Up"), box);
  downButton = new QRadioButton(QStringLiteral("&Down"), box);
  boxLayout->addWidget(upButton);
  boxLayout->addWidget(downButton);
  downButton->setChecked(true);
  grid->addWidget(box, 1, 1);
  findNextButton = new QPushButton(QStringLiteral("&Find Next"), this);
  findNextButton->setObjectName(QStringLiteral("FindNext"));
  // Enter in the text field thus starts the search.
  findNextButton->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(findNextButton);
  buttons->addWidget(cancel);
  buttons->addStretch();
  grid->addLayout(buttons, 0, 3, 2, 1);
  connect(findNextButton, &QPushButton::clicked, this, &FindDialog::FindNext);
  // Cancel only hides the dialog, so the text and direction are still there when it is shown
  // again.
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

QString FindDialog::Text() const { return edit->text(); }
void FindDialog::SetText(const QString& text) { edit->setText(text); }
bool FindDialog::Down() const { return downButton->isChecked(); }
// Checking one button unchecks the other, so only the wanted one is set.
void FindDialog::SetDown(bool down) { (down ? downButton : upButton)->setChecked(true); }

}  // namespace lintrova::ui
