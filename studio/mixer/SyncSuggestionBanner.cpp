/*
 * Shows the center's suggestion as a strip that slides in from its top edge and out again. A
 * change of the suggestion reaches refresh, which sets the texts and starts a slide; the slide
 * moves shown_, and from that one value come the buttons' positions, the opacity and the painted
 * offset. present_ outlasts the suggestion until the slide out has ended, so an owner can keep the
 * row until then. The buttons only call the center and leave the strip to react to its signal.
 */
#include "studio/mixer/SyncSuggestionBanner.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr int kBannerHeight = 46;

// The round close button: an "xmark" on a faint circle, pressed down a little.
class BannerClose : public QAbstractButton {
 public:
  explicit BannerClose(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    if (isDown()) {
      // Scales about the button's middle rather than its corner.
      p.translate(width() / 2.0, height() / 2.0);
      p.scale(0.95, 0.95);
      p.translate(-width() / 2.0, -height() / 2.0);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, 0.08 / 0.85));
    p.drawEllipse(QRectF(0, 0, 20, 20));
    const double side = gfx::symbolBoxForText(9);
    gfx::drawSymbol(p, QRectF(10 - side / 2, 10 - side / 2, side, side), gfx::symbol("xmark"), Palette::secondary(a),
                    gfx::UiWeight::bold);
  }
};

}  // namespace

SyncSuggestionBanner::SyncSuggestionBanner(AVSyncCenter& center, QWidget* parent) : QWidget(parent), center_(center) {
  setFixedHeight(kBannerHeight);
  auto* apply = new QPushButton(this);
  apply->setFixedHeight(22);
  apply->setToolTip(localized("Bu mikrofonun sesini görüntüye eşle. Kesin ölçüm için Ses › Eşleme › Ölç (alkış)."));
  apply_ = apply;
  close_ = new BannerClose(this);
  close_->setToolTip(localized("Şimdilik söyleme"));
  close_->setAccessibleName(localized("Kapat"));
  connect(apply_, &QAbstractButton::clicked, this, [this] { center_.applySuggestion(); });
  connect(close_, &QAbstractButton::clicked, this, [this] { center_.dismissSuggestion(); });
  connect(&center, &AVSyncCenter::suggestionChanged, this, &SyncSuggestionBanner::refresh);
  setVisible(false);
  // Picks up a suggestion that already stands. presentChanged then fires before an owner can
  // connect, so an owner has to read present() once.
  refresh();
}

SyncSuggestionBanner::Texts SyncSuggestionBanner::textsFor(const AVSyncCenter::Suggestion& s) {
  Texts t;
  // Negative means the sound is late, which more delay cannot mend, so applyMs stays empty: -40
  // reads as 40 ms without a button. Zero takes the other branch and does get one.
  if (s.measured < 0) {
    t.first = localized("Ses görüntüden geç geliyor (~%lld ms)", AVSync::roundAway(std::fabs(s.measured)));
    t.second = localized("%@: sesi geciktirmek bunu düzeltmez; mikrofon kablosuzsa kabloyla bağla.", s.name);
  } else {
    t.first = localized("Görüntü sesten ~%lld ms geç görünüyor", AVSync::roundAway(s.measured));
    t.second = localized("%@ · dudaklardan ölçüldü · şu anki ayar %lld ms", s.name, (long long)std::trunc(s.current));
    t.applyMs = (long long)AVSync::delayForOffset(s.measured);
  }
  return t;
}

QSize SyncSuggestionBanner::sizeHint() const { return {600, kBannerHeight}; }

void SyncSuggestionBanner::refresh() {
  const auto& s = center_.suggestion();
  if (!s) {
    // The last texts stay on the strip while it slides away.
    if (present_) slide(0);
    return;
  }
  texts_ = textsFor(*s);
  apply_->setVisible(texts_.applyMs.has_value());
  if (texts_.applyMs) apply_->setText(localized("%lld ms Yap", *texts_.applyMs));
  // A strip still leaving keeps its shown_ and turns back from there; it was present all along, so
  // no signal goes out.
  if (!present_) {
    present_ = true;
    shown_ = 0;
    setVisible(true);
    emit presentChanged(true);
  }
  // After the button's text and visibility are set, since place measures it and skips it when
  // hidden.
  place();
  slide(1);
  update();
}

void SyncSuggestionBanner::slide(double to) {
  QVariantAnimation* motion = animate(this, "slide", shown_, to, StudioMotion::snappy, [this](const QVariant& v) {
    shown_ = v.toDouble();
    applyShown();
  });
  if (to > 0) return;
  // Gone only once it has left, and only if no new suggestion came meanwhile.
  auto leave = [this] {
    if (center_.suggestion() || !present_) return;
    present_ = false;
    shown_ = 0;
    setVisible(false);
    emit presentChanged(false);
  };
  // Without a motion to wait for, the strip goes at once.
  if (motion)
    connect(motion, &QVariantAnimation::finished, this, leave);
  else
    leave();
}

void SyncSuggestionBanner::applyShown() {
  place();
  const double opacity = std::clamp(shown_, 0.0, 1.0);
  auto* effect = static_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (opacity >= 1) {
    // Passing null deletes the effect, so no pointer to it may be kept. Without it the strip at
    // rest is painted directly, not through an offscreen picture.
    if (effect) setGraphicsEffect(nullptr);
  } else {
    if (!effect) {
      effect = new QGraphicsOpacityEffect(this);
      setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
  }
  update();
}

void SyncSuggestionBanner::place() {
  const int right = width() - 12;
  // The painter's shift does not move child widgets, so they get the same one here, rounded: at a
  // height of 46, shown_ 0.5 gives -23, and 0 puts the close button at 13 - 46 = -33, out of view.
  const int dy = int(std::lround(-(1 - shown_) * height()));
  close_->move(right - 20, (height() - 20) / 2 + dy);
  // isHidden asks for the button's own flag; isVisible would also be false while a parent is
  // hidden.
  if (!apply_->isHidden()) {
    apply_->adjustSize();
    apply_->setFixedHeight(22);
    apply_->move(right - 20 - 10 - apply_->width(), (height() - 22) / 2 + dy);
  }
}

void SyncSuggestionBanner::resizeEvent(QResizeEvent*) { place(); }

void SyncSuggestionBanner::paintEvent(QPaintEvent*) {
  if (!present_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Comes in from the top edge: the strip stands above its place until shown.
  p.translate(0, -(1 - shown_) * height());
  const Appearance a = appearanceOf(this);
  const QColor yellow = Palette::warning.in(a);
  QColor fill = yellow, edge = yellow;
  fill.setAlphaF(0.08);
  edge.setAlphaF(0.30);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(edge, 1));
  p.setBrush(fill);
  p.drawRoundedRect(box, 10, 10);
  const double side = gfx::symbolBoxForText(13);
  gfx::drawSymbol(p, QRectF(12, (height() - side) / 2, side, side), gfx::symbol("waveform.badge.exclamationmark"), yellow,
                  gfx::UiWeight::semibold);
  const double x = 12 + side + 10;
  // At a width of 600 the text ends at 560, 8 before the close button at 568; with an apply button
  // it ends 8 before that one.
  double right = width() - 12 - 20 - 8;
  if (!apply_->isHidden()) right = apply_->x() - 8;
  const double w = std::max(0.0, right - x);
  p.setFont(gfx::uiFont(12, gfx::UiWeight::semibold));
  p.setPen(Palette::primary(a));
  p.drawText(QRectF(x, 7, w, 16), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(p.font()).elidedText(texts_.first, Qt::ElideRight, w));
  p.setFont(gfx::uiFont(11));
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(x, 24, w, 15), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(p.font()).elidedText(texts_.second, Qt::ElideRight, w));
}

}  // namespace pellavo
