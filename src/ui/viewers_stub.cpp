// Minimal viewers: the result lists as plain rows. Replaced by the real
// viewers.
#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>

#include "ui/viewer_api.h"

namespace lintrova::ui {

// Shows the result lists as plain text rows in two dialogs that live on between openings.
// ShowSingle and ShowSplit refill the list widgets of their dialog from the request, set the title
// and then block in exec() until it is closed.
struct Viewers::Impl {
  ViewerSettings* settings;
  QDialog* single;
  QDialog* split;
};

namespace {
void Fill(QListWidget* w, const MemoryResultList* list) {
  // Clearing comes before the null check, so a request without a list shows an empty widget and
  // not the rows of the last opening.
  w->clear();
  if (!list) return;
  for (std::size_t i = 0; i < list->Count(); ++i) {
    const auto line = list->Line(i);
    w->addItem(QString::fromLatin1(line.data(), static_cast<int>(line.size())));
  }
}
}  // namespace

Viewers::Viewers(ViewerSettings& settings, QWidget* parent) : impl_(new Impl{&settings, new QDialog(parent), new QDialog(parent)}) {
  new QHBoxLayout(impl_->single);
  impl_->single->layout()->addWidget(new QListWidget(impl_->single));
  new QHBoxLayout(impl_->split);
  impl_->split->layout()->addWidget(new QListWidget(impl_->split));
  impl_->split->layout()->addWidget(new QListWidget(impl_->split));
}

Viewers::~Viewers() { delete impl_; }

void Viewers::ShowSingle(const SingleViewRequest& r) {
  Fill(impl_->single->findChildren<QListWidget*>().value(0), r.list1);
  impl_->single->setWindowTitle(r.title);
  impl_->single->exec();
}

void Viewers::ShowSplit(const SplitViewRequest& r) {
  // The two widgets have no names; they are told apart only by the order in which the constructor
  // creates them.
  auto lists = impl_->split->findChildren<QListWidget*>();
  Fill(lists.value(0), r.list1);
  Fill(lists.value(1), r.list2);
  impl_->split->setWindowTitle(r.title);
  impl_->split->exec();
}

void Viewers::CloseLegend() {}
QWidget* Viewers::SingleViewer() const { return impl_->single; }
QWidget* Viewers::SplitViewer() const { return impl_->split; }

}  // namespace lintrova::ui
