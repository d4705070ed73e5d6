/*
 * Checks how a colour is chosen for a widget: by the ground set on it, else its window's
 * appearance, else the application's, which follows the desktop portal. A fake portal feeds
 * StudioAppearance, a shared object, so tests that install one also hold a guard that removes it.
 * The same source decides whether motion is reduced, and StudioStyle carries its changes into the
 * palettes of stock widgets. The last test covers the contrast arithmetic and the correction of
 * colours that are hard to read.
 */
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioStyle.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>

#include <map>

using namespace pellavo;

namespace {

// An in-memory settings source. A pair without an entry reads as nullopt, which is how the tests
// express a setting the desktop does not answer.
class FakePortal : public PortalSettings {
 public:
  std::map<std::pair<QString, QString>, QVariant> values;
  std::optional<QVariant> read(const QString& group, const QString& key) override {
    const auto found = values.find({group, key});
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  void change(const QString& group, const QString& key, const QVariant& value) {
    // Stored before the signal goes out, so a listener that reads again gets the new value.
    values[{group, key}] = value;
    emit settingChanged(group, key, value);
  }
};

const QString kScheme = QStringLiteral("color-scheme");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");

// Takes the fake portal out of the shared object when a test ends, even if it leaves early. Tests
// declare it first so that it is destroyed last, after their widgets.
struct ResetAppearance {
  ~ResetAppearance() { StudioAppearance::shared().setSource(nullptr); }
};

}  // namespace

TEST(Palette, EntriesResolveByTheWindowsAppearance) {
  struct Case { const char* name; AdaptiveColor color; QRgb dark, light; };
  const Case cases[] = {
      {"window", Palette::window, 0xFF1E1E1E, 0xFFF5F5F5},
      {"track", Palette::track, 0xFF3D3D3D, 0xFFE6E6E6},
      {"success", Palette::success, 0xFF30D158, 0xFF34C759},
      {"ink", Palette::ink, 0xFFFFFFFF, 0xFF111111},
      {"inkInverse", Palette::inkInverse, 0xFF111111, 0xFFFFFFFF},
      {"hairline", Palette::hairline, 0xFF2C2C2C, 0xFFE0E0E0},
      {"raised", Palette::raised, 0xFF2C2C2C, 0xFFFFFFFF},
      {"warning", Palette::warning, 0xFFFFD60A, 0xFF735400},
      {"workspace", Palette::workspace, 0xFF09090B, 0xFFDEDEE4},
      {"panelText", Palette::panelText, qRgba(255, 255, 255, 245), qRgba(0, 0, 0, 230)},
  };
  QWidget darkWindow, lightWindow;
  // Declared after their windows so that they are destroyed before them. The other way round, a
  // window would try to delete a child that lives on the stack.
  QWidget darkChild(&darkWindow), lightChild(&lightWindow);
  setWindowAppearance(&darkWindow, Appearance::dark);
  setWindowAppearance(&lightWindow, Appearance::light);
  for (const Case& c : cases) {
    // The child has no appearance of its own, so the colour has to come from its window.
    EXPECT_EQ(c.color.of(&darkChild).rgba(), c.dark) << c.name;
    EXPECT_EQ(c.color.of(&lightChild).rgba(), c.light) << c.name;
  }
  // Fixed colours are the same wherever they are drawn.
  EXPECT_EQ(Palette::live(), QColor::fromRgbF(1.0f, 0.271f, 0.227f));
  EXPECT_EQ(Palette::on(), QColor::fromRgbF(0.196f, 0.843f, 0.294f));
  // White text on a filled red control reads; the signal red alone would not.
  EXPECT_GE(contrastRatio(Qt::white, Palette::liveFill()), 4.5);
  // The signal red has a relative luminance of about 0.26, so white on it gives 1.05 / 0.31, about
  // 3.4.
  EXPECT_LT(contrastRatio(Qt::white, Palette::live()), 4.5);
  // Labels: white or black at 0.85, 0.62, 0.25.
  EXPECT_EQ(Palette::primary(appearanceOf(&darkChild)), QColor::fromRgbF(1, 1, 1, 0.85f));
  EXPECT_EQ(Palette::secondary(appearanceOf(&lightChild)), QColor::fromRgbF(0, 0, 0, 0.62f));
  EXPECT_EQ(Palette::tertiary(appearanceOf(&lightChild)), QColor::fromRgbF(0, 0, 0, 0.25f));
}

TEST(Palette, WindowWithoutItsOwnFollowsTheApplication) {
  ResetAppearance reset;
  auto portal = std::make_unique<FakePortal>();
  // The value 2 means light, so a fallback to the dark default would show up in the next check.
  portal->values[{kAppearanceGroup, kScheme}] = 2u;
  StudioAppearance::shared().setSource(std::move(portal));
  QWidget window;
  EXPECT_EQ(Palette::raised.of(&window).rgba(), 0xFFFFFFFFu);
  setWindowAppearance(&window, Appearance::dark);
  EXPECT_EQ(Palette::raised.of(&window).rgba(), 0xFF2C2C2Cu);
  // nullopt removes the window's own choice and does not store a third state, so the application's
  // light look returns.
  setWindowAppearance(&window, std::nullopt);
  EXPECT_EQ(Palette::raised.of(&window).rgba(), 0xFFFFFFFFu);
}

// A scrubber over a player's video: dark in a light window, its neighbours
// not, and back to the window's look once its ground is cleared.
TEST(Appearance, AControlOnADarkGroundDrawsDarkInALightWindow) {
  ResetAppearance reset;
  QWidget window;
  setWindowAppearance(&window, Appearance::light);
  QWidget scrubber(&window), neighbour(&window);
  // The ground applies to this one widget and wins over the light window.
  setGroundAppearance(&scrubber, Appearance::dark);
  EXPECT_EQ(appearanceOf(&scrubber), Appearance::dark);
  EXPECT_EQ(Palette::ink.of(&scrubber).rgba(), Palette::ink.in(Appearance::dark).rgba());
  EXPECT_EQ(appearanceOf(&neighbour), Appearance::light);
  EXPECT_EQ(appearanceOf(&window), Appearance::light);
  setGroundAppearance(&scrubber, std::nullopt);
  EXPECT_EQ(appearanceOf(&scrubber), Appearance::light);
}

TEST(Appearance, FromThePortalAndItsChanges) {
  ResetAppearance reset;
  struct Case { std::optional<QVariant> answer; Appearance expected; };
  const Case cases[] = {
      {QVariant(1u), Appearance::dark},  {QVariant(2u), Appearance::light},
      {QVariant(0u), Appearance::dark},  {QVariant(7u), Appearance::dark},
      {QVariant(QStringLiteral("light")), Appearance::dark}, {std::nullopt, Appearance::dark},
  };
  // Only the unsigned value 2 gives light. Other numbers, a value of the wrong type and a missing
  // answer all end in dark.
  for (const Case& c : cases) {
    auto portal = std::make_unique<FakePortal>();
    if (c.answer) portal->values[{kAppearanceGroup, kScheme}] = *c.answer;
    StudioAppearance::shared().setSource(std::move(portal));
    EXPECT_EQ(StudioAppearance::shared().appearance(), c.expected)
        << (c.answer ? c.answer->toString().toStdString() : "no portal");
  }

  auto owned = std::make_unique<FakePortal>();
  // The shared object takes ownership below. This pointer stays usable only until another source
  // is installed.
  FakePortal* portal = owned.get();
  portal->values[{kAppearanceGroup, kScheme}] = 1u;
  StudioAppearance::shared().setSource(std::move(owned));
  // Attached after the source is set, so only the changes that follow are counted.
  QSignalSpy changed(&StudioAppearance::shared(), &StudioAppearance::appearanceChanged);
  portal->change(kAppearanceGroup, kScheme, 2u);
  EXPECT_EQ(StudioAppearance::shared().appearance(), Appearance::light);
  // Same key under another group: if the group were ignored, this 1 would turn the appearance
  // dark.
  portal->change(QStringLiteral("org.other"), kScheme, 1u);
  EXPECT_EQ(StudioAppearance::shared().appearance(), Appearance::light);
  portal->change(kAppearanceGroup, kScheme, 1u);
  EXPECT_EQ(StudioAppearance::shared().appearance(), Appearance::dark);
  // Two of the three changes altered the appearance, and the foreign one must not emit.
  EXPECT_EQ(changed.count(), 2);
}

TEST(Appearance, ReduceMotionOnlyWhenAnimationsAreOff) {
  ResetAppearance reset;
  const QString group = QStringLiteral("org.gnome.desktop.interface");
  const QString key = QStringLiteral("enable-animations");
  auto owned = std::make_unique<FakePortal>();
  FakePortal* portal = owned.get();
  StudioAppearance::shared().setSource(std::move(owned));
  // The portal has no entry yet, and a missing answer must not reduce motion.
  EXPECT_FALSE(StudioAppearance::shared().reduceMotion());
  portal->change(group, key, false);
  // The setting has the opposite sense: animations false means reduceMotion true.
  EXPECT_TRUE(StudioAppearance::shared().reduceMotion());
  portal->change(group, key, true);
  EXPECT_FALSE(StudioAppearance::shared().reduceMotion());
  auto off = std::make_unique<FakePortal>();
  off->values[{group, key}] = false;
  // Here the value is present before the source is installed and no change signal follows, so it
  // has to be read at installation.
  StudioAppearance::shared().setSource(std::move(off));
  EXPECT_TRUE(StudioAppearance::shared().reduceMotion());
  // Unreadable: motion stays on.
  StudioAppearance::shared().setSource(std::make_unique<FakePortal>());
  EXPECT_FALSE(StudioAppearance::shared().reduceMotion());
}

TEST(StudioStyle, StockWidgetsGetTheWindowsPalette) {
  ResetAppearance reset;
  auto owned = std::make_unique<FakePortal>();
  FakePortal* portal = owned.get();
  StudioAppearance::shared().setSource(std::move(owned));
  // Declared before the window so that it outlives it, because QWidget::setStyle does not take
  // ownership.
  StudioStyle style;
  QWidget window;
  window.setStyle(&style);
  // Qt polishes a widget when it is first shown. This window never is, so the test does it by
  // hand.
  style.polish(&window);
  // The portal has no scheme entry at this point, hence the dark default.
  EXPECT_EQ(window.palette().color(QPalette::Window).rgba(), 0xFF1E1E1Eu);
  // The desktop turns light: every styled window follows.
  portal->change(kAppearanceGroup, kScheme, 2u);
  // The test does not polish again, so the style must have updated the window in response to the
  // change.
  EXPECT_EQ(window.palette().color(QPalette::Window).rgba(), 0xFFF5F5F5u);
  EXPECT_EQ(window.palette().color(QPalette::WindowText), Palette::primary(Appearance::light));
  // A window with its own appearance keeps it.
  setWindowAppearance(&window, Appearance::dark);
  EXPECT_EQ(window.palette().color(QPalette::Window).rgba(), 0xFF1E1E1Eu);
  // Detaches the window while the style still exists.
  window.setStyle(nullptr);
}

TEST(Contrast, RatiosAndTheLeastChangeThatReadsWell) {
  // The luminances are 1 and 0, each raised by 0.05: 1.05 / 0.05 = 21.
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21, 1e-9);
  // A grey just below the 4.5 that the cases below must reach.
  EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
  // Zero alpha adds nothing, so the colour behind comes through unchanged.
  EXPECT_EQ(paintedOver(QColor(255, 255, 255, 0), QColor(10, 20, 30)), QColor(10, 20, 30));
  struct Case {
    QColor colour, behind;
    bool kept;
  } cases[] = {
      {QColor(0x1E, 0x90, 0xFF), QColor(0x19, 0x19, 0x19), true},   // already readable: as given
      {QColor(0xF5, 0xF5, 0xF5), QColor(0xF0, 0xF0, 0xF0), false},  // white on light: darkened
      {QColor(0x10, 0x10, 0x10), QColor(0x19, 0x19, 0x19), false},  // black on dark: lightened
      {QColor(0xFF, 0xFF, 0x00), QColor(0xE1, 0xE1, 0xE1), false},
      {QColor(0xFF, 0x00, 0x00, 128), QColor(0x19, 0x19, 0x19), false},  // half-transparent: as it shows
  };
  for (const Case& c : cases) {
    // A translucent colour is judged as it appears: red at alpha 128 over 0x19 shows as roughly
    // (140, 12, 12), too dark to read there. A colour that already reaches 4.5 must come back
    // exactly as given.
    const QColor shown = readableOn(c.colour, c.behind);
    EXPECT_GE(contrastRatio(shown, c.behind), 4.5) << c.colour.name().toStdString();
    EXPECT_EQ(shown == c.colour, c.kept) << c.colour.name().toStdString();
  }
}
