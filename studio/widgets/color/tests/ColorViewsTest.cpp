/*
 * Exercises the colour widgets through painted pixels, accessibility data and simulated input.
 * Colours live in the tests' local variables and reach the widgets through a ColorBinding of two
 * lambdas, so a change in a panel can be read back at once. RecentColors objects hang in the
 * widget tree and are found by walking up the ancestors. The last test paints panels and fields in
 * both appearances, writes them as PNG files and samples a few pixels. Animations are switched off
 * where end states are read, and switched on again afterwards because that setting is global.
 */
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/color/ColorChip.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/color/ColorPanelParts.h"
#include "studio/widgets/color/ColorShelves.h"
#include "studio/widgets/color/RecentColors.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace pellavo;
using pellavo::test::waitUntil;

// QPoint(0, 0) is QTest's "the middle"; the controls clamp a point beyond their corner.
const QPoint kSquareCorner(-1, -1);

namespace {

// Starts from a transparent image and leaves out the window background, so only what the widget
// and its children paint ends up in it. The format can be widened where 8 bits per channel are too
// coarse.
QImage render(QWidget& w, QImage::Format format = QImage::Format_ARGB32) {
  QImage image(w.size(), format);
  image.fill(Qt::transparent);
  w.render(&image, {}, {}, QWidget::DrawChildren);
  return image;
}

// Images go to the folder named by the variable, or else to the current directory.
QString snapshotDir() {
  return qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS") : QDir::currentPath();
}

// A window that hosts colour fields the way an inspector column does: on its right side.
struct Host : QWidget {
  explicit Host(Appearance a) : appearance(a) {
    setWindowAppearance(this, a);
    resize(560, 600);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Paints the whole window itself, which gives the snapshot test a known colour to look for
    // outside the popover.
    p.fillRect(rect(), Palette::window.in(appearance));
  }
  Appearance appearance;
};

}  // namespace

TEST(Checkerboard, CellFourInThirtyEightByTwentyTwo) {
  Checkerboard board(4);
  board.resize(38, 22);
  const QImage image = render(board);
  const QRgb white = qRgb(255, 255, 255);
  const QRgb grey = QColor::fromRgbF(0.78f, 0.78f, 0.78f).rgb();
  // Takes one pixel inside each cell, one in from its left edge. The tenth cell starts at 36 and
  // is only two pixels wide, so the last sample at 37 is still inside. OR-ing in the alpha bits
  // makes the comparison one of colour only.
  for (int x = 0; x < 38; x += 4) {
    const bool greyFirstRow = (x / 4) % 2 == 1;  // 4, 12, 20, 28, 36
    EXPECT_EQ(image.pixel(x + 1, 1) | 0xFF000000, greyFirstRow ? grey : white) << "row 0, x " << x;
    EXPECT_EQ(image.pixel(x + 1, 5) | 0xFF000000, greyFirstRow ? white : grey) << "row 1, x " << x;
  }
  // Six rows, the last (odd) one cut to two pixels.
  EXPECT_EQ(image.pixel(1, 21) | 0xFF000000, grey);
  EXPECT_EQ(image.pixel(5, 21) | 0xFF000000, white);
}

TEST(ColorChip, BoardShowsOnlyBelowAlphaPointNineNineFive) {
  // In 16-bit channels a 1 % see-through chip still shows the cells apart.
  for (const auto& [alpha, shows] : {std::pair{0.99, true}, std::pair{0.995, false}, std::pair{1.0, false}}) {
    ColorChip chip({0, 0, 0, alpha}, 0);
    chip.resize(38, 22);
    const QImage image = render(chip, QImage::Format_RGBA64);
    // The chip is black, so any difference between these two neighbouring cells comes from the
    // board behind it. At alpha 0.99 white shows through as 0.01 and the 0.78 grey as about 0.008;
    // from 0.995 on both pixels must be equal.
    const int whiteCell = image.pixelColor(1, 1).red();
    const int greyCell = image.pixelColor(5, 1).red();
    EXPECT_EQ(whiteCell != greyCell, shows) << alpha;
  }
}

TEST(ColorField, HelpTextsAccessibilityAndBorder) {
  StudioMotion::setInstant(true);
  RGBA color{10 / 255.0, 132 / 255.0, 1, 1};
  // Both lambdas refer to the local colour, which is declared before the fields and so outlives
  // them.
  ColorBinding binding{[&] { return color; }, [&](const RGBA& c) { color = c; }};
  ColorField bare(QString(), binding, true, nullptr);
  // Without a title the help falls back to a general text with the hex value, and the accessible
  // name to the word for colour. With a title, both are built from it. Full opacity is not written
  // out.
  EXPECT_EQ(bare.chip()->toolTip(), localized("Rengi seç (#%@)", QStringLiteral("0A84FF")));
  EXPECT_EQ(bare.chip()->accessibleName(), localized("Renk"));
  EXPECT_EQ(bare.sizeHint().width(), 38);
  ColorField titled(QStringLiteral("Dolgu"), binding, true, nullptr);
  EXPECT_EQ(titled.chip()->toolTip(), "Dolgu: #0A84FF");
  EXPECT_EQ(titled.chip()->accessibleName(), "Dolgu");
  QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(titled.chip());
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->text(QAccessible::Value), "#0A84FF");
  EXPECT_EQ(chip->text(QAccessible::Name), "Dolgu");
  // The hint has to leave room for the title text beyond the chip's width of 38 and 7 more.
  EXPECT_GT(titled.sizeHint().width(), 38 + 7);
  EXPECT_DOUBLE_EQ(titled.borderOpacity(), 0.16);
  // The event is sent by hand, so the hover state does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
  QApplication::sendEvent(titled.chip(), &enter);
  EXPECT_DOUBLE_EQ(titled.borderOpacity(), 0.32);
  StudioMotion::setInstant(false);
}

TEST(ColorField, OpensThePanelBesideTheChipAndFollowsItLive) {
  StudioMotion::setInstant(true);
  QTemporaryDir folder;
  Defaults store(folder.filePath(QStringLiteral("defaults.json")), {});
  Host host(Appearance::dark);
  // Belongs to the host, which deletes it. The field finds it through its ancestors and records
  // into the temporary store.
  new RecentColors(store, &host);  // the window's
  RGBA color{1, 0, 0, 1};
  int writes = 0;
  auto* field = new ColorField(QStringLiteral("Dolgu"),
                               {[&] { return color; },
                                [&](const RGBA& c) {
                                  color = c;
                                  ++writes;
                                }},
                               false, nullptr, &host);
  // Placed near the right edge, so that there is room for the panel on the left.
  field->move(440, 200);
  host.show();
  QTest::mouseClick(field->chip(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(field->isOpen());
  EXPECT_DOUBLE_EQ(field->borderOpacity(), 0.55);
  EXPECT_DOUBLE_EQ(field->borderWidth(), 1.25);
  ColorPanel* panel = field->panel();
  ASSERT_NE(panel, nullptr);
  QWidget* box = panel->parentWidget();
  // The right edge of the panel's box must end before the left edge of the field, with both
  // measured in host coordinates.
  EXPECT_LT(box->mapTo(&host, QPoint(box->width(), 0)).x(), field->mapTo(&host, QPoint(0, 0)).x());
  EXPECT_EQ(panel->alphaSlider(), nullptr);
  // Dragging the square writes at once; the chip's help follows.
  QTest::mouseClick(panel->square(), Qt::LeftButton, {}, kSquareCorner);
  // The top left corner of the square means no saturation at full brightness, which is white
  // whatever the hue.
  EXPECT_EQ(hex8(color), "FFFFFFFF");
  // Only a lower bound, since one click may write more than once.
  EXPECT_GE(writes, 1);
  EXPECT_EQ(field->chip()->toolTip(), "Dolgu: #FFFFFF");
  panel->hexField()->setText("ff7b2c");
  // setText stands in for typing, and Return then commits the text to the binding.
  QTest::keyClick(panel->hexField(), Qt::Key_Return);
  EXPECT_EQ(hex8(color), "FF7B2CFF");
  // A click outside closes it; the colour is the first recent one.
  auto* overlay = qobject_cast<Popover*>(box->parentWidget());
  ASSERT_NE(overlay, nullptr);
  // A point near the overlay's corner, away from the box, counts as a click outside.
  QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(field->isOpen());
  EXPECT_DOUBLE_EQ(field->borderOpacity(), 0.16);
  ASSERT_FALSE(loadRecents(store).empty());
  EXPECT_EQ(hex8(loadRecents(store).front()), "FF7B2CFF");
  // A field going away with its panel open takes the panel with it.
  field->setOpen(true);
  // The guarded pointer turns null when the panel is destroyed. The wait allows for the deletion
  // happening on a later turn of the event loop.
  QPointer<ColorPanel> open = field->panel();
  delete field;
  EXPECT_TRUE(waitUntil([&] { return open.isNull(); }));
  StudioMotion::setInstant(false);
}

// A field's panel takes the recent colours of the nearest view that holds
// some, its window's otherwise, and none where no ancestor holds any.
TEST(RecentColors, TheNearestAncestorsAreTaken) {
  QTemporaryDir folder;
  Defaults windowStore(folder.filePath(QStringLiteral("window.json")), {});
  Defaults viewStore(folder.filePath(QStringLiteral("view.json")), {});
  QWidget window;
  auto* ofWindow = new RecentColors(windowStore, &window);
  auto* view = new QWidget(&window);
  auto* ofView = new RecentColors(viewStore, view);
  // Two levels below the view with a plain widget in between, so the search has to climb past an
  // ancestor that holds nothing.
  auto* inView = new QWidget(new QWidget(view));
  auto* beside = new QWidget(&window);
  EXPECT_EQ(RecentColors::near(inView), ofView);
  // The search begins with the widget itself, so a view holding recent colours finds its own.
  EXPECT_EQ(RecentColors::near(view), ofView);
  EXPECT_EQ(RecentColors::near(beside), ofWindow);
  QWidget alone;
  EXPECT_EQ(RecentColors::near(&alone), nullptr);
  // What one records stays in its own store.
  ofView->record(*fromHex("FF7B2C"));
  // Recording in the view's store must not show up in the window's, even though the window is an
  // ancestor.
  EXPECT_TRUE(ofWindow->colors().empty());
  ASSERT_EQ(ofView->colors().size(), 1u);
  EXPECT_EQ(hex8(loadRecents(viewStore).front()), "FF7B2CFF");
}

// The panel with and without opacity, with all three shelves, and a colour
// field closed and open, in both appearances, for checking by eye.
class ColorSnapshots : public test::SwitcherTest {};

TEST_F(ColorSnapshots, WritesPanelsAndFieldsInBothAppearances) {
  // The running language is global, so it is kept here and put back at the end. Turkish is set so
  // that the texts in the images do not depend on the machine.
  const QString language = runningLanguage();
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  StudioMotion::setInstant(true);
  // The application takes ownership of the style object.
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  StudioScene scene = test::makeScene(QStringLiteral("renkli"), {test::textLayer(QStringLiteral("a"))});
  scene.background.color = *fromHex("9146FF");
  writeScenes({scene});
  Switcher& sw = start();
  // The scene has to be open for editing so that its colours can fill a shelf; with the recent
  // colours and the presets that makes the three shelves asserted below.
  Navigation::of(sw).editScene(scene.id);
  QTemporaryDir folder;
  Defaults store(folder.filePath(QStringLiteral("defaults.json")), {});
  RecentColors recents(store, nullptr);
  // Each one goes to the front, so the shelf shows them in reverse, 0A84FF first.
  for (const char* hex : {"FF7B2C", "32D74B80", "0A84FF"}) recents.record(*fromHex(hex));

  for (const auto& [appearance, suffix] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
    SCOPED_TRACE(suffix);
    for (const bool alpha : {true, false}) {
      Host host(appearance);
      RGBA color = *fromHex("FF7B2CB3");
      // The panel is built without a parent and so has no ancestors to search; the recent colours
      // are handed in directly.
      ColorPanel panel({[&] { return color; }, [&](const RGBA& c) { color = c; }}, alpha, &sw, &recents);
      // Seen in a popover, as users meet it.
      auto* anchor = new QWidget(&host);
      anchor->setGeometry(500, 20, 38, 22);
      host.show();
      auto* popover = Popover::open(anchor, &panel, Popover::Side::leading);
      // Lets the pending show and layout events run before geometry is read and the image is
      // taken.
      QApplication::processEvents();
      ASSERT_EQ(panel.shelves().size(), 3);
      EXPECT_LE(popover->panel()->geometry().bottom(), host.height() - 6);
      // Gives for example renk-paneli-saydam-koyu.png, for the panel with opacity in the dark
      // appearance.
      const QString file = snapshotDir() + QStringLiteral("/renk-paneli-%1-%2.png")
                                               .arg(alpha ? QStringLiteral("saydam") : QStringLiteral("opak"),
                                                    QLatin1String(suffix));
      const auto written = gfx::writeWidgetPng(&host, file);
      ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
      const QImage image(written.value());
      // The raised popover in its appearance's colour beside the window's own.
      const QPoint inside = popover->panel()->geometry().topLeft() + QPoint(4, 160);
      EXPECT_EQ(image.pixel(inside * 2) | 0xFF000000, Palette::elevated.in(appearance).rgb());
      EXPECT_EQ(image.pixel(8, 8) | 0xFF000000, Palette::window.in(appearance).rgb());
      panel.setParent(nullptr);  // the popover must not delete a panel on the stack
      popover->dismiss();
    }
    for (const bool open : {false, true}) {
      Host host(appearance);
      // Here the fields find the recent colours through their host, unlike the panel above. The
      // store is the same, so the shelf shows the same three.
      new RecentColors(store, &host);
      host.resize(420, 540);
      RGBA fill = *fromHex("9146FF");
      RGBA border = *fromHex("FFFFFF66");
      auto* fillField = new ColorField(QStringLiteral("Dolgu"), {[&] { return fill; }, [&](const RGBA& c) { fill = c; }},
                                       false, &sw, &host);
      auto* borderField = new ColorField(QStringLiteral("Kenar"),
                                         {[&] { return border; }, [&](const RGBA& c) { border = c; }}, true, &sw, &host);
      fillField->move(300, 40);
      borderField->move(300, 80);
      host.show();
      if (open) borderField->setOpen(true);
      QApplication::processEvents();
      // The first part tells whether the panel is open and the second the appearance; "acik"
      // serves for both open and light, so renk-alani-acik-acik.png is the open panel in light.
      const QString file = snapshotDir() + QStringLiteral("/renk-alani-%1-%2.png")
                                               .arg(open ? QStringLiteral("acik") : QStringLiteral("kapali"),
                                                    QLatin1String(suffix));
      const auto written = gfx::writeWidgetPng(&host, file);
      ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
      const QImage image(written.value());
      // The chip's middle holds its colour.
      const QPoint chip = fillField->mapTo(&host, QPoint(19, 11)) * 2;
      EXPECT_EQ(image.pixel(chip) | 0xFF000000, qRgb(0x91, 0x46, 0xFF));
    }
  }
  StudioMotion::setInstant(false);
  forTesting::setRunningLanguage(language);
}
