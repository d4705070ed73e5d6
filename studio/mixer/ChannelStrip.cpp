/*
 * Builds the vertical strip for one audio channel and keeps it in step with that channel. Controls
 * do not store what they change: most edits pass through commit, which alters a copy of the
 * settings, sets it on the channel and has the engine synchronise and save. The channel's signals
 * then lead to refresh, which rewrites the widgets from the channel's state, so changes made
 * elsewhere take the same path. Two animated fractions, one for open and one for the clear-voice
 * key, are the visual state kept here. Popovers and the demo timer refer back to the strip and are
 * released in its destructor.
 */
#include "studio/mixer/ChannelStrip.h"

#include "audio/engine/AudioCenter.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/MotionSteps.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/mixer/AVSyncCenter.h"
#include "studio/mixer/AppExclusionList.h"
#include "studio/mixer/AmountPopover.h"
#include "studio/mixer/ClapSyncPanel.h"
#include "studio/mixer/ClapDemo.h"
#include "studio/mixer/Fader.h"
#include "studio/mixer/Knob.h"
#include "studio/mixer/KnobCell.h"
#include "studio/mixer/LampRow.h"
#include "studio/mixer/LEDMeter.h"
#include "studio/mixer/MixerMath.h"
#include "studio/mixer/MixerPaint.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/TintLabel.h"
#include "studio/mixer/MixerRule.h"
#include "studio/mixer/MixerText.h"
#include "studio/mixer/PadButton.h"
#include "studio/mixer/PowerButton.h"
#include "engine/switcher/SwitcherTimers.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace pellavo {

namespace {

// A full-width key of a strip: a symbol and a title on a rounded rectangle,
// drawn by `look` for the state it reads.
class StripKey : public PressButton {
 public:
  // No border colour means no edge is drawn.
  struct Look {
    QColor fill, content;
    std::optional<QColor> border;
  };
  // The look is a function and not a fixed set of colours, so a repaint picks up a new appearance
  // or state.
  StripKey(QString symbol, double symbolPx, QString title, std::function<Look(Appearance)> look, QWidget* parent)
      : PressButton(0.97, parent), symbol_(std::move(symbol)), symbolPx_(symbolPx), title_(std::move(title)),
        look_(std::move(look)) {
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Look l = look_(appearanceOf(this));
    look::fillRounded(p, box, 7, l.fill);
    if (l.border) mixer::edge(p, box, 7, *l.border);
    const QFont f = gfx::uiFont(11, gfx::UiWeight::semibold);
    const double w = QFontMetricsF(f).horizontalAdvance(title_);
    const double s = gfx::symbolBoxForText(symbolPx_);
    // Symbol, 5 px gap and title are centred as one group, so the left edge is half their joint
    // width from the middle.
    const double x = box.center().x() - (s + 5 + w) / 2;
    gfx::drawSymbol(p, QRectF(x, box.center().y() - s / 2, s, s), symbol_, l.content, gfx::UiWeight::bold);
    p.setFont(f);
    p.setPen(l.content);
    // The extra pixel leaves slack for rounding, so the last letter is not cut.
    p.drawText(QRectF(x + s + 5, 0, w + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
  }

 private:
  QString symbol_;
  double symbolPx_;
  QString title_;
  std::function<Look(Appearance)> look_;
};

// The stripe over a strip's top edge; painted above the sections.
class Stripe : public QWidget {
 public:
  // The stripe lies over the head section, so it lets mouse events through to the controls beneath
  // it.
  Stripe(const ChannelStrip& strip, QWidget* parent) : QWidget(parent), strip_(strip) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), strip_.stripeColour());
  }

 private:
  const ChannelStrip& strip_;
};

// A height of 0 leaves the section free to grow, as the level section does to take the strip's
// spare height.
QWidget* sectionOf(QWidget* parent, int height) {
  auto* w = new QWidget(parent);
  if (height > 0) w->setFixedHeight(height);
  return w;
}

MixerText::Colour secondaryColour() {
  return [](Appearance a) { return Palette::secondary(a); };
}
MixerText::Colour primaryColour() {
  return [](Appearance a) { return Palette::primary(a); };
}

// The title is the key given to localized() when a menu is built; ms is stored as the channel's
// delay.
struct Preset {
  const char* title;
  double ms;
};
constexpr Preset kPresets[] = {
    {"Kablolu kamera: gecikme yok", 0},
    {"GoPro / Insta360 (Wi-Fi): 120 ms", 120},
    {"Sony (kablosuz): 200 ms", 200},
    {"DJI Osmo (kablosuz): 260 ms", 260},
};

}  // namespace

// Lays out five sections from top to bottom and stores them in sections_, where index 0 is the
// head and 1 to 4 are the parts showOpen dims. Texts that depend on state start empty and are
// filled by the refresh at the end, so that call must come after the widgets exist.
ChannelStrip::ChannelStrip(AudioCenter& ac, AVSyncCenter& sync, AudioChannel& ch, SwitcherTimers& timers,
                           AppSource& apps, QWidget* parent)
    : QWidget(parent), ac_(ac), sync_(sync), ch_(ch), timers_(timers), apps_(apps) {
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Head: power, name and status.
  QWidget* head = sections_[0] = sectionOf(this, 62);
  auto* headRow = new QHBoxLayout(head);
  headRow->setContentsMargins(12, 0, 12, 0);
  headRow->setSpacing(10);
  // The switch goes through setPower and not commit, because turning a channel on or off also
  // concerns its input.
  power_ = new PowerButton(ch.settings().enabled, ch.available(), [this](bool on) { setPower(on); }, head);
  headRow->addWidget(power_);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  names->addStretch(1);
  name_ = new MixerText(ch.name(), 12, gfx::UiWeight::semibold, primaryColour(), head);
  name_->setWrap(true);
  name_->setMaxLines(2);
  names->addWidget(name_);
  status_ = new MixerText(QString(), 10.5, gfx::UiWeight::regular, secondaryColour(), head);
  names->addWidget(status_);
  input_ = new QToolButton(head);
  input_->setAutoRaise(true);
  input_->setPopupMode(QToolButton::InstantPopup);
  input_->setToolButtonStyle(Qt::ToolButtonTextOnly);

  input_->setFont(gfx::uiFont(10.5));
  input_->setToolTip(localized("Ses kartında mikrofonun takılı olduğu giriş. Emin değilsen 1+2'de bırak."));
  auto* menu = new QMenu(input_);
  menu->addSection(runningLanguage() == QLatin1String("en") ? QStringLiteral("Input") : QStringLiteral("Giriş"));
  auto* group = new QActionGroup(menu);
  // The position in this array is the value stored in inputMode, so the order must not change.
  const QString modes[3] = {localized("İki giriş birlikte (1+2)"), localized("Yalnız giriş 1"),
                            localized("Yalnız giriş 2")};
  for (int m = 0; m < 3; ++m) {
    QAction* a = menu->addAction(modes[m]);
    a->setCheckable(true);
    a->setData(m);
    group->addAction(a);
    connect(a, &QAction::triggered, this, [this, m] { commit([m](ChannelSettings& s) { s.inputMode = m; }); });
  }
  // The ticks are set just before the menu opens, as the mode may have changed elsewhere. An
  // out-of-range mode is clamped: 5 would tick the last entry.
  connect(menu, &QMenu::aboutToShow, this, [this, group] {
    const int mode = std::clamp(ch_.settings().inputMode, 0, 2);
    for (QAction* a : group->actions()) a->setChecked(a->data().toInt() == mode);
  });
  input_->setMenu(menu);
  names->addWidget(input_, 0, Qt::AlignLeft);
  names->addStretch(1);
  headRow->addLayout(names, 1);
  column->addWidget(head);
  column->addWidget(new MixerRule(Qt::Horizontal, this));

  // Level: meter, fader and the gain under them.
  QWidget* level = sections_[1] = sectionOf(this, 0);
  auto* levelColumn = new QVBoxLayout(level);
  levelColumn->setContentsMargins(0, 14, 0, 10);
  levelColumn->setSpacing(8);
  auto* pair = new QWidget(level);
  pair->setMinimumHeight(150);
  pair->setMaximumHeight(330);
  auto* pairRow = new QHBoxLayout(pair);
  pairRow->setContentsMargins(0, 0, 0, 0);
  pairRow->setSpacing(12);
  pairRow->addStretch(1);
  AudioChannel* chp = &ch_;
  // The meter is given a function, so it reads the level from the channel whenever it asks and
  // needs no signal for it.
  meter_ = new LEDMeter([chp] { return chp->liveLevelDb(); }, false, 1, pair);
  pairRow->addWidget(meter_);
  fader_ = new Fader(ch.settings().gainDb, -60, 12,
                     [this](float db) { commit([db](ChannelSettings& s) { s.gainDb = db; }); }, pair);
  pairRow->addWidget(fader_);
  pairRow->addStretch(1);
  // The stretch shares the spare height with the meter and fader, which stop growing at 330 px.
  levelColumn->addStretch(1);
  levelColumn->addWidget(pair, 1);
  gain_ = new MixerText(QString(), 11, gfx::UiWeight::semibold, secondaryColour(), level);
  gain_->setAlignment(Qt::AlignCenter);
  gain_->setDigits(true);
  levelColumn->addWidget(gain_);
  column->addWidget(level, 1);
  column->addWidget(new MixerRule(Qt::Horizontal, this));

  // Mute and listen.
  QWidget* pads = sections_[2] = sectionOf(this, 46);
  auto* padRow = new QHBoxLayout(pads);
  padRow->setContentsMargins(12, 0, 12, 0);
  padRow->setSpacing(6);
  mute_ = new PadButton(localized("SESSİZ"), gfx::symbol("speaker.slash.fill"), Palette::liveFill(), false, pads);
  mute_->setToolTip(localized("Bu kaynağı yayında sustur (kaynak açık kalır)"));
  // The flag is flipped inside the edit, on the settings as they are at that moment, and not on
  // what the button shows.
  connect(mute_, &QAbstractButton::clicked, this, [this] { commit([](ChannelSettings& s) { s.muted = !s.muted; }); });
  padRow->addWidget(mute_);
  listen_ = new PadButton(localized("DİNLE"), gfx::symbol("headphones"), Palette::warning.in(Appearance::dark), true,
                          pads);
  // Listening is not part of the channel's settings, so it goes to the engine directly. The pad
  // lights up when soloChanged brings a refresh.
  connect(listen_, &QAbstractButton::clicked, this, [this] { ac_.toggleSolo(&ch_); });
  padRow->addWidget(listen_);
  column->addWidget(pads);
  column->addWidget(new MixerRule(Qt::Horizontal, this));

  // Processing.
  QWidget* processing = sections_[3] = sectionOf(this, 142);
  auto* proc = new QVBoxLayout(processing);
  // The system sound gets the application key and its line; other channels get the clear-voice key
  // and three lamps. refresh tells the two kinds apart by testing these pointers for null.
  if (ch.isSystem) {
    proc->setContentsMargins(12, 12, 12, 0);
    proc->setSpacing(7);
    appsButton_ = new StripKey(gfx::symbol("app.badge.checkmark"), 10.5, localized("Hariç Uygulamalar"),
                               [](Appearance a) {
                                 return StripKey::Look{Palette::primary(a, 0.08), Palette::primary(a),
                                                       Palette::primary(a, 0.1)};
                               },
                               processing);
    appsButton_->setToolTip(localized("İşaretlediğin uygulamaların sesi yayına gitmez. Görüşme uygulamasını hariç tut "
                                      "ki karşı taraf kendi sesini yankılı duymasın."));
    connect(appsButton_, &QAbstractButton::clicked, this, &ChannelStrip::openApps);
    proc->addWidget(appsButton_);
    appsLine_ = new MixerText(QString(), 10.5, gfx::UiWeight::regular, secondaryColour(), processing);
    appsLine_->setAlignment(Qt::AlignCenter);
    appsLine_->setWrap(true);
    proc->addWidget(appsLine_);
    proc->addStretch(1);
  } else {
    proc->setContentsMargins(12, 12, 12, 0);
    proc->setSpacing(5);
    clear_ = new StripKey(gfx::symbol("sparkles"), 10, localized("Net Konuşma"),
                          [this](Appearance a) {
                            // The ink fills in as the key turns on; its edge goes.
                            const double t = clearAmount_;
                            // The spring can overshoot, so values past 1 also count as fully on.
                            if (t >= 1) return StripKey::Look{Palette::ink.in(a), Palette::inkInverse.in(a), std::nullopt};
                            // Halfway, at 0.5, the edge has opacity 0.15. The clamp matters when
                            // the spring swings below 0, where the edge would otherwise grow
                            // stronger than 0.3.
                            return StripKey::Look{mixed(Palette::ink.in(a, 0.12), Palette::ink.in(a), t),
                                                  mixed(Palette::ink.in(a), Palette::inkInverse.in(a), t),
                                                  Palette::ink.in(a, 0.3 * (1 - std::clamp(t, 0.0, 1.0)))};
                          },
                          processing);
    clear_->setToolTip(localized("Tek dokunuşla temiz konuşma sesi: alttaki üçünü birden, önerilen ayarla açar. Çoğu "
                                 "mikrofon için yeterlidir."));
    connect(clear_, &QAbstractButton::clicked, this, &ChannelStrip::pressClearVoice);
    proc->addWidget(clear_);
    // What sets one lamp apart from the others. `amount` and `apply` translate between the stored
    // setting and the slider's 0 to 1, so they must be inverse to each other; `toggle` flips the
    // flag and leaves the strength alone.
    struct LampSpec {
      QString title, help, note, low, high;
      std::function<double(const ChannelSettings&)> amount;
      std::function<void(ChannelSettings&, double)> apply;
      std::function<void(ChannelSettings&)> toggle;
    };
    // The order is fixed by refresh, which addresses the lamps by index: low cut, gate,
    // compressor.
    const LampSpec specs[3] = {
        {localized("Uğultuyu kes"),
         localized("Klima, fan ve masa titreşimi gibi derin sesleri keser; konuşma sesine dokunmaz."),
         localized("Derin sesler ne kadar kesilsin? Sesin incelirse azalt."), localized("Az"), localized("Çok"),
         [](const ChannelSettings& s) { return mixer::lowCutAmount(s.lowCutHz); },
         [](ChannelSettings& s, double a) { s.lowCutHz = mixer::lowCutHz(a); },
         [](ChannelSettings& s) { s.lowCut = !s.lowCut; }},
        {localized("Arka planı kıs"),
         localized("Sustuğunda klavye ve oda gürültüsü yayına gitmez. Yanındaki ışık, ses geçerken yanar."),
         localized("Ne kadar ses \"arka plan\" sayılsın? Sözlerinin başı kesiliyorsa azalt."), localized("Az"),
         localized("Çok"), [](const ChannelSettings& s) { return mixer::gateAmount(s.gateDb); },
         [](ChannelSettings& s, double a) { s.gateDb = mixer::gateDb(a); },
         [](ChannelSettings& s) { s.gate = !s.gate; }},
        {localized("Sesi dengele"),
         localized("Fısıltıyla yüksek ses arasındaki farkı azaltır; bağırınca ses patlamaz, alçak sesin de duyulur."),
         localized("Yüksek sesler ne kadar bastırılsın?"), localized("Hafif"), localized("Güçlü"),
         [](const ChannelSettings& s) { return mixer::compAmount(s.compDb); },
         [](ChannelSettings& s, double a) { s.compDb = mixer::compDb(a); },
         [](ChannelSettings& s) { s.comp = !s.comp; }},
    };
    for (int i = 0; i < 3; ++i) {
      // The callbacks outlive this constructor while the array does not, so they capture copies.
      const LampSpec spec = specs[i];
      lamps_[i] = new LampRow(
          spec.title, spec.help, [this, toggle = spec.toggle] { commit(toggle); },
          [this, spec]() -> QWidget* {
            // The popover is made when it is asked for, so its slider starts at the amount set at
            // that time.
            return new AmountPopover(spec.title, spec.note, spec.low, spec.high, spec.amount(ch_.settings()),
                                     [this, apply = spec.apply](double a) {
                                       // Capturing by reference is enough because commit runs the
                                       // edit before it returns.
                                       commit([&](ChannelSettings& s) { apply(s, a); });
                                     });
          },
          processing);
      proc->addWidget(lamps_[i]);
    }
    proc->addStretch(1);
  }
  column->addWidget(processing);
  column->addWidget(new MixerRule(Qt::Horizontal, this));

  // Timing: pan and delay.
  QWidget* timing = sections_[4] = sectionOf(this, 122);
  auto* timingRow = new QHBoxLayout(timing);
  timingRow->setContentsMargins(8, 0, 8, 0);
  timingRow->setSpacing(0);
  panKnob_ = new Knob(mixer::panKnob(ch.settings().pan), 0.5, 0.5, 40, [this](double v) {
    commit([v](ChannelSettings& s) { s.pan = mixer::panFromKnob(v); });
  });
  panCell_ = new KnobCell(localized("Sol · Sağ"), QString(),
                          localized("Sesin kulaklığın hangi yanından geleceği. Çoğu yayında ortada kalır. Çift tıkla: "
                                    "ortala."),
                          std::nullopt, panKnob_, timing);
  timingRow->addWidget(panCell_, 1, Qt::AlignTop);
  delayKnob_ = new Knob(mixer::delayKnob(ch.settings().delayMs), std::nullopt, 0, 40, [this](double v) {
    commit([v](ChannelSettings& s) { s.delayMs = mixer::delayFromKnob(v); });
  });
  // This policy turns a right click into the signal connected below. The position arrives in the
  // knob's coordinates, hence the mapping to the screen.
  delayKnob_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(delayKnob_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    showDelayMenu(delayKnob_->mapToGlobal(at));
  });
  std::optional<KnobCell::Action> measure;
  // The system sound and guests get a cell without the measuring action.
  if (offersMeasurement()) measure = KnobCell::Action{localized("Ölç"), [this] { openMeasurement(); }};
  delayCell_ = new KnobCell(localized("Eşleme"), QString(),
                            localized("Kablosuz kamerada görüntü sesten geç gelir. Ölç: kameraya 3 kez el çırp, "
                                      "gecikme kendiliğinden ayarlanır. Ya da çevirip elle ayarla. Sağ tık: hazır "
                                      "değerler."),
                            measure, delayKnob_, timing);
  timingRow->addWidget(delayCell_, 1, Qt::AlignTop);
  column->addWidget(timing);

  stripe_ = new Stripe(*this, this);
  stripe_->raise();

  // The signals can share one list because they have the same signature. Each leads to a full
  // refresh, so none needs code of its own for the part it touches.
  for (auto signal : {&AudioChannel::nameChanged, &AudioChannel::inputCountChanged, &AudioChannel::availableChanged,
                      &AudioChannel::runningChanged, &AudioChannel::settingsChanged, &AudioChannel::soloChanged,
                      &AudioChannel::reductionDbChanged, &AudioChannel::gateOpenChanged})
    connect(&ch_, signal, this, &ChannelStrip::refresh);
  connect(&ac_, &AudioCenter::monitorUIDChanged, this, &ChannelStrip::refreshListenHelp);
  // The input menu's colour is set as a style sheet, which does not follow the window by itself.
  connect(&StudioAppearance::shared(), &StudioAppearance::appearanceChanged, this, &ChannelStrip::refresh);
  refreshListenHelp();
  // This first pass also records the open and clear-voice states without animating them.
  refresh();
  // The demo is tied to one channel id, so a single strip starts it. The filter belongs to the
  // timing section and goes with it.
  if (uiSnapshotOptions().contains(QStringLiteral("clapdemo")) && ch_.id == QLatin1String("demo1"))
    timing->installEventFilter(new ClapDemoTrigger(
        [this] {
          startClapDemo(uiSnapshotOptions().value(QStringLiteral("clapdemo")),
                        uiSnapshotOptions().value(QStringLiteral("clapimg")));
        },
        timing));
}

// The timer's callback captures this strip and must not fire after it is gone. The popovers are
// closed too, as their contents work on this strip's channel.
ChannelStrip::~ChannelStrip() {
  if (demoTimer_) timers_.cancel(demoTimer_);
  if (appsPopover_) appsPopover_->deleteLater();
  if (measurePopover_) measurePopover_->deleteLater();
}

// Enabled is the user's wish and available is the device's state; a channel switched on but
// unplugged is not open.
bool ChannelStrip::isOpen() const { return ch_.settings().enabled && ch_.available(); }

// Derived from three flags and stored nowhere, so switching off any one lamp also turns the key
// off.
bool ChannelStrip::isClearVoice() const {
  const ChannelSettings& s = ch_.settings();
  return s.lowCut && s.gate && s.comp;
}

bool ChannelStrip::offersMeasurement() const { return !ch_.isSystem && !ch_.guest; }

// Listening takes precedence over muting and shows even on a closed strip. Red needs an open one,
// since a closed channel sends nothing that muting could stop.
QColor ChannelStrip::stripeColour() const {
  const Appearance a = appearanceOf(this);
  if (ch_.solo()) return Palette::warning.in(a);
  if (isOpen() && ch_.settings().muted) return Palette::live();
  return Qt::transparent;
}

// The edit works on a copy, so the channel receives one complete change even when several fields
// differ. The channel is set first because the engine's synchronising and saving must find the new
// values.
void ChannelStrip::commit(const std::function<void(ChannelSettings&)>& edit) {
  ChannelSettings s = ch_.settings();
  edit(s);
  ch_.setSettings(s);  // pushes into the processor
  ac_.syncChannels();
  ac_.save();
}

// Differs from commit in the middle step: the engine updates this channel's input in place of
// synchronising the channels.
void ChannelStrip::setPower(bool on) {
  ChannelSettings s = ch_.settings();
  s.enabled = on;
  ch_.setSettings(s);
  ac_.updateChannelInput(&ch_);
  ac_.save();
}

// Pressing a lit key clears the gate and the compressor and leaves the low cut on, which is enough
// to make isClearVoice false. Pressing an unlit one lets the engine apply its voice preset.
void ChannelStrip::pressClearVoice() {
  if (isClearVoice()) commit([](ChannelSettings& s) { s.gate = s.comp = false; });
  else ac_.applyVoicePreset(&ch_);
}

// A set pointer means the popover is open, so a second press does nothing. The closing callback
// clears it and allows the next opening.
void ChannelStrip::openApps() {
  if (appsPopover_ || !appsButton_) return;
  auto* list = new AppExclusionList(ac_, ch_, apps_);
  appsPopover_ = Popover::open(appsButton_, list, Popover::Side::below, [this] { appsPopover_ = nullptr; });
}

// Cancelling comes before the check, so asking again while the panel is open stops the running
// measurement and keeps the panel.
void ChannelStrip::openMeasurement() {
  sync_.cancel();
  if (measurePopover_) return;
  // The panel's callback holds a guarded pointer because the strip may be deleted while the panel
  // still exists.
  QPointer<ChannelStrip> self(this);
  auto* panel = new ClapSyncPanel(ch_, sync_, [self] {
    if (self && self->measurePopover_) self->measurePopover_->dismiss();
  });
  measurePopover_ =
      Popover::open(sections_[4], panel, Popover::Side::above, [this] { measurePopover_ = nullptr; });
}

// Restarts the delayed demo: a pending one is cancelled, and the camera starts at once if an image
// is given, while the phase and the panel follow after 1.5 s.
void ChannelStrip::startClapDemo(const QString& value, const QString& image) {
  if (demoTimer_) timers_.cancel(demoTimer_);
  const bool camera = !image.isEmpty() && startDemoCamera(timers_, image, sync_.frames());
  demoTimer_ = timers_.after(1.5, [this, camera, value] {
    // 0 means that no timer is pending. It is reset first so that neither the destructor nor a
    // restart cancels one that has already fired.
    demoTimer_ = 0;
    AVSyncCenter& sync = sync_;
    AVSyncCenter::Phase phase = clapDemoPhase(value, camera);
    if (auto* done = std::get_if<AVSyncCenter::Done>(&phase)) {
      // The sample result starts from this channel's delay and is set on it as a measurement's is,
      // so the knob shows the delay the message names.
      AVSyncCenter::Result& r = done->result;
      // The comparison is made before `before` is overwritten. With a sample of 0 to 120 and a
      // channel at 40, the result reads 40 to 120 and the channel is set to 120; a sample without
      // change takes the channel's delay for both ends and sets nothing.
      const bool changes = r.after != r.before;
      r.before = ch_.settings().delayMs;
      r.after = changes ? r.after : r.before;
      if (changes) chooseDelayPreset(r.after);
    }
    sync.setPhase(phase);
    if (camera) sync.setCameraID(QStringLiteral("democam"));
    if (!measurePopover_) {
      QPointer<ChannelStrip> self(this);
      auto* panel = new ClapSyncPanel(ch_, sync, [self] {
        if (self && self->measurePopover_) self->measurePopover_->dismiss();
      });
      measurePopover_ =
          Popover::open(sections_[4], panel, Popover::Side::above, [this] { measurePopover_ = nullptr; });
    }
  });
}

// Mirrors the entries and the order of showDelayMenu, so a change to one belongs in the other. A
// channel that offers measuring has six titles, others the four presets.
QStringList ChannelStrip::delayMenuTitles() const {
  QStringList titles;
  if (offersMeasurement()) titles << localized("Alkışla Ölç…") << localized("Dudaklara Bakarak Denetle");
  for (const Preset& p : kPresets) titles << localized(p.title);
  return titles;
}

void ChannelStrip::chooseDelayPreset(double ms) {
  // The knob springs to the preset; the commit's refresh finds it on its way there.
  delayKnob_->glideTo(mixer::delayKnob(ms));
  // Stores the preset's own value and not one read back from the knob, so 120 stays 120.
  commit([ms](ChannelSettings& s) { s.delayMs = ms; });
}

void ChannelStrip::showDelayMenu(const QPoint& at) {
  QMenu menu(this);
  if (offersMeasurement()) {
    connect(menu.addAction(localized("Alkışla Ölç…")), &QAction::triggered, this, &ChannelStrip::openMeasurement);
    QAction* lips = menu.addAction(localized("Dudaklara Bakarak Denetle"));
    lips->setCheckable(true);
    // Set before the connection is made, so showing the present state does not count as the user
    // switching it.
    lips->setChecked(sync_.watch());
    connect(lips, &QAction::toggled, this, [this](bool on) { sync_.setWatch(on); });
    menu.addSeparator();
  }
  for (const Preset& p : kPresets)
    connect(menu.addAction(localized(p.title)), &QAction::triggered, this, [this, ms = p.ms] { chooseDelayPreset(ms); });
  // exec blocks until the menu closes, which lets the menu live on the stack.
  menu.exec(at);
}

void ChannelStrip::refreshListenHelp() {
  listen_->setToolTip(ac_.monitorUID()
                          ? localized("Kulaklığında yalnız bu kaynağı dinle; yayına giden ses değişmez.")
                          : localized("Kulaklığında yalnız bu kaynağı dinle. Önce sağdaki KULAKLIK'tan kulaklığını seç; "
                                      "yayını etkilemez."));
}

// Sets whether a section accepts input and how strongly it shows. At full opacity the effect is
// removed, which also deletes it, so the section paints directly again. The cast relies on no
// other kind of effect being put on a section.
void ChannelStrip::dim(QWidget* section, double opacity, bool enabled) {
  section->setEnabled(enabled);
  auto* effect = static_cast<QGraphicsOpacityEffect*>(section->graphicsEffect());
  if (opacity >= 1) {
    if (effect) section->setGraphicsEffect(nullptr);
    return;
  }
  if (!effect) {
    effect = new QGraphicsOpacityEffect(section);
    section->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

// Writes the channel's whole state into the widgets and may run at any time and any number of
// times. Nothing is carried over from the last call except the shown open and clear-voice states,
// which decide whether something has to be animated.
void ChannelStrip::refresh() {
  const ChannelSettings& s = ch_.settings();
  const bool open = isOpen();
  power_->setState(s.enabled, ch_.available());
  name_->setText(ch_.name());
  name_->setToolTip(ch_.name());
  // The input menu takes the status line's place, and only where there is a choice: an open
  // microphone channel with at least two inputs.
  const bool menu = !ch_.isSystem && ch_.inputCount() >= 2 && open && ch_.available();
  input_->setVisible(menu);
  status_->setVisible(!menu);
  if (menu) {
    input_->setText(mixer::inputModeLabel(s.inputMode));
    // As wide as its words: the style keeps room for a menu arrow this button
    // does not draw, and the words would stand centred in it, off the name's edge.
    input_->setFixedWidth(int(std::ceil(QFontMetricsF(input_->font()).horizontalAdvance(input_->text()))) + 1);
    // Borderless, in the secondary colour of the window's appearance.
    input_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; color: %1; }"
                                         "QToolButton::menu-indicator { image: none; width: 0; }")
                              .arg(secondaryTone(this).name(QColor::HexArgb)));
  } else if (!ch_.available()) {
    status_->setText(localized("Bağlı değil"));
    status_->setColour(secondaryColour());
  } else {
    QString word;
    // The first match wins: a channel that is both off and muted reads as off.
    if (!s.enabled) word = localized("Kapalı");
    else if (s.muted) word = localized("Sessizde");
    else if (ch_.isSystem) word = localized("Video ve müzik sesi");
    else word = localized("Açık");
    status_->setText(word);
    status_->setColour(open && s.muted ? MixerText::Colour([](Appearance) { return Palette::live(); })
                                       : secondaryColour());
  }
  // Muting stops the meter as well, though the channel goes on running.
  meter_->setActive(open && ch_.running() && !s.muted);
  fader_->setDb(s.gainDb);
  gain_->setText(mixer::gainText(s.gainDb));
  gain_->setColour(mixer::gainIsNormal(s.gainDb) ? secondaryColour() : primaryColour());
  mute_->setOn(s.muted);
  listen_->setOn(ch_.solo());
  if (clear_) showClearVoice(isClearVoice());
  if (lamps_[0]) {
    lamps_[0]->setState(s.lowCut, std::nullopt, std::nullopt);
    // The lamp has a gate light only while the gate is on; no value means no light, which differs
    // from a light that is off.
    lamps_[1]->setState(s.gate, s.gate ? std::optional<bool>(ch_.gateOpen()) : std::nullopt, std::nullopt);
    // The reduction is likewise given only while the compressor works, so no old figure stays
    // behind.
    lamps_[2]->setState(s.comp, std::nullopt, s.comp ? mixer::reductionText(ch_.reductionDb()) : std::nullopt);
  }
  if (appsLine_) {
    const auto n = s.excludedApps.size();
    appsLine_->setText(n > 0 ? localized("%lld uygulamanın sesi yayına gitmez", int64_t(n))
                             : localized("Bütün uygulamaların sesi yayına gider"));
  }
  panKnob_->setValue(mixer::panKnob(s.pan));
  panCell_->setValueText(mixer::panLabel(s.pan));
  delayKnob_->setValue(mixer::delayKnob(s.delayMs));
  delayCell_->setValueText(mixer::delayLabel(s.delayMs));
  // The head is dimmed when the device is missing but stays enabled, so the power switch can still
  // be reached.
  dim(sections_[0], ch_.available() ? 1 : 0.5, true);
  showOpen(open);
  stripe_->update();
  update();
}

void ChannelStrip::showOpen(bool open) {
  // Maps the fraction to opacity: 0 gives 0.35, 0.5 gives 0.675 and 1 gives 1, where dim drops its
  // effect. Enabling follows the target state, so the controls respond from the first step and do
  // not wait for the end. The clamp absorbs the spring's overshoot.
  const auto show = [this, open](double amount) {
    openAmount_ = amount;
    for (int i = 1; i < 5; ++i) dim(sections_[i], 0.35 + 0.65 * std::clamp(amount, 0.0, 1.0), open);
    update();
  };
  // An empty shownOpen_ equals neither true nor false, so the first call always passes. Later
  // calls with the same state stop here, or each refresh would restart the animation.
  if (shownOpen_ == open) return;
  const bool first = !shownOpen_;
  shownOpen_ = open;
  if (first) return show(open ? 1 : 0);  // a new strip stands as it is
  // Starts from the present fraction, so a change of mind halfway turns back from there without a
  // jump.
  animate(this, "open", openAmount_, open ? 1.0 : 0.0, StudioMotion::snappy,
          [show](const QVariant& v) { show(v.toDouble()); });
}

// Works like showOpen, but also skips the animation while the strip is hidden. It is called only
// where clear_ exists, since the drawing step uses that pointer unchecked.
void ChannelStrip::showClearVoice(bool on) {
  if (shownClear_ == on) return;
  const bool first = !shownClear_;
  shownClear_ = on;
  const auto show = [this](double amount) {
    clearAmount_ = amount;
    clear_->update();
  };
  if (first || !isVisible()) return show(on ? 1 : 0);  // a strip being built stands as it is
  animate(this, "clear", clearAmount_, on ? 1.0 : 0.0, StudioMotion::snappy,
          [show](const QVariant& v) { show(v.toDouble()); });
}

// The stripe is outside the layout, so its place is set by hand: full width, 2 px high, at the
// top.
void ChannelStrip::resizeEvent(QResizeEvent*) { stripe_->setGeometry(0, 0, width(), 2); }

void ChannelStrip::paintEvent(QPaintEvent*) {
  // A closed strip has no tint. An open one reaches 0.035, and the minimum below keeps the
  // spring's overshoot from going past it.
  if (openAmount_ <= 0) return;
  QPainter p(this);
  p.fillRect(rect(), Palette::primary(appearanceOf(this), 0.035 * std::min(openAmount_, 1.0)));
}

}  // namespace pellavo
