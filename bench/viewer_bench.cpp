// Opening the single-list viewer on a listing of a million rows, and jumping
// to its last row: the list is virtual, so neither may grow with the listing.
// The second argument 1 lists paired changes (an insert beside a delete that
// differs in a few characters), so every painted row is character-compared.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <string>

#include "ui/legend_window.h"
#include "ui/single_list_viewer.h"

namespace {

using lintrova::MemoryResultList;
using namespace lintrova::ui;

std::string Padded(std::string line) {
  line.resize(84, ' ');
  return line;
}

const MemoryResultList& Listing(int rows, bool paired) {
  static MemoryResultList list;
  static bool listPaired = false;
  if (static_cast<int>(list.Count()) != rows || listPaired != paired) {
    list.Clear();
    listPaired = paired;
    for (int i = 0; i < rows; ++i) {
      if (!paired) {
        list.AppendAlways("I - line " + std::to_string(i));
      } else if (i % 2 == 0) {
        list.AppendAlways(Padded("I - total = compute(items[" + std::to_string(i) + "], rate);") +
                          " 00001 INSERT");
      } else {
        list.AppendAlways(Padded("D - total = compute(item[" + std::to_string(i - 1) + "], rates);") +
                          "       DELETED      00001");
      }
    }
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
  const MemoryResultList& list = Listing(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    ViewerSettings settings;
    TFrmChgFlag legend;
    TFrmSingle viewer(settings, &legend);
    Open(viewer, list);
    state.PauseTiming();
    viewer.hide();
    legend.setParent(nullptr);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenViewer)->ArgsProduct({{1000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_JumpToLastRow(benchmark::State& state) {
  const MemoryResultList& list = Listing(static_cast<int>(state.range(0)), state.range(1) != 0);
  ViewerSettings settings;
  TFrmChgFlag legend;
  TFrmSingle viewer(settings, &legend);
  Open(viewer, list);
  for (auto _ : state) {
    viewer.LsButBtm->click();
    Settle();
    state.PauseTiming();
    viewer.LsButTop->click();
    Settle();
    state.ResumeTiming();
  }
  legend.setParent(nullptr);
}
BENCHMARK(BM_JumpToLastRow)->ArgsProduct({{1000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);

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
