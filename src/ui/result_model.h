// The pieces both result viewers share: row texts and colours computed on
// demand from a result list, the virtual list view over them, change
// navigation, the find box, and the dialogs a viewer may ask for (replaceable
// so that tests never block in a modal dialog).
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QHeaderView>
#include <QString>
#include <QTableView>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/compare_host.h"
#include "listing/line_colours.h"
#include "listing/change_flags.h"
#include "listing/display_text.h"
#include "ui/viewer_api.h"

class QCheckBox;
class QLineEdit;
class QMessageBox;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace lintrova::ui {


namespace colors {
inline const QColor kGreen{0, 128, 0};
inline const QColor kRed{255, 0, 0};
inline const QColor kBlue{0, 0, 255};
inline const QColor kTeal{0, 128, 128};
inline const QColor kPurple{128, 0, 128};
inline const QColor kMaroon{128, 0, 0};
inline const QColor kNavy{0, 0, 128};
inline const QColor kBlack{0, 0, 0};
}  // namespace colors

// The colour of a change flag's role; invalid for kPlain.
QColor FlagColor(ColourRole role);

// Colour of a report line by its flag column and heading prefixes.
QColor LineColor(ColorRule rule, std::string_view line);
// Colour of row i of a list; green for an index outside the list.
QColor RowColor(ColorRule rule, const MemoryResultList* list, long long i);

// Row text as displayed: "%4d  " with i+1, then the report line. For an index
// outside the list, the list's error text.
std::string RowBytes(ColorRule rule, const MemoryResultList* list, long long i);
// Appends "%4d  " with number to out.
void AppendRowNumber(std::string& out, long long number);
// A listing line as shown: UTF-8 when it is valid UTF-8, else Latin-1, so
// that a line of other bytes still shows every byte as one character.
inline QString FromListing(std::string_view bytes) {
  const auto size = static_cast<qsizetype>(bytes.size());
  return IsValidUtf8(bytes) ? QString::fromUtf8(bytes.data(), size) : QString::fromLatin1(bytes.data(), size);
}
inline QString RowText(ColorRule rule, const MemoryResultList* list, long long i) {
  return FromListing(RowBytes(rule, list, i));
}
inline std::size_t ListCount(const MemoryResultList* list) { return list ? list->Count() : 0; }

// Background of the changed characters of a pair (see the plain
// HighlightTint).
QColor HighlightTint(const QColor& lineColor, const QColor& background);

// "Courier New" when the machine has it, otherwise the system's fixed-pitch
// font, so columns stay aligned.
QFont ListingFont(int pointSize);

// Change navigation over the report lines; -1 when there is no target.
int NextChange(const MemoryResultList* list, int selected);
int PreviousChange(const MemoryResultList* list, int selected);

// Reads a whole number the way the font size boxes accept it.
bool ParseWholeNumber(const QString& text, int& value);
QString NotAnIntegerText(const QString& text);

// Light page colours for a listing or the legend, whatever the desktop theme.
void UseListingPalette(QWidget* widget);

// Gives a message box the width its title needs.
void WidenForTitle(QMessageBox& box);

// The PDF file a print proposes: "<New file's base name>-listing.pdf" in
// lastFolder when a PDF was printed before, else beside the New file, else
// in the home folder.
QString ProposedPdfName(const QString& lastFolder, const QString& newInputName);
// The folder of the last PDF file printed to in this session, or "".
QString& LastPdfFolder();

// The dialogs and messages a viewer uses. Defaults open the real dialogs;
// tests replace them.
struct ViewerDialogs {
  // Save dialog: start folder and name; returns the chosen name or "" on cancel.
  std::function<QString(const QString& folder, const QString& name)> askSaveName;
  // Asked when a file of the final name exists and the dialog could not ask.
  std::function<bool(const QString& name)> confirmOverwrite;
  std::function<void(const QString& text)> showMessage;
  // Print dialog on the given printer; false when cancelled. pdfName is the
  // file proposed when the listing goes to a PDF file.
  std::function<bool(QPrinter& printer, const QString& pdfName)> choosePrinter;

  static ViewerDialogs Defaults(QWidget* owner);
};

// One column of rows produced on demand; nothing is stored per row.
class ResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ResultModel(ColorRule rule, QObject* parent = nullptr);
  void SetList(const MemoryResultList* list);
  const MemoryResultList* List() const { return list_; }
  ColorRule Rule() const { return rule_; }
  void SetHeaderText(const QString& text);
  const QString& HeaderText() const { return header_; }
  void SetHeaderColor(const QColor& color) { headerColor_ = color; }
  // What the character highlights pair rows with: for the two lists of a
  // side-by-side or line-list listing the other list (levelRows: rows
  // opposite each other; else as a line-list listing names them); a single
  // list pairs its own neighbouring rows. fullSource: the lines have no
  // reference fields.
  void SetPairing(const MemoryResultList* opposite, bool fullSource, bool levelRows = true);
  void SetHighlights(bool on) { highlights_ = on; }
  bool Highlights() const { return highlights_; }
  // The changed characters of row i as [begin, end) positions in its
  // displayed text; empty when the row is no pair's or highlights are off.
  // Computed on each call: nothing is kept per row.
  std::vector<std::pair<int, int>> RowHighlights(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  ColorRule rule_;
  const MemoryResultList* list_ = nullptr;
  QString header_;
  QColor headerColor_ = colors::kNavy;
  const MemoryResultList* opposite_ = nullptr;
  bool fullSource_ = false;
  bool levelRows_ = true;
  bool highlights_ = true;
};

// The virtual list: uniform row height, one header row above the text, a
// selected row that can be set (clamped, scrolled into view) and a top row.
class ResultView : public QTableView {
  Q_OBJECT
 public:
  explicit ResultView(ColorRule rule, QWidget* parent = nullptr);
  ResultModel* Model() const { return model_; }
  void SetList(const MemoryResultList* list);
  void SetHeaderText(const QString& text);
  void SetHeaderColor(const QColor& color);
  void SetPairing(const MemoryResultList* opposite, bool fullSource, bool levelRows = true) {
    model_->SetPairing(opposite, fullSource, levelRows);
  }
  void SetHighlights(bool on);
  int Count() const { return model_->rowCount(); }

  int SelectedRow() const;  // -1 when none
  // Selects row i clamped to the list, or nothing when the list is empty.
  void SelectRow(long long i);
  int TopRow() const;
  // Takes a top row as the list allows it: a row beyond the last is
  // ignored, and the last row is not scrolled above the bottom.
  void SetTopRow(int t);
  int VisibleRows() const;

  void SetFontSize(int points);
  int FontSize() const { return fontSize_; }
  int RowHeight() const { return rowHeight_; }

 signals:
  void TopRowChanged(int top);

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateColumnWidth();
  ResultModel* model_;
  int fontSize_ = 8;
  int rowHeight_ = 14;
};

// Find box: text, direction, Find Next; stays open while the user searches.
class FindDialog : public QDialog {
  Q_OBJECT
 public:
  explicit FindDialog(QWidget* parent);
  QString Text() const;
  void SetText(const QString& text);
  bool Down() const;
  void SetDown(bool down);
  QLineEdit* edit;
  QRadioButton* upButton;
  QRadioButton* downButton;
  QCheckBox* matchCase;
  QPushButton* findNextButton;
 signals:
  void FindNext();
};

}  // namespace lintrova::ui
