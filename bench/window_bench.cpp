// Start in the window to the viewer shown, on the offscreen
// platform: the time a user waits in the window, to set against the same
// compare with --batch (run_bench.sh times both on the same pair).
//
// Usage: lintrova_window_bench [--type T] [--opts KEYWORDS] [--runs N]
//                              [--stop-after MS] NEW OLD
// --opts ticks the preferences named (as "Sbsl Fmvl"); with Sbsl or Clnc the
// side-by-side viewer is the one timed.
// Prints one line: "start_to_viewer_ms <median> viewer_open_ms <median>".
// With --stop-after, Stop is clicked (as a window event) MS after Start and
// the line is "stop_answer_ms <median> <most>": from the click's due time to
// the end of the run.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/legend_window.h"
#include "ui/main_window.h"
#include "ui/side_by_side_viewer.h"
#include "ui/single_list_viewer.h"
#include "ui/viewer_api.h"

namespace {

using namespace lintrova::ui;

void Settle() {
  for (int k = 0; k < 3; ++k) QApplication::processEvents();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QString type = QStringLiteral("Chng");
  int runs = 5;
  int stopAfter = -1;
  QStringList opts;
  QStringList names;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--type") == 0 && i + 1 < argc)
      type = QString::fromLocal8Bit(argv[++i]);
    else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--opts") == 0 && i + 1 < argc)
      opts = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    else if (std::strcmp(argv[i], "--stop-after") == 0 && i + 1 < argc)
      stopAfter = std::max(0, std::atoi(argv[++i]));
    else
      names << QString::fromLocal8Bit(argv[i]);
  }
  if (names.size() != 2) {
    std::fputs("usage: lintrova_window_bench [--type T] [--opts KEYWORDS] [--runs N] [--stop-after MS] NEW OLD\n",
               stderr);
    return 2;
  }
  QTemporaryDir dir;
  ViewerSettings viewerSettings;
  TFrmChgFlag legend;
  std::vector<double> toViewer, opening, stopAnswer;
  QElapsedTimer clock;
  std::unique_ptr<QWidget> viewer;
  // One untimed run first warms the page cache and the fonts.
  for (int run = 0; run <= runs; ++run) {
    TFrmMain::Services services;
    services.message = [](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); };
    services.askYesNo = [](const QString&) { return false; };
    double openStart = 0;
    // The clock for the opening starts before the viewer is made.
    auto startOpening = [&] { openStart = static_cast<double>(clock.nsecsElapsed()) / 1e6; };
    auto open = [&](auto made, const auto& request, int width) {
      made->Prepare(request);
      made->resize(width, 450);
      made->show();
      viewer = std::move(made);
      Settle();
    };
    services.showSingle = [&](const SingleViewRequest& request) {
      startOpening();
      open(std::make_unique<TFrmSingle>(viewerSettings, &legend), request, 627);
    };
    services.showSplit = [&](const SplitViewRequest& request) {
      startOpening();
      open(std::make_unique<TFrmVSplit>(viewerSettings, &legend), request, 800);
    };
    TFrmMain window(dir.filePath(QStringLiteral("Lintrv32.ini")), names, services);
    window.MnCbListType->setCurrentText(type);
    for (QCheckBox* box : window.PreferenceBoxes())
      if (opts.contains(box->text())) box->setChecked(true);
    window.show();
    Settle();
    if (stopAfter >= 0)
      QTimer::singleShot(stopAfter, &window, [&window] { window.MnButStop->click(); });
    clock.start();
    window.MnbutCompare->click();
    const double total = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (stopAfter >= 0) {
      if (run > 0) stopAnswer.push_back(total - stopAfter);
      continue;
    }
    if (viewer == nullptr) {
      std::fputs("lintrova_window_bench: no viewer was opened\n", stderr);
      return 1;
    }
    if (run > 0) {
      toViewer.push_back(total);
      opening.push_back(total - openStart);
    }
    viewer->hide();
    legend.setParent(nullptr);  // the viewer took it as its child
    viewer.reset();
  }
  if (stopAfter >= 0) {
    std::printf("stop_answer_ms %.1f %.1f\n", Median(stopAnswer),
                stopAnswer.empty() ? 0.0 : *std::max_element(stopAnswer.begin(), stopAnswer.end()));
    return 0;
  }
  std::printf("start_to_viewer_ms %.1f viewer_open_ms %.1f\n", Median(toViewer), Median(opening));
  return 0;
}
