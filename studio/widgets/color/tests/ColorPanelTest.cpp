/*
 * Drives the colour panel through its real widgets and checks the colour it is bound to, the texts
 * it shows and the recents it stores. Bound supplies the colour, a getter and a setter, and a
 * shown window; Recents supplies a store in a temporary folder. A fake sampler replaces the screen
 * pick, so its answers come from the test. The last tests run with a switcher, because the scene
 * shelf depends on which scene is being edited.
 */
#include "studio/widgets/color/ColorPanel.h"
#include "studio/widgets/color/ColorPanelParts.h"
#include "studio/widgets/color/ColorSampler.h"
#include "studio/widgets/color/ColorShelves.h"
#include "studio/widgets/color/RecentColors.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace pellavo;
using pellavo::test::waitUntil;

// QPoint(0, 0) is QTest's "the middle"; the controls clamp a point beyond their corner.
const QPoint kTopLeft(-1, -1);

namespace {

// A panel on its own colour, shown in a window of its own.
struct Bound {
  // The panel's two lambdas capture this, so reads and writes by the panel go to the color member.
  explicit Bound(RGBA start, bool alpha = true, Switcher* sw = nullptr, RecentColors* recents = nullptr)
      : color(start), panel({[this] { return color; }, [this](const RGBA& c) { color = c; }}, alpha, sw, recents) {
    panel.show();
    panel.activateWindow();
    QApplication::processEvents();  // the focus is cleared on the next turn after appearing
  }
  // Must stay declared before the panel: members are built in this order, and the panel's getter
  // reads the colour.
  RGBA color;
  ColorPanel panel;
};

QString hexOf(const RGBA& c) { return hex8(c); }

// The recent colours of a test's panels, on a settings file of its own.
struct Recents {
  // The order matters: the store's file lies in the folder and the holder refers to the store, so
  // they are built in this order and destroyed in reverse.
  QTemporaryDir folder;
  Defaults store{folder.filePath(QStringLiteral("defaults.json")), {}};
  RecentColors colors{store, nullptr};
};

}  // namespace

TEST(ColorPanel, SquareCornersAndTheKnobsInset) {
  Bound b({0.5, 0.2, 0.1, 0.6});
  SBSquare* square = b.panel.square();
  ASSERT_EQ(square->size(), QSize(208, 148));
  QTest::mousePress(square, Qt::LeftButton, {}, kTopLeft);  // the press alone changes the colour
  // The top-left corner is saturation 0 and brightness 1, hence white. Alpha 0.6 × 255 = 153,
  // written as 99.
  EXPECT_EQ(hexOf(b.color), "FFFFFF99");
  // The knob stays 7.5 inside the edge although the colour already has the corner's value.
  EXPECT_EQ(square->knobCentre(), QPointF(7.5, 7.5));
  QTest::mouseMove(square, QPoint(207, 148));
  EXPECT_EQ(hex6(b.color), "000000");
  EXPECT_EQ(square->knobCentre(), QPointF(208 - 7.5, 148 - 7.5));
  QTest::mouseRelease(square, Qt::LeftButton, {}, QPoint(207, 148));
  EXPECT_DOUBLE_EQ(b.color.a, 0.6);  // the square keeps the opacity
}

// Black and grey have no hue of their own, and fromRGB would give 0 for them. The panel must
// therefore remember its HSB instead of deriving it again from the colour.
TEST(ColorPanel, HueSurvivesBlackAndGrey) {
  Bound b({0, 1, 0, 1});
  const double greenHue = b.panel.hsb().h;
  QTest::mouseClick(b.panel.square(), Qt::LeftButton, {}, QPoint(100, 148));  // down to black
  EXPECT_EQ(hex6(b.color), "000000");
  // The top-right corner is full saturation and brightness, so green comes back only if the hue
  // was kept while the colour was black.
  QTest::mouseClick(b.panel.square(), Qt::LeftButton, {}, QPoint(208, 0));  // and back up
  EXPECT_EQ(hex6(b.color), "00FF00");
  EXPECT_DOUBLE_EQ(b.panel.hsb().h, greenHue);
  // At saturation 0 the hue slider moves the hue but the colour stays grey.
  QTest::mouseClick(b.panel.square(), Qt::LeftButton, {}, QPoint(0, 74));
  const QString grey = hex6(b.color);
  TrackSlider* hue = b.panel.hueSlider();
  // The slider's travel starts 7 in from each end, so the middle of the remaining width stands for
  // hue 0.5.
  QTest::mouseClick(hue, Qt::LeftButton, {}, QPoint(7 + (hue->width() - 14) / 2, 7));
  EXPECT_NEAR(b.panel.hsb().h, 0.5, 0.01);
  EXPECT_EQ(hex6(b.color), grey);
}

TEST(ColorPanel, HexCommitWithAndWithoutOpacity) {
  Bound b({0.2, 0.3, 0.4, 0.4});
  // Starting from brightness 0 shows that a committed hex replaces the remembered HSB as well as
  // the colour.
  QTest::mouseClick(b.panel.square(), Qt::LeftButton, {}, QPoint(50, 148));  // brightness 0
  b.panel.hexField()->setText("#ff7b2c");
  b.panel.commitHex();
  // Alpha 0.4 × 255 = 102, written as 66.
  EXPECT_EQ(hexOf(b.color), "FF7B2C66");  // six digits keep the opacity
  EXPECT_EQ(b.panel.hsb(), HSB::fromRGB(1, 123 / 255.0, 44 / 255.0));
  EXPECT_EQ(b.panel.hexText(), "FF7B2C");
  b.panel.hexField()->setText("0A84FF80");
  QTest::keyClick(b.panel.hexField(), Qt::Key_Return);
  EXPECT_EQ(hexOf(b.color), "0A84FF80");
  EXPECT_EQ(b.panel.hexText(), "0A84FF");
  // The byte 80 is 128 / 255, about 0.502, shown as 50 percent.
  EXPECT_EQ(b.panel.alphaText(), "50");
  b.panel.hexField()->setText("zzzzzz");
  // A text that does not parse leaves the colour alone and puts the last valid digits back in the
  // field.
  b.panel.commitHex();
  EXPECT_EQ(b.panel.hexText(), "0A84FF");
  EXPECT_EQ(hexOf(b.color), "0A84FF80");

  Bound opaque({0.2, 0.3, 0.4, 1}, false);
  EXPECT_EQ(opaque.panel.alphaSlider(), nullptr);
  EXPECT_EQ(opaque.panel.alphaField(), nullptr);
  // Without opacity the panel has no alpha controls, and the last two of eight digits are ignored:
  // 80 ends as FF.
  opaque.panel.hexField()->setText("0A84FF80");
  opaque.panel.commitHex();
  EXPECT_EQ(hexOf(opaque.color), "0A84FFFF");
}

TEST(ColorPanel, OpacityField) {
  struct Case {
    const char* typed;
    double alpha;
    const char* shown;
  };
  // Each case starts from alpha 0.3, so the empty text must keep 30. Values above 100 are limited
  // to 100, a percent sign is tolerated, and "12.5" is expected to end at 100 rather than near 12.
  const Case cases[] = {{"50", 0.5, "50"}, {"150", 1, "100"}, {"50 %", 0.5, "50"}, {"", 0.3, "30"}, {"12.5", 1, "100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Bound b({1, 0, 0, 0.3});
    b.panel.alphaField()->setText(QString::fromUtf8(c.typed));
    b.panel.commitAlpha();
    EXPECT_DOUBLE_EQ(b.color.a, c.alpha);
    EXPECT_EQ(b.panel.alphaText(), c.shown);
    EXPECT_EQ(hex6(b.color), "FF0000");
  }
}

TEST(ColorPanel, AFieldBeingTypedInIsNotOverwrittenAndLeavingAppliesIt) {
  Bound b({1, 0, 0, 1});
  // Keyboard focus is given only in an active window, so the focus waits below depend on this one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&b.panel));
  b.panel.hexField()->setFocus();
  ASSERT_TRUE(waitUntil([&] { return b.panel.focus() == ColorPanel::Field::hex; }));
  b.panel.hexField()->setText("00FF");
  b.color = {0, 0, 1, 0.5};  // a change from elsewhere
  // The hex field has the focus and keeps its unfinished "00FF", while the alpha field, which is
  // not being edited, follows the new colour to 50.
  b.panel.sync();
  EXPECT_EQ(b.panel.hexText(), "00FF");
  EXPECT_EQ(b.panel.alphaText(), "50");
  b.panel.hexField()->setText("00ff00");
  b.panel.alphaField()->setFocus();  // leaving the field applies it
  ASSERT_TRUE(waitUntil([&] { return b.panel.focus() == ColorPanel::Field::alpha; }));
  // The typed green takes the opacity of the outside change, 0.5 or 80, not the 1 the panel opened
  // with.
  EXPECT_EQ(hexOf(b.color), "00FF0080");
  EXPECT_EQ(b.panel.hexText(), "00FF00");
}

TEST(ColorPanel, ClosingAfterAChangeRecordsTheColourFirst) {
  Recents kept;
  {
    Bound b({1, 0, 0, 1}, true, nullptr, &kept.colors);
    b.panel.hide();  // opened and closed unchanged
  }
  EXPECT_TRUE(loadRecents(kept.store).empty());
  {
    Bound b({1, 0, 0, 1}, true, nullptr, &kept.colors);
    // The colour changes and then returns to its starting value, so closing must compare the final
    // colour with the first one; noticing that some change happened is not enough.
    b.panel.pick({0, 0, 1, 1});
    b.panel.pick({1, 0, 0, 1});  // undone before closing
    b.panel.hide();
  }
  EXPECT_TRUE(loadRecents(kept.store).empty());
  Bound b({1, 0, 0, 1}, true, nullptr, &kept.colors);
  b.panel.hexField()->setText("ff7b2c");
  b.panel.commitHex();
  b.panel.hide();
  const auto recents = loadRecents(kept.store);
  ASSERT_FALSE(recents.empty());
  EXPECT_EQ(hexOf(recents.front()), "FF7B2CFF");
  // The next panel shows it under "SON KULLANILAN".
  Bound next({0, 0, 0, 1}, true, nullptr, &kept.colors);
  QStringList titles;
  for (ShelfSection* s : next.panel.shelves()) titles << s->title();
  // With no switcher there is no scene shelf, which leaves the recents ahead of the presets.
  EXPECT_EQ(titles, QStringList({localized("SON KULLANILAN"), localized("HAZIR")}));
  EXPECT_EQ(next.panel.shelves()[0]->swatches()[0].item.name, "#FF7B2C");
}

TEST(ColorPanel, PresetsMarkedByOpacityRule) {
  auto beyazSelected = [](ColorPanel& panel) {
    const auto shelves = panel.shelves();
    return shelves.back()->swatches()[0].selected;
  };
  Bound noAlpha({1, 1, 1, 0.3}, false);
  // Without opacity only red, green and blue decide the match, so alpha 0.3 still marks white.
  // With opacity the alpha must match too, and the mark returns once the slider reaches 1.
  EXPECT_TRUE(beyazSelected(noAlpha.panel));
  Bound translucent({1, 1, 1, 0.3}, true);
  EXPECT_FALSE(beyazSelected(translucent.panel));
  translucent.panel.alphaSlider()->setValue(1);
  EXPECT_TRUE(beyazSelected(translucent.panel));
  // Picking a preset on a panel without opacity writes it opaque.
  noAlpha.panel.pick({0, 0, 0, 0.2});
  EXPECT_EQ(hexOf(noAlpha.color), "000000FF");
}

namespace {
// Keeps the callback in a static member because the panel owns the sampler and the test has no
// pointer to it. The test answers when it likes by calling last.
class FakeSampler final : public ColorSampler {
 public:
  static inline Picked last;
  void start(Picked picked) override { last = std::move(picked); }
};
}  // namespace

TEST(ColorPanel, SampledColourKeepsTheOpacityAndACancelChangesNothing) {
  Bound b({1, 0, 0, 0.4});
  b.panel.setSamplerMaker([] { return std::make_unique<FakeSampler>(); });
  QTest::mouseClick(b.panel.samplerButton(), Qt::LeftButton);
  ASSERT_TRUE(b.panel.sampling());
  FakeSampler::last(std::nullopt);
  EXPECT_FALSE(b.panel.sampling());
  EXPECT_EQ(hexOf(b.color), "FF000066");
  b.panel.startSampler();
  // The sample's own alpha of 0.2 is dropped and the panel's 0.4, or 66, stays.
  FakeSampler::last(RGBA{0, 1, 0, 0.2});
  EXPECT_EQ(hexOf(b.color), "00FF0066");
  EXPECT_EQ(b.panel.hsb(), HSB::fromRGB(0, 1, 0));
}

TEST(ColorPanel, PortalColourAnswer) {
  EXPECT_EQ(hexOf(*portalColor(QVariantList{1.0, 0.5, 0.0})), "FF8000FF");
  // Components outside the range are clamped, not refused: 1.5 becomes 1 and -1 becomes 0.
  EXPECT_EQ(hexOf(*portalColor(QVariantList{1.5, -1.0, 0.0})), "FF0000FF");
  // Two components or a plain text give none rather than a partly filled colour.
  EXPECT_FALSE(portalColor(QVariantList{1.0, 0.5}));
  EXPECT_FALSE(portalColor(QVariant(QStringLiteral("red"))));
}

TEST(ColorPanel, SlidersReadAsPercentAndStepByFiveHundredths) {
  Bound b({1, 0, 0, 0.5});
  QAccessibleInterface* opacity = QAccessible::queryAccessibleInterface(b.panel.alphaSlider());
  ASSERT_NE(opacity, nullptr);
  // The running language is shared by the whole process, so it is saved here and put back after
  // the loop for later tests.
  const QString running = runningLanguage();
  for (const auto& [language, shown] : {std::pair{"tr", "%50"}, std::pair{"en", "50%"}}) {
    forTesting::setRunningLanguage(QString::fromLatin1(language));
    EXPECT_EQ(opacity->text(QAccessible::Value), QString::fromLatin1(shown)) << language;
  }
  forTesting::setRunningLanguage(running);
  EXPECT_EQ(opacity->text(QAccessible::Name), localized("Saydamlık"));
  // The colour is changed without a sync, so reaching 1.0 rather than 0.55 shows that a step
  // starts from the bound colour. 0.98 + 0.05 is also limited to 1, and the step down then gives
  // 0.95.
  b.color.a = 0.98;
  opacity->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(b.color.a, 1.0);
  opacity->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  EXPECT_DOUBLE_EQ(b.color.a, 0.95);
  EXPECT_DOUBLE_EQ(opacity->valueInterface()->minimumStepSize().toDouble(), 0.05);
}

TEST(ColorPanelDemo, StartsFromTheSnapshotOption) {
  EXPECT_EQ(hexOf(ColorPanelDemo::startColor({})), "0A84FFFF");
  EXPECT_EQ(hexOf(ColorPanelDemo::startColor({{"colorpanel", "ff7b2c80"}})), "FF7B2C80");
  // A value that is not a hex colour gives the same start as no option.
  EXPECT_EQ(hexOf(ColorPanelDemo::startColor({{"colorpanel", "nope"}})), "0A84FFFF");
  ColorPanelDemo demo;
  demo.panel()->pick({1, 0, 0, 0.5});
  EXPECT_EQ(hexOf(demo.color()), "FF000080");
}

class ColorPanelScene : public test::SwitcherTest {};

// A white border and a 90 % white one are two colours of the scene, and two
// stored recents, but one swatch each: both would read "#FFFFFF".
TEST_F(ColorPanelScene, ColoursThatDifferOnlyInOpacityShowOnce) {
  Recents recents;
  Layer solid = test::textLayer(QStringLiteral("a"));
  Layer faint = test::textLayer(QStringLiteral("b"));
  faint.borderColor = {1, 1, 1, 0.9};
  StudioScene scene = test::makeScene(QStringLiteral("beyazlar"), {solid, faint});
  writeScenes({scene});
  // Both whites differ as bytes in alpha, so the store keeps two entries, with the opaque one in
  // front.
  recordRecent(recents.store, {1, 1, 1, 0.5});
  recordRecent(recents.store, {1, 1, 1, 1});
  Switcher& sw = start();
  Navigation::of(sw).editScene(scene.id);
  Bound b({1, 0, 0, 1}, true, &sw, &recents.colors);
  const auto shelves = b.panel.shelves();
  // The shelves are the scene, the recents and the presets, in that order; the loop checks the
  // first two.
  ASSERT_EQ(shelves.size(), 3);
  for (ShelfSection* shelf : {shelves[0], shelves[1]}) {
    SCOPED_TRACE(shelf->title().toStdString());
    QStringList names;
    for (const auto& s : shelf->swatches()) names << s.item.name;
    EXPECT_EQ(names.count(QStringLiteral("#FFFFFF")), 1) << names.join(' ').toStdString();
  }
  // The more used (the opaque white) stands for the pair.
  for (const auto& s : shelves[0]->swatches())
    if (s.item.name == QStringLiteral("#FFFFFF")) EXPECT_EQ(hexOf(s.item.color), "FFFFFFFF");
  // The store keeps both.
  EXPECT_EQ(loadRecents(recents.store).size(), 2u);
}

TEST_F(ColorPanelScene, SceneShelfComesFromTheEditedScene) {
  StudioScene scene = test::makeScene(QStringLiteral("renkli"), {test::textLayer(QStringLiteral("a"))});
  scene.background.color = {145 / 255.0, 70 / 255.0, 1, 1};
  writeScenes({scene});
  Switcher& sw = start();
  // Clears the edited scene first, so the panel in the block below has only the presets to show.
  sw.setEditingSceneID(std::nullopt);
  {
    Bound outside({1, 0, 0, 1}, true, &sw);  // nothing in the editor
    EXPECT_TRUE(outside.panel.sceneColors().empty());
    EXPECT_EQ(outside.panel.shelves().size(), 1);
  }
  Navigation::of(sw).editScene(scene.id);
  // A new panel is opened after editScene, so its scene shelf is built with the scene in the
  // editor.
  Bound b({1, 0, 0, 1}, true, &sw);
  ASSERT_FALSE(b.panel.sceneColors().empty());
  EXPECT_EQ(b.panel.shelves().front()->title(), localized("SAHNEDE"));
  QStringList names;
  for (const auto& s : b.panel.shelves().front()->swatches()) names << s.item.name;
  EXPECT_TRUE(names.contains("#9146FF")) << names.join(' ').toStdString();
}
