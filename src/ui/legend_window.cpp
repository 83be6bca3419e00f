/*
 * Builds a fixed-size window that lists the flags of the kChangeFlags table beside their meanings.
 * The constructor lays everything out once from the table, with fonts and colours from shared
 * helpers. ShowFor then moves that one window under whichever owner asks and brings it to the
 * front, and the Close button closes it through ButCloseClick.
 */
#include "ui/legend_window.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/result_model.h"

namespace lintrova::ui {

namespace {

Qt::WindowFlags LegendFlags() {
  // CustomizeWindowHint turns off the default title-bar hints, so the window gets just the ones
  // named here and no minimise or maximise button. ShowFor passes the same set, as setParent
  // replaces the flags.
  return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

}  // namespace

TFrmChgFlag::TFrmChgFlag(QWidget* parent) : QWidget(parent, LegendFlags()) {
  setObjectName(QStringLiteral("FrmChgFlag"));
  setWindowTitle(QStringLiteral("Lintrova Change Flagging Legend"));
  setFixedSize(494, 316);

  auto* outer = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("Change Flagging ID Column  Keys :"), this);
  QFont headingFont = heading->font();
  headingFont.setBold(true);
  heading->setFont(headingFont);
  outer->addWidget(heading);

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("LegendPanel"));
  // The legend shows the colours as the listing does, on its own light page.
  UseListingPalette(panel);
  panel->setAutoFillBackground(true);
  auto* grid = new QGridLayout(panel);
  grid->setVerticalSpacing(2);
  QFont flagFont = ListingFont(9);
  flagFont.setBold(true);
  QFont textFont(QStringLiteral("Arial"), 8);
  textFont.setStyleHint(QFont::SansSerif);
  textFont.setBold(true);
  int r = 0;
  for (const ChangeFlag& row : kChangeFlags) {
    // Flags without a meaning get no row; r is left alone too, so grid rows and the numbered
    // object names stay consecutive.
    if (row.Meaning.empty()) continue;
    auto* flag = new QLabel(QString::fromLatin1(row.Label.data(), static_cast<qsizetype>(row.Label.size())), panel);
    auto* meaning =
        new QLabel(QString::fromLatin1(row.Meaning.data(), static_cast<qsizetype>(row.Meaning.size())), panel);
    flag->setObjectName(QStringLiteral("LegendFlag%1").arg(r));
    meaning->setObjectName(QStringLiteral("LegendText%1").arg(r));
    flag->setFont(flagFont);
    meaning->setFont(textFont);
    // With no valid colour for the flag, both labels keep the text colour they have from the
    // panel.
    if (const QColor color = FlagColor(row.Legend); color.isValid()) {
      for (QLabel* label : {flag, meaning}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        label->setPalette(pal);
      }
    }
    grid->addWidget(flag, r, 0);
    grid->addWidget(meaning, r, 1);
    ++r;
  }
  grid->setColumnStretch(1, 1);
  outer->addWidget(panel);
  outer->addStretch();

  ButClose = new QPushButton(QStringLiteral("&Close"), this);
  ButClose->setObjectName(QStringLiteral("ButClose"));
  QPalette pal = ButClose->palette();
  pal.setColor(QPalette::ButtonText, colors::kRed);
  ButClose->setPalette(pal);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(ButClose);
  bottom->addStretch();
  outer->addLayout(bottom);
  connect(ButClose, &QPushButton::clicked, this, &TFrmChgFlag::ButCloseClick);
}

void TFrmChgFlag::ShowFor(QWidget* owner) {
  // A window owned by the modal viewer stays usable while the viewer runs.
  if (owner && parentWidget() != owner) {
    // Position and WA_Moved are read before setParent, which hides the window and resets its
    // place. A window that was never placed is left for the window system to position.
    const QPoint at = pos();
    const bool placed = testAttribute(Qt::WA_Moved);
    setParent(owner, LegendFlags());
    if (placed) move(at);
  }
  show();
  raise();
  activateWindow();
}

void TFrmChgFlag::ButCloseClick() { close(); }

}  // namespace lintrova::ui
