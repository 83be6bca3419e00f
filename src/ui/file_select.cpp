/*
 * Lets the user choose the New and Old file names, either on the File Select page or by dropping
 * files on the window. On the page, each change of folder or drive goes through
 * SetFileSelectFolder, which sets fsFolder_, refills the folder list and then the file list. The
 * Use As buttons join fsFolder_ with the name field and check the result before it reaches the
 * main page. For drops, TFileDrag filters the events of the window and its controls, stores the
 * names and the drop point, and then calls OnDrop.
 */
#include "ui/file_select.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QUrl>
#include <algorithm>

#include "ui/main_window.h"

namespace lintrova::ui {
namespace {

// Links to anything but local files are left out, so an empty result tells the caller that the
// drag holds no file it can use.
QStringList LocalFiles(const QMimeData* mime) {
  QStringList names;
  if (!mime || !mime->hasUrls()) return names;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) names << url.toLocalFile();
  return names;
}

// The mounted file system that holds path: the longest root that is a
// prefix of it.
QString RootHolding(const QString& path, const QStringList& roots) {
  QString best = QStringLiteral("/");
  for (const QString& root : roots) {
    // The added slash makes the match end at a folder name: the root /mnt/data holds
    // /mnt/data/a.txt but not /mnt/database/a.txt.
    const bool holds = root == QLatin1String("/") || path == root || path.startsWith(root + QLatin1Char('/'));
    // Mounts can be nested, so the longest match wins. With the roots /, /mnt and /mnt/usb, the
    // path /mnt/usb/a.txt gives /mnt/usb.
    if (holds && root.size() > best.size()) best = root;
  }
  return best;
}

QString JoinFolder(const QString& folder, const QString& name) { return folder + QLatin1Char('/') + name; }

}  // namespace

// Changes name in place, so on success the caller must use the string it passed in. On failure
// message is called once and false is returned.
bool ValidateChosenFile(QString& name, const std::function<void(const QString&)>& message) {
  // JoinFolder puts a slash after the folder even when that is the root, so / and a.txt arrive
  // here as //a.txt.
  if (name.startsWith(QLatin1String("//"))) name.remove(0, 1);
  const QFileInfo info(name);
  // The name field starts out as *.*, which the test for an asterisk refuses. With an empty name
  // field the joined path is the folder itself, which isDir refuses.
  if (name.isEmpty() || name.contains(QLatin1Char('*')) || !info.exists() || info.isDir()) {
    message(QStringLiteral("The File name \"") + name + QStringLiteral("\" is not a valid file name.  Re-enter or cancel"));
    return false;
  }
  return true;
}

const std::vector<FilePattern>& FilePatterns() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The order matters: the pattern box is filled from this list, and its index is used to
  // look up the masks.
  static const std::vector<FilePattern> patterns = {
      {QStringLiteral("All files (*.*)"), {QStringLiteral("*.*")}},
      {QStringLiteral("Text files (*.txt)"), {QStringLiteral("*.txt")}},
      {QStringLiteral("C/C++ files (*.c;*.cpp;*.h)"),
       {QStringLiteral("*.c"), QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.hpp")}},
      {QStringLiteral("Pascal files (*.pas;*.dpr)"), {QStringLiteral("*.pas"), QStringLiteral("*.dpr")}},
      {QStringLiteral("Ini files (*.ini)"), {QStringLiteral("*.ini")}},
      {QStringLiteral("HTML files (*.htm;*.html)"), {QStringLiteral("*.htm"), QStringLiteral("*.html")}},
      {QStringLiteral("Cobol files (*.cbl;*.cob)"), {QStringLiteral("*.cbl"), QStringLiteral("*.cob")}},
  };
  return patterns;
}

QStringList DriveRoots() {
  QStringList roots{QStringLiteral("/")};
  QStringList others;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    const QString root = volume.rootPath();
    // The root folder is already first in the result, and a mount point reported twice is listed
    // once.
    if (root != QLatin1String("/") && !others.contains(root)) others << root;
  }
  others.sort();
  return roots + others;
}

// ---- TFileDrag

TFileDrag::TFileDrag(QWidget* owner) : QObject(owner), owner_(owner) {}

void TFileDrag::SetEnableDrop(bool enable) {
  // Asking for the state already in force does nothing, so the filters are not installed or
  // removed a second time.
  if (enable == enabled_ || !owner_) return;
  enabled_ = enable;
  owner_->setAcceptDrops(enable);
  // Edits take dropped text themselves; the filter on every control lets a
  // file dropped anywhere on the window set a name instead.
  QList<QWidget*> targets = owner_->findChildren<QWidget*>();
  // findChildren does not return the owner itself. It returns the controls that exist at this
  // moment, so enable dropping after the window has been built.
  targets.prepend(owner_);
  for (QWidget* widget : targets) {
    if (enable)
      widget->installEventFilter(this);
    else
      widget->removeEventFilter(this);
  }
}

// Returning true ends the handling of the event here; false passes it on to the control it was
// meant for.
bool TFileDrag::eventFilter(QObject* watched, QEvent* event) {
  if (!enabled_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent is derived from QDragMoveEvent, so one cast serves both cases.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // A drag without local files, such as selected text, stays with the control under the
      // pointer.
      if (LocalFiles(drag->mimeData()).isEmpty()) return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QStringList names = LocalFiles(drop->mimeData());
      if (names.isEmpty()) return false;
      auto* widget = qobject_cast<QWidget*>(watched);
      const QPoint local = drop->position().toPoint();
      // The position is relative to the control that got the event, while DropPoint is relative to
      // the owner. A drop at (5, 6) in a control that lies at (100, 40) in the owner becomes (105,
      // 46).
      const QPoint point = widget && widget != owner_ ? widget->mapTo(owner_, local) : local;
      drop->acceptProposedAction();
      Drop(names, point);
      return true;
    }
    default:
      return false;
  }
}

// Replaces the result of the previous drop. The three lists run parallel: the same index means the
// same file in each.
void TFileDrag::Drop(const QStringList& fullNames, const QPoint& point) {
  NameWithPath.clear();
  NameOnly.clear();
  Extension.clear();
  FileCount = static_cast<int>(fullNames.size());
  DropPoint = point;
  for (const QString& name : fullNames) {
    NameWithPath << name;
    const QString only = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    NameOnly << only;
    // The extension starts after the first dot, so a.tar.gz gives tar.gz. A name without a dot
    // adds an empty string, which keeps the lists equally long.
    const qsizetype dot = only.indexOf(QLatin1Char('.'));
    Extension << (dot < 0 ? QString() : only.mid(dot + 1));
  }
  // Called last, because the handler reads the fields filled above.
  if (OnDrop) OnDrop();
}

// ---- The File Select page of the main window

void TFrmMain::BuildFileSelectPage(QWidget* page) {
  // The member is passed as a reference to the pointer, so the new label is stored in the form's
  // own field. The page is its parent and deletes it.
  auto label = [page](QLabel*& member, const char* name, const QString& text, int x, int y) {
    member = new QLabel(text, page);
    member->setObjectName(QLatin1String(name));
    member->setGeometry(x, y, 180, 17);
  };
  label(FsLabel1, "FsLabel1", QStringLiteral("File Name:"), 8, 6);
  FsFileName = new QLineEdit(QStringLiteral("*.*"), page);
  FsFileName->setObjectName(QStringLiteral("FsFileName"));
  FsFileName->setGeometry(8, 24, 184, 24);
  label(FsLbl2, "FsLbl2", QStringLiteral("File Name List:"), 8, 54);
  FsFileListBox1 = new QListWidget(page);
  FsFileListBox1->setObjectName(QStringLiteral("FsFileListBox1"));
  FsFileListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  FsFileListBox1->setGeometry(8, 72, 184, 226);
  label(FsLabel3, "FsLabel3", QStringLiteral("Name Pattern:"), 8, 304);
  FsFilterComboBox1 = new QComboBox(page);
  FsFilterComboBox1->setObjectName(QStringLiteral("FsFilterComboBox1"));
  for (const FilePattern& pattern : FilePatterns()) FsFilterComboBox1->addItem(pattern.caption);
  FsFilterComboBox1->setGeometry(8, 322, 184, 24);

  label(FsLabel4, "FsLabel4", QStringLiteral("Directory Path:"), 200, 6);
  FsEdDirPath = new QLineEdit(page);
  FsEdDirPath->setObjectName(QStringLiteral("FsEdDirPath"));
  FsEdDirPath->setReadOnly(true);
  FsEdDirPath->setGeometry(200, 24, 298, 24);
  label(FsLabel5, "FsLabel5", QStringLiteral("Directory List:"), 200, 54);
  FsDirectoryListBox1 = new QListWidget(page);
  FsDirectoryListBox1->setObjectName(QStringLiteral("FsDirectoryListBox1"));
  FsDirectoryListBox1->setGeometry(200, 72, 184, 226);
  label(FsLabel6, "FsLabel6", QStringLiteral("Drive:"), 200, 304);
  FsDriveComboBox1 = new QComboBox(page);
  FsDriveComboBox1->setObjectName(QStringLiteral("FsDriveComboBox1"));
  FsDriveComboBox1->addItems(DriveRoots());
  FsDriveComboBox1->setGeometry(200, 322, 184, 24);

  FsbutReturn = new QPushButton(QStringLiteral("&Return  "), page);
  FsbutReturn->setObjectName(QStringLiteral("FsbutReturn"));
  FsbutReturn->setDefault(true);
  FsbutReturn->setGeometry(392, 72, 106, 30);
  FsGroupBox1 = new QGroupBox(QStringLiteral("Use As File Name"), page);
  FsGroupBox1->setObjectName(QStringLiteral("FsGroupBox1"));
  FsGroupBox1->setGeometry(392, 120, 106, 100);
  FsButUseAsNew = new QPushButton(QStringLiteral("Use As &New"), FsGroupBox1);
  FsButUseAsNew->setObjectName(QStringLiteral("FsButUseAsNew"));
  FsButUseAsNew->setGeometry(6, 26, 94, 28);
  FsButUseAsOld = new QPushButton(QStringLiteral("Use As O&ld"), FsGroupBox1);
  FsButUseAsOld->setObjectName(QStringLiteral("FsButUseAsOld"));
  FsButUseAsOld->setGeometry(6, 62, 94, 28);

  connect(FsbutReturn, &QPushButton::clicked, this, &TFrmMain::FsbutReturnClick);
  connect(FsButUseAsNew, &QPushButton::clicked, this, &TFrmMain::FsButUseAsNewClick);
  connect(FsButUseAsOld, &QPushButton::clicked, this, &TFrmMain::FsButUseAsOldClick);
  // The item is null when the list loses its current item; the name field then keeps its text.
  connect(FsFileListBox1, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item) FsFileName->setText(item->text());
  });
  // The path is taken from the item's data, since the visible text is indented and holds just the
  // last part of it.
  connect(FsDirectoryListBox1, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    if (item) SetFileSelectFolder(item->data(Qt::UserRole).toString());
  });
  // The activated signal comes from a choice by the user and not from setCurrentIndex, so
  // SetFileSelectFolder can set the drive without being called again.
  connect(FsDriveComboBox1, &QComboBox::activated, this,
          [this](int index) { SetFileSelectDrive(FsDriveComboBox1->itemText(index)); });
  connect(FsFilterComboBox1, &QComboBox::currentIndexChanged, this, [this] { ApplyFilePattern(); });

  // Must stay last: it fills the lists and the path field and reads the drive and pattern boxes,
  // so all of them have to exist.
  SetFileSelectFolder(QDir::currentPath());
}

void TFrmMain::SetFileSelectDrive(const QString& root) { SetFileSelectFolder(root); }

void TFrmMain::SetFileSelectFolder(const QString& folder) {
  const QString path = QDir(folder).absolutePath();
  // A path that is not a folder leaves the page as it was, with fsFolder_ unchanged.
  if (!QFileInfo(path).isDir()) return;
  fsFolder_ = path;
  const QStringList roots = DriveRoots();
  const int drive = FsDriveComboBox1->findText(RootHolding(path, roots));
  // The drive box was filled when the page was built, while the roots are read anew here. A volume
  // mounted since then is not found in the box, and its selection stays.
  if (drive >= 0) FsDriveComboBox1->setCurrentIndex(drive);
  FsDirectoryListBox1Change();
}

void TFrmMain::FsDirectoryListBox1Change() {
  // The folder list: the path from the root down to the current folder,
  // then the folders in it, one step further in.
  FsDirectoryListBox1->clear();
  const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
  QStringList chain;
  // Climbs from the current folder to the root, putting each step in front: /home/u gives /,
  // /home, /home/u.
  for (QDir dir(fsFolder_);; ) {
    chain.prepend(dir.absolutePath());
    if (dir.isRoot() || !dir.cdUp()) break;
  }
  int depth = 0;
  for (const QString& path : chain) {
    // The file name part of the root path is empty, so the root is shown by its whole path.
    const QString name = depth == 0 ? path : QFileInfo(path).fileName();
    auto* item = new QListWidgetItem(openIcon, QString(depth * 2, QLatin1Char(' ')) + name, FsDirectoryListBox1);
    item->setData(Qt::UserRole, path);
    ++depth;
  }
  // After the loop depth is the length of the chain, so its last entry, the current folder, is at
  // row depth - 1. The subfolders below use the same depth and so stand one step further in.
  FsDirectoryListBox1->setCurrentRow(depth - 1);
  const QDir current(fsFolder_);
  for (const QString& sub : current.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
    auto* item = new QListWidgetItem(closedIcon, QString(depth * 2, QLatin1Char(' ')) + sub, FsDirectoryListBox1);
    item->setData(Qt::UserRole, current.absoluteFilePath(sub));
  }
  FsEdDirPath->setText(fsFolder_);
  ApplyFilePattern();
}

void TFrmMain::ApplyFilePattern() {
  QStringList masks;
  const int index = FsFilterComboBox1->currentIndex();
  // Without a valid index the masks stay empty, and entryList then does not filter by name.
  if (index >= 0 && index < static_cast<int>(FilePatterns().size())) masks = FilePatterns()[index].masks;
  // "*.*" means every file, a name without a dot included.
  for (QString& mask : masks)
    if (mask == QLatin1String("*.*")) mask = QStringLiteral("*");
  const QStringList files =
      QDir(fsFolder_).entryList(masks, QDir::Files | QDir::System, QDir::Name | QDir::IgnoreCase);
  // Refilling the list could otherwise emit currentItemChanged and overwrite the name field.
  const QSignalBlocker block(FsFileListBox1);
  FsFileListBox1->clear();
  FsFileListBox1->addItems(files);
}

void TFrmMain::PrepareFileSelect() {
  // The New name is tried before the Old one, and the first whose folder exists decides. A name
  // whose folder is gone is passed over.
  for (const QString& name : {MnCbNewFileNm->currentText(), MnCbOldFileNm->currentText()}) {
    if (name.isEmpty()) continue;
    const QString folder = QFileInfo(name).absolutePath();
    if (QFileInfo(folder).isDir()) {
      SetFileSelectFolder(folder);
      return;
    }
  }
  const QString newName = MnCbNewFileNm->currentText();
  // Reached when neither name has an existing folder. For /mnt/usb/gone/a.txt the page then opens
  // at /mnt/usb, if that is mounted. With an empty New name the page keeps its folder.
  if (!newName.isEmpty()) SetFileSelectDrive(RootHolding(QFileInfo(newName).absoluteFilePath(), DriveRoots()));
}

void TFrmMain::FsButUseAsNewClick() {
  QString name = JoinFolder(fsFolder_, FsFileName->text());
  if (!ValidateChosenFile(name, [this](const QString& text) { Message(text); })) return;
  // Called while the box still shows its previous name; SetComboName then puts in the new one. A
  // refused name has returned before this, leaving the box as it was.
  PushHistory(MnCbNewFileNm, true);
  SetComboName(MnCbNewFileNm, name);
}

void TFrmMain::FsButUseAsOldClick() {
  QString name = JoinFolder(fsFolder_, FsFileName->text());
  if (!ValidateChosenFile(name, [this](const QString& text) { Message(text); })) return;
  PushHistory(MnCbOldFileNm, true);
  SetComboName(MnCbOldFileNm, name);
}

void TFrmMain::FsbutReturnClick() { ShowPage(0); }

void TFrmMain::FileDrag1Drop() {
  if (FileDrag1->FileCount < 1) return;
  const QString first = FileDrag1->NameWithPath.value(0);
  if (FileDrag1->FileCount == 1) {
    // The upper part of the window sets the New name, the rest the Old one.
    QComboBox* box = FileDrag1->DropPoint.y() < MnCbOldFileNm->y() ? MnCbNewFileNm : MnCbOldFileNm;
    PushHistory(box, false);
    SetComboName(box, first);
    return;
  }
  // With two or more files the drop point plays no part: the first becomes New, the second Old,
  // and further ones are ignored.
  PushHistory(MnCbNewFileNm, false);
  SetComboName(MnCbNewFileNm, first);
  PushHistory(MnCbOldFileNm, false);
  SetComboName(MnCbOldFileNm, FileDrag1->NameWithPath.value(1));
}

}  // namespace lintrova::ui
