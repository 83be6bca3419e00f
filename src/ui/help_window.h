// The program's help: a bundled HTML text shown in a window of its own.
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace lintrova::ui {

// The help text: from the program's resources, else from the docs folder of
// the source tree, else a short notice of where it should have been.
QString LoadHelpText();

class HelpWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  // Shows the window at the top of the text (its contents).
  void ShowContents();
  QTextBrowser* HelpText = nullptr;
};

}  // namespace lintrova::ui
