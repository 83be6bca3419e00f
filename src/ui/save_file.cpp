#include "ui/save_file.h"

#include <QFileInfo>

namespace lintrova::ui {

ReplacingFile::ReplacingFile(const QString& path, Devices devices) {
  const QFileInfo info(path);
  if (devices == Devices::WrittenTo && info.exists() && !info.isFile() && !info.isDir())
    direct_ = std::make_unique<QFile>(path);
  else
    save_ = std::make_unique<QSaveFile>(path);
}

bool ReplacingFile::Fail() {
  if (error_.isEmpty()) error_ = Device().errorString();
  return false;
}

bool ReplacingFile::Open() { return Device().open(QIODevice::WriteOnly) || Fail(); }

bool ReplacingFile::Write(const char* data, qint64 size) {
  return Device().write(data, size) == size || Fail();
}

bool ReplacingFile::Commit(bool written) {
  // The last piece written may still sit in the device's buffer, and a
  // commit (or close) that writes it out does not report a failure there:
  // a full disk would leave an empty file in place. So the buffer is written
  // out, and its result checked, first.
  written = written && Device().flush() && Device().error() == QFileDevice::NoError;
  if (save_) {
    if (written && save_->commit()) return true;
    Fail();
    save_->cancelWriting();
    return false;
  }
  if (!written) Fail();
  direct_->close();
  return written;
}

}  // namespace lintrova::ui
