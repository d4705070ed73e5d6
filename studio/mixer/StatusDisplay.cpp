/*
 * Turns the master level and the channels' settings into one word with a lamp. While the widget is
 * shown, a timer calls tick four times a second, which turns the held peak into a band; signals
 * from the audio center and its channels report the other changes. Both ways end in restyle, and
 * the tooltip, the width and the painting each ask status() afresh, so they follow the same state.
 */
#include "studio/mixer/StatusDisplay.h"

#include "audio/engine/AudioCenter.h"
#include "studio/mixer/MixerMath.h"
#include "studio/mixer/MixerPaint.h"
#include "studio/widgets/Contrast.h"
#include "engine/switcher/SwitcherTimers.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QPainter>

namespace pellavo {

StatusDisplay::StatusDisplay(AudioCenter& ac, SwitcherTimers& timers, QWidget* parent)
    : QWidget(parent), ac_(ac), timers_(timers) {
  setFixedHeight(22);
  connect(&ac_, &AudioCenter::masterMutedChanged, this, &StatusDisplay::restyle);
  connect(&ac_, &AudioCenter::channelsChanged, this, &StatusDisplay::watchChannels);
  watchChannels();
}

void StatusDisplay::watchChannels() {
  // The old connections go first: a channel that stays in the list would otherwise call restyle
  // twice for one change.
  for (const auto& c : watched_) disconnect(c);
  watched_.clear();
  for (AudioChannel* ch : ac_.channels()) {
    watched_ << connect(ch, &AudioChannel::settingsChanged, this, &StatusDisplay::restyle);
    watched_ << connect(ch, &AudioChannel::availableChanged, this, &StatusDisplay::restyle);
  }
  restyle();
}

StatusDisplay::~StatusDisplay() {
  // The timer's callback holds `this`, so it must not outlast the widget; `timers_` therefore has
  // to outlive the widget too.
  if (timer_) timers_.cancel(timer_);
}

StatusDisplay::Status StatusDisplay::bandStatus(int band) {
  switch (band) {
    case 1:
      return {localized("KISIK"), localized("Ses biraz kısık. Mikrofona yaklaş ya da kaynağın faderını yükselt."),
              [](Appearance a) { return Palette::warning.in(a); }};
    case 2:
      return {localized("SES İYİ"), localized("Ses düzeyi iyi: konuşurken ibre yeşilde kalıyor."),
              [](Appearance a) { return Palette::mixerGreen.in(a); }};
    case 3:
      return {localized("ÇOK YÜKSEK"), localized("Ses çok yüksek, bozulabilir. Kaynağın faderını biraz indir."),
              [](Appearance) { return Palette::live(); }};
    default:
      return {localized("SES YOK"),
              localized("Ses gelmiyor. Konuşmayı dene; ibre kıpırdamıyorsa doğru mikrofonun açık olduğuna bak."),
              [](Appearance a) { return Palette::primary(a, 0.4); }};
  }
}

StatusDisplay::Status StatusDisplay::status() const {
  // The first match wins: a muted master with no open source reads as muted, and the band counts
  // only when neither case applies.
  if (ac_.masterMuted())
    return {localized("SESSİZDE"), localized("Yayın sessizde: izleyiciler hiçbir şey duymuyor."),
            [](Appearance) { return Palette::live(); }};
  bool open = false;
  for (const AudioChannel* ch : ac_.channels()) open = open || (ch->settings().enabled && ch->available());
  // An empty channel list also ends here.
  if (!open)
    return {localized("KAYNAK YOK"), localized("Açık kaynak yok: en az bir mikrofonun güç düğmesine bas."),
            [](Appearance a) { return Palette::warning.in(a); }};
  return bandStatus(band_);
}

void StatusDisplay::tick() {
  // The band follows the held peak under a mute as well, so the right word stands ready when the
  // mute ends.
  held_ = mixer::holdStep(held_, ac_.masterPeakDb());
  const int band = mixer::statusBand(held_);
  if (band == band_) return;
  band_ = band;
  restyle();
}

void StatusDisplay::restyle() {
  setToolTip(status().help);
  // The label's width feeds sizeHint, so the layout has to ask again.
  updateGeometry();
  update();
}

void StatusDisplay::showEvent(QShowEvent*) {
  // A second show without a hide between keeps the one timer; 0 means none runs.
  if (!timer_) timer_ = timers_.every(0.25, [this] { tick(); });
}

void StatusDisplay::hideEvent(QHideEvent*) {
  if (timer_) timers_.cancel(timer_);
  timer_ = 0;
}

namespace {
QFont statusFont() {
  QFont f(QStringLiteral("DejaVu Sans Mono"));
  f.setPixelSize(11);
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
  return f;
}
}  // namespace

QSize StatusDisplay::sizeHint() const {
  const double w = QFontMetricsF(statusFont()).horizontalAdvance(status().label);
  // 12 is the lamp and its gap, 6 + 6 as painted; 20 leaves 10 on either side. A label 50.3 wide
  // asks for 51 + 32 = 83.
  return {int(std::ceil(w)) + 20 + 12, 22};
}

void StatusDisplay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box = rect();
  look::fillRounded(p, box, 5, Palette::slot.in(a));
  mixer::edge(p, box, 5, Palette::primary(a, 0.08));
  const Status s = status();
  const QColor c = s.colour(a);
  const QFont f = statusFont();
  const double w = QFontMetricsF(f).horizontalAdvance(s.label);
  const double total = 6 + 6 + w;
  double x = box.center().x() - total / 2;
  look::fillRounded(p, QRectF(x, box.center().y() - 3, 6, 6), 3, c);
  p.setFont(f);
  // The face is darker than the page in the light look: the word is moved as
  // far as it must be to read on it, the lamp keeps the status colour.
  p.setPen(readableOn(c, Palette::slot.in(a)));
  p.drawText(QRectF(x + 12, 0, w + 2, box.height()), Qt::AlignLeft | Qt::AlignVCenter, s.label);
}

}  // namespace pellavo
