// Window positions and sizes from the settings file brought back onto the
// screen when they would leave a window out of reach; values on screen are
// kept as they are.
#pragma once

#include <QList>
#include <QRect>

class QWidget;

namespace lintrova::ui {

// The geometry (frame included) a window takes, given the available areas
// of the screens. A window larger than its screen is made to fit it; one
// whose top strip (where it is taken to be moved) is not on that screen is
// moved into it. Anything else is returned unchanged.
QRect OnScreenGeometry(const QRect& window, const QList<QRect>& areas);

// Applies OnScreenGeometry to a top-level window with the screens there are.
void KeepOnScreen(QWidget* window);

}  // namespace lintrova::ui
