#include "ui/window_main.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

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
  // Ties the windows to the installed desktop entry and its icon (Wayland
  // matches them by this name; X11 task bars take the window icon).
  QGuiApplication::setDesktopFileName(QStringLiteral("lintrova"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("lintrova")));

  // Qt has taken its own options out; the rest are the New and Old names,
  // kept as typed (Linux names are case-sensitive). Before "--", anything
  // that looks like an option is a mistake (a compare option without
  // --batch, say), not a file name to fill in.
  QStringList names;
  bool optionsEnded = false;
  for (const QString& arg : QApplication::arguments().mid(1)) {
    if (!optionsEnded && arg == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && arg.size() > 1 && arg.startsWith(QLatin1Char('-'))) {
      std::fprintf(stderr,
                   "lintrova: unknown option \"%s\" (the compare options go with --batch)\n"
                   "lintrova: Try 'lintrova --help' for more information.\n",
                   arg.toLocal8Bit().constData());
      return 2;
    }
    names << arg;
  }

  TFrmMain window(DefaultSettingsPath(), names.mid(0, 2));
  Viewers viewers(window.ViewerTexts, &window);
  window.SetViewers(&viewers);
  window.show();
  return QApplication::exec();
}

}  // namespace lintrova::ui
