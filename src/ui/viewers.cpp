// The two viewers and the legend, created hidden at program start and shown
// modally by the main window.
#include <QApplication>

#include "ui/legend_window.h"
#include "ui/side_by_side_viewer.h"
#include "ui/single_list_viewer.h"
#include "ui/viewer_api.h"

namespace lintrova::ui {

struct Viewers::Impl {
  ViewerSettings* settings;
  TFrmChgFlag* legend;
  TFrmVSplit* split;
  TFrmSingle* single;
};

Viewers::Viewers(ViewerSettings& settings, QWidget* parent) : impl_(new Impl{&settings, nullptr, nullptr, nullptr}) {
  impl_->legend = new TFrmChgFlag(parent);
  impl_->split = new TFrmVSplit(settings, impl_->legend, parent);
  impl_->single = new TFrmSingle(settings, impl_->legend, parent);
}

Viewers::~Viewers() {
  // Without a parent the windows are ours to delete; with one the parent
  // deletes them (the legend may have moved to a viewer).
  if (!impl_->single->parentWidget()) {
    if (impl_->legend->parentWidget() == impl_->single || impl_->legend->parentWidget() == impl_->split)
      impl_->legend->setParent(nullptr);
    delete impl_->single;
    delete impl_->split;
    delete impl_->legend;
  }
  delete impl_;
}

void Viewers::ShowSingle(const SingleViewRequest& request) {
  impl_->single->Prepare(request);
  impl_->single->exec();
  CloseLegend();
  impl_->single->RecordSettings();
}

void Viewers::ShowSplit(const SplitViewRequest& request) {
  impl_->split->Prepare(request);
  impl_->split->exec();
  CloseLegend();
  impl_->split->RecordSettings();
}

void Viewers::CloseLegend() {
  if (impl_->legend->isVisible()) impl_->legend->close();
}

QWidget* Viewers::SingleViewer() const { return impl_->single; }
QWidget* Viewers::SplitViewer() const { return impl_->split; }

}  // namespace lintrova::ui
