// The page view's settings pane writes into the controller, which saves.
#include "app/settings/PageSettings.h"
#include "app/settings/SettingsBlocks.h"
#include "live/pageview/PageCenter.h"
#include "live/pageview/PageViewScene.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace pellavo {
namespace {

// Member order matters: the folder exists before the defaults take a path in it, and the
// controller, declared last, is destroyed first, while the scene and defaults it was built from
// still exist.
struct PaneFixture {
  QTemporaryDir dir;
  Defaults defaults{dir.filePath(QStringLiteral("d.json")), {}};
  PageScene scene;
  std::unique_ptr<PageCenter> pc;
  PaneFixture() {
    // Starts from the studio's own links and replaces three of them, so the pane sees no pages,
    // default inputs and a log that discards its lines.
    PageCenter::Services links = PageCenter::studioLinks(defaults);
    links.pages = [] { return std::vector<PageItem>{}; };
    links.inputs = [] { return PageInputs{}; };
    links.log = [](const QString&) {};
    pc = std::make_unique<PageCenter>(links, scene, defaults);
  }
};

TEST(PageSettingsPane, ControlsWriteTheSettings) {
  PaneFixture f;
  PageSettings pane(*f.pc);
  // One click flips the switch from its starting value of true, and the result must reach both the
  // controller and the scene.
  pane.closeUpToggle()->toggle()->click();
  EXPECT_FALSE(f.pc->closeUp());
  EXPECT_FALSE(f.scene.closeUp);
  // Just the last character is checked, so the test does not depend on the text the comment starts
  // with.
  QTest::keyClicks(pane.commentField()->edit(), QStringLiteral("!"));
  EXPECT_TRUE(f.pc->comment().endsWith(QLatin1Char('!')));
  pane.viewerField()->edit()->clear();
  QTest::keyClicks(pane.viewerField()->edit(), QStringLiteral("Ada"));
  EXPECT_EQ(f.pc->viewer(), QStringLiteral("Ada"));
  const QJsonObject saved = *f.defaults.object(QStringLiteral("page"));
  EXPECT_EQ(saved.value(QStringLiteral("viewer")).toString(), QStringLiteral("Ada"));
  // The fallback is true, so a missing key fails this check instead of passing as false.
  EXPECT_FALSE(saved.value(QStringLiteral("closeUp")).toBool(true));
  // A change made elsewhere shows in the pane.
  f.pc->setViewer(QStringLiteral("Bora"));
  EXPECT_EQ(pane.viewerField()->text(), QStringLiteral("Bora"));
}

// PAGE_VIEWS_KEEP names a folder that keeps pictures of the pane, dark and light.
TEST(PageSettingsPane, PicturesForLooking) {
  const QString keep = qEnvironmentVariable("PAGE_VIEWS_KEEP");
  if (keep.isEmpty()) GTEST_SKIP() << "PAGE_VIEWS_KEEP not set";
  QDir().mkpath(keep);
  for (const Appearance look : {Appearance::dark, Appearance::light}) {
    PaneFixture f;
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = qtPalette(look);
    palette.setColor(QPalette::Window, Palette::window.in(look));
    window.setPalette(palette);
    setWindowAppearance(&window, look);
    auto* pane = new PageSettings(*f.pc, &window);
    // A margin of 20 on each side: 600 + 2 * 20 gives the window's width of 640, and its height is
    // likewise the pane's plus 40.
    pane->setGeometry(20, 20, 600, pane->sizeHint().height());
    window.resize(640, pane->sizeHint().height() + 40);
    window.show();
    // Lets the window handle its pending show and layout events before it is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.grab().save(keep + QStringLiteral("/sayfa-ayarlari-") +
                                   (look == Appearance::dark ? QStringLiteral("koyu") : QStringLiteral("aydinlik")) +
                                   QStringLiteral(".png")));
  }
}

}  // namespace
}  // namespace pellavo
