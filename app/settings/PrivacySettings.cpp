#include "app/settings/PrivacySettings.h"

#include "app/settings/SettingsBlocks.h"
#include "app/settings/SettingsServices.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/ShortcutText.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pellavo {

QStringList splitGuardWords(const QString& text) { return text.split(QLatin1Char(','), Qt::SkipEmptyParts); }

namespace {

// A switch whose service this build lacks shows its stored value and cannot be flipped.
void offerToggle(SettingsToggle* toggle, bool available) {
  toggle->toggle()->setEnabled(available);
  toggle->toggle()->setToolTip(available ? QString() : notInThisVersion());
}

}  // namespace

PrivacySettings::PrivacySettings(Switcher& sw, SettingsServices& n, QWidget* parent)
    : QWidget(parent), sw_(sw), n_(n), enabled_(n.secretGuard->on()), strictOn_(n.secretGuard->hard()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  auto* cameraCard = new SettingsCard(this);
  cameras_ = new SettingsToggle(
      localized("Kameralar"),
      localized("Kapalıyken hiçbir kamera açılmaz, bilgisayarının kamera ışığı yanmaz ve kamera görüntün hiçbir yere "
                "gitmez. Önizleme'nin başlığından ve %@ ile de değiştirilir.",
                linuxShortcutText(QStringLiteral("⌃⌘K"))),
      !sw.cameraList().camerasOff(), cameraCard);
  sleep_ = new SettingsToggle(
      localized("Kullanılmayınca kameraları kapat"),
      localized("Yayında değilsen, Pellavo penceresi ekranda görünmüyorsa ve sanal kamerayı izleyen bir uygulama "
                "yoksa kameralar birkaç saniye içinde kapanır; pencereye dönünce kendiliğinden açılır."),
      sw.cameraList().camerasAutoSleep(), cameraCard);
  cameraCard->addRow(cameras_);
  cameraCard->addRow(sleep_);
  column->addWidget(cameraCard);

  auto* shareCard = new SettingsCard(this);
  share_ = new SettingsToggle(
      localized("Pellavo'yu ekran paylaşımına dahil et"),
      localized("Uygulamayı yayında anlatmak için. Kapalıyken Pellavo'nun pencereleri hiçbir ekran paylaşımında "
                "görünmez. Açıkken stüdyonun önizlemesi ekrandaysa yayın kendi içinde tekrarlanır."),
      n.screenShare->includeSelf(), shareCard);
  offerToggle(share_, n.screenShare->available());
  shareCard->addRow(share_);
  column->addWidget(shareCard);

  auto* guardCard = new SettingsCard(this);
  guard_ = new SettingsToggle(
      localized("Gizli bilgileri maskele"),
      localized("Bütün ekran paylaşımları için geçerlidir. Açıkken ekran paylaşımı, çözümleme süresi kadar geriden "
                "gelir."),
      enabled_, guardCard);
  strict_ = new SettingsToggle(
      localized("Rastgele görünen uzun dizgiler de"),
      localized("Tanınmayan biçimdeki anahtarlar için emniyet payı. Kapalıyken yalnız bilinen biçimler ve "
                "ANAHTAR=değer satırları maskelenir."),
      strictOn_, guardCard);
  const bool guardAvailable = n.secretGuard->available();
  offerToggle(guard_, guardAvailable);
  offerToggle(strict_, guardAvailable);
  guardCard->addRow(guard_);
  guardCard->addRow(strict_);
  column->addWidget(guardCard);

  wordsCard_ = new SettingsCard(this);
  words_ = new SettingsField(localized("e-posta, müşteri adı…"), n.secretGuard->words().join(QStringLiteral(", ")), 230);
  words_->setEnabled(guardAvailable);
  words_->setToolTip(guardAvailable ? QString() : notInThisVersion());
  wordsCard_->addRow(new SettingsRow(
      localized("Her zaman gizle"),
      localized("E-posta, müşteri adı gibi sözler; virgülle ayır. Yayın anahtarların kendiliğinden bu listededir."),
      words_, wordsCard_));
  column->addWidget(wordsCard_);

  column->addWidget(new SettingsFootnote(
      localized("Beklenmedik bir şey ekrana gelirse %@ ekran paylaşımlarının tamamını anında bulanıklaştırır. Koruma "
                "bir emniyet ağıdır, garanti değildir: çok küçük ya da soluk yazıyı, görselin içindeki bilgiyi ve "
                "tanınmayan biçimleri kaçırabilir.",
                linuxShortcutText(QStringLiteral("⌃⌘B"))),
      this));

  auto* crashCard = new SettingsCard(this);
  crash_ = new QComboBox;
  crash_->setFont(gfx::uiFont(11.5));
  crash_->setAccessibleName(localized("Çökme raporları"));
  crash_->addItem(localized("Her seferinde sor"), QStringLiteral("ask"));
  crash_->addItem(localized("Her zaman gönder"), QStringLiteral("always"));
  crash_->addItem(localized("Gönderme"), QStringLiteral("never"));
  crash_->setCurrentIndex(crash_->findData(n.crashReports->mode()));
  crash_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  const bool crashAvailable = n.crashReports->available();
  crash_->setEnabled(crashAvailable);
  crash_->setToolTip(crashAvailable ? QString() : notInThisVersion());
  crashCard->addRow(new SettingsRow(
      localized("Çökme raporları"),
      localized("Uygulama beklenmedik şekilde kapanırsa teknik dökümü Pellavo'ya gönderilir. Hesabınla "
                "ilişkilendirilmez; sahnelerin, yayın anahtarların ve hesap bilgilerin gönderilmez."),
      crash_, crashCard));
  column->addWidget(crashCard);

  connect(cameras_, &SettingsToggle::toggled, this, [this](bool on) { sw_.cameraList().setCamerasOff(!on); });
  connect(&sw.cameraList(), &CameraList::camerasOffChanged, this, [this] { cameras_->setOn(!sw_.cameraList().camerasOff()); });
  connect(sleep_, &SettingsToggle::toggled, this, [this](bool on) { sw_.cameraList().setCamerasAutoSleep(on); });
  connect(&sw.cameraList(), &CameraList::camerasAutoSleepChanged, this, [this] { sleep_->setOn(sw_.cameraList().camerasAutoSleep()); });
  connect(share_, &SettingsToggle::toggled, this, [this](bool on) { n_.screenShare->setIncludeSelf(on); });
  connect(guard_, &SettingsToggle::toggled, this, [this](bool on) {
    enabled_ = on;
    n_.secretGuard->setEnabled(on);
    refreshGuard();
  });
  connect(strict_, &SettingsToggle::toggled, this, [this](bool on) {
    strictOn_ = on;
    n_.secretGuard->setStrict(on);
  });
  connect(words_, &SettingsField::committed, this, &PrivacySettings::commitWords);
  connect(n.secretGuard.get(), &SecretGuardServices::changed, this, [this] {
    enabled_ = n_.secretGuard->on();
    strictOn_ = n_.secretGuard->hard();
    refreshGuard();
  });
  connect(crash_, &QComboBox::activated, this, [this](int index) { n_.crashReports->setMode(crash_->itemData(index).toString()); });
  refreshGuard();
}

void PrivacySettings::commitWords() {
  if (!n_.secretGuard->available()) return;
  n_.secretGuard->setWords(splitGuardWords(words_->text()));
  words_->setText(n_.secretGuard->words().join(QStringLiteral(", ")));
}

void PrivacySettings::refreshGuard() {
  guard_->setOn(enabled_);
  strict_->setOn(strictOn_);
  strict_->setVisible(enabled_);
  wordsCard_->setVisible(enabled_);
}

}  // namespace pellavo
