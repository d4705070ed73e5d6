#include "studio/stage/VerticalMonitor.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "engine/frames/SourceIds.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/monitor/FrameView.h"
#include "studio/stage/LiveLink.h"
#include "studio/stage/PaintedLayer.h"
#include "engine/vertical/VerticalOutput.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {
constexpr double kRadius = 14;
constexpr double kTitlePx = 13, kTextPx = 11;
// Shorter than the vertical output's 1.2 s lease, so a shown monitor never
// lets the tall picture lapse.
constexpr int kKeepAliveMs = 400;
}

VerticalMonitor::VerticalMonitor(LiveLink& live, VerticalOutput& output, FrameStore& store, QWidget* parent)
    : QWidget(parent), live_(live), output_(output) {
  view_ = new FrameView(this, store);
  view_->setSourceID(sourceid::vertical);
  view_->setAttribute(Qt::WA_TransparentForMouseEvents);
  view_->setAttribute(Qt::WA_OpaquePaintEvent);  // a new picture repaints the view alone
  notice_ = new PaintedLayer([this](QPainter& p, const QRectF& box) { paintNotice(p, box); }, this);
  notice_->hide();
  auto* frame = new PaintedLayer([this](QPainter& p, const QRectF& box) { paintFrame(p, box); }, this);
  frame->setCacheKey([this] { return QStringLiteral("%1 %2").arg(int(appearanceOf(this))).arg(liveAmount_); });
  frame_ = frame;
  liveAmount_ = live_.phase() == LiveLink::Phase::live ? 1 : 0;
  connect(&live_, &LiveLink::phaseChanged, this, &VerticalMonitor::followPhase);
  // The tall picture is rendered only while someone watches it.
  keepAlive_ = new QTimer(this);
  keepAlive_->setInterval(kKeepAliveMs);
  connect(keepAlive_, &QTimer::timeout, this, [this] { output_.keepAlive(); });
}

void VerticalMonitor::showEvent(QShowEvent*) {
  output_.keepAlive();
  keepAlive_->start();
}

void VerticalMonitor::hideEvent(QHideEvent*) { keepAlive_->stop(); }

void VerticalMonitor::setOffline(std::optional<Offline> offline) {
  const bool same = offline.has_value() == offline_.has_value() &&
                    (!offline || (offline->title == offline_->title && offline->action == offline_->action));
  if (same) {
    if (offline_) offline_->act = std::move(offline->act);  // the newest way out, also when nothing shows new
    return;
  }
  offline_ = std::move(offline);
  // Its own click may be what changed the notice: the old button goes once that returns.
  if (button_) {
    button_->hide();
    button_->deleteLater();
  }
  button_ = nullptr;
  if (offline_ && !offline_->action.isEmpty()) {
    button_ = new HeaderButton(offline_->action, gfx::symbol("video.fill"), true, this);
    connect(button_, &QAbstractButton::clicked, this, [this] {
      if (offline_ && offline_->act) offline_->act();
    });
    button_->show();
  }
  // The notice replaces the picture: the hidden view lets its buffer go.
  view_->setVisible(!offline_);
  notice_->setVisible(offline_.has_value());
  notice_->update();
  frame_->raise();
  placeButton();
}

void VerticalMonitor::followPhase() {
  const double target = live_.phase() == LiveLink::Phase::live ? 1 : 0;
  animate(this, "live", liveAmount_, target, StudioMotion::snappy, [this](const QVariant& v) {
    liveAmount_ = v.toDouble();
    frame_->update();
  });
}

void VerticalMonitor::resizeEvent(QResizeEvent*) {
  const QRect all = rect();
  for (QWidget* w : {static_cast<QWidget*>(view_), notice_, frame_}) w->setGeometry(all);
  view_->setMask(roundedMask(all.size(), kRadius));
  frame_->raise();
  placeButton();
}

// The notice's block: icon, title and explanation, wrapped to the monitor.
double VerticalMonitor::noticeBottom() const {
  const double textWidth = std::max(40.0, width() - 32.0);
  const double top = height() / 2.0 - 64 + 48 + 12;
  const QString title = noticeTitle();
  const QRectF t = QFontMetricsF(gfx::uiFont(kTitlePx, gfx::UiWeight::semibold))
                       .boundingRect(QRectF(0, 0, textWidth, 40), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, title);
  const QRectF d = QFontMetricsF(gfx::uiFont(kTextPx))
                       .boundingRect(QRectF(0, 0, textWidth, 60), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                                     localized("Kamera açılınca dikey yayın burada belirir."));
  return top + t.height() + 4 + d.height();
}

void VerticalMonitor::placeButton() {
  if (!button_) return;
  const QSize size = button_->sizeHint().boundedTo(QSize(std::max(0, width() - 24), button_->sizeHint().height()));
  button_->setGeometry((width() - size.width()) / 2, int(std::ceil(noticeBottom() + 16)), size.width(), size.height());
  button_->raise();
}

void VerticalMonitor::paintNotice(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  look::fillRounded(p, box, kRadius, Palette::raised.in(a));
  // Icon, title and one line of explanation, as one block in the middle; the
  // texts wrap within the narrow monitor.
  const double textWidth = std::max(40.0, box.width() - 32);
  const QRectF circle(box.center().x() - 24, box.center().y() - 64, 48, 48);
  p.setPen(Qt::NoPen);
  p.setBrush(Palette::primary(a, 0.05));
  p.drawEllipse(circle);
  const double side = gfx::symbolBoxForText(18);
  gfx::drawSymbol(p, QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side),
                  gfx::symbol("video.slash.fill"), Palette::primary(a, 0.6), gfx::UiWeight::medium);
  p.setFont(gfx::uiFont(kTitlePx, gfx::UiWeight::semibold));
  p.setPen(Palette::primary(a));
  const QRectF title(box.center().x() - textWidth / 2, circle.bottom() + 12, textWidth, 40);
  // Without a title (the landscape monitor beside it has it) the line comes under the icon.
  double below = title.top();
  if (!noticeTitle().isEmpty()) {
    QRectF used;
    p.drawText(title, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, noticeTitle(), &used);
    below = used.bottom() + 4;
  }
  p.setFont(gfx::uiFont(kTextPx));
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(title.left(), below, textWidth, 60), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
             localized("Kamera açılınca dikey yayın burada belirir."));
}

void VerticalMonitor::paintFrame(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  // Idle: white at 0.1 (dark) or nothing (light), 1 wide; live: the live red at 0.7, 1.5 wide.
  const double t = std::clamp(liveAmount_, 0.0, 1.0);
  const QColor idle(255, 255, 255, a == Appearance::dark ? 26 : 0);
  QColor red = Palette::live();
  red.setAlphaF(0.7f);
  const QColor colour = QColor::fromRgbF(float(idle.redF() + (red.redF() - idle.redF()) * t),
                                         float(idle.greenF() + (red.greenF() - idle.greenF()) * t),
                                         float(idle.blueF() + (red.blueF() - idle.blueF()) * t),
                                         float(idle.alphaF() + (red.alphaF() - idle.alphaF()) * t));
  if (colour.alpha() == 0) return;
  look::strokeInside(p, box, kRadius, colour, 1 + 0.5 * t);
}

}  // namespace pellavo
