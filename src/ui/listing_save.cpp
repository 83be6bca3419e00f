/*
 * Turns listings into saved files and drives the Save As dialog. ListingDocument strings text
 * lines and lists together as parts and answers for row i its text, colour and highlights, looking
 * the part up through Find on each call. The Write functions share one path: open a ListingFile,
 * write to its device, then Commit with whether the writing succeeded. RunSaveAs settles on a name
 * and picks the writer by its extension. ColorWorkScope shows a wait cursor and a label while it
 * lives.
 */
#include "ui/listing_save.h"

#include <QFileInfo>

#include "listing/changed_pairs.h"
#include "ui/save_file.h"

namespace lintrova::ui {

namespace {

const char kCrLf[] = "\r\n";

std::string Bytes(const QString& text) { return text.toLatin1().toStdString(); }

// The file a listing is saved to, with the message of a failure.
class ListingFile {
 public:
  explicit ListingFile(const QString& path) : file_(path) {}
  QFileDevice& Device() { return file_.Device(); }
  // Failure runs just when Open fails; it fills error and returns false, so the whole expression
  // is the result. Commit works the same way.
  bool Open(QString& error) { return file_.Open() || Failure(error); }
  bool Commit(bool written, QString& error) { return file_.Commit(written) || Failure(error); }

 private:
  bool Failure(QString& error) {
    error = QStringLiteral("Unable to write file \"%1\": %2").arg(Device().fileName(), file_.ErrorString());
    return false;
  }
  ReplacingFile file_;
};

// Buffers the lines of a text file and writes them in large pieces.
class TextOut {
 public:
  explicit TextOut(QIODevice& file) : file_(file) {}
  void Line(std::string_view text) {
    buffer_.append(text);
    buffer_ += kCrLf;
    // Past 65536 bytes the buffer is written out, so a long listing is neither held whole nor
    // written line by line. The result can be ignored here, as ok_ keeps a failure.
    if (buffer_.size() > (1 << 16)) Flush();
  }
  void Row(const MemoryResultList* list, std::size_t i) {
    AppendRowNumber(buffer_, static_cast<long long>(i) + 1);
    Line(list->Line(i));
  }
  void Rows(const MemoryResultList* list) {
    for (std::size_t i = 0; i < ListCount(list); ++i) Row(list, i);
  }
  // Writes what is buffered; a short write counts as a failure. ok_ never goes back to true, so
  // the last call reports on all the pieces. Callers must flush at the end, or the tail still in
  // the buffer is lost.
  bool Flush() {
    if (!buffer_.empty() &&
        file_.write(buffer_.data(), static_cast<qint64>(buffer_.size())) != static_cast<qint64>(buffer_.size()))
      ok_ = false;
    buffer_.clear();
    return ok_;
  }

 private:
  QIODevice& file_;
  std::string buffer_;
  bool ok_ = true;
};

// A dot in a folder name doesn't count: "/a.b/c" has its last slash at 4 and last dot at 2, giving
// -1, while "/a.b/c.txt" gives 6. A missing slash or dot has index -1, and the comparison still
// holds.
int LastDotInName(const QString& name) {
  const int slash = static_cast<int>(name.lastIndexOf(QLatin1Char('/')));
  const int dot = static_cast<int>(name.lastIndexOf(QLatin1Char('.')));
  return dot > slash ? dot : -1;
}

}  // namespace

void ListingDocument::AddLine(const QString& text, const QColor& color) {
  Part part;
  part.text = Bytes(text);
  part.color = color;
  parts_.push_back(std::move(part));
}

// The part keeps pointers to list and opposite, so both must outlive the document. A null list
// adds no part.
void ListingDocument::AddList(const MemoryResultList* list, ColorRule rule, bool numbered,
                              const MemoryResultList* opposite, bool levelRows) {
  if (!list) return;
  Part part;
  part.list = list;
  part.rule = rule;
  part.numbered = numbered;
  part.opposite = opposite;
  part.levelRows = levelRows;
  parts_.push_back(std::move(part));
}

std::size_t ListingDocument::Count() const {
  std::size_t n = 0;
  for (const auto& p : parts_) n += p.Count();
  return n;
}

// Finds the part holding row i and turns i into the row within it. With parts of 1 and 10 rows, i
// = 4 skips the first and comes back as 3 in the second. Past the end it returns a shared default
// part.
const ListingDocument::Part& ListingDocument::Find(std::size_t& i) const {
  for (const auto& p : parts_) {
    if (i < p.Count()) return p;
    i -= p.Count();
  }
  static const Part kNone;
  return kNone;
}

void ListingDocument::Line(std::size_t i, std::string& out) const {
  const Part& p = Find(i);
  if (!p.list) {
    out = p.text;
    return;
  }
  out.clear();
  // Find has changed i to the row within the list, so numbers start at 1 in each list, whatever
  // lines stand before it.
  if (p.numbered) AppendRowNumber(out, static_cast<long long>(i) + 1);
  out.append(p.list->Line(i));
}

QColor ListingDocument::Color(std::size_t i) const {
  const Part& p = Find(i);
  return p.list ? LineColor(p.rule, p.list->Line(i)) : p.color;
}

std::vector<TextStretch> ListingDocument::Highlights(std::size_t i) const {
  if (!highlights_) return {};
  const Part& p = Find(i);
  if (!p.list) return {};
  std::vector<TextStretch> stretches = RowStretches(p.rule, *p.list, p.opposite, i, fullSource_, p.levelRows);
  if (p.numbered && !stretches.empty()) {
    std::string number;
    AppendRowNumber(number, static_cast<long long>(i) + 1);
    // The stretches are measured in the bare line, but Line puts the number in front: after a
    // six-character number, 2 to 4 becomes 8 to 10.
    for (TextStretch& s : stretches) {
      s.Begin += number.size();
      s.End += number.size();
    }
  }
  return stretches;
}

ListingDocument SingleColorDocument(const QString& title, const MemoryResultList* list, bool numbered) {
  ListingDocument doc;
  doc.AddLine(title, colors::kRed);
  doc.AddList(list, ColorRule::Single, numbered);
  return doc;
}

ListingDocument SplitColorHalf(const QString& title, const MemoryResultList* list, bool left, bool numbered) {
  ListingDocument doc;
  doc.AddLine(title, colors::kRed);
  doc.AddLine(left ? QStringLiteral(" New File Insert Lines ( + New File Match Lines)")
                   : QStringLiteral(" Old File Delete Lines ( + New File Match Lines)"),
              colors::kRed);
  doc.AddList(list, left ? ColorRule::Left : ColorRule::Right, numbered);
  return doc;
}

ListingDocument SplitColorDocument(const QString& title, const MemoryResultList* list1,
                                   const MemoryResultList* list2, bool levelRows) {
  ListingDocument doc;
  doc.AddLine(title, colors::kRed);
  doc.AddLine(QStringLiteral(" New File Insert Lines ( + New File Match Lines)"), colors::kRed);
  doc.AddList(list1, ColorRule::Left, true, list2, levelRows);
  doc.AddLine(title, colors::kRed);
  doc.AddLine(QStringLiteral(" Old File Delete Lines ( + New File Match Lines)"), colors::kRed);
  doc.AddList(list2, ColorRule::Right, true, list1, levelRows);
  return doc;
}

// Takes out the first occurrence and leaves a title without the piece as it is: "Inserts and
// Deletes X" without "and Deletes " is "Inserts X".
QString WithoutFirst(const QString& title, const QString& piece) {
  QString out = title;
  const auto at = out.indexOf(piece);
  if (at >= 0) out.remove(at, piece.size());
  return out;
}

bool WriteSingleText(const QString& path, const QString& title, const MemoryResultList* list, QString& error) {
  ListingFile file(path);
  if (!file.Open(error)) return false;
  TextOut out(file.Device());
  out.Line(" ");
  out.Line(Bytes(title));
  out.Rows(list);
  // Flush runs before Commit is entered, so the tail is written and Commit learns whether all the
  // pieces went out.
  return file.Commit(out.Flush(), error);
}

bool WriteSplitText(const QString& path, const QString& title, const MemoryResultList* list1,
                    const MemoryResultList* list2, QString& error) {
  ListingFile file(path);
  if (!file.Open(error)) return false;
  TextOut out(file.Device());
  out.Line(" ");
  out.Line("Ref#  ID  " + Bytes(WithoutFirst(title, QStringLiteral("and Deletes "))));
  out.Rows(list1);
  for (int k = 0; k < 3; ++k) out.Line(" ");
  out.Line(" -------- ListBox Separator --------------------------");
  for (int k = 0; k < 3; ++k) out.Line(" ");
  out.Line("Ref#  ID  " + Bytes(WithoutFirst(title, QStringLiteral("Inserts and "))));
  out.Rows(list2);
  return file.Commit(out.Flush(), error);
}

bool WriteRtfFile(const QString& path, const ColorLines& lines, QString& error) {
  ListingFile file(path);
  if (!file.Open(error)) return false;
  return file.Commit(WriteRtf(lines, file.Device()), error);
}

bool WriteHtmlFile(const QString& path, const HtmlListingSource& source, QString& error) {
  ListingFile file(path);
  if (!file.Open(error)) return false;
  QFileDevice& device = file.Device();
  const bool written = WriteHtmlListing(source, [&device](std::string_view text) {
    return device.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
  });
  return file.Commit(written, error);
}

HtmlListingSource ViewerPage(const QString& title, const QString& newName, const QString& oldName, bool fullSource,
                             bool highlights, const MemoryResultList* list1, const MemoryResultList* list2,
                             bool lineList) {
  HtmlListingSource source;
  source.Title = title.toStdString();
  source.NewName = newName.toStdString();
  source.OldName = oldName.toStdString();
  source.List1 = list1;
  source.List2 = list2;
  source.LineList = lineList;
  source.FullSource = fullSource;
  source.Highlights = highlights;
  return source;
}

QString WithDefaultExtension(const QString& name) {
  return LastDotInName(name) < 0 ? name + QStringLiteral(".txt") : name;
}

bool IsRtfName(const QString& name) {
  const int dot = LastDotInName(name);
  return dot >= 0 && name.mid(dot).toLower() == QStringLiteral(".rtf");
}

bool RunSaveAs(SaveAsContext& c) {
  QString folder, name;
  const QFileInfo last(*c.lastOutputName);
  // The dialog opens on the last output file if it is still there, else in the new input's folder
  // with the last dialog name.
  if (!c.lastOutputName->isEmpty() && last.exists() && last.isFile()) {
    folder = last.absolutePath();
    name = last.fileName();
  } else {
    folder = c.newInputName.isEmpty() ? QString() : QFileInfo(c.newInputName).absolutePath();
    name = *c.dialogName;
  }
  QString chosen;
  for (;;) {
    chosen = c.dialogs->askSaveName(folder, name);
    if (chosen.isEmpty()) return false;
    // The extension is added before the check for an existing file, so the question is about the
    // file that will be written: "notes" asks about "notes.txt".
    chosen = WithDefaultExtension(chosen);
    const QFileInfo info(chosen);
    *c.dialogName = info.fileName();
    if (!info.exists() || c.dialogs->confirmOverwrite(chosen)) break;
    // No to replacing the file: back to the dialog, on the name refused, for
    // another name.
    folder = info.absolutePath();
    name = info.fileName();
  }
  *c.lastOutputName = chosen.left(kLastOutputNameMax);
  QString error;
  // A name that IsHtmlName accepts is written as text when no writeHtml is set. The full name is
  // used here; just the remembered one is cut to kLastOutputNameMax.
  const bool ok = IsRtfName(chosen)                                  ? c.writeRtf(chosen, error)
                  : IsHtmlName(chosen.toStdString()) && c.writeHtml ? c.writeHtml(chosen, error)
                                                                    : c.writeText(chosen, error);
  if (!ok) c.dialogs->showMessage(error);
  return ok;
}

}  // namespace lintrova::ui

#include <QApplication>
#include <QLabel>

namespace lintrova::ui {

// Override cursors are stacked, so the destructor's restore takes back just this one and scopes
// can nest. The label may be null; otherwise it must live until the scope ends.
ColorWorkScope::ColorWorkScope(QLabel* haltMessage) : label_(haltMessage) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (label_) label_->show();
  // Paint the label, but take no clicks while the document is built.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

ColorWorkScope::~ColorWorkScope() {
  if (label_) label_->hide();
  QApplication::restoreOverrideCursor();
}

}  // namespace lintrova::ui
