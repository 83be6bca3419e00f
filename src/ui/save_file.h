// A file that is written whole or not at all: a temporary file beside it,
// renamed into place only when every byte reached the disk, so a failed save
// leaves an existing file of that name as it was. A device or FIFO can be
// written to as it is instead, as a rename would replace the device node
// itself (a save to /dev/null would put the file in its place).
#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <memory>

namespace lintrova::ui {

class ReplacingFile {
 public:
  enum class Devices { WrittenTo, Replaced };
  explicit ReplacingFile(const QString& path, Devices devices = Devices::WrittenTo);

  QFileDevice& Device() { return save_ ? static_cast<QFileDevice&>(*save_) : *direct_; }
  bool Open();
  // Writes the bytes, all of them or false.
  bool Write(const char* data, qint64 size);
  // Puts the file in place when written is true and the rest of what was
  // written reaches the file; otherwise removes the temporary file.
  bool Commit(bool written);
  // The reason of the first failure.
  QString ErrorString() const { return error_; }

 private:
  bool Fail();
  std::unique_ptr<QSaveFile> save_;
  std::unique_ptr<QFile> direct_;
  QString error_;
};

}  // namespace lintrova::ui
