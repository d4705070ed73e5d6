/*
 * Builds the settings popover and keeps its rows in step with the broadcast, the chat and the
 * stored settings. The controls don't hold state of their own: a click changes the shared object
 * or setting, and refresh() then reads everything back into the rows. Changes made elsewhere
 * arrive through the signals connected in the constructor and take the same way. As rows appear
 * and disappear, an event filter on the scrolled content fits the panel's height to them.
 */
#include "live/window/LiveSettingsPanel.h"

#include "live/golive/LiveCenter.h"
#include "live/window/LiveWindowLinks.h"
#include "live/window/RecordFolderRow.h"
#include "live/window/SettingsSections.h"
#include "studio/widgets/TintLabel.h"
#include "live/window/WindowChat.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/recordcontrols/RecordControls.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QComboBox>
#include <QEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {
namespace {

QLabel* heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(gfx::uiFont(12, gfx::UiWeight::semibold));
  return label;
}

QLabel* secondLine(const QString& text, QWidget* parent) {
  auto* label = new TintLabel(text, 11, TintLabel::secondary(), parent);
  label->setWordWrap(true);
  return label;
}

// A switch and the line under it that explains it, as close together as the
// editable recording's pair (RecordSourcesToggle), not a row's gap apart.
QVBoxLayout* described(QWidget* row, QLabel* line) {
  auto* pair = new QVBoxLayout;
  pair->setContentsMargins(0, 0, 0, 0);
  pair->setSpacing(2);
  pair->addWidget(row);
  pair->addWidget(line);
  return pair;
}

// The control may come without a parent or with another one; the row takes it over, so it lives
// and dies with the row.
QWidget* labelled(const QString& title, QWidget* control, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(title, row);
  label->setFont(gfx::uiFont(12));
  layout->addWidget(label);
  layout->addStretch(1);
  control->setParent(row);
  layout->addWidget(control);
  return row;
}

// Each sample gets a fresh id and the current time, so two samples in a row are two separate
// messages.
ChatMessage sample(Platform platform, QString author, QString text, ChatMessage::Kind kind) {
  ChatMessage m;
  m.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  m.platform = platform;
  m.author = std::move(author);
  m.text = std::move(text);
  m.kind = kind;
  m.time = QDateTime::currentDateTimeUtc();
  return m;
}

}  // namespace

ChatMessage LiveSettingsPanel::sampleFollow() {
  return sample(Platform::kick, localized("deneme_izleyici"), QString(), ChatMessage::Follow{});
}

ChatMessage LiveSettingsPanel::sampleChat() {
  return sample(Platform::youtube, localized("Deneme İzleyici"),
                localized("Merhaba! Ekrana gelen mesaj tam olarak böyle görünür."), ChatMessage::Message{});
}

LiveSettingsPanel::LiveSettingsPanel(LiveCenter& lc, WindowChat& chat, const LiveWindowServices& links,
                                     Defaults& settings, Looks looks, RecordCenter* records, QWidget* parent)
    : QWidget(parent), lc_(lc), chat_(chat), links_(links), settings_(settings), looks_(std::move(looks)) {
  setFixedWidth(400);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);
  auto* content = content_ = new QWidget;
  // The scroll area takes ownership of the content and switches its background filling on, so the
  // filling has to be turned off after this call, not before.
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(18, 16, 18, 16);
  column->setSpacing(8);

  column->addWidget(heading(localized("Kayıt"), content));
  record_ = new SwitchRow(localized("Yayını bilgisayara da kaydet"), content);
  // Listening to clicked rather than toggled matters: setChecked() in refresh() does not emit
  // clicked, so showing a state never writes it back.
  connect(record_, &QAbstractButton::clicked, this, [this](bool on) { setRecord(on); });
  column->addLayout(described(record_, secondLine(localized("MP4 olarak, yayındaki kaliteyle; ikinci kez kodlanmaz."), content)));
  // Without a record centre the toggle for editable recordings is left out altogether.
  if (records) column->addWidget(new RecordSourcesToggle(*records, std::nullopt, content));
  folder_ = new RecordFolderRow(lc_, links_, {}, content);
  column->addWidget(folder_);
  lastName_ = new QPushButton;
  lastName_->setFlat(true);
  lastName_->setToolTip(localized("Dosyalarda Göster"));
  connect(lastName_, &QPushButton::clicked, this, [this] {
    // The path is read at the time of the click, so the button follows the newest recording and
    // not the one known when the panel was built.
    if (lc_.lastRecording() && links_.reveal) links_.reveal(*lc_.lastRecording());
  });
  last_ = labelled(localized("Son kayıt"), lastName_, content);
  column->addWidget(last_);

  column->addSpacing(10);
  column->addWidget(heading(localized("Ekran uyarıları"), content));
  alerts_ = new SwitchRow(localized("Olaylar ekranda görünsün"), content);
  connect(alerts_, &QAbstractButton::clicked, this, [this](bool on) { chat_.setAutoAlerts(on); });
  column->addLayout(described(
      alerts_, secondLine(localized("Takip, abonelik, Süper Sohbet ve hediyeler üstte kısa bir uyarı olarak çıkar."),
                          content)));
  auto* lookBox = new QWidget;
  auto* lookRow = new QHBoxLayout(lookBox);
  lookRow->setContentsMargins(0, 0, 0, 0);
  look_ = new QComboBox(lookBox);
  look_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // The activated signal comes from the user's choice only. refresh() can therefore empty and
  // refill the box without storing a look.
  connect(look_, &QComboBox::activated, this, [this](int index) { chooseLook(look_->itemData(index).toString()); });
  lookRow->addWidget(look_);
  auto* tryAlert = new QPushButton(localized("Dene"), lookBox);
  tryAlert->setToolTip(localized("Örnek bir takip uyarısı gösterir. Yayındaysan izleyici de görür."));
  connect(tryAlert, &QPushButton::clicked, this, &LiveSettingsPanel::sampleAlert);
  lookRow->addWidget(tryAlert);
  column->addWidget(labelled(localized("Uyarının görünümü"), lookBox, content));
  message_ = new QPushButton(content);
  message_->setToolTip(
      localized("Örnek bir sohbet mesajını ekrana getirir ya da kaldırır. Yayındaysan izleyici de görür."));
  connect(message_, &QPushButton::clicked, this, &LiveSettingsPanel::toggleSampleMessage);
  column->addWidget(labelled(localized("Ekrana getirilen mesaj"), message_, content));

  column->addSpacing(10);
  quality_ = new QualitySection(lc_, content);
  column->addWidget(quality_);
  column->addStretch(1);

  connect(&lc_, &LiveCenter::changed, this, &LiveSettingsPanel::refresh);
  connect(&chat_, &WindowChat::highlightedChanged, this, &LiveSettingsPanel::refresh);
  connect(&chat_, &WindowChat::autoAlertsChanged, this, &LiveSettingsPanel::refresh);
  // The rows get their first values before the height is measured, because hidden rows take no
  // space. From then on the filter does the measuring.
  refresh();
  // Rows that show or hide (the folder, the last recording, the quality lines) change the height.
  content->installEventFilter(this);
  fitHeight();
}

int LiveSettingsPanel::fittedHeight() const {
  // The words wrap at the panel's width, so their height is asked for at that width.
  const QLayout* rows = content_->layout();
  // Rows needing 380 points give a panel of 380; rows needing 520 give 460, and the rest is
  // reached by scrolling.
  return std::min(460, rows->hasHeightForWidth() ? rows->totalHeightForWidth(400) : rows->sizeHint().height());
}

void LiveSettingsPanel::fitHeight() {
  const int h = fittedHeight();
  // Setting the height can lead to further layout requests, and this check ends the round once the
  // height is right. The minimum is compared too, since a height that happens to match may not
  // have been fixed yet.
  if (h == height() && minimumHeight() == h) return;
  setFixedHeight(h);
  // The popover holding the panel places itself again on the panel's layout request.
  layout()->invalidate();
}

bool LiveSettingsPanel::eventFilter(QObject* watched, QEvent* event) {
  // The request is only observed: it is passed on, so the content still lays out its own rows.
  if (watched == content_ && event->type() == QEvent::LayoutRequest) fitHeight();
  return QWidget::eventFilter(watched, event);
}

void LiveSettingsPanel::setRecord(bool on) {
  // The click has already flipped the switch by now. Outside the idle phase the change is refused,
  // and refresh() puts the switch back to the value that holds.
  if (!lc_.broadcast().phase().isIdle()) {
    refresh();
    return;
  }
  lc_.setRecord(on);
  refresh();
}

QString LiveSettingsPanel::chosenLook() const {
  return readSetting(settings_, keys::liveAlertLook);
}

// The look is stored before the hook runs, so a listener that reads the setting finds the new one.
// The result of the write is ignored, as refresh() shows what the setting holds afterwards.
void LiveSettingsPanel::chooseLook(const QString& id) {
  (void)writeSetting(settings_, keys::liveAlertLook, id);
  if (looks_.changed) looks_.changed();
  refresh();
}

void LiveSettingsPanel::sampleAlert() {
  // This goes straight to the alert link and does not consult the automatic alerts switch, so a
  // sample can be tried with that switch off.
  if (links_.pushAlert) links_.pushAlert(sampleFollow());
}

void LiveSettingsPanel::toggleSampleMessage() {
  // Any highlighted message counts, not just the sample: if a real one is up, the button takes it
  // down. The empty value then travels to both the chat and the link, so the two agree that
  // nothing is shown.
  const std::optional<ChatMessage> next =
      chat_.highlighted() ? std::nullopt : std::optional<ChatMessage>(sampleChat());
  chat_.setHighlighted(next);
  if (links_.pushChat) links_.pushChat(next);
  refresh();
}

void LiveSettingsPanel::refresh() {
  record_->setChecked(lc_.record());
  // Recording can be switched only while the broadcast is idle, the same condition setRecord()
  // checks.
  record_->setEnabled(lc_.broadcast().phase().isIdle());
  folder_->setVisible(lc_.record());
  // The row disappears when there is no last recording or when its file is no longer at that path.
  const auto last = lastRecordingName();
  last_->setVisible(last.has_value());
  if (last) lastName_->setText(*last);
  alerts_->setChecked(chat_.autoAlerts());
  const QList<AlertLook> items = looks_.items ? looks_.items() : QList<AlertLook>();
  const QString chosen = chosenLook();
  look_->clear();
  for (const AlertLook& item : items) look_->addItem(item.title, item.id);
  // A stored look that the list lacks is added under its own id, so the box shows the real setting
  // instead of falling back to another entry. With looks A and B on offer and C stored, C becomes
  // the third entry and is selected.
  if (look_->findData(chosen) < 0) look_->addItem(chosen, chosen);
  look_->setCurrentIndex(look_->findData(chosen));
  message_->setText(sampleMessageTitle());
}

bool LiveSettingsPanel::recordSwitchEnabled() const { return record_->isEnabled(); }
// isHidden() asks about the row's own flag, so the answer is right even when the panel itself is
// not on screen.
bool LiveSettingsPanel::showsFolderRow() const { return !folder_->isHidden(); }

std::optional<QString> LiveSettingsPanel::lastRecordingName() const {
  const auto path = lc_.lastRecording();
  if (!path || !QFileInfo::exists(*path)) return std::nullopt;
  return QFileInfo(*path).fileName();
}

QString LiveSettingsPanel::sampleMessageTitle() const {
  return chat_.highlighted() ? localized("Kaldır") : localized("Dene");
}

}  // namespace pellavo
