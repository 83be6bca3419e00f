/*
 * Answers the engine's questions from the window's widgets and takes back what the engine wants
 * shown. BeginRun comes first: it fixes whether sets are listed beside the compare, drops what the
 * last run left and seeds the options summary. After that, status, images and messages from other
 * threads are kept under mutex_, and ShowProgress carries them to the widgets on the window's
 * thread. ProcessEvents drives this during the run, and a question or message asked on that thread
 * shows what is waiting first.
 */
#include "ui/main_window_host.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <optional>
#include <utility>

#include "engine/compare_records.h"
#include "ui/main_window.h"

namespace lintrova::ui {
namespace {

// File names go to the engine as the file system spells them; option texts
// are plain ASCII in practice, and Latin-1 keeps any byte as it was typed.
std::string FileNameBytes(const QString& text) { return text.toLocal8Bit().toStdString(); }
// Latin-1 gives one byte per character, so a byte offset in the result is also a position in the
// field. A character above U+00FF has no byte of its own here and does not survive.
std::string TextBytes(const QString& text) { return text.toLatin1().toStdString(); }
// The size is passed along because a string_view need not end in a null byte.
QString FromBytes(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::string MainWindowHost::NewFileName() { return FileNameBytes(w_.MnCbNewFileNm->currentText()); }
std::string MainWindowHost::OldFileName() { return FileNameBytes(w_.MnCbOldFileNm->currentText()); }
std::string MainWindowHost::ListTypeText() { return TextBytes(w_.MnCbListType->currentText()); }
int MainWindowHost::DpItemIndex() { return w_.DpItemIndex(); }
void MainWindowHost::SetDpItemIndex(int index) { w_.SetDpItemIndex(index); }

std::vector<std::pair<std::string, bool>> MainWindowHost::PreferenceCheckBoxes() {
  std::vector<std::pair<std::string, bool>> boxes;
  for (QCheckBox* box : w_.PreferenceBoxes()) boxes.emplace_back(TextBytes(box->text()), box->isChecked());
  return boxes;
}

std::string MainWindowHost::SubcFieldText() { return TextBytes(w_.PrEdSubC->text()); }
std::string MainWindowHost::XtabText() { return TextBytes(w_.PrCbXTab->currentText()); }
std::string MainWindowHost::CcolStartText() { return TextBytes(w_.PrStCol->text()); }
void MainWindowHost::SetCcolStartText(const std::string& text) { w_.PrStCol->setText(FromBytes(text)); }
std::string MainWindowHost::CcolStopText() { return TextBytes(w_.PrStopCol->text()); }
void MainWindowHost::SetCcolStopText(const std::string& text) { w_.PrStopCol->setText(FromBytes(text)); }
std::string MainWindowHost::NewTopText() { return TextBytes(w_.PrNewTop->text()); }
std::string MainWindowHost::OldTopText() { return TextBytes(w_.PrOldTop->text()); }
std::string MainWindowHost::NewBottomText() { return TextBytes(w_.PrNewBtm->text()); }
std::string MainWindowHost::OldBottomText() { return TextBytes(w_.PrOldBtm->text()); }
bool MainWindowHost::FmvlChecked() { return w_.PrCkFmvl->isChecked(); }
std::string MainWindowHost::UdcText() { return TextBytes(w_.DpEdUdc->text()); }
std::string MainWindowHost::UdcPartText() { return TextBytes(w_.DpCbUdcYN->currentText()); }
std::string MainWindowHost::OptionsSummary() {
  // Other threads get the copy that BeginRun and ProcessEvents keep, since a label may only be
  // read on the window's thread.
  if (!OnWindowThread()) {
    std::lock_guard<std::mutex> lock(mutex_);
    return optionsSummary_;
  }
  return TextBytes(w_.MnlblOptsUsed->text());
}
// Start has checked the box before the run.
int32_t MainWindowHost::CompareSetLines() { return w_.CompareSetLines().value_or(kDefaultSetLines); }

void MainWindowHost::BeginRun() {
  // Without a value there is no set size to judge, so beside_ stays false; the value is tested
  // before it is read.
  const std::optional<int32_t> setLines = w_.CompareSetLines();
  beside_ = !w_.PrCkFmvl->isChecked() && !w_.PrCkCLnList->isChecked() && setLines && *setLines > 0 &&
            *setLines <= kLargestOfferedSetLines;
  std::lock_guard<std::mutex> lock(mutex_);
  statusPending_ = false;
  // The flags start from what the widgets show, so that a first InvertImages turns the real state
  // around. isHidden tells of the image alone, whatever its parent window is doing.
  image1_ = !w_.MnImage1->isHidden();
  image2_ = !w_.MnImage2->isHidden();
  imagesPending_ = false;
  messages_.clear();
  optionsSummary_ = TextBytes(w_.MnlblOptsUsed->text());
}

void MainWindowHost::SetStatus(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_.assign(text);
  statusPending_ = true;
}

void MainWindowHost::SetImages(bool image1Visible, bool image2Visible) {
  std::lock_guard<std::mutex> lock(mutex_);
  image1_ = image1Visible;
  image2_ = image2Visible;
  imagesPending_ = true;
}

void MainWindowHost::InvertImages() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Two inversions between two showings cancel out, and ShowProgress then finds the widgets as
  // they should be.
  image1_ = !image1_;
  image2_ = !image2_;
  imagesPending_ = true;
}

void MainWindowHost::ShowProgress() {
  QString status;
  bool showStatus = false, showImages = false, image1 = false, image2 = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (statusPending_) status = FromBytes(status_);
    // Flag and text are taken under one lock, so a status set just afterwards raises the flag
    // again and is shown next time.
    showStatus = std::exchange(statusPending_, false);
    showImages = std::exchange(imagesPending_, false);
    image1 = image1_;
    image2 = image2_;
  }
  // The widgets are touched after the lock is released: the listing's threads need not wait for
  // them, and a call back into this class cannot block on the mutex.
  if (showStatus && w_.MnEdPanStatus->text() != status) w_.MnEdPanStatus->setText(status);
  if (showImages) {
    // Equal values mean a difference here: hidden true and wanted true calls for a show.
    if (w_.MnImage1->isHidden() == image1) w_.MnImage1->setVisible(image1);
    if (w_.MnImage2->isHidden() == image2) w_.MnImage2->setVisible(image2);
  }
  ShowPendingMessages();
}

void MainWindowHost::ShowPendingMessages() {
  std::vector<std::string> messages;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The list is emptied before the first message is shown, so a nested call cannot show one
    // twice and other threads can go on adding.
    messages.swap(messages_);
  }
  for (const std::string& text : messages) w_.Message(QString::fromLocal8Bit(text));
}

void MainWindowHost::ProcessEvents() {
  // The listing's threads leave what they set to the window's thread.
  if (!OnWindowThread()) return;
  // Stop, the tabs and a close request are handled here during a run, at
  // most once per interval.
  if (!sinceShown_.isValid() || sinceShown_.elapsed() >= kProgressIntervalMs) {
    // New texts are set before the events run, so their repaint happens in the same pass.
    ShowProgress();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const std::string summary = TextBytes(w_.MnlblOptsUsed->text());
    {
      std::lock_guard<std::mutex> lock(mutex_);
      optionsSummary_ = summary;
    }
    // Restarted after the events, so time spent handling them does not count towards the next
    // interval.
    sinceShown_.start();
  }
  // Runs on each call from the window's thread, also when the interval had not passed.
  if (afterProcessEvents) afterProcessEvents();
}

bool MainWindowHost::ProgressEnabled() { return w_.ProgressEnabled; }
bool MainWindowHost::StopRequested() { return w_.StopRequested; }
void MainWindowHost::SetStopRequested(bool stop) { w_.StopRequested = stop; }

bool MainWindowHost::AskYesNo(std::string_view text) {
  if (!OnWindowThread()) {
    // The listing asks nothing; a question from its threads could not wait
    // for an answer, so it is shown as a message and taken as No.
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.emplace_back(text);
    return false;
  }
  // What is waiting is shown first, so the user reads earlier messages before answering.
  ShowProgress();
  return w_.AskYesNo(QString::fromLocal8Bit(text));
}

void MainWindowHost::ShowMessage(std::string_view text) {
  if (!OnWindowThread()) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.emplace_back(text);
    return;
  }
  ShowProgress();
  w_.Message(QString::fromLocal8Bit(text));
}

ResultList& MainWindowHost::ResultList1() { return w_.ResultList1; }
ResultList& MainWindowHost::ResultList2() { return w_.ResultList2; }

}  // namespace lintrova::ui
