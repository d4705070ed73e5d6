/*
 * Builds the live page from the current state and throws the whole body away whenever that state
 * changes. rebuild() is the one place that fills it; it runs from the constructor, on signals from
 * the moment center and the triggers, and on the optional watch callback. Controls keep no state
 * of their own: an edit goes to the triggers, the defaults or a callback in the services.
 * Callbacks are tested before they are called, so a page with some of them unset still builds.
 * Pointers to its controls are good until the next rebuild.
 */
#include "app/settings/LiveSettings.h"

#include "app/settings/MomentsSettings.h"
#include "app/settings/SettingsBlocks.h"
#include "app/settings/SettingsControls.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "onair/moments/views/RowTool.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/TintLabel.h"
#include "platform/gfx/ShortcutText.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QUuid>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// The fixed width keeps long titles from widening the row, and without a focus policy neither Tab
// nor a click gives the box keyboard focus.
QComboBox* smallPicker(int width, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setFixedWidth(width);
  setSettingsControlSize(box, ControlSize::small);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

// The layout belongs to `control`; callers add their widgets to it from left to right.
QHBoxLayout* controlPair(QWidget* control, int spacing) {
  auto* line = new QHBoxLayout(control);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(spacing);
  return line;
}

// A moment's symbol as a picker entry's icon.
QIcon momentPickerIcon(const QString& symbol, const QColor& color) {
  // 32 pixels at a ratio of 2 make an icon of 16 by 16 units, and the symbol is drawn 14 units
  // wide with a margin of 1. The fill is needed because a new pixmap's contents are undefined.
  QPixmap pixmap(32, 32);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  gfx::drawSymbol(p, QRectF(1, 1, 14, 14), symbol, color, gfx::UiWeight::medium);
  return QIcon(pixmap);
}

}  // namespace

// Rounds to the nearest five seconds: 12 gives 10, while 12.5 lies halfway and goes up to 15.
double gapStep(double seconds) { return 5 * std::round(seconds / 5); }

// --- AlertPickerRow

ChatMessage AlertPickerRow::sampleFollow() {
  // Each sample gets a new id, so two tries in a row are two separate messages.
  ChatMessage m;
  m.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  m.platform = Platform::kick;
  m.author = localized("deneme_izleyici");
  m.kind = ChatMessage::Follow{};
  m.time = QDateTime::currentDateTimeUtc();
  return m;
}

AlertPickerRow::AlertPickerRow(Defaults& defaults, MomentCenter& mc, const LiveSettingsServices& links, QWidget* parent)
    : QWidget(parent), defaults_(defaults), mc_(mc), links_(links) {
  auto* control = new QWidget;
  auto* line = controlPair(control, 6);
  store_ = new RowTool(gfx::symbol("bag"), localized("Mağaza › Uyarılar'ı açar."), [this] {
    if (links_.openStore) links_.openStore();
  }, control);
  picker_ = smallPicker(176, control);
  picker_->setAccessibleName(localized("Uyarının görünümü"));
  const QString current = chosen();
  if (links_.alertLooks)
    for (const auto& [id, title] : links_.alertLooks()) picker_->addItem(title, id);
  // The picker must be filled before this. If the stored look isn't in the list, findData gives -1
  // and no entry is selected.
  picker_->setCurrentIndex(picker_->findData(current));
  connect(picker_, &QComboBox::activated, this, [this](int index) { choose(picker_->itemData(index).toString()); });
  try_ = new RowTool(gfx::symbol("play.fill"),
                     localized("Dene: örnek bir takip uyarısı gösterir. Yayındaysan izleyici de görür."),
                     [this] { sampleAlert(); }, control);
  line->addWidget(store_);
  line->addWidget(picker_);
  line->addWidget(try_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new SettingsRow(
      localized("Uyarının görünümü"),
      localized("Takip, abonelik ve bağış gelince yayında çıkan kart. Yenileri mağazadan eklenir; yapay zekanla kendi "
                "uyarını da tasarlayabilirsin (Ürettiklerim)."),
      control));
}

QString AlertPickerRow::chosen() const {
  return readSetting(defaults_, keys::liveAlertLook);
}

// The order matters: the setting is written first, so that whoever is told of the change, and the
// rebuild that follows the revision, already reads the new look.
void AlertPickerRow::choose(const QString& id) {
  (void)writeSetting(defaults_, keys::liveAlertLook, id);
  if (links_.looksChanged) links_.looksChanged();
  // The live page rebuilds on the revision, so the chosen look's settings follow at once.
  mc_.raiseRevision();
}

// Does nothing when no pushAlert is set.
void AlertPickerRow::sampleAlert() {
  if (links_.pushAlert) links_.pushAlert(sampleFollow());
}

// --- LiveSettings

QString LiveSettings::tryHelp(StreamEvent event) {
  return localized("Dene: örnek bir %@ olayı gönderir; uyarı kartı ve bağlı an çıkar. Yayındaysan izleyici de görür.",
                   appLocale().toLower(streamEventTitle(event)));
}

// The layout has to stand before the first rebuild(), which adds the body to it.
LiveSettings::LiveSettings(MomentTriggers& tr, MomentCenter& mc, MomentLibrary& library, Defaults& defaults,
                           LiveSettingsServices links, QWidget* parent)
    : QWidget(parent), tr_(tr), mc_(mc), library_(library), defaults_(defaults), links_(std::move(links)) {
  setObjectName(QStringLiteral("liveSettings"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  connect(&mc_, &MomentCenter::revisionChanged, this, &LiveSettings::rebuild);
  connect(&tr_, &MomentTriggers::changed, this, &LiveSettings::rebuild);
  // The signal connections above end with this widget, but a plain callback doesn't. The QPointer
  // turns null when the page is destroyed, and a late call then does nothing.
  if (links_.watch) {
    QPointer<LiveSettings> self(this);
    links_.watch([self] {
      if (self) self->rebuild();
    });
  }
  rebuild();
}

void LiveSettings::rebuild() {
  // A change signalled while the body is being built is ignored, which keeps a callback from
  // starting a second build inside the first. The flag is cleared at the very end, so an early
  // return added in between would stop all later rebuilds.
  if (rebuilding_) return;
  rebuilding_ = true;
  // The old blocks may be the sender of this change: they go once it has returned.
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  // The maps point into the body that is going, so eventPicker() and tryTool() must not find the
  // old entries.
  pickers_.clear();
  tries_.clear();
  lookSettings_ = nullptr;
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  auto* top = new SettingsCard(body_);
  // The shortcut is replaced after localized() has run, so a translation has to keep ⌥⌘L exactly
  // as written for the swap to find it.
  window_ = new SettingsToggle(
      localized("Yayına geçince yayın penceresini aç"),
      localized("Öteki pencerelerin üstünde duran küçük pencere: sohbet, izleyici ve yayını bitirme. Yayın menüsünden "
                "de açılır (⌥⌘L).")
          .replace(QStringLiteral("⌥⌘L"), linuxShortcutText(QStringLiteral("⌥⌘L"))),
      links_.liveWindowAuto && links_.liveWindowAuto());
  // Without a setter the switch is greyed out; without a getter it shows as off.
  window_->setEnabled(bool(links_.setLiveWindowAuto));
  connect(window_, &SettingsToggle::toggled, this, [this](bool on) {
    if (links_.setLiveWindowAuto) links_.setLiveWindowAuto(on);
  });
  alertsOn_ = new SettingsToggle(
      localized("Olaylar ekranda görünsün"),
      localized("Takip, abonelik, Süper Sohbet ve hediyeler yayında üstte kısa bir uyarı kartı olarak çıkar."),
      links_.autoAlerts && links_.autoAlerts());
  connect(alertsOn_, &SettingsToggle::toggled, this, [this](bool on) {
    if (links_.setAutoAlerts) links_.setAutoAlerts(on);
  });
  alerts_ = new AlertPickerRow(defaults_, mc_, links_);
  top->addRow(window_);
  top->addRow(alertsOn_);
  top->addRow(alerts_);
  column->addWidget(top);

  // The block appears only for a look that has settings or sounds of its own. It is made anew at
  // each rebuild, so it follows the look chosen in the picker above.
  if (const auto look = links_.currentLook ? links_.currentLook() : std::nullopt;
      look && (look->hasSettings || look->hasSounds)) {
    auto* block = new QWidget(body_);
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(8);
    blockColumn->addWidget(settingsSectionTitle(localized("%@ ayarları", look->title), block));
    if (links_.lookSettings)
      if (QWidget* card = links_.lookSettings(*look, block)) blockColumn->addWidget(card);
    lookSettings_ = block;
    column->addWidget(block);
  }

  column->addWidget(settingsSectionTitle(localized("Olay gelince çalan an"), body_));
  auto* events = new SettingsCard(body_);
  // Read once per rebuild; the pickers and the footnote all go by this list.
  const std::vector<Moment> moments = library_.allMoments();
  for (StreamEvent event : allStreamEvents()) {
    auto* control = new QWidget;
    auto* line = controlPair(control, 6);
    QComboBox* picker = smallPicker(176, control);
    picker->setAccessibleName(streamEventTitle(event));
    // Entry 0 plays nothing and carries no id, entry 1 is the separator, so the first moment sits
    // at index 2.
    picker->addItem(localized("An çalmaz"), QString());
    picker->insertSeparator(1);
    for (const Moment& m : moments) {
      // A moment whose symbol has no file gets the sparkles symbol instead.
      const QString sym = gfx::symbolFile(m.symbol).isEmpty() ? gfx::symbol("sparkles") : m.symbol;
      picker->addItem(momentPickerIcon(sym, secondaryTone(this)), m.title, m.id);
    }
    const auto bound = tr_.momentFor(event);
    // With the third moment bound, findData gives 4. No binding, or a bound moment that isn't in
    // the list, gives -1, and the picker falls back to entry 0.
    const int at = bound ? picker->findData(bound->id) : -1;
    picker->setCurrentIndex(at > 0 ? at : 0);
    connect(picker, &QComboBox::activated, this, [this, picker, event](int index) {
      tr_.assign(event, picker->itemData(index).toString());
    });
    RowTool* tryTool = new RowTool(gfx::symbol("play.fill"), tryHelp(event), [this, event] { tr_.test(event); }, control);
    line->addWidget(picker);
    line->addWidget(tryTool);
    pickers_[event] = picker;
    tries_[event] = tryTool;
    events->addRow(new SettingsRow(streamEventTitle(event), streamEventDetail(event), control));
  }
  auto* gapControl = new QWidget;
  auto* gapLine = controlPair(gapControl, 10);
  gap_ = new SettingsSmallSlider(0, 120, 170, gapControl);
  gap_->setValue(tr_.gap());
  // The label cuts to whole seconds, so a gap of 12.7 reads as 12.
  gapValue_ = new ToneLabel(localized("%lld sn", qlonglong(std::trunc(tr_.gap()))), 12, ToneLabel::Tone::secondary,
                            gapControl);
  gapValue_->setFont(gfx::uiFont(12, gfx::UiWeight::medium));
  gapValue_->setFixedWidth(44);
  gapValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  gapLine->addWidget(gap_);
  gapLine->addWidget(gapValue_);
  connect(gap_, &SettingsSmallSlider::valueEdited, this, [this](double v) {
    const double stored = gapStep(v);
    // Slider moves within the same step change nothing: with a gap of 10, dragging from 11 to 12
    // rounds to 10 both times and setGap isn't called.
    if (stored != tr_.gap()) tr_.setGap(stored);
  });
  events->addRow(new SettingsRow(
      localized("En az ara"),
      localized("Olaylar arka arkaya gelirse an bu süreden sık çalmaz. Uyarı kartları yine her olay için görünür."),
      gapControl));
  column->addWidget(events);
  footnote_ = new SettingsFootnote(
      moments.empty() ? localized("Henüz an yok: anlar mağazadan eklenir. Eklenen an, yapıldığı olaya kendiliğinden "
                                  "bağlanır.")
                      : localized("An, uyarı kartıyla birlikte başlar; kartlar kapalıysa olay geldiği anda çalar. "
                                  "Önizleme'den gizlenen anlar da burada seçilebilir."),
      body_);
  column->addWidget(footnote_);
  column_->addWidget(body_);
  // A widget added to a parent already on screen starts hidden; this shows the new body at once.
  body_->show();
  rebuilding_ = false;
}

// Null for an event without a row; ask again after a rebuild, since the old picker is deleted.
QComboBox* LiveSettings::eventPicker(StreamEvent event) const {
  const auto it = pickers_.find(event);
  return it == pickers_.end() ? nullptr : it->second;
}

RowTool* LiveSettings::tryTool(StreamEvent event) const {
  const auto it = tries_.find(event);
  return it == tries_.end() ? nullptr : it->second;
}

// The constructor has already run rebuild(), so the label is there by the time this can be called.
QString LiveSettings::gapText() const { return gapValue_->text(); }

QString LiveSettings::footnote() const { return footnote_->text(); }

}  // namespace pellavo
