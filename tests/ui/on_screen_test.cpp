// Window geometry from the settings file: kept where it is on screen,
// brought back where it would leave a window out of reach.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include "ui/legend_window.h"
#include "ui/main_window.h"
#include "ui/on_screen.h"
#include "ui/settings_file.h"
#include "ui/side_by_side_viewer.h"
#include "ui/single_list_viewer.h"

namespace lintrova::ui {
namespace {

struct GeometryCase {
  const char* name;
  QRect window;
  QRect expected;
};

class OnScreenTest : public ::testing::TestWithParam<GeometryCase> {};

// Two screens side by side, the right one lower and smaller.
const QList<QRect> kScreens = {QRect(0, 0, 1920, 1080), QRect(1920, 200, 1280, 800)};

TEST_P(OnScreenTest, Geometry) {
  EXPECT_EQ(OnScreenGeometry(GetParam().window, kScreens), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnScreenTest,
    ::testing::Values(
        GeometryCase{"Inside", QRect(347, 175, 640, 480), QRect(347, 175, 640, 480)},
        GeometryCase{"PartlyOffButReachable", QRect(-300, 900, 640, 480), QRect(-300, 900, 640, 480)},
        GeometryCase{"OnTheSecondScreen", QRect(2000, 300, 640, 480), QRect(2000, 300, 640, 480)},
        GeometryCase{"FarAbove", QRect(347, -99999999, 640, 480), QRect(347, 0, 640, 480)},
        GeometryCase{"TitleAboveTheTop", QRect(100, -10, 640, 480), QRect(100, 0, 640, 480)},
        GeometryCase{"FarRight", QRect(99999, 500, 640, 480), QRect(2560, 500, 640, 480)},
        GeometryCase{"OnlyACornerLeft", QRect(-630, 100, 640, 480), QRect(0, 100, 640, 480)},
        GeometryCase{"TooTall", QRect(100, 40, 627, 9999), QRect(100, 0, 627, 1080)},
        GeometryCase{"TooWideOnTheSecondScreen", QRect(2000, 300, 3000, 400), QRect(1920, 300, 1280, 400)},
        GeometryCase{"InTheGapBelowTheSecondScreen", QRect(2500, 1020, 400, 300), QRect(2500, 700, 400, 300)}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

QRect ScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The main window from a settings file whose position is far off screen
// opens on screen, and writes back where it is; one on screen stays.
TEST(OnScreen, MainWindowFromTheSettingsFile) {
  struct Case {
    int top, left;
    bool kept;
  };
  for (const Case& c : {Case{-99999999, 347, false}, Case{40, -3, true}}) {
    SCOPED_TRACE(c.top);
    QTemporaryDir dir;
    MainSettings written;
    written.Top = c.top;
    written.Left = c.left;
    QString message;
    ASSERT_TRUE(SaveSettingsFile(dir.filePath(kSettingsFileName), written, message));
    TFrmMain w(dir.filePath(kSettingsFileName), {});
    if (c.kept) {
      EXPECT_EQ(w.pos(), QPoint(c.left, c.top));
    } else {
      EXPECT_TRUE(ScreenArea().contains(QRect(w.pos(), w.size()))) << w.x() << "," << w.y();
    }
    EXPECT_EQ(w.CollectSettings().Top, w.y());
  }
}

// A viewer height far beyond the screen would put the buttons out of reach.
TEST(OnScreen, ViewersFitTheScreen) {
  ViewerSettings settings;
  settings.VLHt1 = settings.VLHt2 = QStringLiteral("9999");
  settings.VLWide1 = settings.VLWide2 = QStringLiteral("700");
  TFrmChgFlag legend;
  TFrmSingle single(settings, &legend);
  TFrmVSplit split(settings, &legend);
  for (QWidget* viewer : {static_cast<QWidget*>(&single), static_cast<QWidget*>(&split)}) {
    SCOPED_TRACE(viewer->objectName().toStdString());
    viewer->show();
    EXPECT_TRUE(ScreenArea().contains(viewer->frameGeometry()))
        << viewer->frameGeometry().y() << " " << viewer->frameGeometry().height();
    EXPECT_EQ(viewer->width(), 700);
    viewer->hide();
  }
  legend.setParent(nullptr);
}

}  // namespace
}  // namespace lintrova::ui
