// Choosing input files: the check of a name chosen on the File Select page,
// and the drop of files from a file manager onto a window.
#pragma once

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <functional>

class QWidget;

namespace lintrova::ui {

// Checks a name composed from the folder list and the file name field. A
// name starting with two slashes (the root folder plus the added separator)
// loses one. An empty name, one with "*", or one that names no file is
// reported through message and refused.
bool ValidateChosenFile(QString& name, const std::function<void(const QString&)>& message);

// The name patterns of the "Name Pattern:" box, as "caption", "masks".
struct FilePattern {
  QString caption;
  QStringList masks;
};
const std::vector<FilePattern>& FilePatterns();

// The mounted file systems for the "Drive:" box, the root first.
QStringList DriveRoots();

// Accepts local files dragged onto its owner window (and onto every control
// in it) and keeps the lists of the last drop.
class TFileDrag final : public QObject {
  Q_OBJECT

 public:
  explicit TFileDrag(QWidget* owner);

  QStringList NameWithPath;
  QStringList NameOnly;
  QStringList Extension;
  int FileCount = 0;
  QPoint DropPoint;  // in the owner's client coordinates
  std::function<void()> OnDrop;

  bool EnableDrop() const { return enabled_; }
  void SetEnableDrop(bool enable);

  // The drop itself, from the event filter or a test: fills the lists and
  // calls OnDrop.
  void Drop(const QStringList& fullNames, const QPoint& point);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* owner_;
  bool enabled_ = false;
};

}  // namespace lintrova::ui
