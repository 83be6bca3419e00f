/*
 * Prints listings in two ways: plain text drawn row by row on a canvas, and coloured lines handed
 * to a QTextDocument. For plain printing PrintListingOn opens a painter, wraps it in PainterCanvas
 * and passes that to PrintListing, which places rows by slot number on the grid from
 * MeasureLayout. PrintListing sees just the PrintCanvas interface, so its paging doesn't depend on
 * a printer. PrintColorLines leaves paging to the document.
 */
#include "ui/listing_printer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <string>

#include "ui/result_model.h"

namespace lintrova::ui {

namespace {

class PainterCanvas final : public PrintCanvas {
 public:
  PainterCanvas(QPainter& painter, QPrinter& printer, int points) : painter_(painter), printer_(printer) {
    font_ = ListingFont(points);
    painter_.setFont(font_);
  }
  void SetBold(bool bold) override {
    font_.setBold(bold);
    painter_.setFont(font_);
  }
  int CharWidth() override { return painter_.fontMetrics().horizontalAdvance(QLatin1Char('X')); }
  int LineHeight() override { return painter_.fontMetrics().height(); }
  int PageWidth() override { return painter_.device()->width(); }
  int PageHeight() override { return painter_.device()->height(); }
  void DrawText(int x, int y, const QString& text) override {
    // QPainter places text by its baseline, while y here is the top of the line, so the ascent is
    // added.
    painter_.drawText(x, y + painter_.fontMetrics().ascent(), text);
  }
  bool NewPage() override { return printer_.newPage(); }

 private:
  QPainter& painter_;
  QPrinter& printer_;
  QFont font_;
};

void Heading(PrintCanvas& canvas, const PrintLayout& layout, const QString& title, int page) {
  canvas.SetBold(true);
  canvas.DrawText(layout.leftMargin, 2 * layout.height, title);
  canvas.DrawText(layout.pageNumberX, 2 * layout.height, QStringLiteral("Page %1").arg(page, 3));
  canvas.SetBold(false);
}

QString PrintedRow(const PrintSection& section, std::size_t i) {
  const auto line = section.list->Line(i);
  if (section.numbers == RowNumbers::LineOnly) return FromListing(line);
  std::string text;
  AppendRowNumber(text, static_cast<long long>(i) + 1);
  text.append(line);
  // The first row, "   1  abc", becomes "  abc": the four number places go and the two spaces
  // after them stay.
  if (section.numbers == RowNumbers::DropNumber) text.erase(0, 4);
  return FromListing(text);
}

}  // namespace

PrintLayout MeasureLayout(PrintCanvas& canvas) {
  PrintLayout l;
  canvas.SetBold(true);
  l.boldWidth = canvas.CharWidth();
  canvas.SetBold(false);
  l.width = canvas.CharWidth();
  l.height = canvas.LineHeight();
  // Counted in bold columns, as Heading draws in bold: a page 800 wide with letters 10 wide has 80
  // columns, so the page number starts at column 68, x = 680. A zero width leaves 0 instead of
  // dividing by it.
  if (l.boldWidth > 0) l.pageNumberX = (canvas.PageWidth() / l.boldWidth - 12) * l.boldWidth;
  l.leftMargin = 3 * l.width;
  // A page 1000 high with lines of 20 has 50 slots, giving a limit of 46: rows fill slots 4 to 45,
  // 42 to a page, below the heading in slot 2.
  if (l.height > 0) l.rowLimit = canvas.PageHeight() / l.height - 4;
  return l;
}

int PrintListing(PrintCanvas& canvas, const QString& title, const std::vector<PrintSection>& sections) {
  const PrintLayout layout = MeasureLayout(canvas);
  int page = 1;
  Heading(canvas, layout, title, page);
  bool first = true;
  for (const auto& section : sections) {
    if (!first) {
      canvas.NewPage();
      Heading(canvas, layout, title, ++page);
    }
    first = false;
    int slot = 4;
    for (std::size_t i = 0; i < ListCount(section.list); ++i) {
      canvas.DrawText(layout.leftMargin, slot * layout.height, PrintedRow(section, i));
      if (++slot >= layout.rowLimit) {
        canvas.NewPage();
        Heading(canvas, layout, title, ++page);
        slot = 4;
      }
    }
  }
  return page;
}

int PrintListingOn(QPrinter& printer, int fontPoints, const QString& title,
                   const std::vector<PrintSection>& sections, PrintLayout* used) {
  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  PainterCanvas canvas(painter, printer, fontPoints);
  if (used) *used = MeasureLayout(canvas);
  const int pages = PrintListing(canvas, title, sections);
  // A failure to finish the job also gives 0 rather than a page count.
  return painter.end() ? pages : 0;
}

bool PrintColorLines(QPrinter& printer, const ColorLines& lines, const QString& jobTitle) {
  QTextDocument doc;
  doc.setDefaultFont(ListingFont(8));
  doc.setUndoRedoEnabled(false);
  // A row wider than the page is cut at its edge, as plain printing does: a
  // wrapped row would put its line reference under the text.
  QTextOption option = doc.defaultTextOption();
  option.setWrapMode(QTextOption::NoWrap);
  doc.setDefaultTextOption(option);
  QTextCursor cursor(&doc);
  QTextCharFormat format;
  format.setFont(ListingFont(8));
  std::string text;
  for (std::size_t i = 0; i < lines.Count(); ++i) {
    // A new document already has one empty block, and the first row goes into it; a block inserted
    // before that row would print as a blank line.
    if (i > 0) cursor.insertBlock();
    lines.Line(i, text);
    format.setForeground(lines.Color(i));
    cursor.insertText(FromListing(text), format);
  }
  printer.setDocName(jobTitle);
  doc.print(&printer);
  // print() returns nothing, so the printer's state is the sign of failure.
  return printer.printerState() != QPrinter::Error;
}

}  // namespace lintrova::ui
