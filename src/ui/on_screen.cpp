#include "ui/on_screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace lintrova::ui {
namespace {

// The top strip must lie on the screen this high and at least this wide
// for the window to be taken and moved by the user.
constexpr int kGripHeight = 30;
constexpr int kGripWidth = 100;

long long Overlap(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

long long Distance(const QPoint& a, const QPoint& b) {
  const long long dx = a.x() - b.x(), dy = a.y() - b.y();
  return dx * dx + dy * dy;
}

}  // namespace

QRect OnScreenGeometry(const QRect& window, const QList<QRect>& areas) {
  if (areas.isEmpty() || window.isEmpty()) return window;
  // The screen the window is most on, or else the nearest one.
  QRect area = areas.front();
  long long best = -1;
  for (const QRect& a : areas) {
    if (Overlap(window, a) > best) {
      best = Overlap(window, a);
      area = a;
    }
  }
  if (best == 0) {
    for (const QRect& a : areas)
      if (Distance(a.center(), window.center()) < Distance(area.center(), window.center())) area = a;
  }
  QRect g = window;
  const bool tooLarge = g.width() > area.width() || g.height() > area.height();
  if (tooLarge) g.setSize(g.size().boundedTo(area.size()));
  const QRect grip(g.left(), g.top(), g.width(), std::min(kGripHeight, g.height()));
  const QRect gripOn = grip.intersected(area);
  const bool reachable = gripOn.height() == grip.height() && gripOn.width() >= std::min(kGripWidth, g.width());
  if (tooLarge || !reachable) {
    g.moveLeft(std::clamp(g.left(), area.left(), area.right() - g.width() + 1));
    g.moveTop(std::clamp(g.top(), area.top(), area.bottom() - g.height() + 1));
  }
  return g;
}

void KeepOnScreen(QWidget* window) {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
  // Before the first show the frame is not known; the window's own size
  // stands for it.
  const QSize frame = window->frameGeometry().size();
  const QSize extra = frame - window->size();
  const QRect now(window->pos(), frame);
  const QRect wanted = OnScreenGeometry(now, areas);
  if (wanted.size() != now.size()) window->resize(wanted.size() - extra);
  if (wanted.topLeft() != now.topLeft()) window->move(wanted.topLeft());
}

}  // namespace lintrova::ui
