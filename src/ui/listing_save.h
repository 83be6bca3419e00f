// Saving a viewer's listing: the Save As sequence, the plain-text layouts of
// both viewers and the colour document that RTF files and colour printing
// are made from. Files are written to a temporary file and renamed into
// place, so a failed save leaves an existing file whole.
#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "engine/compare_host.h"
#include "listing/html_listing.h"
#include "ui/result_model.h"
#include "ui/rtf_writer.h"

namespace lintrova::ui {

inline constexpr int kLastOutputNameMax = 149;

// Coloured lines made of fixed heading lines and whole result lists.
class ListingDocument final : public ColorLines {
 public:
  void AddLine(const QString& text, const QColor& color);
  // Rows of list coloured by rule, each preceded by "%4d  " when numbered;
  // opposite: the other list of a side-by-side listing, whose rows stand
  // level with these unless it is a line-list listing (levelRows false).
  void AddList(const MemoryResultList* list, ColorRule rule, bool numbered,
               const MemoryResultList* opposite = nullptr, bool levelRows = true);
  void Clear() { parts_.clear(); }
  // Marks the changed characters of the pairs in the lists, as the viewers
  // show them.
  void MarkChangedCharacters(bool fullSource) {
    highlights_ = true;
    fullSource_ = fullSource;
  }

  std::size_t Count() const override;
  void Line(std::size_t i, std::string& out) const override;
  QColor Color(std::size_t i) const override;
  bool HasHighlights() const override { return highlights_; }
  std::vector<TextStretch> Highlights(std::size_t i) const override;

 private:
  struct Part {
    std::string text;  // a fixed line when list is null
    QColor color;
    const MemoryResultList* list = nullptr;
    ColorRule rule = ColorRule::Single;
    bool numbered = true;
    const MemoryResultList* opposite = nullptr;
    bool levelRows = true;
    std::size_t Count() const { return list ? list->Count() : 1; }
  };
  const Part& Find(std::size_t& i) const;
  std::vector<Part> parts_;
  bool highlights_ = false;
  bool fullSource_ = false;
};

// Colour documents of the two viewers. Numbered rows in save mode; in print
// mode unless the viewer's "no row numbers" box is checked.
ListingDocument SingleColorDocument(const QString& title, const MemoryResultList* list, bool numbered);
// The side-by-side document in its two halves (printed as two jobs, saved
// as one file).
ListingDocument SplitColorHalf(const QString& title, const MemoryResultList* list, bool left, bool numbered);
// levelRows: the rows of the two lists stand level (not a line-list
// listing), so rows opposite each other can be pairs.
ListingDocument SplitColorDocument(const QString& title, const MemoryResultList* list1,
                                   const MemoryResultList* list2, bool levelRows = true);

// The text removed from the title in the two headings of a side-by-side
// text file: the first occurrence of piece, if any.
QString WithoutFirst(const QString& title, const QString& piece);

// Writers; on failure they return false with a message in error and leave
// any existing file as it was.
bool WriteSingleText(const QString& path, const QString& title, const MemoryResultList* list, QString& error);
bool WriteSplitText(const QString& path, const QString& title, const MemoryResultList* list1,
                    const MemoryResultList* list2, QString& error);
bool WriteRtfFile(const QString& path, const ColorLines& lines, QString& error);
bool WriteHtmlFile(const QString& path, const HtmlListingSource& source, QString& error);
// What a viewer's page shows: list2 is the right list of the side-by-side
// viewer (not level with list1 after a line-list compare).
HtmlListingSource ViewerPage(const QString& title, const QString& newName, const QString& oldName, bool fullSource,
                             bool highlights, const MemoryResultList* list1,
                             const MemoryResultList* list2 = nullptr, bool lineList = false);

// The name as saved: ".txt" added when the file name has no extension.
QString WithDefaultExtension(const QString& name);
bool IsRtfName(const QString& name);

// What a Save As needs to know and keeps between calls.
struct SaveAsContext {
  ViewerDialogs* dialogs = nullptr;
  QString* lastOutputName = nullptr;  // updated on every confirmed save
  QString newInputName;               // its folder is offered when no last output exists
  QString* dialogName = nullptr;      // what the dialog's name field last held
  std::function<bool(const QString& path, QString& error)> writeText;
  std::function<bool(const QString& path, QString& error)> writeRtf;
  std::function<bool(const QString& path, QString& error)> writeHtml;  // a name ending in .html or .htm
};

// Runs the Save As sequence; true when a file was written.
bool RunSaveAs(SaveAsContext& context);

}  // namespace lintrova::ui

class QLabel;

namespace lintrova::ui {

// While a colour document is built: the hourglass and the viewer's waiting
// label, painted once before the work starts.
class ColorWorkScope {
 public:
  explicit ColorWorkScope(QLabel* haltMessage);
  ~ColorWorkScope();
  ColorWorkScope(const ColorWorkScope&) = delete;
  ColorWorkScope& operator=(const ColorWorkScope&) = delete;

 private:
  QLabel* label_;
};

}  // namespace lintrova::ui
