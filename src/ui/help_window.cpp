/*
 * Loads an HTML help text and shows it in a top-level window filled by a text browser.
 * LoadHelpText tries a list of places through ReadText and falls back to a built-in notice, so the
 * browser has something to show. The constructor reads the text once; ShowContents then scrolls,
 * shows and raises the same window on later calls.
 */
#include "ui/help_window.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace lintrova::ui {
namespace {

QString ReadText(const QString& path) {
  QFile file(path);
  // A file that can't be opened gives the same empty string as an empty one, so LoadHelpText
  // passes over both and goes on to the next place.
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

}  // namespace

QString LoadHelpText() {
  QStringList places = {QStringLiteral(":/lintrova/help.html"),
                        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lintrova/help.html")};
#ifdef LINTROVA_DOCS_DIR
  places << QStringLiteral(LINTROVA_DOCS_DIR "/help.html");
#endif
  for (const QString& place : places) {
    const QString text = ReadText(place);
    if (!text.isEmpty()) return text;
  }
  return QStringLiteral("<h1>Lintrova</h1><p>The help text (help.html) was not found with this program.</p>");
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Lintrova Help"));
  resize(640, 560);
  HelpText = new QTextBrowser(this);
  HelpText->setObjectName(QStringLiteral("HelpText"));
  HelpText->setOpenExternalLinks(false);
  HelpText->setHtml(LoadHelpText());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(HelpText);
  // A reading window closes from the keyboard as others on the desktop do.
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
    connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
}

void HelpWindow::ShowContents() {
  HelpText->scrollToAnchor(QStringLiteral("contents"));
  show();
  raise();
  activateWindow();
}

}  // namespace lintrova::ui
