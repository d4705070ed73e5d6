/*
 * Builds a fixed-width column of sound controls over one AudioCenter. Clicks write to the engine,
 * and its signals lead back to rebuild() when the set of channels may have changed, or to
 * refresh() when the master mute, the virtual microphone or the system channel's settings change.
 * The cards read the engine while they paint, so a new state needs only an update(). The
 * quicksound functions hold the rules for choosing channels and for the clear voice preset, and
 * work on AudioCenter without any widget.
 */
#include "studio/sidepanel/SimpleSoundPopover.h"

#include "audio/engine/AudioCenter.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/StudioCard.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/sidepanel/SideGlyph.h"
#include "studio/sidepanel/SimpleMicCard.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace quicksound {

// A channel that is listed but not available is left out, so the result can be empty while
// ac.channels() is not.
QList<AudioChannel*> microphones(const AudioCenter& ac) {
  QList<AudioChannel*> out;
  for (AudioChannel* ch : ac.channels())
    if (!ch->isSystem && ch->available()) out << ch;
  return out;
}

// Takes the first system channel in list order. The result can be null, and callers have to check
// for it.
AudioChannel* systemChannel(const AudioCenter& ac) {
  for (AudioChannel* ch : ac.channels())
    if (ch->isSystem) return ch;
  return nullptr;
}

// With microphones A off, B on and C on this picks B; with all three off it picks A.
AudioChannel* clearVoiceTarget(const AudioCenter& ac) {
  const QList<AudioChannel*> mics = microphones(ac);
  for (AudioChannel* ch : mics)
    if (ch->settings().enabled) return ch;
  return mics.isEmpty() ? nullptr : mics.front();
}

// One microphone answers for all of them. Only the three switches count, not the thresholds, so a
// preset with a changed gate level still reads as on, while low cut and gate without the
// compressor read as off.
bool clearVoiceOn(const AudioCenter& ac) {
  const AudioChannel* target = clearVoiceTarget(ac);
  if (!target) return false;
  const ChannelSettings& s = target->settings();
  return s.lowCut && s.gate && s.comp;
}

void toggleClearVoice(AudioCenter& ac) {
  // Read once, before the loop: changeSettings() alters what clearVoiceOn() looks at, so asking
  // again for each microphone could change direction halfway through the list.
  const bool wasOn = clearVoiceOn(ac);
  for (AudioChannel* ch : microphones(ac)) {
    // Works on a copy and hands it back whole, so the fields not set here, such as enabled, keep
    // their values.
    ChannelSettings s = ch->settings();
    if (wasOn) {
      // Low cut and the thresholds stay as they are. Clearing these two switches is enough for
      // clearVoiceOn() to return false.
      s.gate = false;
      s.comp = false;
    } else {
      // The preset writes its levels over the channel's own, and switching clear voice off later
      // does not bring the earlier levels back.
      s.lowCut = true;
      s.lowCutHz = 90;
      s.gate = true;
      s.gateDb = -48;
      s.comp = true;
      s.compDb = -22;
      s.compRatio = 3;
    }
    ac.changeSettings(ch, s);
  }
  // Runs in both directions, and also when there is no microphone to change.
  ac.setLimiter(true);
}

}  // namespace quicksound

namespace {

const StudioCardModifier kPopoverCard{12, true, std::nullopt};

// The master mute chip of the header.
class MasterChip : public PressButton {
 public:
  MasterChip(AudioCenter& ac, QWidget* parent) : PressButton(0.95, parent), ac_(ac) {
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(26);
    refresh();
  }
  // The width follows the label, which differs between muted and open, so this has to run after a
  // mute change. It adds up a margin of 10, the symbol, a gap of 5, the text and another 10;
  // paintLabel() uses the same offsets.
  void refresh() {
    const QFontMetricsF m(font());
    setFixedWidth(int(std::ceil(10 + gfx::symbolBoxForText(11) + 5 + m.horizontalAdvance(label()) + 10)));
    update();
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    const bool muted = ac_.masterMuted();
    look::fillRounded(p, box, box.height() / 2, muted ? Palette::live() : Palette::primary(a, 0.08 / 0.85));
    const QColor content = muted ? QColor(Qt::white) : Palette::primary(a);
    const double s = gfx::symbolBoxForText(11);
    gfx::drawSymbol(p, QRectF(box.left() + 10, box.center().y() - s / 2, s, s),
                    muted ? gfx::symbol("mic.slash.fill") : gfx::symbol("mic.fill"), content, gfx::UiWeight::bold);
    p.setFont(font());
    p.setPen(content);
    // This rectangle is as wide as the chip but starts further right. The left-aligned text still
    // ends inside, because refresh() measured the same label in the same font.
    p.drawText(QRectF(box.left() + 10 + s + 5, box.top(), box.width(), box.height()), Qt::AlignLeft | Qt::AlignVCenter,
               label());
  }

 private:
  // Hides QWidget::font(), so that measuring and drawing share one font.
  QFont font() const { return gfx::uiFont(11.5, gfx::UiWeight::semibold); }
  QString label() const { return ac_.masterMuted() ? localized("Sessizde · Aç") : localized("Ses Açık"); }
  AudioCenter& ac_;
};

// A title over a one-line note, as the option cards show them.
void paintTitleAndNote(QPainter& p, const QRectF& box, const QString& title, const QString& note, Appearance a) {
  const QFont titleFont = gfx::uiFont(12.5, gfx::UiWeight::semibold);
  const QFont noteFont = gfx::uiFont(10.5);
  const double th = QFontMetricsF(titleFont).height();
  const double nh = QFontMetricsF(noteFont).height();
  // Centres title, gap and note as one block. With line heights of 16 and 13 the block is 30.5
  // high, so in a box 52 high it starts 10.75 below the top.
  const double top = box.center().y() - (th + 1.5 + nh) / 2;
  p.setFont(titleFont);
  p.setPen(Palette::primary(a));
  // Title and note are each cut with an ellipsis at the box width, so a long translation does not
  // run into the control at the right.
  p.drawText(QRectF(box.left(), top, box.width(), th), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, box.width()));
  p.setFont(noteFont);
  p.setPen(Palette::secondary(a));
  p.drawText(QRectF(box.left(), top + th + 1.5, box.width(), nh), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(noteFont).elidedText(note, Qt::ElideRight, box.width()));
}

// The symbol's size comes from px alone, not from the circle; its square is centred on the
// circle's middle.
void paintIconCircle(QPainter& p, const QRectF& circle, const QColor& fill, const QString& symbol, double px,
                     const QColor& colour, gfx::UiWeight weight) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawEllipse(circle);
  const double s = gfx::symbolBoxForText(px);
  gfx::drawSymbol(p, QRectF(circle.center().x() - s / 2, circle.center().y() - s / 2, s, s), symbol, colour, weight);
}

// Shows the clear voice state and acts as its button. It stores no on or off flag: the state is
// worked out at each paint, so whoever changes microphone settings must see that the card is
// updated.
class ClearVoiceCard : public PressButton {
 public:
  ClearVoiceCard(AudioCenter& ac, QWidget* parent) : PressButton(0.95, parent), ac_(ac) {
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(52);
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    const bool on = quicksound::clearVoiceOn(ac_);
    // A copy, because the active colour belongs to this one paint and kPopoverCard is shared with
    // the other cards.
    StudioCardModifier card = kPopoverCard;
    if (on) card.activeColor = Palette::ink.in(a);
    card.paintFill(p, box, a);
    const QRectF circle(box.left() + 10, box.center().y() - 16, 32, 32);
    paintIconCircle(p, circle, on ? Palette::ink.in(a) : Palette::ink.in(a, 0.15), gfx::symbol("sparkles"), 14,
                    on ? Palette::inkInverse.in(a) : Palette::ink.in(a), gfx::UiWeight::semibold);
    const double check = gfx::symbolBoxForText(16);
    const QRectF checkBox(box.right() - 10 - check, box.center().y() - check / 2, check, check);
    gfx::drawSymbol(p, checkBox, on ? gfx::symbol("checkmark.circle.fill") : gfx::symbol("circle"),
                    on ? Palette::ink.in(a) : Palette::secondary(a));
    // The text takes what lies between circle and check mark, less a gap of 10 on either side.
    paintTitleAndNote(p, QRectF(circle.right() + 10, box.top(), checkBox.left() - 10 - circle.right() - 10, box.height()),
                      localized("Net Konuşma Sesi"), localized("Uğultuyu keser ve sesini dengeler"), a);
    card.paintBorder(p, box, a);
  }

 private:
  AudioCenter& ac_;
};

// Pairs a painted card with a real switch as its child. The card paints from the engine, but the
// switch holds its own checked state, which SimpleSoundPopover::refresh() has to bring in line.
class ComputerSoundCard : public QWidget {
 public:
  ComputerSoundCard(AudioCenter& ac, QWidget* parent) : QWidget(parent), ac_(ac) {
    setFixedHeight(52);
    toggle_ = new SwitchRow(QString(), this);
    // Without this, clicked() would always carry false and the popover's handler could never
    // switch the sound on.
    toggle_->setCheckable(true);
    toggle_->resize(toggle_->sizeHint());
  }
  SwitchRow* toggle() const { return toggle_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The switch is in no layout, so it is placed by hand: 10 from the right edge and centred in
    // height. paintEvent() reads its x to know where the text must end.
    toggle_->move(width() - 10 - toggle_->width(), (height() - toggle_->height()) / 2);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF box(rect());
    kPopoverCard.paintFill(p, box, a);
    const AudioChannel* system = quicksound::systemChannel(ac_);
    // A missing system channel paints as off.
    const bool on = system && system->settings().enabled;
    const QRectF circle(box.left() + 10, box.center().y() - 16, 32, 32);
    paintIconCircle(p, circle, on ? Palette::success.in(a) : Palette::primary(a, 0.07 / 0.85),
                    gfx::symbol("speaker.wave.2.fill"), 13, on ? QColor::fromRgbF(0, 0, 0, 0.8f) : Palette::secondary(a),
                    gfx::UiWeight::semibold);
    paintTitleAndNote(p, QRectF(circle.right() + 10, box.top(), toggle_->x() - 10 - circle.right() - 10, box.height()),
                      localized("Bilgisayar Sesini Paylaş"), localized("Açtığın videoların sesini yayına verir"), a);
    kPopoverCard.paintBorder(p, box, a);
  }

 private:
  AudioCenter& ac_;
  SwitchRow* toggle_;
};

// A plain text button, with a chevron when it leads somewhere.
class PlainButton : public QAbstractButton {
 public:
  PlainButton(const QString& text, QFont font, std::function<QColor(Appearance)> colour, bool chevron, QWidget* parent)
      : QAbstractButton(parent), font_(std::move(font)), colour_(std::move(colour)), chevron_(chevron) {
    setText(text);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
  }
  // The chevron takes 13 more: a gap of 4 and a symbol 9 wide, as paintEvent() draws them. A
  // change to one needs the same change in the other.
  QSize sizeHint() const override {
    const QFontMetricsF m(font_);
    return QSize(int(std::ceil(m.horizontalAdvance(text()) + (chevron_ ? 4 + 9 : 0))), int(std::ceil(m.height()) + 4));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = colour_(appearanceOf(this));
    // Pressed feedback: text and chevron share this colour, so both fade to 60 percent of their
    // opacity.
    if (isDown()) c.setAlphaF(c.alphaF() * 0.6);
    p.setFont(font_);
    p.setPen(c);
    const double w = QFontMetricsF(font_).horizontalAdvance(text());
    p.drawText(QRectF(0, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (chevron_)
      gfx::drawSymbol(p, QRectF(w + 4, (height() - 9) / 2.0, 9, 9), gfx::symbol("chevron.right"), c,
                      gfx::UiWeight::bold);
  }

 private:
  QFont font_;
  std::function<QColor(Appearance)> colour_;
  bool chevron_;
};

// The "Takılı mikrofon bulunamadı" note on a card.
class NoMicrophoneNote : public QWidget {
 public:
  explicit NoMicrophoneNote(QWidget* parent) : QWidget(parent) {
    // The 24 is the 12 above and the 12 below the text that paintEvent() takes off again.
    setFixedHeight(int(std::ceil(QFontMetricsF(gfx::uiFont(12)).height())) + 24);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    kPopoverCard.paintFill(p, QRectF(rect()), a);
    p.setFont(gfx::uiFont(12));
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(rect()).adjusted(12, 12, -12, -12), Qt::AlignLeft | Qt::AlignVCenter,
               localized("Takılı mikrofon bulunamadı"));
    kPopoverCard.paintBorder(p, QRectF(rect()), a);
  }
};

class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Palette::primary(appearanceOf(this), 0.07 / 0.85));
  }
};

}  // namespace

// Creates the widgets once and connects them; only the microphone rows are replaced later. The
// closing rebuild() must stay last, since it runs refresh(), which uses the chip, both cards and
// the install button.
SimpleSoundPopover::SimpleSoundPopover(AudioCenter& ac, std::function<void()> onOpenMixer, QWidget* parent)
    : QWidget(parent), ac_(ac), onOpenMixer_(std::move(onOpenMixer)) {
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(14);

  auto* header = new QHBoxLayout;
  header->addWidget(new SideText([] { return localized("Hızlı Ayar"); }, [](Appearance a) { return Palette::primary(a); },
                                 gfx::uiFont(15, gfx::UiWeight::bold), this),
                    1);
  auto* chip = new MasterChip(ac_, this);
  // Kept as a QAbstractButton because MasterChip is known only in this source file. refresh()
  // casts it back, so nothing but a MasterChip may be stored here.
  chip_ = chip;
  connect(chip_, &QAbstractButton::clicked, this, [this] { ac_.toggleMasterMute(); });
  header->addWidget(chip_);
  column->addLayout(header);

  auto* micSection = new QVBoxLayout;
  micSection->setSpacing(7);
  QFont caption = gfx::uiFont(10, gfx::UiWeight::bold);
  caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  micSection->addWidget(new SideText([] { return localized("MİKROFON"); },
                                     [](Appearance a) { return Palette::secondary(a); }, caption, this));
  // Stays empty here; rebuild() fills it with microphone cards or the note that there is none.
  mics_ = new QVBoxLayout;
  mics_->setSpacing(7);
  micSection->addLayout(mics_);
  column->addLayout(micSection);

  auto* voice = new QVBoxLayout;
  voice->setSpacing(8);
  clearVoice_ = new ClearVoiceCard(ac_, this);
  connect(clearVoice_, &QAbstractButton::clicked, this, [this] {
    quicksound::toggleClearVoice(ac_);
    clearVoice_->update();
  });
  voice->addWidget(clearVoice_);
  auto* computer = new ComputerSoundCard(ac_, this);
  computerCard_ = computer;
  computer_ = computer->toggle();
  // clicked() comes from a click and not from setChecked(), so when refresh() sets the switch from
  // the engine, nothing is written back.
  connect(computer_, &QAbstractButton::clicked, this, [this](bool on) {
    // Looked up at each click rather than kept, since the channel list can change while the
    // popover exists.
    AudioChannel* system = quicksound::systemChannel(ac_);
    if (!system) return;
    ChannelSettings s = system->settings();
    s.enabled = on;
    ac_.changeSettings(system, s);
    computerCard_->update();
  });
  voice->addWidget(computerCard_);
  column->addLayout(voice);

  column->addWidget(new Divider(this));

  auto* footer = new QHBoxLayout;
  install_ = new PlainButton(localized("Sanal Mikrofonu Kur"), gfx::uiFont(11.5, gfx::UiWeight::semibold),
                             [](Appearance a) { return Palette::warning.in(a); }, false, this);
  connect(install_, &QAbstractButton::clicked, this, [this] { ac_.createVirtualMic(); });
  footer->addWidget(install_);
  footer->addStretch(1);
  mixer_ = new PlainButton(localized("Ses Bölümüne Git"), gfx::uiFont(11, gfx::UiWeight::medium),
                           [](Appearance a) { return Palette::secondary(a); }, true, this);
  connect(mixer_, &QAbstractButton::clicked, this, [this] {
    // The popover goes first, so the mixer is not shown under it.
    if (dismiss_) dismiss_();
    if (onOpenMixer_) onOpenMixer_();
  });
  footer->addWidget(mixer_);
  column->addLayout(footer);

  // Changed channels need rebuild(), as rows may come or go. The other two signals only alter what
  // existing widgets show, so refresh() will do.
  connect(&ac_, &AudioCenter::channelsChanged, this, [this] { rebuild(); });
  connect(&ac_, &AudioCenter::masterMutedChanged, this, [this] { refresh(); });
  connect(&ac_, &AudioCenter::virtualMicReadyChanged, this, [this] { refresh(); });
  rebuild();
}

// The width is fixed, so only the height is worked out. A layout without height-for-width answers
// -1, and then its plain size hint is used.
QSize SimpleSoundPopover::sizeHint() const {
  return QSize(kWidth, layout()->heightForWidth(kWidth) > 0 ? layout()->heightForWidth(kWidth)
                                                            : layout()->sizeHint().height());
}

// A gain of -31 dB jumps to 0 dB, while exactly -30 dB is left alone.
void SimpleSoundPopover::showEvent(QShowEvent*) {
  // A master turned far down would make every control here seem dead.
  if (ac_.masterGainDb() < -30) ac_.setMasterGainDb(0);
}

// Brings the rows in line with the available microphones. Rows are replaced only if the ids or
// their order changed, so a signal that leaves the list alike keeps the existing cards, along with
// a slider being dragged.
void SimpleSoundPopover::rebuild() {
  const QList<AudioChannel*> mics = quicksound::microphones(ac_);
  QStringList ids;
  for (AudioChannel* ch : mics) ids << ch->id;
  const QString shown = ids.join(QLatin1Char('\n'));
  // The second test matters on the first run without a microphone: the joined ids are empty, just
  // like the initial shownMics_, yet the note still has to be made.
  if (shown != shownMics_ || (mics.isEmpty() != (noMic_ != nullptr))) {
    shownMics_ = shown;
    // Deleting a layout item does not delete its widget, so both go, the widget first because it
    // is reached through the item.
    while (QLayoutItem* item = mics_->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    // The widgets behind these pointers are gone now, so both are reset before new rows are added.
    cards_.clear();
    noMic_ = nullptr;
    if (mics.isEmpty()) {
      noMic_ = new NoMicrophoneNote(this);
      mics_->addWidget(noMic_);
    }
    for (AudioChannel* ch : mics) {
      auto* card = new SimpleMicCard(ch, ac_, this);
      // Clear voice is worked out from microphone settings, so a change made on a card or
      // elsewhere must repaint it.
      connect(ch, &AudioChannel::settingsChanged, clearVoice_, [this] { clearVoice_->update(); });
      cards_ << card;
      mics_->addWidget(card);
    }
    // Takes in unavailable channels as well, since one of them becoming available changes the
    // list. Channels often outlive a rebuild, and UniqueConnection keeps them from being connected
    // twice; it works with member functions, not with lambdas.
    for (AudioChannel* ch : ac_.channels()) {
      connect(ch, &AudioChannel::availableChanged, this, &SimpleSoundPopover::rebuild, Qt::UniqueConnection);
      if (ch->isSystem)
        connect(ch, &AudioChannel::settingsChanged, this, &SimpleSoundPopover::refresh, Qt::UniqueConnection);
    }
  }
  refresh();
  // The number of rows decides the height, so the popover takes its new sizeHint().
  adjustSize();
}

// Copies engine state into the widgets that hold their own: the chip's width, the switch and what
// is visible. The rest needs only a repaint.
void SimpleSoundPopover::refresh() {
  static_cast<MasterChip*>(chip_)->refresh();
  AudioChannel* system = quicksound::systemChannel(ac_);
  computerCard_->setVisible(system != nullptr);
  // With no system channel the switch keeps its last position, which is not seen because the card
  // is hidden.
  if (system) computer_->setChecked(system->settings().enabled);
  computerCard_->update();
  install_->setVisible(!ac_.virtualMicReady());
  clearVoice_->update();
}

void SimpleSoundPopover::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  look::fillRounded(p, QRectF(rect()), 10, Palette::raised.of(this));
}

}  // namespace pellavo
