// Stock Qt controls under the studio style: flat fills in the studio's
// colours, never Fusion's bevels and gradients. Probed by pixels.

#include "platform/gfx/UiFont.h"
#include "studio/look/Palette.h"
#include "studio/look/StudioStyle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <memory>

using namespace pellavo;

namespace {

// Blends a translucent colour onto an opaque one, channel by channel, and returns an opaque
// result. White at alpha 0.07 over black gives 0.07 a channel, which is 18 of 255.
QColor over(const QColor& top, const QColor& bottom) {
  const double a = top.alphaF();
  return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                          float(top.greenF() * a + bottom.greenF() * (1 - a)),
                          float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// Each channel may differ by the tolerance on its own, and alpha is ignored. The default of 2
// absorbs the rounding of blended fills: 2 off passes, 3 off fails.
bool near(QRgb got, const QColor& want, int tolerance = 2) {
  return std::abs(qRed(got) - want.red()) <= tolerance && std::abs(qGreen(got) - want.green()) <= tolerance &&
         std::abs(qBlue(got) - want.blue()) <= tolerance;
}

std::string hex(QRgb value) { return QColor::fromRgb(value).name().toStdString(); }

class StudioStyleTest : public ::testing::TestWithParam<Appearance> {
 protected:
  // The old style is remembered by name, not by pointer, because setStyle takes ownership of the
  // new style and deletes the one it replaces.
  void SetUp() override {
    previous_ = QApplication::style()->name();
    QApplication::setStyle(new StudioStyle);
    window_ = std::make_unique<QWidget>();
    setWindowAppearance(window_.get(), GetParam());
    window_->resize(400, 300);
  }
  // The window goes before the style, so no widget of the fixture is left to be repolished by the
  // restored one. The test's own widgets are locals and have already left the window by then.
  void TearDown() override {
    window_.reset();
    QApplication::setStyle(previous_);
  }
  Appearance a() const { return GetParam(); }
  QColor window() const { return Palette::window.in(a()); }
  // The widget alone, at one pixel per point.
  QImage shot(QWidget* w) {
    // The window is never shown, so both are polished by hand before the picture is taken, the
    // window first because the child inherits its palette. grab also paints the background under
    // the widget, which is why translucent fills are compared after blending with the window
    // colour.
    window_->ensurePolished();
    w->ensurePolished();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Every pixel of column x between the stroked edges is `want`: no gradient, no bevel line.
  void expectFlatColumn(const QImage& image, int x, const QColor& want, const char* what) {
    // Two rows at the top and two at the bottom are left to the edge stroke. A button 32 high is
    // checked on rows 2 to 29.
    for (int y = 2; y < image.height() - 2; ++y)
      EXPECT_TRUE(near(image.pixel(x, y), want)) << what << " at y " << y << ": " << hex(image.pixel(x, y))
                                                  << " instead of " << want.name().toStdString();
  }

  QString previous_;
  std::unique_ptr<QWidget> window_;
};

}  // namespace

TEST_P(StudioStyleTest, PushButtonsAreFlatTintOrFilledInk) {
  struct Case { bool isDefault; bool enabled; QColor fill; const char* what; };
  const Case cases[] = {
      {false, true, over(Palette::primary(a(), 0.07), window()), "a plain button"},
      {true, true, Palette::ink.in(a()), "the default button"},
      {false, false, over(Palette::primary(a(), 0.04), window()), "a disabled button"},
  };
  for (const Case& c : cases) {
    QPushButton button(QStringLiteral("Plan…"), window_.get());
    button.setDefault(c.isDefault);
    button.setEnabled(c.enabled);
    button.resize(120, 32);
    const QImage image = shot(&button);
    // The two columns mirror each other, 10 and 109 on a button 120 wide, and stay clear of the
    // rounded corners and the centred label.
    expectFlatColumn(image, 10, c.fill, c.what);
    expectFlatColumn(image, image.width() - 11, c.fill, c.what);
  }
}

TEST_P(StudioStyleTest, DefaultButtonLabelIsInverseInk) {
  QPushButton button(QStringLiteral("WWWWWWWW"), window_.get());
  button.setFont(gfx::uiFont(20, gfx::UiWeight::bold));
  button.setDefault(true);
  button.resize(200, 40);
  const QImage image = shot(&button);
  // The darkest (dark look) or lightest (light look) pixel of the middle row is the label's.
  const QColor label = Palette::inkInverse.in(a());
  bool found = false;
  // Letter edges are antialiased and may miss the exact ink, hence the tolerance of 40. The scan
  // stops at the first match on row 20, the middle of the 40 high button.
  for (int x = 20; x < 180 && !found; ++x) found = near(image.pixel(x, 20), label, 40);
  EXPECT_TRUE(found) << "no label pixel near " << label.name().toStdString();
}

TEST_P(StudioStyleTest, ComboBoxesAreFlatTintedButtonsAndEditableOnesWells) {
  QComboBox menu(window_.get());
  menu.addItems({QStringLiteral("English"), QStringLiteral("Türkçe")});
  menu.resize(180, 30);
  // Column 4 lies left of the text, so the fill is the only thing between the edges.
  expectFlatColumn(shot(&menu), 4, over(Palette::primary(a(), 0.07), window()), "a combo box");

  QComboBox editable(window_.get());
  editable.setEditable(true);
  editable.addItem(QStringLiteral("1080p"));
  editable.resize(180, 30);
  const QImage image = shot(&editable);
  expectFlatColumn(image, 3, over(Palette::inputWell.in(a()), window()), "an editable combo box");
}

TEST_P(StudioStyleTest, LineEditsAreTheInputWell) {
  QLineEdit field(window_.get());
  field.resize(200, 28);
  const QImage image = shot(&field);
  expectFlatColumn(image, 3, over(Palette::inputWell.in(a()), window()), "a line edit");
  expectFlatColumn(image, 190, over(Palette::inputWell.in(a()), window()), "a line edit");
}

TEST_P(StudioStyleTest, SlidersHaveTheStudioGrooveAndAWhiteKnob) {
  // Value 50 of 0 to 100 puts the knob at x 100 of 200 in both directions. Inverting swaps only
  // the groove's sides: the filled part is probed at 30 normally and at 170 when inverted.
  for (const bool upsideDown : {false, true}) {
    QSlider slider(Qt::Horizontal, window_.get());
    slider.setRange(0, 100);
    slider.setValue(50);
    slider.setInvertedAppearance(upsideDown);
    slider.resize(200, 24);
    const QImage image = shot(&slider);
    const int mid = image.height() / 2;
    EXPECT_TRUE(near(image.pixel(100, mid), QColor(Qt::white))) << "knob " << hex(image.pixel(100, mid));
    const QColor empty = over(Palette::primary(a(), 0.09), window());
    const QColor filled = over(Palette::ink.in(a(), 0.85), empty);  // the fill lies on the groove
    EXPECT_TRUE(near(image.pixel(upsideDown ? 170 : 30, mid), filled))
        << "filled groove " << hex(image.pixel(upsideDown ? 170 : 30, mid));
    EXPECT_TRUE(near(image.pixel(upsideDown ? 30 : 170, mid), empty))
        << "empty groove " << hex(image.pixel(upsideDown ? 30 : 170, mid));
    // Above and below the groove only the window shows.
    EXPECT_TRUE(near(image.pixel(30, 2), window())) << hex(image.pixel(30, 2));
  }
}

// Runs each test once per appearance and ends its name in dark or light, so a failure tells which
// look broke.
INSTANTIATE_TEST_SUITE_P(BothLooks, StudioStyleTest, ::testing::Values(Appearance::dark, Appearance::light),
                         [](const auto& info) { return info.param == Appearance::dark ? "dark" : "light"; });
