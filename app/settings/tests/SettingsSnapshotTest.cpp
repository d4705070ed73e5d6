// Pictures of the settings screen: states the harness options cannot reach,
// written in-process with fakes, and two panes through the real binary under
// the snapshot harness.

#include "app/settings/AppSettingsView.h"
#include "app/settings/SettingsRoute.h"
#include "app/settings/SettingsSidebar.h"
#include "app/settings/TransitionSettings.h"
#include "app/settings/tests/SettingsFakes.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Palette.h"
#include "app/settings/tests/MotionSwitch.h"
#include "studio/widgets/StudioStyle.h"
#include "test/support/HarnessEnvironment.h"
#include "test/support/PictureDistance.h"
#include "test/support/SnapshotChecks.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

namespace pellavo::test {
namespace {

// Renders the settings screen to PNG files and checks a few facts about each picture. The fixture
// fills the fakes, and write() builds a new view for a pane and appearance, saves it, samples its
// ground colours and keeps the image by name so that states can be compared later. The open picker
// is put together by hand because its list is a separate window. The last test starts the
// application binary in its own process and reads back the picture it leaves.
QString snapshotDir() {
  // The environment variable wins over the folder fixed at build time.
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(dir);
  return dir;
}

// Fills in the id and leaves the rest at its defaults; the pictures need the kit listed, not run.
TransitionKitRun kitItem(const QString& id) {
  TransitionKitRun item;
  item.id = id;
  return item;
}

// Prepares one installed transition kit, Turkish texts and still motion. The route and the
// pictures start afresh for each test, since every test gets its own fixture object.
class SettingsSnapshotTest : public SettingsTest {
 protected:
  SettingsSnapshotTest() {
    setMotionInstant(true);
    // Holds the motion clock at one moment, so anything drawn from it looks the same in every run.
    setMotionClock(1000.3);
    // QApplication takes ownership of the style.
    QApplication::setStyle(new StudioStyle);
    QApplication::setFont(gfx::uiFont(13));
    (void)defaults->set(QStringLiteral("app.language"), QStringLiteral("tr"));
    // The kit is entered twice, as a style the services offer and as an installed item below. Both
    // must carry the same id, which is also the one the tests set as the transition style.
    services.kits = {TransitionStyle{QStringLiteral("kit:perde/perde"), QStringLiteral("Perde"),
                                     QStringLiteral("Sahne bir perdeyle kapanır."), 1.5,
                                     kitItem(QStringLiteral("kit:perde/perde"))}};
    kits->items = {InstalledTransition{QStringLiteral("kit:perde/perde"), QStringLiteral("Perde"),
                                       QStringLiteral("store.perde"), true, 1}};
    // Comes last, once the language and the kit lists are in place.
    start();
  }
  // Releases the clock and puts back the process-wide switches, including the appearance that
  // write() leaves on its last value.
  ~SettingsSnapshotTest() override {
    setMotionClock(std::nullopt);
    setMotionInstant(false);
    StudioAppearance::shared().setAppearance(Appearance::dark);
  }

  // Writes the screen on `pane` after `prepare`, and checks the page's ground.
  void write(const QString& name, SettingsPane pane, Appearance a, const std::function<void(AppSettingsView&)>& prepare = {}) {
    // The appearance and the pane are set before the view exists, so it is built in its final
    // colours.
    StudioAppearance::shared().setAppearance(a);
    route.setPane(pane);
    AppSettingsView view(*switcher, route, n);
    view.resize(1100, 760);
    view.setPalette(qtPalette(a));
    view.show();
    // Runs on the visible view and before the events are processed, so that the layout and
    // repaints it causes are settled when the picture is taken.
    if (prepare) prepare(view);
    QApplication::processEvents();
    const auto written = gfx::writeWindowPng(&view, snapshotDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
    // Read back from the saved file, so the checks judge what was written and not the widget.
    const QImage image(written.value());
    // rgb() has full alpha, so the pixel's alpha is forced to 255 before comparing. This corner
    // shows the page; the next sample, 20 pixels from the left edge, falls in the sidebar.
    EXPECT_EQ(image.pixel(image.width() - 6, image.height() - 6) | 0xFF000000, Palette::window.in(a).rgb()) << name.toStdString();
    EXPECT_EQ(image.pixel(20, image.height() - 80) | 0xFF000000, Palette::panel.in(a).rgb()) << name.toStdString();
    // No text anywhere in the view may be cut off in this state.
    EXPECT_EQ(clippedTexts(&view), QStringList{}) << name.toStdString();
    pictures.insert(name, image);
  }
  // Keyed by file name without the ending; a name never written yields a null image.
  QMap<QString, QImage> pictures;

  SettingsRoute route{{}};
};

TEST_F(SettingsSnapshotTest, WritesTheStatesTheHarnessCannotReach) {
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    const QString suffix = a == Appearance::dark ? QStringLiteral("koyu") : QStringLiteral("acik");
    // Starting on general matters: it is neither of the two "Deck" matches, so the page stays and
    // the picture shows a list with nothing selected.
    write(QStringLiteral("ayarlar-ara-deck-") + suffix, SettingsPane::general, a,
          [](AppSettingsView& v) { v.sidebar()->searchField()->setText(QStringLiteral("Deck")); });
    write(QStringLiteral("ayarlar-ara-xyz-") + suffix, SettingsPane::general, a,
          [](AppSettingsView& v) { v.sidebar()->searchField()->setText(QStringLiteral("xyz")); });
    // The style is chosen on the program before the view is built, and set back to fade afterwards
    // so that the second round starts like the first.
    switcher->program().setTransitionStyle(QStringLiteral("kit:perde/perde"));
    write(QStringLiteral("ayarlar-gecis-paket-") + suffix, SettingsPane::transition, a);
    switcher->program().setTransitionStyle(QStringLiteral("fade"));
  }
  // The second value ends the file name. The order counts too, because the comparison below looks
  // at neighbours in this list.
  const std::pair<VirtualCameraStep, const char*> steps[] = {
      {VirtualCameraStep::notInstalled, "kurulmadi"}, {VirtualCameraStep::installing, "kuruluyor"},
      {VirtualCameraStep::needsApproval, "onay"},     {VirtualCameraStep::disabled, "kapali"},
      {VirtualCameraStep::stuck, "takildi"},          {VirtualCameraStep::repairing, "onariliyor"},
      {VirtualCameraStep::needsRelaunch, "yeniden-ac"}, {VirtualCameraStep::needsRestart, "yeniden-baslat"},
      {VirtualCameraStep::ready, "hazir"},            {VirtualCameraStep::sending, "gonderiyor"},
      {VirtualCameraStep::failed, "basarisiz"}};
  for (const auto& [step, name] : steps) {
    // The failed step alone carries a detail text.
    camera->current = {step, step == VirtualCameraStep::failed ? QStringLiteral("Kamera modülü yüklenemedi (kod 2).")
                                                               : QString()};
    write(QStringLiteral("ayarlar-kamera-") + QString::fromLatin1(name), SettingsPane::output, Appearance::dark);
  }
  // A search that finds the deck row differs from one that finds nothing,
  // and each camera step shows its own row.
  EXPECT_GT(colourDistance(pictures.value("ayarlar-ara-deck-koyu"), pictures.value("ayarlar-ara-xyz-koyu")), 0.5);
  // Compares each step with the one before it, so 11 steps give 10 comparisons. The bar is much
  // lower than for the search because just the camera's part of the page changes.
  for (size_t i = 1; i < std::size(steps); ++i) {
    const QString a = QStringLiteral("ayarlar-kamera-") + QString::fromLatin1(steps[i - 1].second);
    const QString b = QStringLiteral("ayarlar-kamera-") + QString::fromLatin1(steps[i].second);
    EXPECT_GT(colourDistance(pictures.value(a), pictures.value(b)), 0.02) << a.toStdString() << " looks like " << b.toStdString();
  }
}

// The transition picker open over the pane: the built-ins, then the kit.
TEST_F(SettingsSnapshotTest, WritesTheTransitionPickerOpen) {
  StudioAppearance::shared().setAppearance(Appearance::dark);
  route.setPane(SettingsPane::transition);
  AppSettingsView view(*switcher, route, n);
  view.resize(1100, 760);
  view.setPalette(qtPalette(Appearance::dark));
  view.show();
  QApplication::processEvents();
  auto* pane = view.findChild<TransitionSettings*>();
  ASSERT_TRUE(pane);
  QComboBox* picker = pane->stylePicker();
  // Two built-in styles and the one kit from the fixture. Asserted before the texts are read by
  // index.
  ASSERT_EQ(picker->count(), 3);
  EXPECT_EQ(picker->itemText(0), QStringLiteral("Yumuşak"));
  EXPECT_EQ(picker->itemText(1), QStringLiteral("Anında"));
  EXPECT_EQ(picker->itemText(2), QStringLiteral("Perde"));
  picker->showPopup();
  QApplication::processEvents();
  // The list lives in a top-level window of its own, so grabbing the view alone would leave it
  // out.
  QWidget* popup = picker->view()->window();
  ASSERT_TRUE(popup->isVisible());
  // The page with the open list drawn under the picker (the offscreen
  // platform places top-level windows nowhere in particular).
  QImage page = view.grab().toImage();
  {
    // Kept in its own scope so that painting on the image has ended before it is saved.
    QPainter painter(&page);
    // The point (0, height) is the picker's lower left corner, translated into the view's
    // coordinates.
    painter.drawImage(QPointF(picker->mapTo(&view, QPoint(0, picker->height()))), popup->grab().toImage());
  }
  EXPECT_TRUE(page.save(snapshotDir() + QStringLiteral("/ayarlar-gecis-secici.png")));
  picker->hidePopup();
}

// The real binary under the harness opens the settings on the pane the option names.
TEST(SettingsHarnessTest, WritesTwoPanesThroughTheHarness) {
  struct Case {
    const char* pane;
    const char* appearance;
    QRgb page;
  };
  for (const Case& c : {Case{"output", "dark", Palette::window.dark}, Case{"privacy", "light", Palette::window.light}}) {
    // Each case gets a new home and output folder, so no settings or pictures carry over from the
    // other or from the user's own account. Both are deleted at the end of the round.
    QTemporaryDir home, bench;
    ASSERT_TRUE(home.isValid() && bench.isValid());
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString snap = QStringLiteral("ayarlar-%1").arg(QLatin1String(c.pane));
    // The first case sends "settings=output;appearance=dark;snap=ayarlar-output", and the snap
    // name is also the file name looked for below.
    const QProcessEnvironment env = test::harnessEnvironment(
        home.path(), bench.path(),
        QStringLiteral("settings=%1;appearance=%2;snap=%3").arg(QLatin1String(c.pane), QLatin1String(c.appearance), snap));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PELLAVO_BINARY), {QStringLiteral("-app.language"), QStringLiteral("tr")});
    // Fails as well when the binary cannot be started. A process still running after 60 seconds is
    // killed when the QProcess goes out of scope.
    ASSERT_TRUE(process.waitForFinished(60000)) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Loading a file that does not exist gives a null image, which the next line reports as a
    // missing picture.
    const QImage shot(bench.filePath(snap + QStringLiteral(".png")));
    ASSERT_FALSE(shot.isNull()) << c.pane;
    // The page's ground, right of the content column, beside the title and clear of the scroll bar.
    EXPECT_EQ(shot.pixelColor(shot.width() - 100, 110).rgb(), c.page) << c.pane;
  }
}

}  // namespace
}  // namespace pellavo::test
