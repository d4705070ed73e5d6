/*
 * Watches the master mute and the microphone levels and moves a small card in or out to match. A
 * mute change reaches follow(), which starts or stops the timer; each timeout runs tick(), which
 * decides whether the card should show, and showCard() turns a changed decision into an animation.
 * The animation's value goes through pose() into appear_, which paintEvent() reads to place the
 * card. lastLoud_ and wasTalking_ carry the talk history from one tick to the next.
 */
#include "live/desk/MutedTalkCallout.h"

#include "audio/engine/AudioCenter.h"
#include "live/desk/DeskViews.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/StudioMotion.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "platform/gfx/ShortcutText.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {

bool MutedTalkCallout::forcedBySnapshot() { return uiSnapshotOptions().contains(QStringLiteral("mutedtalk")); }

bool MutedTalkCallout::talking(const AudioCenter& ac) {
  for (const AudioChannel* ch : ac.channels())
    if (!ch->isSystem && !ch->guest && ch->settings().enabled && ch->peakDb > kTalkAbove) return true;
  return false;
}

MutedTalkCallout::MutedTalkCallout(AudioCenter& ac, bool forced, std::function<QDateTime()> clock, QWidget* parent)
    : QWidget(parent), ac_(ac), forced_(forced), now_(std::move(clock)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(10);
  auto* badge = new Surface(13, fixedTone(Palette::live()), this);
  badge->setFixedSize(26, 26);
  auto* inBadge = new QHBoxLayout(badge);
  inBadge->setContentsMargins(0, 0, 0, 0);
  inBadge->addWidget(new SymbolView(QStringLiteral("mic.slash.fill"), 15, fixedTone(Qt::white), QSizeF(26, 26), badge));
  row->addWidget(badge);
  auto* texts = new QWidget(this);
  auto* column = new QVBoxLayout(texts);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  column->addWidget(new DeskLabel(localized("Sessizdesin"), 12, gfx::UiWeight::semibold, primaryTone(), texts));
  column->addWidget(new DeskLabel(localized("Konuşuyorsun ama izleyenler seni duymuyor."), 11, gfx::UiWeight::regular,
                                  secondaryTone(), texts));
  row->addWidget(texts);
  row->addSpacing(8);
  unmute_ = new SolidButton(localized("Sesi Aç"), ControlSize::small, this);
  unmute_->setToolTip(localized("Yayın sesini aç (%@)", linuxShortcutText(QStringLiteral("⇧⌘M"))));
  connect(unmute_, &QAbstractButton::clicked, this, [this] { ac_.setMasterMuted(false); });
  row->addWidget(unmute_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  timer_.setInterval(250);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(this->now()); });
  connect(&ac_, &AudioCenter::masterMutedChanged, this, &MutedTalkCallout::follow);
  hide();
  // The signal reports only later changes, so the state at construction is read here. It comes
  // after hide(), which would otherwise hide a card just shown.
  follow();
}

QDateTime MutedTalkCallout::now() const { return now_ ? now_() : QDateTime::currentDateTimeUtc(); }

void MutedTalkCallout::follow() {
  if (!ac_.masterMuted() && !forced_) {
    // No timeline while the sound is on: no ticks, lastLoud keeps its value.
    timer_.stop();
    // With no earlier reading, the first tick after the next mute cannot count a voice that is
    // already loud as a rise.
    wasTalking_.reset();
    showCard(false);
    return;
  }
  if (!timer_.isActive()) timer_.start();
  tick(now());
}

void MutedTalkCallout::tick(const QDateTime& at) {
  if (!ac_.masterMuted() && !forced_) return;
  bool isTalking = false;
  bool show = false;
  if (forced_) {
    isTalking = show = true;
  } else if (talking(ac_)) {
    isTalking = show = true;
  } else {
    // The hold counts from the rise, not from the last loud reading: after a rise at 10.0 s a
    // quiet tick at 12.75 s still shows the card, one at 13.0 s does not.
    show = lastLoud_ && lastLoud_->msecsTo(at) < static_cast<qint64>(kHoldSeconds * 1000);
  }
  if (wasTalking_ && !*wasTalking_ && isTalking) lastLoud_ = at;
  wasTalking_ = isTalking;
  showCard(show);
}

void MutedTalkCallout::showCard(bool show) {
  // Ticks repeat the same answer four times a second; returning here keeps them from restarting
  // the animation.
  if (show == shown_) return;
  shown_ = show;
  if (show) QWidget::show();
  // It comes up from 6 pt below its place as it fades in, and sinks away the same.
  animate(this, "card", appear_, show ? 1.0 : 0.0, StudioMotion::snappy, [this](const QVariant& v) {
    pose(v.toDouble());
    // shown_ is tested too, because a fade-in can also pass 0 and must not hide the widget.
    if (appear_ == 0 && !shown_) hide();
  });
}

void MutedTalkCallout::pose(double appear) {
  appear_ = appear;
  const double shift = 6 * (1 - std::clamp(appear, 0.0, 1.0));
  const int down = static_cast<int>(std::lround(shift));
  // What the top margin gains the bottom one loses, so the height stays the same: at 0.5 the shift
  // is 3 and the margins are 11 and 5.
  layout()->setContentsMargins(12, 8 + down, 12, 8 - down);
  auto* fade = static_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (appear >= 1) {
    if (fade) setGraphicsEffect(nullptr);
  } else {
    if (!fade) setGraphicsEffect(fade = new QGraphicsOpacityEffect(this));
    fade->setOpacity(std::max(appear, 0.0));
  }
  update();
}

void MutedTalkCallout::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF card = QRectF(rect()).translated(0, 6 * (1 - std::clamp(appear_, 0.0, 1.0)));
  look::fillRounded(p, card, 12, Palette::elevated.in(a));
  look::strokeInside(p, card, 12, Palette::primary(a, 0.12), 1);
}

}  // namespace pellavo
