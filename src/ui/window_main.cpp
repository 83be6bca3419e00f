#include "ui/window_main.h"

#include <QApplication>
#include <QIcon>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "ui/main_window.h"
#include "ui/settings_file.h"
#include "ui/viewer_api.h"

// The help text is compiled into the static window library, whose
// resources are registered only when asked for by name (outside namespaces).
static void InitHelpResource() { Q_INIT_RESOURCE(help); }

namespace lintrova::ui {
namespace {

// A display that is named but does not answer (a stale DISPLAY, a server
// gone) makes Qt give up with a fatal message and an abort while the
// application is made. That is told as a missing display is, without the
// platform's warnings that led up to it, which are held back until then.
std::atomic<bool> gOpeningDisplay{false};
QtMessageHandler gPreviousHandler = nullptr;
struct HeldMessage {
  QtMsgType type;
  QString category, text;
};
std::vector<HeldMessage> gHeld;

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (gPreviousHandler != nullptr)
    gPreviousHandler(type, context, text);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

void StartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (!gOpeningDisplay.load()) return PassOn(type, context, text);
  if (type == QtFatalMsg) {
    std::fputs(kNoDisplayMessage, stderr);
    ::_exit(2);
  }
  gHeld.push_back({type, QString::fromUtf8(context.category), text});
}

void DisplayOpened() {
  gOpeningDisplay = false;
  for (const HeldMessage& m : gHeld) {
    const QByteArray category = m.category.toUtf8();
    PassOn(m.type, QMessageLogContext(nullptr, 0, nullptr, category.constData()), m.text);
  }
  gHeld.clear();
}

}  // namespace

int RunWindow(int argc, char** argv) {
  gOpeningDisplay = true;
  gPreviousHandler = qInstallMessageHandler(StartupMessage);
  QApplication app(argc, argv);
  DisplayOpened();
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
    // "-" stands for standard input, as with --batch; the window compares
    // files by name only.
    if (arg == QLatin1String("-")) {
      std::fputs("lintrova: the window does not read standard input (-): use --batch, or ./- for a file named -\n"
                 "lintrova: Try 'lintrova --help' for more information.\n",
                 stderr);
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
