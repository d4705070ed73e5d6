/*
 * Shows one microphone channel as a card: a head with symbol, name and power switch, and below it
 * a meter and a gain slider that appear only while the channel is enabled. User input copies the
 * channel's settings, changes one field and passes them to AudioCenter::changeSettings. The
 * channel's settingsChanged signal leads back to refresh, which sets the controls from the stored
 * settings. Symbol, name and meter read the channel through callbacks instead.
 */
#include "studio/sidepanel/SimpleMicCard.h"

#include "audio/engine/AudioCenter.h"
#include "studio/mixer/MixerMath.h"
#include "studio/widgets/MeterBar.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioCard.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/sidepanel/SideGlyph.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {
const StudioCardModifier kCard{12, true, std::nullopt};

// The stock slider's behaviour in the studio's look: a capsule groove, the
// part below the knob in ink, a white knob.
class GainSlider : public QSlider {
 public:
  explicit GainSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) { setFixedHeight(16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const double knob = 14;
    // The knob's centre runs from 7 px to width - 7, so the groove is inset by half a knob. At
    // width 114 the span is 100; halfway, the handle starts at 50, its centre is at 57 and the ink
    // ends there too.
    const double span = std::max(1.0, width() - knob);
    // An empty range would divide by zero, so the knob then rests at the left end.
    const double f = maximum() > minimum() ? double(value() - minimum()) / (maximum() - minimum()) : 0;
    const QRectF groove(knob / 2, height() / 2.0 - 2, span, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, 0.14 / 0.85));
    p.drawRoundedRect(groove, 2, 2);
    p.setBrush(Palette::ink.in(a, 0.85));
    p.drawRoundedRect(QRectF(groove.left(), groove.top(), span * f, 4), 2, 2);
    const QRectF handle(span * f, height() / 2.0 - knob / 2, knob, knob);
    // A faint dark disc half a pixel lower shows around the slightly smaller white one as a soft
    // edge.
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(handle.translated(0, 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(handle.adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

}  // namespace

SimpleMicCard::SimpleMicCard(AudioChannel* channel, AudioCenter& ac, QWidget* parent)
    : QWidget(parent), ch_(channel), ac_(ac) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(9);

  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  // The callbacks capture this weak pointer, which turns null if the channel is destroyed before
  // the card: the symbol then shows as off and the name is empty.
  QPointer<AudioChannel> ch = channel;
  head->addWidget(new SideGlyph(
      [ch](Appearance a) {
        const bool on = ch && ch->settings().enabled;
        return GlyphLook{on ? gfx::symbol("mic.fill") : gfx::symbol("mic"),
                         on ? QColor::fromRgbF(0, 0, 0, 0.8f) : Palette::secondary(a),
                         on ? Palette::success.in(a) : Palette::primary(a, 0.07 / 0.85)};
      },
      13, gfx::UiWeight::semibold, QSize(30, 30), this));
  head->addWidget(new SideText([ch] { return ch ? ch->name() : QString(); },
                               [](Appearance a) { return Palette::primary(a); },
                               gfx::uiFont(12.5, gfx::UiWeight::semibold), this),
                  1);
  power_ = new SwitchRow(QString(), this);
  power_->setCheckable(true);
  power_->setFixedWidth(power_->sizeHint().width());
  head->addWidget(power_);
  column->addLayout(head);

  level_ = new QWidget(this);
  auto* levelColumn = new QVBoxLayout(level_);
  levelColumn->setContentsMargins(0, 0, 0, 0);
  levelColumn->setSpacing(6);
  MeterBarLook look;
  look.floor = -60;
  look.color = Palette::on();
  look.hotAbove = -6;
  look.adaptiveHot = Palette::warning;
  look.track = 0.08;
  look.minFill = 6;
  look.signal = 0.02;
  look.animation = 0.05;
  // A destroyed channel reads as -90 dB, below the look's floor of -60.
  meter_ = new MeterBar([ch]() -> float { return ch ? ch->liveLevelDb() : -90.0f; }, look, level_);
  meter_->setFixedHeight(5);
  levelColumn->addWidget(meter_);
  auto* gainRow = new QHBoxLayout;
  gainRow->setSpacing(8);
  auto speaker = [this](const char* name) {
    const QString symbol = QString::fromLatin1(name);
    return new SideGlyph([symbol](Appearance a) { return GlyphLook{symbol, Palette::tertiary(a), std::nullopt}; },
                         9.5, gfx::UiWeight::regular, QSize(13, 13), level_);
  };
  gainRow->addWidget(speaker("speaker.fill"));
  gain_ = new GainSlider(level_);
  gain_->setRange(0, kSliderSteps);
  gain_->setFocusPolicy(Qt::NoFocus);
  gainRow->addWidget(gain_, 1);
  gainRow->addWidget(speaker("speaker.wave.3.fill"));
  levelColumn->addLayout(gainRow);
  column->addWidget(level_);

  // clicked comes from user input and not from setChecked, so refresh cannot trigger another write
  // here. Starting from a copy of the current settings keeps the other fields.
  connect(power_, &QAbstractButton::clicked, this, [this](bool on) {
    if (!ch_) return;
    ChannelSettings s = ch_->settings();
    s.enabled = on;
    ac_.changeSettings(ch_, s);
  });
  // Only a move of the slider writes the gain; showing a gain outside the
  // slider's span leaves it as it is.
  connect(gain_, &QSlider::sliderMoved, this, [this](int v) { moveGainTo(double(v) / kSliderSteps); });
  // Covers slider actions other than a drag, such as page steps. Qt emits actionTriggered before
  // the slider takes its new value, so the read is queued until afterwards; with `this` as
  // context, the call is dropped if the card is destroyed first.
  connect(gain_, &QSlider::actionTriggered, this, [this](int action) {
    if (action != QAbstractSlider::SliderMove)
      QMetaObject::invokeMethod(this, [this] { moveGainTo(double(gain_->value()) / kSliderSteps); }, Qt::QueuedConnection);
  });
  connect(channel, &AudioChannel::settingsChanged, this, [this] { refresh(); });
  refresh();
}

// Asks for the block's own hidden flag, so the answer holds even while the card itself is not on
// screen.
bool SimpleMicCard::showsLevel() const { return !level_->isHidden(); }

void SimpleMicCard::moveGainTo(double position) {
  if (!ch_) return;
  ChannelSettings s = ch_->settings();
  s.gainDb = mixer::gainFromPosition(position);
  ac_.changeSettings(ch_, s);
}

void SimpleMicCard::refresh() {
  if (!ch_) return;
  const ChannelSettings& s = ch_->settings();
  power_->setChecked(s.enabled);
  level_->setVisible(s.enabled);
  // During a drag the knob stays with the pointer instead of being set back to the stored gain.
  if (!gain_->isSliderDown()) {
    // Blocks the slider's signals only; the knob still moves and repaints.
    const QSignalBlocker quiet(gain_);
    gain_->setValue(int(std::lround(mixer::positionFromGain(s.gainDb) * kSliderSteps)));
  }
  // Repainting the card also repaints the children over it, so the symbol and the name query their
  // callbacks again.
  update();
}

void SimpleMicCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  kCard.paintFill(p, QRectF(rect()), a);
  kCard.paintBorder(p, QRectF(rect()), a);
}

}  // namespace pellavo
