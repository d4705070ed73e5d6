/*
 * Checks the studio's palette, cards, badges, chips, slider and small controls by asking them for
 * colours and geometry, by grabbing pixels and by simulated clicks. Colours follow the look of the
 * window a widget stands in, so the look is set before a colour is read or a card is grabbed. The
 * slider tests share a fixture that fixes the width at 200 and keeps motion instant, which is what
 * makes their positions exact numbers that can be read straight after an input.
 */
#include "studio/widgets/Contrast.h"
#include "studio/widgets/FirstFitting.h"
#include "studio/widgets/InfoChip.h"
#include "studio/widgets/KeycapBadge.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioCard.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/TextLink.h"

#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QSignalSpy>
#include <QTest>

using namespace pellavo;

namespace {

// Keeps motion instant for as long as it lives. The destructor sets false and does not restore an
// earlier value, so an inner guard would end the instant mode of an outer one.
struct InstantMotion {
  InstantMotion() { StudioMotion::setInstant(true); }
  ~InstantMotion() { StudioMotion::setInstant(false); }
};

// fromRgba keeps the alpha byte, which QColor's own constructor from a QRgb ignores.
QColor rgba(QRgb value) { return QColor::fromRgba(value); }

}  // namespace

TEST(Palette, EveryEntryInBothAppearances) {
  struct Case { const char* name; AdaptiveColor color; QRgb dark, light; };
  const Case cases[] = {
      {"ink", Palette::ink, 0xFFFFFFFF, 0xFF111111},
      {"inkInverse", Palette::inkInverse, 0xFF111111, 0xFFFFFFFF},
      {"idle", Palette::idle, 0xFFA3A3A3, 0xFF5A5A5A},
      {"dim", Palette::dim, 0xFF8E8E8E, 0xFF1C1C1C},
      {"window", Palette::window, 0xFF1E1E1E, 0xFFF5F5F5},
      {"panel", Palette::panel, 0xFF191919, 0xFFF0F0F0},
      {"stage", Palette::stage, 0xFF0C0C0D, 0xFFECECEE},
      {"raised", Palette::raised, 0xFF2C2C2C, 0xFFFFFFFF},
      {"elevated", Palette::elevated, 0xFF383838, 0xFFFFFFFF},
      {"elevatedActive", Palette::elevatedActive, 0xFF444444, 0xFFF0F0F0},
      {"groupFill", Palette::groupFill, 0xFF1F1F1F, 0xFFFFFFFF},
      {"segmentSelected", Palette::segmentSelected, 0xFF4A4A4A, 0xFFFFFFFF},
      {"rowTint", Palette::rowTint, 0xFF383838, 0xFFEDEDED},
      {"rowTintStrong", Palette::rowTintStrong, 0xFF4A4A4A, 0xFFDEDEDE},
      {"hairline", Palette::hairline, 0xFF2C2C2C, 0xFFE0E0E0},
      {"track", Palette::track, 0xFF3D3D3D, 0xFFE6E6E6},
      {"inputWell", Palette::inputWell, qRgba(0, 0, 0, 77), qRgba(0, 0, 0, 14)},
      {"warning", Palette::warning, 0xFFFFD60A, 0xFF735400},
      {"success", Palette::success, 0xFF30D158, 0xFF34C759},
      {"slot", Palette::slot, 0xFF0B0B0B, 0xFFDADADA},
      {"mixerGreen", Palette::mixerGreen, 0xFF32D74B, 0xFF1C9A39},
      {"bevelTop", Palette::bevelTop, 0xFF3D3D3D, 0xFFFFFFFF},
      {"bevelBottom", Palette::bevelBottom, 0xFF212121, 0xFFE2E2E2},
      {"capTop", Palette::capTop, 0xFF6B6B6B, 0xFFFFFFFF},
      {"capMiddle", Palette::capMiddle, 0xFF333333, 0xFFD8D8D8},
      {"capBottom", Palette::capBottom, 0xFF474747, 0xFFEFEFEF},
      {"capLine", Palette::capLine, 0xFFFFFFFF, 0xFF2C2C2C},
      {"capShadow", Palette::capShadow, qRgba(0, 0, 0, 153), qRgba(0, 0, 0, 51)},
  };
  QWidget darkWindow, lightWindow;
  // The look is set on the windows but asked of the children, so it has to be found through the
  // parent. The children are declared after their windows and therefore go first, before a window
  // could delete them.
  QWidget darkChild(&darkWindow), lightChild(&lightWindow);
  setWindowAppearance(&darkWindow, Appearance::dark);
  setWindowAppearance(&lightWindow, Appearance::light);
  for (const Case& c : cases) {
    // rgba() compares alpha too, which matters for the translucent entries: inputWell is black at
    // 77 of 255 in the dark and 14 in the light.
    EXPECT_EQ(c.color.of(&darkChild).rgba(), c.dark) << c.name;
    EXPECT_EQ(c.color.of(&lightChild).rgba(), c.light) << c.name;
  }
  EXPECT_EQ(Palette::gate(), QColor::fromRgbF(0.047f, 0.047f, 0.051f));
}

TEST(StudioCard, FillAndBorderFollowElevationAndActiveColour) {
  const StudioCardModifier plain{12, false, std::nullopt};
  const StudioCardModifier elevated{12, true, std::nullopt};
  const StudioCardModifier active{12, false, QColor(Qt::red)};
  // Only the dark look can tell the two fills apart: there `raised` is 2C2C2C and `elevated`
  // 383838, while in the light both are white.
  EXPECT_EQ(plain.fill(Appearance::dark).rgba(), 0xFF2C2C2Cu);
  EXPECT_EQ(elevated.fill(Appearance::dark).rgba(), 0xFF383838u);
  EXPECT_EQ(elevated.fill(Appearance::light).rgba(), 0xFFFFFFFFu);
  // Without an active colour: a 1-wide gradient from primary 0.12 to 0.08.
  EXPECT_EQ(plain.borderWidth(), 1.0);
  const QBrush faint = plain.borderBrush(Appearance::dark, 40);
  // A plain colour brush has no gradient, so this has to hold before the stops are read.
  ASSERT_NE(faint.gradient(), nullptr);
  const QGradientStops stops = faint.gradient()->stops();
  ASSERT_EQ(stops.size(), 2);
  EXPECT_EQ(stops.first().second, Palette::primary(Appearance::dark, 0.12));
  EXPECT_EQ(stops.last().second, Palette::primary(Appearance::dark, 0.08));
  // The cast relies on the border being a linear gradient. Equal x at both ends means that it runs
  // straight up and down.
  const auto* linear = static_cast<const QLinearGradient*>(faint.gradient());
  EXPECT_EQ(linear->start().x(), linear->finalStop().x()) << "top to bottom";
  // With one: 1.5 wide in that colour at 0.65.
  EXPECT_EQ(active.borderWidth(), 1.5);
  EXPECT_EQ(active.borderBrush(Appearance::light, 40).color(), withOpacity(QColor(Qt::red), 0.65));
}

TEST(StudioCard, ActiveBorderIsDrawnInsideTheEdge) {
  StudioCard card({8, false, QColor(Qt::red)});
  setWindowAppearance(&card, Appearance::dark);
  card.resize(120, 60);
  const QImage image = card.grab().toImage();
  // The outermost column along the middle carries the border, not the backdrop.
  const QColor edge = image.pixelColor(0, 30);
  EXPECT_GT(edge.red(), 120);
  EXPECT_LT(edge.green(), 100);
  EXPECT_EQ(image.pixelColor(60, 30).rgb(), QColor(0x2C, 0x2C, 0x2C).rgb());
}

TEST(KeycapBadge, ToneAndSize) {
  KeycapBadge prominent(QStringLiteral("1"), true);
  KeycapBadge plain(QStringLiteral("1"), false);
  EXPECT_EQ(prominent.textOpacity(), 0.92);
  EXPECT_EQ(prominent.fillOpacity(), 0.65);
  EXPECT_EQ(plain.textOpacity(), 0.8);
  EXPECT_EQ(plain.fillOpacity(), 0.08);
  // A single key is the 18 × 18 minimum; a long label grows only in width.
  EXPECT_EQ(plain.sizeHint(), QSize(18, 18));
  KeycapBadge wide(QStringLiteral("Ctrl+Alt"), false);
  EXPECT_GT(wide.sizeHint().width(), 18);
  EXPECT_EQ(wide.sizeHint().height(), 18);
}

TEST(InfoChip, ToneColours) {
  using Tone = InfoChip::Tone;
  const Appearance a = Appearance::light;
  struct Case { Tone tone; QColor foreground, fill, border; };
  const Case cases[] = {
      {Tone::normal, Palette::primary(a, 0.82), Palette::primary(a, 0.06), Palette::primary(a, 0.08)},
      {Tone::warn, rgba(0xFF735400), Palette::warning.in(a, 0.16), Palette::warning.in(a, 0.35)},
      {Tone::bad, QColor(Qt::white), Palette::liveFill(), Palette::live()},
      {Tone::accent, Palette::primary(a, 0.8), Palette::idle.in(a, 0.22), Palette::idle.in(a, 0.42)},
  };
  for (const Case& c : cases) {
    const InfoChip::Colors colors = InfoChip::colors(c.tone, a);
    EXPECT_EQ(colors.foreground, c.foreground) << int(c.tone);
    EXPECT_EQ(colors.fill, c.fill) << int(c.tone);
    EXPECT_EQ(colors.border, c.border) << int(c.tone);
  }
  EXPECT_EQ(InfoChip::colors(Tone::warn, Appearance::dark).foreground.rgba(), 0xFFFFD60Au);
  // The good tone's words stay green and read on either ground (the signal green is 1.6:1 on the light one).
  for (const Appearance look : {Appearance::light, Appearance::dark}) {
    const InfoChip::Colors good = InfoChip::colors(Tone::good, look);
    // 4.5:1 is the usual WCAG minimum for body text. The next check keeps the colour from passing
    // merely by being darkened to a grey, whose green would equal its red.
    EXPECT_GE(contrastRatio(good.foreground, Palette::window.in(look)), 4.5) << int(look);
    EXPECT_GT(good.foreground.green(), 2 * good.foreground.red()) << int(look);
    EXPECT_EQ(good.fill, withOpacity(Palette::on(), 0.14));
  }
  EXPECT_EQ(InfoChip::colors(Tone::good, Appearance::dark).foreground, Palette::on());
}

TEST(InfoChip, LongTextTakesTheWidthItNeeds) {
  InfoChip shortChip(QStringLiteral("wifi"), QStringLiteral("USB"), InfoChip::Tone::normal);
  InfoChip longChip(QStringLiteral("wifi"), QStringLiteral("Depolama kartı dolmak üzere, kaydı durdurun"), InfoChip::Tone::bad);
  EXPECT_GT(longChip.sizeHint().width(), shortChip.sizeHint().width() + 150);
  // With the minimum equal to the preferred size, a layout that respects minimums cannot squeeze
  // the chip and cut its words. The equal heights below show that the long text stays on one line.
  EXPECT_EQ(longChip.minimumSizeHint(), longChip.sizeHint());
  EXPECT_EQ(longChip.sizeHint().height(), shortChip.sizeHint().height());
}

TEST(FirstFitting, ShowsTheFirstThatFitsElseTheLast) {
  struct Case { std::vector<int> widths; int width; int chosen; };
  const Case cases[] = {
      {{300, 200, 100}, 400, 0}, {{300, 200, 100}, 300, 0}, {{300, 200, 100}, 299, 1},
      {{300, 200, 100}, 150, 2}, {{300, 200, 100}, 20, 2},  {{}, 100, -1},
  };
  // An exact fit counts: 300 fits in 300, but 299 moves on to the second. When nothing fits, as at
  // 20, the last index is used, and an empty list gives -1.
  for (const Case& c : cases) EXPECT_EQ(FirstFitting::choose(c.widths, c.width), c.chosen) << c.width;

  struct Sized : QWidget {
    QSize hint;
    explicit Sized(QSize s) : hint(s) {}
    QSize sizeHint() const override { return hint; }
  };
  FirstFitting fit;
  // The order of adding is the order of preference, widest first; a narrow variant added early
  // would hide the wider ones after it.
  for (int w : {300, 200, 100}) fit.addVariant(new Sized(QSize(w, 20)));
  // Qt holds back the resize event of a hidden widget, and `fit` is never shown, so shownIndex()
  // has to be right without that event.
  fit.resize(250, 20);
  EXPECT_EQ(fit.shownIndex(), 1);
  fit.resize(40, 20);
  EXPECT_EQ(fit.shownIndex(), 2);
}

namespace {

// `motion` is declared first and so destroyed last: motion stays instant until the window is gone.
// The slider is a child of `window`, which deletes it, so a test must not.
struct SliderFixture {
  InstantMotion motion;
  QWidget window;
  StudioSlider* slider;
  SliderFixture(double lower, double upper) {
    slider = new StudioSlider(QStringLiteral("Kazanç"), lower, upper, &window);
    slider->setGeometry(0, 0, 200, slider->sizeHint().height());
  }
  // x is in the slider's own coordinates and loses its fraction; y is the middle of the track, so
  // a press lands on the track whatever height the slider asks for.
  QPoint onTrack(double x) const { return QPoint(int(x), int(slider->trackRect().center().y())); }
};

}  // namespace

TEST(StudioSlider, FillAndKnobFromValue) {
  struct Case {
    const char* name;
    double lower, upper, value;
    std::optional<double> origin;
    double fillLeft, fillWidth, knobLeft;
  };
  // Track 200 wide, knob 10 at rest.
  const Case cases[] = {
      {"lower bound keeps a stub", 0, 1, 0, std::nullopt, 0, 5, 0},
      {"half", 0, 1, 0.5, std::nullopt, 0, 100, 95},
      {"beyond the top is drawn clamped", 0, 1, 3, std::nullopt, 0, 200, 190},
      {"below the bottom", 0, 1, -2, std::nullopt, 0, 5, 0},
      {"equal bounds, value at the bound", 5, 5, 5, std::nullopt, 0, 5, 0},
      {"equal bounds, larger value", 5, 5, 6, std::nullopt, 0, 200, 190},
      {"origin equal to the value", -1, 1, 0, 0.0, 100, 0, 95},
      {"bipolar, smaller", -1, 1, -0.5, 0.0, 50, 50, 45},
      {"bipolar, larger", -1, 1, 0.5, 0.0, 100, 50, 145},
  };
  for (const Case& c : cases) {
    SliderFixture f(c.lower, c.upper);
    f.slider->setOrigin(c.origin);
    f.slider->setValue(c.value);
    // The knob is centred on the value and then held within the track: 0.75 of 200 less half a
    // knob is 145, while the top stops at 190. Without an origin the fill starts at 0 and is never
    // narrower than 5, half a knob. With one it spans origin to value, so -0.5 on -1 to 1 fills 50
    // to 100, and equal values leave no fill.
    EXPECT_DOUBLE_EQ(f.slider->fillRect().left(), c.fillLeft) << c.name;
    EXPECT_DOUBLE_EQ(f.slider->fillRect().width(), c.fillWidth) << c.name;
    EXPECT_DOUBLE_EQ(f.slider->knobRect().left(), c.knobLeft) << c.name;
    // Values outside the bounds, such as 3 on 0 to 1, are kept as given; just the drawing is
    // clamped.
    EXPECT_EQ(f.slider->value(), c.value) << c.name << ": drawing never changes the value";
  }
}

TEST(StudioSlider, KnobOnANarrowTrackOverhangsOnTheLeft) {
  SliderFixture f(0, 1);
  f.slider->resize(6, f.slider->height());
  f.slider->setValue(0);
  // The knob is wider than the track, so its two limits cross: the left edge may not go below 0
  // nor above 6 - 10 = -4. The right-hand limit wins.
  EXPECT_DOUBLE_EQ(f.slider->knobRect().left(), 6 - 10);
}

TEST(StudioSlider, ClickJumpsAndDragPinsToTheBounds) {
  SliderFixture f(0, 100);
  f.window.show();
  QSignalSpy edits(f.slider, &StudioSlider::valueEdited);
  // 50 of 200 is a quarter of the track, hence 25. The press alone sets the value and starts the
  // drag.
  QTest::mousePress(f.slider, Qt::LeftButton, {}, f.onTrack(50));
  EXPECT_DOUBLE_EQ(f.slider->value(), 25);
  EXPECT_TRUE(f.slider->dragging());
  QTest::mouseMove(f.slider, f.onTrack(250));
  EXPECT_DOUBLE_EQ(f.slider->value(), 100);
  // 13 instead of 10 at rest. The full size can be read at once because the fixture makes motion
  // instant.
  EXPECT_EQ(f.slider->knobRect().width(), 13) << "the knob grows while dragging";
  QTest::mouseMove(f.slider, QPoint(-40, int(f.slider->trackRect().center().y())));
  EXPECT_DOUBLE_EQ(f.slider->value(), 0);
  QTest::mouseRelease(f.slider, Qt::LeftButton, {}, QPoint(-40, 10));
  EXPECT_FALSE(f.slider->dragging());
  // One edit for the press and one for each of the two moves; the release adds none.
  EXPECT_EQ(edits.count(), 3);
}

TEST(StudioSlider, EqualBoundsDragStaysJustAboveTheLowerBound) {
  SliderFixture f(5, 5);
  f.window.show();
  QTest::mousePress(f.slider, Qt::LeftButton, {}, f.onTrack(150));
  // With equal bounds there is no range to divide by. The pair of checks allows a rise of at most
  // 0.0001 and also rejects NaN, which fails both comparisons.
  EXPECT_GE(f.slider->value(), 5);
  EXPECT_LE(f.slider->value(), 5.0001);
}

TEST(StudioSlider, DoubleClickRestoresTheDefaultWhenThereIsOne) {
  for (const std::optional<double> defaultValue : {std::optional<double>(80.0), std::optional<double>()}) {
    SliderFixture f(0, 100);
    f.slider->setDefaultValue(defaultValue);
    f.window.show();
    // QTest sends an ordinary press before the double click itself, and 20 of 200 on 0 to 100 puts
    // the value at 10. That is what remains when there is no default; otherwise 80 replaces it.
    QTest::mouseDClick(f.slider, Qt::LeftButton, {}, f.onTrack(20));
    // Without a default the value stays where the first click put it.
    EXPECT_DOUBLE_EQ(f.slider->value(), defaultValue.value_or(10));
  }
}

TEST(SwitchRow, TogglesOnlyOnTheSwitch) {
  QWidget window;
  auto* row = new SwitchRow(QStringLiteral("Otomatik"), &window);
  row->setGeometry(0, 0, 240, row->sizeHint().height());
  window.show();
  // x 10 lies at the row's left end, away from the switch, so a click on the words must leave the
  // state alone.
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, row->height() / 2));
  EXPECT_FALSE(row->isOn());
  QTest::mouseClick(row, Qt::LeftButton, {}, row->switchRect().center().toPoint());
  EXPECT_TRUE(row->isOn());
}

TEST(TextLink, PressedIsFainter) {
  TextLink link(QStringLiteral("Ayrıntılar"));
  EXPECT_EQ(link.labelOpacity(), 0.78);
  // setDown changes just the pressed look and sends no click, so the fainter label can be checked
  // without following the link.
  link.setDown(true);
  EXPECT_EQ(link.labelOpacity(), 0.5);
  EXPECT_TRUE(link.font().underline());
}
