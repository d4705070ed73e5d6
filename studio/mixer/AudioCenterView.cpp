/*
 * Lays out the mixer page: channel strips in a scroll area, a room filling the space beside them,
 * and the master strip at the right. When the engine's channel list changes, rebuild empties the
 * row and fills it again in the new order, reusing the strip of a channel object that is still
 * listed. Changes of a channel's settings or availability lead to recount, which announces a new
 * subtitle if its text differs. The prompt and the mute pill sit in a separate widget that starts
 * without a parent, for a header to adopt.
 */
#include "studio/mixer/AudioCenterView.h"

#include "audio/engine/AudioCenter.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/MeterClock.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/MotionSteps.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/SymbolSwap.h"
#include "studio/mixer/ChannelStrip.h"
#include "studio/mixer/MasterStrip.h"
#include "studio/mixer/MixerPaint.h"
#include "studio/mixer/MixerRule.h"
#include "studio/mixer/MixerText.h"
#include "support/DiagnosticOptions.h"
#include "platform/gfx/ShortcutText.h"
#include "support/Localized.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace pellavo {

namespace {

// "Pellavo mikrofonu kurulu değil" with its install button, on a capsule.
class MicPrompt : public QWidget {
 public:
  MicPrompt(AudioCenter& ac, QWidget* parent) : QWidget(parent) {
    setFixedHeight(30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(11, 0, 5, 0);
    row->setSpacing(7);
    // This empty text is a placeholder that gives the layout a 7 by 7 px place; the dot itself is
    // painted by the capsule at this widget's geometry.
    auto* dot = new MixerText(QString(), 1, gfx::UiWeight::regular, [](Appearance) { return QColor(); }, this);
    dot->setFixedSize(7, 7);
    dot_ = dot;
    row->addWidget(dot);
    row->addWidget(new MixerText(localized("Pellavo mikrofonu kurulu değil"), 11.5, gfx::UiWeight::medium,
                                 [](Appearance a) { return Palette::secondary(a); }, this));
    auto* install = new SolidButton(localized("Kur"), ControlSize::small, this);
    install->setToolTip(
        localized("Zoom, Meet ve OBS'te mikrofon olarak \"Pellavo\"yu seçmek için bir kez kurulur."));
    connect(install, &QAbstractButton::clicked, this, [&ac] { ac.createVirtualMic(); });
    row->addWidget(install);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF box = rect();
    look::fillRounded(p, box, box.height() / 2, Palette::primary(a, 0.05));
    mixer::edge(p, box, box.height() / 2, Palette::primary(a, 0.08));
    // Insetting by a quarter pixel on each side makes the dot 6.5 px wide, centred in its 7 px
    // place.
    const QRectF d = QRectF(dot_->geometry()).adjusted(0.25, 0.25, -0.25, -0.25);
    look::fillRounded(p, d, d.width() / 2, Palette::warning.in(a));
  }

 private:
  QWidget* dot_;
};

// The mute-all pill of the header: red with the slashed microphone while the
// broadcast is muted. It turns along the snappy spring, its symbol swapping.
class MutePill : public PressButton {
 public:
  // The turn and the symbol both start from the engine's present state, so a page opened while
  // muted shows red at once.
  MutePill(AudioCenter& ac, QWidget* parent)
      : PressButton(0.95, parent), ac_(ac), muted_(ac.masterMuted() ? 1 : 0),
        symbol_(this, ac.masterMuted() ? gfx::symbol("mic.slash.fill") : gfx::symbol("mic.fill")) {
    setFixedHeight(30);
    setToolTip(localized("Tüm yayın sesini kapat / aç (%@)", linuxShortcutText(QStringLiteral("⇧⌘M"))));
    connect(this, &QAbstractButton::clicked, this, [&ac] { ac.toggleMasterMute(); });
    connect(&ac, &AudioCenter::masterMutedChanged, this, [this] {
      // The two titles differ in length, and the fixed width would otherwise cut off the longer
      // one or leave a gap.
      setFixedWidth(sizeHint().width());
      const bool muted = ac_.masterMuted();
      symbol_.set(muted ? gfx::symbol("mic.slash.fill") : gfx::symbol("mic.fill"));
      // While hidden, the pill jumps to its end state, so it does not play an old turn when it is
      // next shown.
      if (!isVisible()) {
        muted_ = muted ? 1 : 0;
        return update();
      }
      animate(this, "muted", muted_, muted ? 1.0 : 0.0, StudioMotion::snappy, [this](const QVariant& v) {
        muted_ = v.toDouble();
        update();
      });
    });
    setFixedWidth(sizeHint().width());
  }
  QString title() const { return ac_.masterMuted() ? localized("Yayın Sessizde") : localized("Ses Yayında"); }
  // The width is the sum of what paintLabel lays out: 13 px margin, symbol, 6 px gap, title and 13
  // px margin, rounded up so the title fits. Change the two together.
  QSize sizeHint() const override {
    const double w = QFontMetricsF(gfx::uiFont(12.5, gfx::UiWeight::semibold)).horizontalAdvance(title());
    return {int(std::ceil(13 + gfx::symbolBoxForText(11.5) + 6 + w + 13)), 30};
  }

 protected:
  // Fill, edge and content colour are mixed by the same fraction, so they turn together. The title
  // has no in-between state and follows the engine directly.
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    const double t = muted_;
    look::fillRounded(p, box, box.height() / 2, mixed(Palette::primary(a, 0.07), Palette::live(), t));
    mixer::edge(p, box, box.height() / 2, mixed(Palette::primary(a, 0.1), Palette::live(), t));
    const QColor content = mixed(Palette::primary(a), QColor(Qt::white), t);
    const double s = gfx::symbolBoxForText(11.5);
    symbol_.draw(p, QRectF(13, box.center().y() - s / 2, s, s), content, gfx::UiWeight::bold);
    p.setFont(gfx::uiFont(12.5, gfx::UiWeight::semibold));
    p.setPen(content);
    p.drawText(QRectF(13 + s + 6, 0, box.width() - (13 + s + 6), box.height()), Qt::AlignLeft | Qt::AlignVCenter,
               title());
  }

 private:
  AudioCenter& ac_;
  double muted_;  // 0 on air … 1 muted, between while it turns
  SymbolSwap symbol_;
};

// The room right of the strips: where a microphone or sound card opens its
// strip once plugged in. A page with no input says so in words there, not
// with a blank two thirds of the window.
class StripsRoom : public QWidget {
 public:
  explicit StripsRoom(QWidget* parent) : QWidget(parent) {
    // What is left beside the strips, never more: the words never widen the row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(6);
    column->addStretch(1);
    title_ = new MixerText(localized("Mikrofon bağlı değil"), 13, gfx::UiWeight::semibold,
                           [](Appearance a) { return Palette::primary(a); }, this);
    title_->setAlignment(Qt::AlignHCenter);
    column->addWidget(title_);
    hint_ = new MixerText(localized("Bir mikrofon ya da ses kartı takınca burada kendi kanalıyla açılır."), 11.5,
                          gfx::UiWeight::regular, [](Appearance a) { return Palette::secondary(a); }, this);
    hint_->setWrap(true);
    hint_->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint_);
    column->addStretch(1);
  }
  // The title only while no input is listed; the hint wherever there is room for it.
  void setInputs(bool any) {
    inputs_ = any;
    follow();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { follow(); }

 private:
  // Runs on each resize and when the inputs change, as visibility depends on both the width and
  // the inputs. A room 700 px wide gets side margins of 160, leaving 380 for the words; at 300 px
  // the sum would be negative and the margin stays at 32. Below 240 px both texts are hidden.
  void follow() {
    // The words keep a reading width in the middle of however wide a room.
    const int side = std::max(32, (width() - 380) / 2);
    layout()->setContentsMargins(side, 24, side, 24);
    const bool room = width() >= 240;
    hint_->setVisible(room);
    title_->setVisible(room && !inputs_);
  }

  bool inputs_ = false;
  MixerText* title_;
  MixerText* hint_;
};

// Makes a channel without a parent; the caller holds the pointer. The edit in `differ` comes after
// `enabled` is set and before the settings are pushed, so the processor receives them in one
// piece.
AudioChannel* demoRow(const char* id, const QString& name, bool on, int inputs, float peak,
                      const std::function<void(ChannelSettings&)>& differ) {
  auto* ch = new AudioChannel(QString::fromLatin1(id), std::make_shared<AudioInput>());
  ch->setName(name);
  ch->setInputCount(inputs);
  ch->setAvailable(true);
  ChannelSettings s;
  s.enabled = on;
  differ(s);
  ch->setSettings(s);  // pushes into the row's own processor
  ch->setRunning(on);
  ch->peakDb = peak;
  return ch;
}

}  // namespace

// Each call makes new channels; demoRows is the one that keeps a set.
std::vector<AudioChannel*> AudioCenterView::makeDemoRows() {
  return {
      demoRow("demo1", localized("Dahili Mikrofon"), true, 1, -14,
              [](ChannelSettings& s) {
                s.gate = true;
                s.comp = true;
                s.delayMs = 120;
              }),
      demoRow("demo2", localized("Kablosuz Kulaklık"), false, 1, -90, [](ChannelSettings&) {}),
      demoRow("demo3", localized("USB Ses Kartı"), true, 2, -30,
              [](ChannelSettings& s) {
                s.gainDb = -6;
                s.muted = true;
              }),
  };
}

const std::vector<AudioChannel*>& AudioCenterView::demoRows() {
  // Built once and kept for the process, like the options they come from.
  static const std::vector<AudioChannel*> rows =
      uiSnapshotOptions().contains(QStringLiteral("audiorows")) ? makeDemoRows() : std::vector<AudioChannel*>{};
  return rows;
}

AudioCenterView::AudioCenterView(AudioCenter& ac, AVSyncCenter& sync, SwitcherTimers& timers, AppSource& apps,
                                 QWidget* parent)
    : QWidget(parent), ac_(ac), sync_(sync), timers_(timers), apps_(apps), demo_(demoRows()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The sync suggestion would sit here; nothing suggests a test in this build.
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  stripsHost_ = new QWidget;
  stripsHost_->setAutoFillBackground(false);
  stripsRow_ = new QHBoxLayout(stripsHost_);
  stripsRow_->setContentsMargins(0, 0, 0, 0);
  stripsRow_->setSpacing(0);
  // This stretch lasts until the rebuild at the end of the constructor, which clears the row and
  // lets the room take the spare width.
  stripsRow_->addStretch(1);
  scroll_->setWidget(stripsHost_);
  stripsHost_->setAutoFillBackground(false);  // setWidget turns it on
  row->addWidget(scroll_, 1);
  row->addWidget(new MixerRule(Qt::Vertical, this));
  master_ = new MasterStrip(ac, timers, this);
  row->addWidget(master_);
  column->addLayout(row, 1);

  // It has no parent until a header takes it. The QPointer turns null if that header destroys it
  // first, and the destructor relies on this.
  trailing_ = new QWidget;
  auto* header = new QHBoxLayout(trailing_);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(10);
  prompt_ = new MicPrompt(ac, trailing_);
  header->addWidget(prompt_);
  pill_ = new MutePill(ac, trailing_);
  header->addWidget(pill_);
  prompt_->setVisible(!ac.virtualMicReady());
  connect(&ac, &AudioCenter::virtualMicReadyChanged, this, [this] { prompt_->setVisible(!ac_.virtualMicReady()); });

  connect(&ac, &AudioCenter::channelsChanged, this, &AudioCenterView::rebuild);
  // The one meter clock runs on the engine's meter tick; the window may have
  // tied them already.
  connect(&ac, &AudioCenter::metersTicked, &MeterClock::shared(), &MeterClock::tick, Qt::UniqueConnection);
  // Comes last because it fills the strip row and needs the layout and its host widget in place.
  rebuild();
}

AudioCenterView::~AudioCenterView() {
  // The header owns its row once placed; one never placed goes with the page.
  if (trailing_ && !trailing_->parent()) delete trailing_;
}

// The page stores the pointers without taking ownership, so the channels must outlive their use
// here. An empty list brings the engine's own channels back.
void AudioCenterView::setDemoRows(std::vector<AudioChannel*> rows) {
  demo_ = std::move(rows);
  rebuild();
}

// With demo rows set, an engine holding a microphone and the system sound yields the system sound
// followed by the demo rows; the microphone is left out.
std::vector<AudioChannel*> AudioCenterView::rows() const {
  std::vector<AudioChannel*> out;
  for (AudioChannel* ch : ac_.channels())
    if (demo_.empty() || ch->isSystem) out.push_back(ch);
  out.insert(out.end(), demo_.begin(), demo_.end());
  return out;
}

// Each comparison adds 0 or 1. Muting does not matter: a muted channel that is enabled and
// available still counts as open.
int AudioCenterView::openCount() const {
  int n = 0;
  for (const AudioChannel* ch : rows()) n += ch->settings().enabled && ch->available();
  return n;
}

QString AudioCenterView::title() const { return localized("Ses"); }

QString AudioCenterView::subtitle() const {
  const int n = openCount();
  return n > 0 ? localized("%lld kaynak açık", n) : localized("Açık kaynak yok");
}

ChannelStrip* AudioCenterView::strip(const QString& id) const { return strips_.value(id); }

// Takes the row apart, sorts its strips into those to keep and those to delete, then lays it out
// again from the current list. It can be called at any time with the same list and leaves the
// strips as they were.
void AudioCenterView::rebuild() {
  // Without this, a channel that stays listed would gain another pair of connections at each
  // rebuild.
  for (const auto& c : watched_) disconnect(c);
  watched_.clear();
  const std::vector<AudioChannel*> list = rows();
  QHash<QString, QPointer<ChannelStrip>> kept;
  // Strips of channels still listed stay, so their popovers and state live on.
  while (QLayoutItem* item = stripsRow_->takeAt(0)) {
    // takeAt hands over the layout item but not the widget in it, so the item is deleted in each
    // path and the widget is decided on separately.
    if (QWidget* w = item->widget()) {
      auto* strip = qobject_cast<ChannelStrip*>(w);
      // The room is used again below, so it must not fall into the deletion meant for rules and
      // dropped strips.
      if (w == room_) {
        delete item;
        continue;
      }
      // A strip is matched by the address of its channel and not by its id: a device that returns
      // as a new object needs a new strip, because the old one refers to the old object. Rules are
      // not strips, so they stay at false and are made anew.
      bool keep = false;
      if (strip)
        for (AudioChannel* ch : list) keep = keep || &strip->channel() == ch;
      // Deletion is deferred because the rebuild may have been started by a signal that is still
      // being delivered.
      if (!keep) w->deleteLater();
      else kept.insert(strip->channel().id, strip);
    }
    delete item;
  }
  strips_.clear();
  for (AudioChannel* ch : list) {
    // An id that was not kept gives a null pointer, and a new strip is made.
    ChannelStrip* strip = kept.value(ch->id);
    if (!strip || &strip->channel() != ch) strip = new ChannelStrip(ac_, sync_, *ch, timers_, apps_, stripsHost_);
    else kept.remove(ch->id);
    strips_.insert(ch->id, strip);
    stripsRow_->addWidget(strip);
    stripsRow_->addWidget(new MixerRule(Qt::Vertical, stripsHost_));
    watched_ << connect(ch, &AudioChannel::settingsChanged, this, &AudioCenterView::recount);
    watched_ << connect(ch, &AudioChannel::availableChanged, this, &AudioCenterView::recount);
  }
  // Anything but the system sound counts as an input, demo rows included; the room's title depends
  // on it.
  bool inputs = false;
  for (const AudioChannel* ch : list) inputs = inputs || !ch->isSystem;
  if (!room_) room_ = new StripsRoom(stripsHost_);
  static_cast<StripsRoom*>(room_)->setInputs(inputs);
  // The stretch factor gives the room the width the fixed-width strips leave over.
  stripsRow_->addWidget(room_, 1);
  // A strip that was kept but found no place in the new row is deleted here.
  for (const auto& left : kept)
    if (left && !strips_.values().contains(left)) left->deleteLater();
  recount();
}

// Settings change with each small fader move, so the signal is sent only when the words differ.
// Going from two open sources to three emits; a change of gain does not.
void AudioCenterView::recount() {
  const QString s = subtitle();
  if (s == subtitle_) return;
  subtitle_ = s;
  emit subtitleChanged();
}

void AudioCenterView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::window.in(appearanceOf(this)));
}

}  // namespace pellavo
