// The shared pieces of the views' motions: colours between two states, the
// symbol replace transition and the rolling number.

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/MotionSteps.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/SymbolSwap.h"
#include "studio/widgets/TextRoll.h"
#include "test/support/SettleMotions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>

using namespace pellavo;

namespace {

// Works on a hidden widget too, since render() needs no window on screen. The black fill replaces
// the image's uninitialised pixels; without it two grabs of the same drawing could compare
// unequal.
QImage grab(QWidget& w) {
  QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  w.render(&image);
  return image;
}

// Keeps a picture for the eye when PELLAVO_SNAPSHOTS names a folder.
void keep(const QImage& image, const QString& name) {
  if (!qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")) return;
  QDir().mkpath(qEnvironmentVariable("PELLAVO_SNAPSHOTS"));
  image.scaled(image.size() * 4).save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The swap is handed this widget as its owner, and the test below finds the animation among the
// widget's children.
class SymbolWidget : public QWidget {
 public:
  explicit SymbolWidget(const QString& name) : swap(this, name) { resize(24, 24); }
  SymbolSwap swap;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    swap.draw(p, QRectF(2, 2, 20, 20), Qt::white, gfx::UiWeight::semibold);
  }
};

}  // namespace

TEST(MotionSteps, MixedColoursEndExactlyAndPassNoPaleColour) {
  const QColor faint = Palette::primary(Appearance::dark, 0.07);
  const QColor red = Palette::live();
  EXPECT_EQ(mixed(faint, red, 0), faint);
  EXPECT_EQ(mixed(faint, red, 1), red);
  // Progress beyond 1 must stay at the end colour instead of running past it.
  EXPECT_EQ(mixed(faint, red, 1.3), red);
  // Halfway from a faint white to solid red is a half-covering red, not pink:
  // the faint white weighs as little as it covers.
  const QColor half = mixed(faint, red, 0.5);
  // With a faint alpha of 0.07 the middle is 0.535. Averaging the channels without weighing them
  // by alpha would put green at 0.5 or more, which the 0.35 limit catches.
  EXPECT_NEAR(half.alphaF(), (faint.alphaF() + 1) / 2, 0.01);
  EXPECT_LT(half.greenF(), 0.35f);
  EXPECT_GT(half.redF(), 0.99f);
}

TEST(SymbolSwap, ReplacesAlongTheSpringAndRestsAsTheSymbolAlone) {
  StudioMotion::setInstant(false);
  // Instant can stay on even after setInstant(false); there would then be no frame between the two
  // symbols to look at.
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  SymbolWidget plain(gfx::symbol("mic.slash.fill"));
  const QImage slashed = grab(plain);
  SymbolWidget w(gfx::symbol("mic.fill"));
  const QImage before = grab(w);
  // A hidden owner changes at once.
  w.swap.set(gfx::symbol("mic.slash.fill"));
  EXPECT_DOUBLE_EQ(w.swap.progress(), 1);
  EXPECT_EQ(test::settleMotions(&w), 0);
  EXPECT_EQ(grab(w), slashed);
  // Back to the first symbol while still hidden, so the visible swap below starts from `before`.
  w.swap.set(gfx::symbol("mic.fill"));
  EXPECT_EQ(grab(w), before);

  w.show();
  w.swap.set(gfx::symbol("mic.slash.fill"));
  EXPECT_DOUBLE_EQ(w.swap.progress(), 0);
  EXPECT_EQ(grab(w), before) << "it starts from the old symbol";
  auto* motion = w.findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_symbol"));
  ASSERT_TRUE(motion);
  // Placing the animation by hand makes the frame independent of elapsed time. An eighth of the
  // way in, the picture must match neither end.
  motion->setCurrentTime(motion->duration() / 8);
  const QImage between = grab(w);
  keep(between, QStringLiteral("symbolswap-between"));
  EXPECT_NE(between, before);
  EXPECT_NE(between, slashed);
  EXPECT_GE(test::settleMotions(&w), 1);
  EXPECT_DOUBLE_EQ(w.swap.progress(), 1);
  EXPECT_EQ(grab(w), slashed);
}

TEST(TextRoll, OnlyTheChangedDigitsMoveAndTheLineRestsAsDrawnFresh) {
  StudioMotion::setInstant(false);
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  // Both labels get the same font, alignment, colour and size, so their pictures can differ only
  // through the text and the roll. The first text is set while the label is still hidden.
  const auto label = [](const QString& text) {
    auto l = std::make_unique<RollingLabel>(RollDirection::down);
    l->setFont(gfx::uiFont(13));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    l->roll(text);
    l->resize(160, 20);
    return l;
  };
  const auto fresh = label(QStringLiteral("4 sn sonra"));
  const QImage settled = grab(*fresh);
  const auto rolling = label(QStringLiteral("5 sn sonra"));
  rolling->show();
  rolling->roll(QStringLiteral("4 sn sonra"));
  EXPECT_EQ(rolling->text(), QStringLiteral("4 sn sonra"));
  EXPECT_DOUBLE_EQ(rolling->progress(), 0);
  auto* motion = rolling->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_roll"));
  ASSERT_TRUE(motion);
  motion->setCurrentTime(motion->duration() / 6);
  const QImage between = grab(*rolling);
  keep(between, QStringLiteral("textroll-between"));
  EXPECT_NE(between, settled);
  // Past the changed digit the line stands where it will rest.
  const int digit = static_cast<int>(std::ceil(gfx::digitTextWidth(rolling->font(), QStringLiteral("4"))));
  EXPECT_EQ(between.copy(digit + 1, 0, 160 - digit - 1, 20), settled.copy(digit + 1, 0, 160 - digit - 1, 20));
  EXPECT_NE(between.copy(0, 0, digit, 20), settled.copy(0, 0, digit, 20));
  EXPECT_GE(test::settleMotions(rolling.get()), 1);
  // Once settled, nothing of the roll may remain: the picture equals that of a label that never
  // showed another text.
  EXPECT_EQ(grab(*rolling), settled);
}
