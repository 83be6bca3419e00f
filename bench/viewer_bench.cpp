// Opening the single-list viewer on a listing of a million rows, and jumping
// to its last row: the list is virtual, so neither may grow with the listing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <string>

#include "ui/legend_window.h"
#include "ui/single_list_viewer.h"

namespace {

using lintrova::MemoryResultList;
using namespace lintrova::ui;

const MemoryResultList& Listing(int rows) {
  // Kept between calls and refilled only when the row count differs. A refill changes the list
  // behind references handed out earlier, so no viewer may still be using it.
  static MemoryResultList list;
  if (static_cast<int>(list.Count()) != rows) {
    list.Clear();
    for (int i = 0; i < rows; ++i) list.AppendAlways("I - line " + std::to_string(i));
  }
  return list;
}

void Settle() {
  // Handling events can post further ones, so several rounds are run.
  for (int k = 0; k < 3; ++k) QApplication::processEvents();
}

// Prepares and shows the viewer on the list, as ViewResults would.
void Open(TFrmSingle& viewer, const MemoryResultList& list) {
  SingleViewRequest request;
  request.list1 = &list;
  request.title = QStringLiteral("bench");
  request.header = QStringLiteral("Ref# ID   ----+----1");
  viewer.Prepare(request);
  viewer.resize(627, 450);
  viewer.show();
  Settle();
}

void BM_OpenViewer(benchmark::State& state) {
  const MemoryResultList& list = Listing(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ViewerSettings settings;
    TFrmChgFlag legend;
    TFrmSingle viewer(settings, &legend);
    Open(viewer, list);
    state.PauseTiming();
    viewer.hide();
    // The legend is a local object, and a QWidget deletes its children; without a parent it cannot
    // be deleted by the viewer, which is destroyed first.
    legend.setParent(nullptr);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenViewer)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_JumpToLastRow(benchmark::State& state) {
  const MemoryResultList& list = Listing(static_cast<int>(state.range(0)));
  ViewerSettings settings;
  TFrmChgFlag legend;
  TFrmSingle viewer(settings, &legend);
  Open(viewer, list);
  for (auto _ : state) {
    viewer.LsButBtm->click();
    Settle();
    // Going back to the top is untimed and gives the next click a distance to scroll.
    state.PauseTiming();
    viewer.LsButTop->click();
    Settle();
    state.ResumeTiming();
  }
  legend.setParent(nullptr);
}
BENCHMARK(BM_JumpToLastRow)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform while QApplication is constructed, so this comes first; a value already
  // set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // QApplication has by now removed the options it recognizes from argc and argv.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
