#include "ui/window_main.h"

#include <QApplication>

#include "ui/main_window.h"
#include "ui/settings_file.h"
#include "ui/viewer_api.h"

// The help text is compiled into the static window library, whose
// resources are registered only when asked for by name (outside namespaces).
static void InitHelpResource() { Q_INIT_RESOURCE(help); }

namespace lintrova::ui {

int RunWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  InitHelpResource();
  QApplication::setApplicationName(QStringLiteral("lintrova"));
  // The application title names message boxes; it is not made the display
  // name, which Qt would append to every window caption.
  QApplication::setApplicationVersion(QStringLiteral(LINTROVA_VERSION));

  // Qt has taken its own options out; the rest are the New and Old names,
  // kept as typed (Linux names are case-sensitive).
  QStringList names = QApplication::arguments().mid(1);
  if (!names.isEmpty() && names.front() == QLatin1String("--")) names.removeFirst();

  TFrmMain window(DefaultSettingsPath(), names.mid(0, 2));
  Viewers viewers(window.ViewerTexts, &window);
  window.SetViewers(&viewers);
  window.show();
  return QApplication::exec();
}

}  // namespace lintrova::ui
