/*
 * Checks the studio's small widgets one at a time, by geometry, signal counts, sampled pixels and
 * plain numbers. A widget that needs a parent is put in a bare QWidget, then driven by clicks,
 * synthetic events or hand-emitted signals. StudioMotion's instant mode and frozen clock are
 * shared by the whole process, so a test that sets one puts it back before it ends, or later tests
 * would run without animation. The wave, ring and dot expose their shape as static functions of
 * time, which lets those checks pass in a time and need no clock.
 */
#include "studio/widgets/EditorBar.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/PulsingDot.h"
#include "studio/widgets/ResolutionPicker.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/SortPackages.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/WhisperWave.h"
#include "studio/widgets/WindowDragRegion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace pellavo;

// Titles compare by character code, so capitals come before small letters: Alpha (5), Zed (2, 6),
// alpha (3), beta (1, 4). An order that ignored case would give 3, 5, 1, 4, 2, 6 instead. The ids
// show that equal titles keep their input order.
TEST(SortPackagesByTitle, PlainOrderAndStable) {
  struct Package { QString title; int id; };
  std::vector<Package> packages = {{"beta", 1}, {"Zed", 2}, {"alpha", 3}, {"beta", 4}, {"Alpha", 5}, {"Zed", 6}};
  sortPackagesByTitle(packages, [](const Package& p) { return p.title; });
  std::vector<int> order;
  for (const Package& p : packages) order.push_back(p.id);
  EXPECT_EQ(order, (std::vector<int>{5, 2, 6, 3, 1, 4}));
}

TEST(ResolutionPicker, ThreeOptionsAndTheSelectedOneBordered) {
  // Without animation the borders have their final look as soon as the picker is rendered.
  StudioMotion::setInstant(true);
  QWidget window;
  setWindowAppearance(&window, Appearance::dark);
  auto* picker = new ResolutionPicker(1, &window);
  window.resize(420, 60);
  picker->setGeometry(0, 0, 420, 46);
  const auto& options = picker->options();
  ASSERT_EQ(options.size(), 3u);
  const char* titles[] = {"1080p", "2K", "4K"};
  const char* lines[] = {"1920 × 1080", "2560 × 1440", "3840 × 2160"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(options[i]->title(), QString::fromLatin1(titles[i]));
    EXPECT_EQ(options[i]->sizeLine(), QString::fromUtf8(lines[i]));
    EXPECT_EQ(options[i]->isSelected(), i == 1);
  }
  // The selected option's edge is the full ink, 1.5 wide; the others a faint line.
  QImage image(picker->size(), QImage::Format_ARGB32);
  // A new QImage has undefined contents, so it is cleared before its alpha values can mean
  // anything.
  image.fill(Qt::transparent);
  // DrawChildren alone leaves out the window background, so the alpha read below comes from what
  // the options paint.
  picker->render(&image, {}, {}, QWidget::DrawChildren);
  // Reads the top pixel row at the option's middle column, away from its corners. The image has
  // the picker's size, so option geometry serves directly as image coordinates.
  const auto edge = [&](int i) { return image.pixelColor(options[i]->geometry().center().x(), 0); };
  EXPECT_GT(edge(1).alphaF(), 0.9);
  EXPECT_GT(edge(1).lightnessF(), 0.9);
  EXPECT_LT(edge(0).alphaF(), 0.2);

  // The spy starts after construction, so the initial selection of index 1 is not in the count.
  QSignalSpy changed(picker, &ResolutionPicker::selectionChanged);
  options[2]->click();
  EXPECT_EQ(picker->selection(), 2);
  options[2]->click();  // the same again changes nothing
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(options[2]->isSelected());
  EXPECT_FALSE(options[1]->isSelected());
  StudioMotion::setInstant(false);
}

TEST(EditorBar, EscapeAndDoneEndEditing) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* bar = new EditorBar;
  layout->addWidget(bar);
  layout->addStretch();
  window.resize(640, 200);
  window.show();
  QApplication::setActiveWindow(&window);
  // Key handling can depend on the active window, so the test stops here if activation fails.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QSignalSpy done(bar, &EditorBar::doneRequested);
  // The key goes to the window and not to the bar, which still has to react to it.
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_EQ(done.count(), 1);
  QTest::keyClick(&window, Qt::Key_Escape, Qt::ControlModifier);  // only the bare key
  EXPECT_EQ(done.count(), 1);
  bar->doneButton()->click();
  EXPECT_EQ(done.count(), 2);
  EXPECT_EQ(bar->height(), 46);
  // The empty middle of the bar belongs to the drag region.
  EXPECT_EQ(bar->childAt(bar->width() / 2, 23), bar->dragRegion());
  // If the drag region covered the button, a press there would reach the region instead.
  EXPECT_NE(bar->childAt(bar->doneButton()->geometry().center()), bar->dragRegion());
}

TEST(WindowDragRegion, PressAndDragHandsTheMoveToTheWindowManager) {
  QWidget window;
  auto* region = new WindowDragRegion(&window);
  region->setGeometry(0, 0, 200, 40);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QSignalSpy moved(region, &WindowDragRegion::systemMoveStarted);
  QTest::mousePress(region, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  // In a Qt move event the changed button is NoButton, and the held button is passed separately
  // after it. This first move is 1 pixel from the press, the next one 50.
  QMouseEvent small(QEvent::MouseMove, QPointF(11, 10), region->mapToGlobal(QPointF(11, 10)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers before it returns, so the signal count can be read on the next line.
  QApplication::sendEvent(region, &small);
  EXPECT_EQ(moved.count(), 0);  // a click is not a drag
  QMouseEvent far(QEvent::MouseMove, QPointF(60, 10), region->mapToGlobal(QPointF(60, 10)), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(region, &far);
  EXPECT_EQ(moved.count(), 1);
  QApplication::sendEvent(region, &far);
  EXPECT_EQ(moved.count(), 1);  // once per press
  QTest::mouseRelease(region, Qt::LeftButton, Qt::NoModifier, QPoint(60, 10));
}

TEST(WhisperWave, BarsFillTheWidthAndRest) {
  const auto bars = WhisperWave::bars(380, 40, 12.5, true);
  // With 36 bars there are 35 gaps of 4, or 140 in all. A width of 380 leaves 240 for the bars,
  // 240 / 36 = 6.67 each, and the radius is half of that.
  ASSERT_EQ(bars.size(), 36u);
  EXPECT_NEAR(bars[0].rect.width(), 240.0 / 36, 1e-9);
  EXPECT_NEAR(bars[0].rect.left(), 0, 1e-9);
  EXPECT_NEAR(bars.back().rect.right(), 380, 1e-9);
  EXPECT_NEAR(bars[1].rect.left() - bars[0].rect.right(), 4, 1e-9);
  EXPECT_NEAR(bars[0].opacity, 0.45, 1e-9);
  EXPECT_NEAR(bars[0].radius, 240.0 / 72, 1e-9);
  // At rest: the envelope scaled by 0.25 (end bars 0.18 H, the middle ones 0.385 H at most).
  const auto resting = WhisperWave::bars(380, 40, 99, false);
  // The end bar is 0.18 × 40 = 7.2 high and centred on half the height, 20. The tallest resting
  // bar may reach 0.385 × 40 = 15.4.
  EXPECT_NEAR(resting[0].rect.height(), 0.18 * 40, 1e-9);
  EXPECT_NEAR(resting[0].rect.center().y(), 20, 1e-9);
  for (const auto& bar : resting) EXPECT_LE(bar.rect.height(), 0.385 * 40 + 1e-9);
  EXPECT_EQ(resting[17].rect, WhisperWave::bars(380, 40, 3, false)[17].rect);  // time does not move it
  // A bar is never shorter than it is wide.
  for (const auto& bar : WhisperWave::bars(380, 2, 0, true)) EXPECT_GE(bar.rect.height(), bar.rect.width() - 1e-9);
  // At 140 the gaps use up the whole width and no bar has any room, so the result is empty, as it
  // is for narrower widths.
  EXPECT_TRUE(WhisperWave::bars(140, 40, 0, true).empty());
  EXPECT_TRUE(WhisperWave::bars(100, 40, 0, true).empty());
}

TEST(SpinRing, TwoRingsTurnInStep) {
  // The two grabs happen at different moments. With the clock frozen both rings must show the same
  // angle, whatever their position in the window.
  StudioMotion::setFrozenClock(1234.37);
  QWidget window;
  setWindowAppearance(&window, Appearance::light);
  auto* a = new SpinRing(Palette::ink, &window);
  auto* b = new SpinRing(Palette::ink, &window);
  a->setGeometry(0, 0, 20, 20);
  b->setGeometry(40, 10, 20, 20);
  EXPECT_EQ(a->grab().toImage(), b->grab().toImage());
  // A quarter of a second later, which is a quarter turn.
  StudioMotion::setFrozenClock(1234.62);
  const QImage later = a->grab().toImage();
  StudioMotion::setFrozenClock(std::nullopt);
  EXPECT_NE(later, b->grab().toImage());
  // One turn takes a second. Whole turns drop out, so 7.5 gives 180 and 3 gives 0, and a negative
  // time keeps its sign: -0.25 gives -90.
  struct Case { double t, degrees; };
  for (const Case& c : {Case{0, 0}, Case{0.25, 90}, Case{7.5, 180}, Case{-0.25, -90}, Case{3, 0}})
    EXPECT_NEAR(SpinRing::rotationDegrees(c.t), c.degrees, 1e-9) << c.t;
}

TEST(SolidButton, OpacityAndSizes) {
  StudioMotion::setInstant(true);
  SolidButton button(QStringLiteral("Kur"), ControlSize::regular);
  EXPECT_EQ(button.sizeHint().height(), 27);
  EXPECT_DOUBLE_EQ(button.drawnOpacity(), 1);
  button.setDown(true);
  // setDown does not emit pressed, so the test emits it to start the button's press handling.
  emit button.pressed();
  EXPECT_DOUBLE_EQ(button.drawnOpacity(), 0.78);
  button.setEnabled(false);
  // Disabled replaces the pressed opacity and is not multiplied with it, which would give 0.273. A
  // late released must not bring the button back to 1 either.
  EXPECT_DOUBLE_EQ(button.drawnOpacity(), 0.35);
  emit button.released();
  EXPECT_DOUBLE_EQ(button.drawnOpacity(), 0.35);
  // Both have the same label, so a difference in width could only come from the control size.
  SolidButton mini(QStringLiteral("Onar"), ControlSize::mini), small(QStringLiteral("Onar"), ControlSize::small);
  EXPECT_EQ(mini.sizeHint(), small.sizeHint());
  EXPECT_EQ(small.sizeHint().height(), 22);
  StudioMotion::setInstant(false);
}

TEST(PulsingDot, IgnoresTheMouseAndBreathesWithinItsSquare) {
  PulsingDot dot(Palette::on(), 7, true);
  EXPECT_TRUE(dot.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(dot.width(), 19);  // ceil(2.6 × 7)
  // The space asked of a layout is smaller than the widget: 11.2 against 19 while active, and just
  // the dot's 7 when not.
  EXPECT_DOUBLE_EQ(dot.layoutSlot(), 1.6 * 7);
  dot.setActive(false);
  EXPECT_DOUBLE_EQ(dot.layoutSlot(), 7);
  struct Case { double t; double opacity, scale; };
  // The halo repeats every 2.7 seconds and peaks halfway, at 1.35. Negative times follow the same
  // curve.
  for (const Case& c : {Case{0, 0.1, 0.85}, Case{1.35, 0.38, 1.15}, Case{2.7, 0.1, 0.85}, Case{-1.35, 0.38, 1.15}}) {
    const auto [opacity, scale] = PulsingDot::haloAt(c.t, false);
    EXPECT_NEAR(opacity, c.opacity, 1e-9) << c.t;
    EXPECT_NEAR(scale, c.scale, 1e-9) << c.t;
  }
  // With the flag set, the halo takes the middle of both ranges: (0.1 + 0.38) / 2 = 0.24 and (0.85
  // + 1.15) / 2 = 1.
  EXPECT_EQ(PulsingDot::haloAt(0.7, true), std::make_pair(0.24, 1.0));
}

TEST(PressButton, PressedLabelShrinksAndDarkens) {
  StudioMotion::setInstant(true);
  QWidget window;
  setWindowAppearance(&window, Appearance::dark);
  auto* button = new HeaderButton(QStringLiteral("Yeni"), {}, true, &window);
  const auto render = [&] {
    QImage image(button->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    button->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
  };
  const QImage rest = render();
  button->setDown(true);
  // Emitted by hand because setDown changes the state without sending the signal.
  emit button->pressed();
  EXPECT_DOUBLE_EQ(button->pressAmount(), 1.0);
  const QImage pressed = render();
  emit button->released();
  EXPECT_DOUBLE_EQ(button->pressAmount(), 0.0);
  // Both images are already taken, so animation can come back before the pixels are compared.
  StudioMotion::setInstant(false);

  // The white capsule reaches the edge at rest; pressed, it is 0.95 as wide.
  const int y = button->height() / 2;
  // Half the height is where the capsule's round ends reach furthest out.
  EXPECT_GT(qAlpha(rest.pixel(1, y)), 200);
  EXPECT_EQ(qAlpha(pressed.pixel(0, y)), 0);
  // Where the fill was white it is now 0.96 white.
  const QColor inside = pressed.pixelColor(5, y);
  // Column 5 is inside the capsule in both images, so the two red values differ by the darkening
  // and not by the shrinking.
  EXPECT_NEAR(inside.redF(), 0.96, 0.01);
  EXPECT_NEAR(rest.pixelColor(5, y).redF(), 1.0, 0.01);
}
