/*
 * Draws a clickable picture with a title and derives its look from two numbers, hoverAmount_ and
 * liveAmount_. Pointer events and setLive animate them, and their steps go through repaintAll,
 * which moves the picture and repaints the card and its overlay. From back to front lie the cached
 * shadow and dark fill of paintEvent, the optional FrameView, and paintOverlay with badge, button,
 * frames and title. thumbRect turns both numbers into the scaled picture rectangle, which the
 * layers and the edit button's hit test share.
 */
#include "studio/stage/FilmCard.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/monitor/FrameView.h"
#include "studio/stage/PaintedLayer.h"
#include "studio/stage/StageMotion.h"
#include "support/Localized.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {
constexpr double kRadius = 10;
constexpr double kTitleGap = 8;
constexpr double kTitleHeight = 16;
constexpr double kShadowRoom = 6;  // below the picture, for its shadow
// Going on program is a little softer than the hover's snap.
constexpr Motion kLiveSpring{Motion::Kind::spring, 0.35, 0.8, 0};

double mix(double a, double b, double t) { return a + (b - a) * t; }
}  // namespace

FilmCard::FilmCard(QString title, std::optional<QString> shortcut, bool live, double width, bool editable, Thumb thumb,
                   FrameStore& store, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), shortcut_(std::move(shortcut)), live_(live), width_(width),
      editable_(editable), thumb_(std::move(thumb)), liveAmount_(live ? 1.0 : 0.0) {
  setAttribute(Qt::WA_Hover);
  setAccessibleName(title_);
  // A width of 160 gives a 90 px picture and a total height of 90 + 8 + 16 + 6 = 120. The size is
  // fixed, so neither cache key has to hold it.
  const int h = static_cast<int>(std::lround(width_ * 9 / 16));
  setFixedSize(static_cast<int>(width_), h + static_cast<int>(kTitleGap + kTitleHeight + kShadowRoom));
  // Without a source view_ stays null: placeView then does nothing and paintOverlay draws the
  // placeholder.
  if (!thumb_.sourceID.isEmpty()) {
    view_ = new FrameView(this, store);
    view_->setSourceID(thumb_.sourceID);
    view_->setKeepsLast(thumb_.keepsLast);
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);
    view_->setAttribute(Qt::WA_OpaquePaintEvent);  // a new picture repaints the view alone
  }
  auto* overlay = new PaintedLayer([this](QPainter& p, const QRectF&) { paintOverlay(p); }, this);
  // The key lists the changing state that paintOverlay reads. shortcut_, editable_ and thumb_ are
  // absent because they keep their constructor values; one that became settable would have to
  // join.
  overlay->setCacheKey([this] {
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(int(appearanceOf(this)))
        .arg(live_)
        .arg(liveAmount_)
        .arg(hoverAmount_)
        .arg(title_);
  });
  overlay_ = overlay;
}

QRectF FilmCard::thumbRect() const {
  const double h = std::round(width_ * 9 / 16);
  const QRectF full(0, 0, width_, h);
  // Idle gives 0.93, hovered 0.97, and fully live 1.0 whatever the hover. At width 160 an idle
  // picture is 148.8 by 83.7 about the unchanged centre (80, 45). The amounts are not clamped
  // here, so a spring that overshoots shows in the size.
  const double scale = mix(0.93 + 0.04 * hoverAmount_, 1.0, liveAmount_);
  const QSizeF size(full.width() * scale, full.height() * scale);
  return QRectF(full.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QRectF FilmCard::editButtonRect() const {
  const QRectF t = thumbRect();
  return QRectF(t.right() - 6 - 24, t.top() + 6, 24, 24);
}

// Qt holds back the resize event of a widget that is still hidden, so the size set in the
// constructor arrives here after overlay_ exists.
void FilmCard::resizeEvent(QResizeEvent*) {
  placeView();
  overlay_->setGeometry(rect());
  overlay_->raise();
}

void FilmCard::placeView() {
  if (!view_) return;
  const QRect r = thumbRect().toRect();
  // Animation steps can round to the same pixels, and returning here spares cutting the mask
  // again. The mask comes after the geometry because it takes the view's new size.
  if (r == view_->geometry()) return;
  view_->setGeometry(r);
  view_->setMask(roundedMask(view_->size(), kRadius));
}

void FilmCard::enterEvent(QEnterEvent*) { setHover(true); }

void FilmCard::leaveEvent(QEvent*) { setHover(false); }

void FilmCard::setHover(bool hover) {
  hover_ = hover;
  // Starts from the current amount, so a pointer that leaves halfway turns the look around without
  // a jump. hover_ itself flips at once.
  stage::animateValue(this, "hover", hoverAmount_, hover ? 1.0 : 0.0, stage::Spring::snappy, [this](double v) {
    hoverAmount_ = v;
    repaintAll();
  });
}

void FilmCard::setLive(bool live) {
  // FilmStrip calls this on its cards at a program change; a card whose state stays the same must
  // not start a spring.
  if (live == live_) return;
  live_ = live;
  animate(this, "live", liveAmount_, live ? 1.0 : 0.0, kLiveSpring, [this](const QVariant& v) {
    liveAmount_ = v.toDouble();
    repaintAll();
  });
}

void FilmCard::repaintAll() {
  placeView();
  QWidget::update();
  overlay_->update();
}

void FilmCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  // The button shows with the hover look, so without a hover its spot counts as a plain click.
  // Returning after editRequested keeps an edit from also taking the scene.
  if (editable_ && hover_ && editButtonRect().contains(event->position())) {
    emit editRequested();
    return;
  }
  emit clicked();
}

void FilmCard::contextMenuEvent(QContextMenuEvent* event) { emit menuRequested(event->globalPos()); }

void FilmCard::paintEvent(QPaintEvent*) {
  // Below the picture: its shadow and the dark fill it lies on, cached, since
  // every new picture repaints the overlay above and with it this.
  const Appearance a = appearanceOf(this);
  const double ratio = devicePixelRatioF();
  const QString key = QStringLiteral("%1 %2 %3 %4").arg(int(a)).arg(liveAmount_).arg(hoverAmount_).arg(ratio);
  // The pixmap is sized in device pixels: a 160 by 120 card at ratio 2 gets 320 by 240. Setting
  // the ratio on it lets the drawing below keep card coordinates.
  if (key != backKey_) {
    backKey_ = key;
    back_ = QPixmap(size() * ratio);
    back_.setDevicePixelRatio(ratio);
    back_.fill(Qt::transparent);
    QPainter p(&back_);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF t = thumbRect();
    const bool dark = a == Appearance::dark;
    const double l = std::clamp(liveAmount_, 0.0, 1.0);
    const double shadow = mix(dark ? 0.45 : 0.12, dark ? 0.7 : 0.22, l);
    const double drop = mix(5, 9, l);
    // The passes shrink from 4 px beyond the picture's sides to 1 px, at a sixth of the strength
    // apiece. Where the four overlap on a dark idle card, 0.45 / 6 = 0.075 a pass adds up to about
    // 0.27.
    for (int i = 4; i >= 1; --i) {  // a soft shadow in a few passes
      const double spread = i * 2.0;
      look::fillRounded(p, t.translated(0, drop).adjusted(-spread / 2, -spread / 4, spread / 2, spread / 2),
                        kRadius + spread / 2, QColor::fromRgbF(0, 0, 0, float(shadow / 6)));
    }
    look::fillRounded(p, t, kRadius, QColor::fromRgbF(0.07f, 0.07f, 0.07f));
  }
  QPainter p(this);
  p.drawPixmap(0, 0, back_);
}

void FilmCard::paintOverlay(QPainter& p) {
  const Appearance a = appearanceOf(this);
  const QRectF t = thumbRect();
  // 0 idle … 1 bright (live, or fully hovered).
  const double l = std::clamp(liveAmount_, 0.0, 1.0);
  const double bright = std::max(l, std::clamp(hoverAmount_, 0.0, 1.0));

  if (thumb_.sourceID.isEmpty()) {  // the off placeholder
    const double side = gfx::symbolBoxForText(17);
    const QPointF c = t.center();
    gfx::drawSymbol(p, QRectF(c.x() - side / 2, c.y() - side / 2 - 8, side, side), thumb_.offSymbol,
                    QColor::fromRgbF(1, 1, 1, 0.32f));
    p.setFont(gfx::uiFont(10, gfx::UiWeight::medium));
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.4f));
    p.drawText(QRectF(t.left(), c.y() + side / 2 - 4, t.width(), 14), Qt::AlignCenter, localized("Kapalı"));
  }
  if (bright < 1) {  // an idle card is dimmed to 0.66: a veil of the strip's colour
    QColor veil = Palette::stage.in(a);
    veil.setAlphaF(float(0.34 * (1 - bright)));
    look::fillRounded(p, t, kRadius, veil);
  }
  // The key badge and the edit button fade in with the hover (the button
  // also grows from 0.88).
  const double shown = std::clamp(hoverAmount_, 0.0, 1.0);
  if (shown > 0.01 && shortcut_) {
    p.save();
    p.setOpacity(shown);
    p.setFont(gfx::uiFont(10.5, gfx::UiWeight::semibold));
    const double w = std::max(18.0, QFontMetricsF(p.font()).horizontalAdvance(*shortcut_) + 10);
    const QRectF badge(t.left() + 6, t.bottom() - 6 - 18, w, 18);
    look::fillRounded(p, badge, 5, QColor(255, 255, 255, 235));
    p.setPen(QColor(17, 17, 17));
    p.drawText(badge, Qt::AlignCenter, *shortcut_);
    p.restore();
  }
  if (shown > 0.01 && editable_) {
    p.save();
    p.setOpacity(shown);
    const QRectF full = editButtonRect();
    const double grow = 0.88 + 0.12 * shown;
    const QRectF b(full.center() - QPointF(full.width() * grow / 2, full.height() * grow / 2), full.size() * grow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.55f));
    p.drawEllipse(b);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.2f), 0.75));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(b.adjusted(0.375, 0.375, -0.375, -0.375));
    const double side = gfx::symbolBoxForText(10.5) * grow;
    gfx::drawSymbol(p, QRectF(b.center().x() - side / 2, b.center().y() - side / 2, side, side),
                    gfx::symbol("slider.horizontal.3"), Qt::white, gfx::UiWeight::bold);
    p.restore();
  }
  // The idle frame gives way to the red one as the card goes live.
  const double idleFrame = a == Appearance::dark ? 0.1 : 0.06;
  // Both frames are drawn while the spring runs: at l = 0.5 an unhovered dark card has the idle
  // one at 0.05 and the red one at 0.5.
  if (l < 1) look::strokeInside(p, t, kRadius, Palette::primary(a, (idleFrame + (0.3 - idleFrame) * shown) * (1 - l)), 1);
  if (l > 0) {
    QColor red = Palette::live();
    red.setAlphaF(float(l));
    look::strokeInside(p, t, kRadius, red, 2);
  }

  // The title row.
  const QFont font = gfx::uiFont(11.5, live_ ? gfx::UiWeight::semibold : gfx::UiWeight::medium);
  const QFontMetricsF metrics(font);
  // Measured from the unscaled picture, so the title keeps its line while the picture grows.
  const double rowTop = std::round(width_ * 9 / 16) + kTitleGap;
  // The red dot grows from nothing and fades in; the title makes room for it.
  const double dotScale = std::max(0.0, liveAmount_);
  const double dot = (5.5 + 5) * dotScale;
  // The room for the text follows live_, which flips at once, so the cut does not shift with the
  // growing dot.
  const QString text = metrics.elidedText(title_, Qt::ElideRight, width_ - (live_ ? 5.5 + 5 : 0));
  const double textWidth = metrics.horizontalAdvance(text);
  // Dot and text are centred as one group. At width 160 with 80 px of text, the text starts at 40
  // when idle; fully live, the dot starts at 34.75 and the text at 45.25.
  double x = (width_ - textWidth - dot) / 2;
  if (l > 0) {
    QColor red = Palette::live();
    red.setAlphaF(float(l));
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    const double side = 5.5 * dotScale;
    p.drawEllipse(QRectF(x, rowTop + kTitleHeight / 2 - side / 2, side, side));
    x += dot;
  }
  p.setFont(font);
  // An idle name in the secondary label's strength, which reads at 4.5:1.
  p.setPen(Palette::primary(a, 0.73 + 0.27 * bright));
  p.drawText(QRectF(x, rowTop, textWidth + 1, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace pellavo
