/*
 * Builds the side panel's sound block on top of an AudioCenter: a header link to the mixer, the
 * master mute row, a slot for the unstable-device notice and a clickable box of source rows. The
 * master widgets read the audio state through closures or while painting, so a change only needs
 * them refreshed. The box's rows are real widgets, thrown away and rebuilt when a signature of the
 * listed channels differs. Signals of the center and its channels drive the refresh methods, and
 * the constructor runs each once because signals report only later changes. The header link and
 * the quick popover share openMixer.
 */
#include "studio/sidepanel/AudioSection.h"

#include "audio/engine/AudioCenter.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Hairline.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/MeterLabel.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PanelHeader.h"
#include "studio/widgets/PressButton.h"
#include "platform/gfx/ShortcutText.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/Popover.h"
#include "studio/sidepanel/SectionLink.h"
#include "studio/sidepanel/SideGlyph.h"
#include "studio/sidepanel/SidePanelSections.h"
#include "studio/sidepanel/SimpleSoundPopover.h"
#include "studio/sidepanel/StageLevel.h"
#include "studio/sidepanel/UnstableDeviceNotice.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// Sources beyond this many are summed up in one line: six sources give four rows and a "+2" line.
constexpr int kMostRows = 4;
// Equals the 16 px symbol column plus the 9 px gap that the rows use as their text's left edge, so
// hairlines start under the names. Change them together.
constexpr int kIndent = 25;

// Keeps no mute state of its own: the face is painted from the AudioCenter, which is held by
// reference and must outlive the button.
class MasterMuteButton : public PressButton {
 public:
  MasterMuteButton(AudioCenter& ac, QWidget* parent) : PressButton(0.95, parent), ac_(ac) {
    setFixedSize(34, 34);
    setFocusPolicy(Qt::NoFocus);
    refresh();
  }
  // The tooltip is stored text and must be set again after each mute change; the face reads the
  // state when painted and needs only update().
  void refresh() {
    setToolTip(ac_.masterMuted() ? localized("Sesi aç (%@)", linuxShortcutText(QStringLiteral("⇧⌘M")))
                                 : localized("Yayın sesini kapat (%@)", linuxShortcutText(QStringLiteral("⇧⌘M"))));
    update();
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    const bool muted = ac_.masterMuted();
    p.setPen(Qt::NoPen);
    p.setBrush(muted ? Palette::live() : Palette::primary(a, 0.08 / 0.85));
    p.drawEllipse(box);
    const double s = gfx::symbolBoxForText(13);
    gfx::drawSymbol(p, QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s),
                    muted ? gfx::symbol("mic.slash.fill") : gfx::symbol("mic.fill"),
                    muted ? QColor(Qt::white) : Palette::primary(a), gfx::UiWeight::bold);
  }

 private:
  AudioCenter& ac_;
};

// The "Açık mikrofon yok … Seç" row of an empty box.
class NoMicrophoneRow : public QWidget {
 public:
  explicit NoMicrophoneRow(QWidget* parent) : QWidget(parent) {
    // Lets clicks fall through to the AudioSourceBox underneath, which is the actual button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(36);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const double s = gfx::symbolBoxForText(11.5);
    gfx::drawSymbol(p, QRectF((16 - s) / 2, (height() - s) / 2, s, s), gfx::symbol("mic.badge.plus"),
                    Palette::warning.in(a), gfx::UiWeight::semibold);
    const QFont choose = gfx::uiFont(11, gfx::UiWeight::medium);
    const QString chooseText = localized("Seç");
    // The right-hand word is measured first because it keeps its full width; the sentence on the
    // left gets what remains and is elided.
    const double chooseWidth = QFontMetricsF(choose).horizontalAdvance(chooseText);
    p.setFont(choose);
    p.setPen(Palette::ink.in(a));
    p.drawText(QRectF(width() - chooseWidth - 1, 0, chooseWidth + 1, height()), Qt::AlignRight | Qt::AlignVCenter,
               chooseText);
    const QFont body = gfx::uiFont(12);
    p.setFont(body);
    p.setPen(Palette::secondary(a));
    const double left = 16 + 9;
    // With a width of 200 and a word 20 wide, 200 - 25 - 20 - 9 leaves 146. The floor of 0 keeps a
    // very narrow row from giving a negative width.
    const double room = std::max(0.0, width() - left - chooseWidth - 9);
    p.drawText(QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(body).elidedText(localized("Açık mikrofon yok"), Qt::ElideRight, room));
  }
};

// The holder owns the hairline, so the box can drop both by deleting one layout widget. It ignores
// the mouse so that a click between rows still reaches the box.
QWidget* indentedHairline(QWidget* parent) {
  auto* holder = new QWidget(parent);
  holder->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(kIndent, 0, 0, 0);
  row->addWidget(new Hairline(holder));
  return holder;
}

}  // namespace

// Keeps the order of ac.channels(), which decides the sources that get a row when there are too
// many. The pointers are borrowed, not owned.
QList<AudioChannel*> shownSources(const AudioCenter& ac) {
  QList<AudioChannel*> out;
  for (AudioChannel* ch : ac.channels())
    if (ch->settings().enabled && (ch->available() || ch->isSystem)) out << ch;
  return out;
}

QString masterDbText(bool muted, float peakDb) {
  // The finiteness test is needed for NaN, which compares false with -59 and would otherwise be
  // printed. A peak of exactly -59 still shows as a number, -59.4 shows the dash, and -12.4
  // becomes "-12 dB".
  if (muted || !std::isfinite(peakDb) || peakDb < -59) return QStringLiteral("—");
  return QString::asprintf("%.0f dB", double(peakDb));
}

// --- SourceRow ---------------------------------------------------------------

SourceRow::SourceRow(AudioChannel* channel, QWidget* parent) : QWidget(parent), channel_(channel) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedHeight(34);
  // The closure holds a guarded pointer, as the channel may be destroyed before the row is
  // rebuilt.
  QPointer<AudioChannel> ch = channel;
  level_ = new StageLevel(
      [ch]() -> float {
        // A muted or destroyed channel reads as -90, the same value the master meter gets while
        // muted.
        if (!ch || ch->settings().muted) return -90;
        return ch->liveLevelDb();
      },
      3, this);
  level_->setFixedWidth(44);
}

// The system channel gets a localized name instead of its own, and a destroyed channel gives an
// empty string.
QString SourceRow::shownName() const {
  if (!channel_) return {};
  return channel_->isSystem ? localized("Bilgisayar sesi") : channel_->name();
}

bool SourceRow::muted() const { return channel_ && channel_->settings().muted; }

// The row has no layout, so the meter is placed by hand, flush right and centred vertically: in a
// row 200 wide its 44 px start at x = 156.
void SourceRow::resizeEvent(QResizeEvent*) {
  level_->move(width() - level_->width(), (height() - level_->height()) / 2);
}

void SourceRow::paintEvent(QPaintEvent* event) {
  // A row whose channel is gone stays blank until the next rebuild removes it.
  if (!channel_) return;
  const double left = 16 + 9;
  // What is left for the name between the symbol column and the meter, less a 6 px gap: 200 - 25 -
  // 6 - 44 = 125.
  const double room = std::max(0.0, width() - left - 6 - level_->width());
  // The level beside the name repaints twenty times a second, and the row
  // behind it with it: the symbol and the name, which did not change, are
  // drawn only where they are uncovered.
  if (!event->rect().intersects(QRectF(0, 0, left + room, height()).toAlignedRect())) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const bool m = muted();
  const double s = gfx::symbolBoxForText(10.5);
  gfx::drawSymbol(p, QRectF((16 - s) / 2, (height() - s) / 2, s, s),
                  channel_->isSystem ? gfx::symbol("speaker.wave.2.fill") : gfx::symbol("mic.fill"),
                  m ? Palette::live() : Palette::primary(a, 0.65), gfx::UiWeight::semibold);
  const QFont font = gfx::uiFont(12);
  p.setFont(font);
  p.setPen(m ? Palette::secondary(a) : Palette::primary(a));
  p.drawText(QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             QFontMetricsF(font).elidedText(shownName(), Qt::ElideRight, room));
}

// --- AudioSourceBox ----------------------------------------------------------

AudioSourceBox::AudioSourceBox(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setToolTip(localized("Hızlı ayar: mikrofon seç, ses düzeyi, net konuşma sesi, bilgisayar sesi"));
  // The vertical policy is Fixed, so the height comes straight from sizeHint() and a change of
  // rows must be followed by updateGeometry().
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The height follows the layout that AudioSection installs after construction. Without a layout it
// falls back to 36, the height of the empty-box row.
QSize AudioSourceBox::sizeHint() const {
  return layout() ? QSize(200, layout()->sizeHint().height()) : QSize(200, 36);
}

void AudioSourceBox::setHover(bool hover) {
  if (hover == hover_) return;
  hover_ = hover;
  // Starts from the current amount rather than from 0 or 1, so a pointer that leaves midway fades
  // back from where the fill stands.
  animate(this, "hover", hoverAmount_, hover ? 1.0 : 0.0, StudioMotion::quick, [this](const QVariant& v) {
    hoverAmount_ = v.toDouble();
    update();
  });
}

void AudioSourceBox::enterEvent(QEnterEvent*) { setHover(true); }
void AudioSourceBox::leaveEvent(QEvent*) { setHover(false); }

void AudioSourceBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box = QRectF(rect()).adjusted(10, 0, -10, 0);
  // Blends from 0.06 at rest to 0.11 when hovered; halfway gives 0.085.
  const double opacity = 0.06 + (0.11 - 0.06) * hoverAmount_;
  look::fillRounded(p, box, 9, Palette::primary(a, opacity / 0.85));
}

// --- AudioSection ------------------------------------------------------------

AudioSection::AudioSection(Switcher& sw, AudioCenter& ac, QWidget* parent) : QWidget(parent), sw_(sw), ac_(ac) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);

  link_ = new SectionLink(localized("Mikser"),
                          localized("Ses bölümüne git: mikser, bütün kaynaklar ve kendini dinleme (%@)",
                                    linuxShortcutText(QStringLiteral("⌥⌘A"))));
  connect(link_, &QAbstractButton::clicked, this, [this] { openMixer(); });
  column_->addWidget(new PanelHeader(localized("SES"), {}, link_, this));

  auto* master = new QWidget(this);
  auto* masterRow = new QHBoxLayout(master);
  masterRow->setContentsMargins(14, 2, 14, 8);
  masterRow->setSpacing(11);
  auto* mute = new MasterMuteButton(ac_, master);
  mute_ = mute;
  // The click changes only the center; the widgets follow through masterMutedChanged and
  // refreshMaster().
  connect(mute_, &QAbstractButton::clicked, this, [this] { ac_.toggleMasterMute(); });
  masterRow->addWidget(mute_);
  auto* readout = new QVBoxLayout;
  readout->setSpacing(6);
  auto* words = new QHBoxLayout;
  words->setSpacing(6);
  masterTextView_ = new SideText([this] { return masterText(); },
                                    [this](Appearance a) { return ac_.masterMuted() ? Palette::live() : Palette::primary(a); },
                                    gfx::uiFont(12, gfx::UiWeight::medium), master);
  words->addWidget(masterTextView_, 1);
  words->addSpacing(4);
  masterDb_ = new MeterLabel([this] { return masterDbText(ac_.masterMuted(), ac_.masterPeakDb()); }, 10.5,
                             gfx::UiWeight::medium, master);
  // A fixed size keeps the words beside it from shifting as the number gains or loses digits.
  masterDb_->setFixedSize(44, 13);
  words->addWidget(masterDb_);
  readout->addLayout(words);
  // While muted the meter gets -90 instead of the peak, in agreement with the dash that
  // masterDbText returns.
  masterLevel_ = new StageLevel([this] { return ac_.masterMuted() ? -90.0f : ac_.masterPeakDb(); }, 4, master);
  readout->addWidget(masterLevel_);
  masterRow->addLayout(readout, 1);
  column_->addWidget(master);

  noticeHolder_ = new QWidget(this);
  auto* noticeRow = new QVBoxLayout(noticeHolder_);
  noticeRow->setContentsMargins(14, 0, 14, 8);
  column_->addWidget(noticeHolder_);

  box_ = new AudioSourceBox(this);
  boxColumn_ = new QVBoxLayout(box_);
  // The fill is inset by 10 on each side, so a margin of 20 leaves the rows 10 px inside its edge.
  boxColumn_->setContentsMargins(20, 0, 20, 0);
  boxColumn_->setSpacing(0);
  connect(box_, &QAbstractButton::clicked, this, [this] { openQuickSettings(); });
  column_->addWidget(box_);

  connect(&ac_, &AudioCenter::masterMutedChanged, this, [this] { refreshMaster(); });
  connect(&ac_, &AudioCenter::unstableDeviceChanged, this, [this] { refreshNotice(); });
  connect(&ac_, &AudioCenter::channelsChanged, this, [this] {
    // Channels that have just appeared have no connections yet; without this their later mute or
    // name changes would not reach the box.
    watchChannels();
    rebuildSources();
  });
  watchChannels();
  refreshMaster();
  refreshNotice();
  rebuildSources();
}

QString AudioSection::masterText() const {
  return ac_.masterMuted() ? localized("Yayın sessizde") : localized("Yayına giden ses");
}

// Looks the rows up among the box's children instead of keeping a second list in step; the result
// is empty while the no-microphone row is shown.
QList<SourceRow*> AudioSection::rows() const { return box_->findChildren<SourceRow*>(); }

// Runs again over channels it already knows, and UniqueConnection keeps those from being connected
// twice. That flag works only with member function pointers, so these connections must not become
// lambdas.
void AudioSection::watchChannels() {
  for (AudioChannel* ch : ac_.channels()) {
    connect(ch, &AudioChannel::settingsChanged, this, &AudioSection::rebuildSources, Qt::UniqueConnection);
    connect(ch, &AudioChannel::availableChanged, this, &AudioSection::rebuildSources, Qt::UniqueConnection);
    connect(ch, &AudioChannel::nameChanged, this, &AudioSection::rebuildSources, Qt::UniqueConnection);
  }
}

void AudioSection::refreshMaster() {
  // The member is typed as QAbstractButton because the button class is local to this source file;
  // the cast holds as the constructor stores nothing else there.
  static_cast<MasterMuteButton*>(mute_)->refresh();
  masterTextView_->update();
  masterDb_->meterTick();
  masterLevel_->sample();
}

void AudioSection::refreshNotice() {
  // Deleting the widget also takes it out of the holder's layout. The pointer is cleared at once
  // because notice() hands it out and no new notice may follow.
  delete notice_;
  notice_ = nullptr;
  if (const auto& name = ac_.unstableDevice()) {
    notice_ = new UnstableDeviceNotice(*name, noticeHolder_);
    noticeHolder_->layout()->addWidget(notice_);
  }
  // A hidden holder takes no room in the column, so its 8 px bottom margin leaves no gap when
  // there is no notice.
  noticeHolder_->setVisible(notice_ != nullptr);
}

void AudioSection::rebuildSources() {
  // A gain or effect change reaches here too; the rows change only with the
  // listed sources, their names and their mute.
  const QList<AudioChannel*> listed = shownSources(ac_);
  // Each channel adds its id, name and mute mark, closed off by control characters so that id "a"
  // with name "bc" differs from "ab" with "c". Order counts too. Mute must be part of it, since
  // rebuilding is what redraws a row after a mute change.
  QString signature;
  for (AudioChannel* ch : listed)
    signature += ch->id + QLatin1Char('\x1f') + ch->name() + (ch->settings().muted ? u'm' : u'-') + QLatin1Char('\x1e');
  // With no sources the signature is empty, just like the initial signature_; built_ makes the
  // first run go on and create the no-microphone row.
  if (built_ && signature == signature_) return;
  built_ = true;
  signature_ = signature;
  while (QLayoutItem* item = boxColumn_->takeAt(0)) {
    // takeAt hands over the item, and an item does not own its widget, so both are deleted.
    // Deleting at once also keeps rows() from finding old rows.
    delete item->widget();
    delete item;
  }
  const QList<AudioChannel*> sources = shownSources(ac_);
  empty_ = sources.isEmpty();
  more_.clear();
  if (empty_) {
    boxColumn_->addWidget(new NoMicrophoneRow(box_));
  } else {
    for (int i = 0; i < std::min<int>(kMostRows, int(sources.size())); ++i) {
      // A hairline goes before each row but the first, so three rows get two.
      if (i >= 1) boxColumn_->addWidget(indentedHairline(box_));
      boxColumn_->addWidget(new SourceRow(sources[i], box_));
    }
    if (sources.size() > kMostRows) {
      more_ = localized("+%lld kaynak daha", qint64(sources.size() - kMostRows));
      boxColumn_->addWidget(indentedHairline(box_));
      // The closure keeps its own copy of the text and so does not depend on this section or on
      // later changes to more_.
      const QString more = more_;
      auto* line = new SideText([more] { return more; }, [](Appearance a) { return Palette::secondary(a); },
                                   gfx::uiFont(11), box_);
      line->setFixedHeight(30);
      auto* holder = new QWidget(box_);
      holder->setAttribute(Qt::WA_TransparentForMouseEvents);
      auto* row = new QHBoxLayout(holder);
      row->setContentsMargins(kIndent, 0, 0, 0);
      row->addWidget(line);
      boxColumn_->addWidget(holder);
    }
  }
  // The new rows change the size hints of the box and of the section, and the surrounding layouts
  // learn of it only through these calls.
  box_->updateGeometry();
  updateGeometry();
}

void AudioSection::openMixer() { showSection(sw_, AppSection::audio); }

void AudioSection::openQuickSettings() {
  // One popover at a time: clicks while it is open do nothing. The close callback below clears the
  // pointer so that the next click can open a new one.
  if (popover_) return;
  auto* content = new SimpleSoundPopover(ac_, [this] { openMixer(); });
  popover_ = Popover::open(box_, content, Popover::Side::leading, [this] { popover_ = nullptr; });
  QPointer<Popover> popover = popover_;
  // Set only now because the popover needs its content first, while the content needs the popover
  // to close it. The guarded pointer makes a late call harmless once the popover is gone.
  content->setDismiss([popover] {
    if (popover) popover->dismiss();
  });
}

}  // namespace pellavo
