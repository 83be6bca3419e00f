// The engine's host over the main window's real controls. Every read goes to
// the widget at the moment the engine asks, so a box ticked during a run is
// seen where the engine reads it again (Fmvl after each set, the Dudc fields
// per line).
//
// A run whose sets are listed beside the compare (see BeginRun) also calls
// in from the listing's threads. Those calls touch no widget: status and
// images are kept here for the window's thread to show, messages wait for
// it, and the options summary is the one the window last showed.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/compare_host.h"

namespace lintrova::ui {

class TFrmMain;

class MainWindowHost final : public CompareHost {
 public:
  explicit MainWindowHost(TFrmMain& window) : w_(window), windowThread_(std::this_thread::get_id()) {}

  std::string NewFileName() override;
  std::string OldFileName() override;
  std::string ListTypeText() override;
  int DpItemIndex() override;
  void SetDpItemIndex(int index) override;
  std::vector<std::pair<std::string, bool>> PreferenceCheckBoxes() override;
  std::string SubcFieldText() override;
  std::string XtabText() override;
  std::string CcolStartText() override;
  void SetCcolStartText(const std::string& text) override;
  std::string CcolStopText() override;
  void SetCcolStopText(const std::string& text) override;
  std::string NewTopText() override;
  std::string OldTopText() override;
  std::string NewBottomText() override;
  std::string OldBottomText() override;
  bool FmvlChecked() override;
  std::string UdcText() override;
  std::string UdcPartText() override;
  std::string OptionsSummary() override;
  int32_t CompareSetLines() override;

  void SetStatus(std::string_view text) override;
  void SetImages(bool image1Visible, bool image2Visible) override;
  void InvertImages() override;
  void ProcessEvents() override;
  bool ProgressEnabled() override;
  bool StopRequested() override;
  void SetStopRequested(bool stop) override;
  bool ListsBeside() override { return beside_; }

  bool AskYesNo(std::string_view text) override;
  void ShowMessage(std::string_view text) override;

  ResultList& ResultList1() override;
  ResultList& ResultList2() override;

  // Called before each run, on the window's thread. While the window waits
  // for a set's listing it takes no events, so the sets are listed beside
  // only where that wait is short: not with Fmvl, whose moved-line search
  // may take many times a set's compare, not for a line-list compare, whose
  // two sides are listed at once however unequal they are, and not for sets
  // larger than the window offers short of the whole files.
  void BeginRun();

  // Shows the status text and the activity images as the engine last set
  // them, and the messages the listing left; the window calls it when a run
  // ends.
  void ShowProgress();

  // Called from ProcessEvents on the window's thread after the pending
  // events ran; tests use it to act in the middle of a run.
  std::function<void()> afterProcessEvents;

 private:
  bool OnWindowThread() const { return std::this_thread::get_id() == windowThread_; }
  void ShowPendingMessages();

  TFrmMain& w_;
  const std::thread::id windowThread_;
  bool beside_ = false;
  // Progress points come every few hundred lines, thousands a second. The
  // status text and the images are kept here and given to the widgets, and
  // the pending events run (paints included), at most once per interval:
  // a paint, and a show or hide (which looks up the pointer for enter and
  // leave events), cost more than the lines between two points.
  static constexpr qint64 kProgressIntervalMs = 40;
  QElapsedTimer sinceShown_;
  std::mutex mutex_;  // what follows, set from any thread
  std::string status_;
  bool statusPending_ = false;
  bool image1_ = false, image2_ = false;
  bool imagesPending_ = false;
  std::vector<std::string> messages_;  // shown by the window's thread, in order
  std::string optionsSummary_;
};

}  // namespace lintrova::ui
