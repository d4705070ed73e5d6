/*
 * Builds the master column from top to bottom and keeps it in step with the engine. Control
 * callbacks write to AudioCenter, and its change signals lead back to refresh, which reads the
 * values anew and sets every control from them; a click therefore shows its effect only once the
 * engine reports it. Peaks take another way, pulled by the meter through its own callback. Changes
 * of the device list go to refillPicker. The constructor ends by calling both functions, which
 * dereference the child pointers, so all children must exist by then.
 */
#include "studio/mixer/MasterStrip.h"

#include "audio/engine/AudioCenter.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/mixer/Fader.h"
#include "studio/mixer/Knob.h"
#include "studio/mixer/KnobCell.h"
#include "studio/mixer/LEDMeter.h"
#include "studio/mixer/MixerMath.h"
#include "studio/mixer/MixerPaint.h"
#include "studio/mixer/MixerRule.h"
#include "studio/mixer/MixerText.h"
#include "studio/mixer/PadButton.h"
#include "studio/mixer/StatusDisplay.h"
#include "platform/gfx/ShortcutText.h"
#include "support/Localized.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace pellavo {

namespace {

// The limiter's switch: a lamp, its name and, while it limits, by how much.
class LimiterButton : public PressButton {
 public:
  // Holds no copy of the limiter's state: each paint reads the engine, so a change needs just an
  // update(). The AudioCenter is kept by reference and must outlive the button.
  LimiterButton(AudioCenter& ac, QWidget* parent) : PressButton(0.97, parent), ac_(ac) {
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(localized("Ses bir anda yükselirse bozulmadan sınırlanır. Açık kalması önerilir. Yanındaki sayı, o an "
                         "ne kadar sınırladığıdır."));
  }
  // Has no value while the limiter is off or the reduction is no deeper than 0.5 dB. Both
  // paintLabel and MasterStrip::limiterDetail use it, so the painted number and the reported one
  // follow the same rule.
  std::optional<QString> detail() const {
    return ac_.limiter() ? mixer::reductionText(ac_.masterReductionDb()) : std::nullopt;
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    const bool on = ac_.limiter();
    look::fillRounded(p, box, 7, Palette::primary(a, on ? 0.08 : 0.04));
    mixer::edge(p, box, 7, Palette::primary(a, 0.1));
    const double cy = box.center().y();
    look::fillRounded(p, QRectF(10, cy - 3.5, 7, 7), 3.5, on ? Palette::on() : Palette::primary(a, 0.16));
    p.setFont(gfx::uiFont(11, gfx::UiWeight::semibold));
    p.setPen(on ? Palette::primary(a) : Palette::secondary(a));
    // The lamp ends at 17, so the name starts 6 points after it; the width leaves 10 points free
    // at the right, the same margin the number keeps.
    p.drawText(QRectF(23, 0, box.width() - 33, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
               localized("Patlama Koruması"));
    if (const auto d = detail()) {
      const QFont f = gfx::uiFont(10, gfx::UiWeight::bold);
      p.setFont(f);
      p.setPen(Palette::warning.in(a));
      gfx::drawDigitText(p, QRectF(0, 0, box.width() - 10, box.height()), Qt::AlignRight | Qt::AlignVCenter, *d);
    }
  }

 private:
  AudioCenter& ac_;
};

// A height of 0 leaves the section free to grow, as the meter and fader section does.
QWidget* fixedSection(QWidget* parent, int height) {
  auto* w = new QWidget(parent);
  if (height > 0) w->setFixedHeight(height);
  return w;
}

}  // namespace

// The callbacks capture ac by reference, so the engine has to outlive the strip. Labels whose text
// depends on the engine are built empty and filled by the refresh at the end.
MasterStrip::MasterStrip(AudioCenter& ac, SwitcherTimers& timers, QWidget* parent) : QWidget(parent), ac_(ac) {
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto secondary = [](Appearance a) { return Palette::secondary(a); };

  // 1. What the broadcast hears.
  QWidget* head = fixedSection(this, 62);
  auto* headColumn = new QVBoxLayout(head);
  headColumn->setContentsMargins(0, 0, 0, 0);
  headColumn->setSpacing(6);
  headColumn->addStretch(1);
  auto* caption = new MixerText(localized("YAYINA GİDEN SES"), 10, gfx::UiWeight::bold, secondary, head);
  caption->setLetterSpacing(0.9);
  caption->setAlignment(Qt::AlignCenter);
  headColumn->addWidget(caption);
  status_ = new StatusDisplay(ac, timers, head);
  headColumn->addWidget(status_, 0, Qt::AlignHCenter);
  headColumn->addStretch(1);
  column->addWidget(head);
  column->addWidget(new MixerRule(Qt::Horizontal, this));

  // 2. Meter and fader.
  QWidget* level = fixedSection(this, 0);
  auto* levelColumn = new QVBoxLayout(level);
  levelColumn->setContentsMargins(0, 14, 0, 10);
  levelColumn->setSpacing(8);
  auto* pair = new QWidget(level);
  // The pair's height stays between 150 and 330, whatever the window's height.
  pair->setMinimumHeight(150);
  pair->setMaximumHeight(330);
  auto* row = new QHBoxLayout(pair);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addStretch(1);
  // While muted the meter is fed -90 dB in place of the peak.
  meter_ = new LEDMeter([&ac] { return ac.masterMuted() ? -90.0f : ac.masterPeakDb(); }, !ac.masterMuted(), 2, pair);
  row->addWidget(meter_);
  // Covers -60 to +12 dB. A drag writes the gain straight to the engine; the number below the
  // fader follows through refresh.
  fader_ = new Fader(ac.masterGainDb(), -60, 12, [&ac](float db) { ac.setMasterGainDb(db); }, pair);
  row->addWidget(fader_);
  row->addStretch(1);
  // The stretch and the pair have equal factors and share the free height. Once the pair reaches
  // its maximum, the rest goes above it, so it stays next to the gain text.
  levelColumn->addStretch(1);
  levelColumn->addWidget(pair, 1);
  gain_ = new MixerText(QString(), 11, gfx::UiWeight::semibold, secondary, level);
  gain_->setAlignment(Qt::AlignCenter);
  // Equal digit cells keep the centred number from shifting sideways as its digits change during a
  // drag.
  gain_->setDigits(true);
  levelColumn->addWidget(gain_);
  // The one section with a stretch factor: it takes the height the fixed sections and rules leave
  // over.
  column->addWidget(level, 1);
  column->addWidget(new MixerRule(Qt::Horizontal, this));

  // 3. Mute all.
  QWidget* muteSection = fixedSection(this, 46);
  auto* muteRow = new QHBoxLayout(muteSection);
  muteRow->setContentsMargins(12, 0, 12, 0);
  mute_ = new PadButton(QString(), gfx::symbol("mic.slash.fill"), Palette::liveFill(), false, muteSection);
  mute_->setMotion(StudioMotion::snappy);  // the mute-all flips on the studio's spring
  mute_->setToolTip(localized("Tüm yayın sesini kapat / aç (%@)", linuxShortcutText(QStringLiteral("⇧⌘M"))));
  // Only asks the engine to toggle; the pad's title and lit state are set in refresh.
  connect(mute_, &QAbstractButton::clicked, this, [&ac] { ac.toggleMasterMute(); });
  muteRow->addWidget(mute_);
  column->addWidget(muteSection);
  column->addWidget(new MixerRule(Qt::Horizontal, this));

  // 4. Limiter.
  QWidget* limiter = fixedSection(this, 142);
  auto* limiterColumn = new QVBoxLayout(limiter);
  limiterColumn->setContentsMargins(12, 12, 12, 0);
  limiterColumn->setSpacing(7);
  limiterButton_ = new LimiterButton(ac, limiter);
  // Reads the limiter at the moment of the click, so the toggle starts from the engine's current
  // value.
  connect(limiterButton_, &QAbstractButton::clicked, this, [&ac] { ac.setLimiter(!ac.limiter()); });
  limiterColumn->addWidget(limiterButton_);
  auto* note = new MixerText(localized("Ses bir anda yükselirse bozulmadan sınırlanır"), 10.5,
                             gfx::UiWeight::regular, secondary, limiter);
  note->setWrap(true);
  // setAlignment replaces the whole alignment, so the top alignment that setWrap chose has to be
  // given again.
  note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  limiterColumn->addWidget(note);
  limiterColumn->addStretch(1);
  column->addWidget(limiter);
  column->addWidget(new MixerRule(Qt::Horizontal, this));

  // 5. Listening.
  QWidget* listen = fixedSection(this, 122);
  auto* listenRow = new QHBoxLayout(listen);
  listenRow->setContentsMargins(6, 0, 10, 0);
  listenRow->setSpacing(4);
  // The knob works in 0…1 and the engine in dB, so both directions go through MixerMath. The reset
  // position 40/46, about 0.87, converts back to 46 * 40/46 - 40 = 0 dB.
  headphoneKnob_ = new Knob(mixer::headphoneKnob(ac.monitorGainDb()), std::nullopt, mixer::kHeadphoneReset, 40,
                            [&ac](double v) { ac.setMonitorGainDb(mixer::headphoneDb(v)); });
  // The knob is the level of what "Kendini dinle" sends to the headphones beside it: one name for that thing.
  headphones_ = new KnobCell(localized("Düzey"), QString(),
                             localized("Kulaklığındaki ses düzeyi. Çift tıkla: normale dön."), std::nullopt,
                             headphoneKnob_, listen);
  headphones_->setFixedWidth(66);
  listenRow->addWidget(headphones_, 0, Qt::AlignTop);
  headphoneBox_ = new QWidget(listen);
  headphoneBox_->setToolTip(localized("Yayına giden sesi kulaklığından duyarsın. Hoparlör seçme: mikrofon sesi geri "
                                      "toplar ve yankı yapar."));
  auto* pick = new QVBoxLayout(headphoneBox_);
  pick->setContentsMargins(0, 12, 0, 0);
  pick->setSpacing(5);
  auto* listenCaption = new MixerText(localized("KENDİNİ DİNLE"), 9.5, gfx::UiWeight::bold, secondary, headphoneBox_);
  listenCaption->setLetterSpacing(0.6);
  pick->addWidget(listenCaption);
  picker_ = new QComboBox(headphoneBox_);
  picker_->setFont(gfx::uiFont(11));
  picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  pick->addWidget(picker_);
  pick->addStretch(1);
  // activated fires on the user's choice and not when code sets the index, so refresh and
  // refillPicker can move the selection without writing the device back to the engine.
  connect(picker_, &QComboBox::activated, this, [this](int index) {
    ac_.setMonitorUIDText(picker_->itemData(index).toString());
  });
  listenRow->addWidget(headphoneBox_, 1);
  column->addWidget(listen);

  // One loop serves these signals because they share a member pointer type; a signal with other
  // parameters needs its own connect. The reduction is among them, so refresh also runs each time
  // the limiter's reduction changes and should stay cheap.
  for (auto signal : {&AudioCenter::masterMutedChanged, &AudioCenter::masterGainDbChanged,
                      &AudioCenter::limiterChanged, &AudioCenter::masterReductionDbChanged,
                      &AudioCenter::monitorUIDChanged, &AudioCenter::monitorGainDbChanged})
    connect(&ac_, signal, this, &MasterStrip::refresh);
  connect(&ac_, &AudioCenter::outputDevicesChanged, this, &MasterStrip::refillPicker);
  refillPicker();
  refresh();
}

std::optional<QString> MasterStrip::limiterDetail() const {
  // The cast holds because the constructor is the one place that sets limiterButton_, and it
  // stores a LimiterButton. That type is local to this source, so the header knows the button as a
  // PressButton.
  return static_cast<LimiterButton*>(limiterButton_)->detail();
}

void MasterStrip::refillPicker() {
  // Rebuilding moves the index several times: clear takes it to -1, the first item to 0, and the
  // last line to the chosen device. The blocker keeps these steps silent.
  const QSignalBlocker quiet(picker_);
  picker_->clear();
  picker_->addItem(localized("Kapalı"), QString());
  for (const AudioDevice& d : ac_.outputDevices()) picker_->addItem(d.name, d.uid);
  // findData gives -1 when the engine's device is not in the list, and the box then shows no
  // entry; the engine's setting is left alone.
  picker_->setCurrentIndex(picker_->findData(ac_.monitorUIDText()));
}

// Sets everything from the engine whichever signal called it, so it can run at any time and
// repeatedly with the same result.
void MasterStrip::refresh() {
  const bool muted = ac_.masterMuted();
  meter_->setActive(!muted);
  fader_->setDb(ac_.masterGainDb());
  const float g = ac_.masterGainDb();
  gain_->setText(mixer::gainText(g));
  // Each lambda has its own type, so both branches are wrapped in MixerText::Colour to give the
  // conditional one common type.
  gain_->setColour(mixer::gainIsNormal(g) ? MixerText::Colour([](Appearance a) { return Palette::secondary(a); })
                                          : MixerText::Colour([](Appearance a) { return Palette::primary(a); }));
  mute_->setOn(muted);
  mute_->setTitle(muted ? localized("YAYIN SESSİZDE") : localized("TÜMÜNÜ SUSTUR"));
  // The button reads the limiter and its reduction itself while painting.
  limiterButton_->update();
  const bool listening = ac_.monitorUID().has_value();
  const double level = std::round(double(ac_.monitorGainDb())) + 0.0;  // no "−0"
  // The sign is written separately, hence the absolute value: -12.4 rounds to -12 and reads "−12
  // dB", while 0.3 and -0.3 both read "+0 dB".
  headphones_->setValueText(listening ? (level >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) +
                                            QString::number(std::abs(level), 'f', 0) + QStringLiteral(" dB")
                                      : localized("Kapalı"));
  headphoneKnob_->setValue(mixer::headphoneKnob(ac_.monitorGainDb()));
  headphoneKnob_->setEnabled(listening);
  auto* effect = headphoneKnob_->graphicsEffect();
  // The effect's presence serves as the dimmed flag, so repeated calls neither stack nor recreate
  // it. The knob owns its effect, and setting a null one deletes it.
  if (!listening && !effect) {
    auto* dim = new QGraphicsOpacityEffect(headphoneKnob_);
    dim->setOpacity(0.35);
    headphoneKnob_->setGraphicsEffect(dim);
  } else if (listening && effect) {
    headphoneKnob_->setGraphicsEffect(nullptr);
  }
  const QSignalBlocker quiet(picker_);
  // Puts the selection back to what the engine holds, also when the device was changed elsewhere.
  picker_->setCurrentIndex(picker_->findData(ac_.monitorUIDText()));
}

void MasterStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::primary(appearanceOf(this), 0.05));
}

}  // namespace pellavo
