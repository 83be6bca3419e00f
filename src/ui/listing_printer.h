// Printing a listing: plain printing with a bold heading and page number on
// every page, in a fixed-pitch font of the chosen size; and colour printing
// of a colour document laid out by the rich-text engine.
#pragma once

#include <QString>
#include <vector>

#include "engine/compare_host.h"
#include "ui/rtf_writer.h"

class QPrinter;

namespace lintrova::ui {

// The surface plain printing draws on; the printer, or a recorder in tests.
class PrintCanvas {
 public:
  virtual ~PrintCanvas() = default;
  virtual void SetBold(bool bold) = 0;
  virtual int CharWidth() = 0;   // width of "X" in the current style
  virtual int LineHeight() = 0;  // height of "X" in the current style
  virtual int PageWidth() = 0;
  virtual int PageHeight() = 0;
  // y is the top of the text line.
  virtual void DrawText(int x, int y, const QString& text) = 0;
  virtual bool NewPage() = 0;
};

struct PrintLayout {
  int boldWidth = 0, width = 0, height = 0;
  int pageNumberX = 0, leftMargin = 0, rowLimit = 0;
};
PrintLayout MeasureLayout(PrintCanvas& canvas);

// How a printed row shows its row number.
enum class RowNumbers {
  Shown,       // "%4d  " and the report line
  LineOnly,    // the report line alone
  DropNumber,  // the displayed text without its first four characters
};

struct PrintSection {
  const MemoryResultList* list = nullptr;
  RowNumbers numbers = RowNumbers::Shown;
};

// Prints the sections one after another, each from a new page; returns the
// number of pages.
int PrintListing(PrintCanvas& canvas, const QString& title, const std::vector<PrintSection>& sections);

// Plain printing on a printer; returns the number of pages, 0 when the job
// could not be started. used receives the measured layout.
int PrintListingOn(QPrinter& printer, int fontPoints, const QString& title,
                   const std::vector<PrintSection>& sections, PrintLayout* used = nullptr);

// Colour printing: the lines in their colours, "Courier New" 8 point, as
// one job named jobTitle.
bool PrintColorLines(QPrinter& printer, const ColorLines& lines, const QString& jobTitle);

}  // namespace lintrova::ui
