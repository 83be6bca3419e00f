// The change-flag legend: what each flag of the listing's flag column means,
// in the flag's usual colour. One window, hidden and shown again.
#pragma once

#include <QWidget>

class QPushButton;

namespace lintrova::ui {

class TFrmChgFlag : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmChgFlag(QWidget* parent = nullptr);
  // Shows the legend beside owner (a viewer that may be modal), or brings
  // it to the front when it is already shown.
  void ShowFor(QWidget* owner);
  QPushButton* ButClose;

 private slots:
  void ButCloseClick();
};

}  // namespace lintrova::ui
