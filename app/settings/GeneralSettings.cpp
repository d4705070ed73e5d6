/*
 * Builds the language, launch film and preview rows once and afterwards only adjusts them. Choices
 * are written straight to the defaults, and refresh() then works out notes, visibility and enabled
 * states from the chosen language, the running language, the film toggle and the studio's
 * activity. A new language is only stored here; the pane offers a restart for as long as it
 * differs from the running one.
 */
#include "app/settings/GeneralSettings.h"

#include "app/settings/SettingsBlocks.h"
#include "app/settings/SettingsServices.h"
#include "platform/gfx/UiFont.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellavo {

namespace {


QPushButton* smallButton(const QString& title, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setFont(gfx::uiFont(11.5));
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

}  // namespace

GeneralSettings::GeneralSettings(SettingsServices& n, QWidget* parent) : QWidget(parent), n_(n) {
  Defaults& d = *n.defaults;
  // Without a choice of its own the studio runs in the desktop's language, which the picker then shows.
  const QString stored = readSetting(d, keys::appLanguage);
  // Any stored value other than "tr" or "en", an empty one included, falls back to the running
  // language, so findData() below has a matching entry for each stored code let through.
  language_ = stored == QLatin1String("tr") || stored == QLatin1String("en") ? stored : runningLanguage();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  auto* languageCard = new SettingsCard(this);
  languageRow_ = new SettingsRow(localized("Dil"), QString(), nullptr, languageCard);
  restart_ = smallButton(localized("Yeniden Başlat"), languageRow_);
  picker_ = new QComboBox(languageRow_);
  picker_->setFont(gfx::uiFont(11.5));
  picker_->setAccessibleName(localized("Dil"));
  // Each language's own name, in every language.
  picker_->addItem(QStringLiteral("English"), QStringLiteral("en"));
  picker_->addItem(QStringLiteral("Türkçe"), QStringLiteral("tr"));
  // Set before the picker's signal is connected, so filling the pane doesn't count as a choice and
  // writes nothing.
  picker_->setCurrentIndex(picker_->findData(language_));
  languageRow_->controlBox()->addWidget(restart_, 0, Qt::AlignVCenter);
  languageRow_->controlBox()->addWidget(picker_, 0, Qt::AlignVCenter);
  languageCard->addRow(languageRow_);
  column->addWidget(languageCard);

  filmCard_ = new SettingsCard(this);
  film_ = new SettingsToggle(
      localized("Açılış animasyonu"),
      localized("Pencere açılmadan önce logo ekranda çizilir. Tıklayınca ya da bir tuşa basınca geçilir."),
      readSetting(d, keys::launchFilm), filmCard_);
  sound_ = new SettingsToggle(localized("Açılış sesi"),
                              localized("Animasyonla birlikte çalar. Yalnız bu bilgisayardan duyulur, yayına girmez."),
                              readSetting(d, keys::launchSound), filmCard_);
  play_ = smallButton(localized("Oynat"), filmCard_);
  preview_ = new SettingsRow(localized("Önizleme"), localized("Açılışı şimdi oynatır."), play_, filmCard_);
  filmCard_->addRow(film_);
  filmCard_->addRow(sound_);
  filmCard_->addRow(preview_);
  column->addWidget(filmCard_);
  // The speech model card is optional: without a maker the column simply ends after the film card.
  if (n.makeSpeechModelCard) column->addWidget(n.makeSpeechModelCard(this));

  connect(picker_, &QComboBox::currentIndexChanged, this,
          [this](int index) { chooseLanguage(picker_->itemData(index).toString()); });
  connect(restart_, &QPushButton::clicked, this, [this] {
    // The live state is read again at the click, in addition to the button being disabled by
    // refresh().
    if (n_.relaunch && !n_.activity->live()) n_.relaunch();
  });
  connect(film_, &SettingsToggle::toggled, this, [this](bool on) {
    (void)writeSetting(*n_.defaults, keys::launchFilm, on);
    // The sound and preview rows depend on this toggle, so they are shown or hidden right away.
    refresh();
  });
  connect(sound_, &SettingsToggle::toggled, this, [this](bool on) { (void)writeSetting(*n_.defaults, keys::launchSound, on); });
  connect(play_, &QPushButton::clicked, this, [this] {
    if (n_.playLaunchFilm) n_.playLaunchFilm();
  });
  connect(n.activity.get(), &StudioActivity::changed, this, &GeneralSettings::refresh);
  refresh();
}

void GeneralSettings::chooseLanguage(const QString& code) {
  if (code != QLatin1String("en") && code != QLatin1String("tr")) return;
  // Also ends the round trip from the picker: moving its index below emits the signal that calls
  // this method again, and by then language_ already holds the code.
  if (code == language_) return;
  language_ = code;
  // Only the application's own key: the desktop has no per-application language list.
  (void)writeSetting(*n_.defaults, keys::appLanguage, code);
  // Needed only when the call didn't come from the picker, whose current entry would already
  // match.
  if (picker_->currentData().toString() != code) picker_->setCurrentIndex(picker_->findData(code));
  refresh();
}

void GeneralSettings::refresh() {
  // Running in "tr" and choosing "en" shows the restart button and its note; choosing "tr" again
  // hides both, as nothing is left to apply.
  const bool waiting = language_ != runningLanguage();
  languageRow_->setNote(waiting ? localized("Pellavo yeniden başlayınca geçerli olur.")
                                : localized("Uygulamanın ve mağazadaki paketlerin dili."));
  restart_->setVisible(waiting);
  const bool live = n_.activity->live();
  restart_->setEnabled(!live);
  restart_->setToolTip(live ? localized("Yayın sürerken yeniden başlatılmaz; yayın bitince yeniden başlat.") : QString());
  // Hiding the sound row writes nothing, so its stored choice is still there when the film is
  // turned on again.
  const bool film = film_->isOn();
  sound_->setVisible(film);
  preview_->setVisible(film);
  play_->setEnabled(static_cast<bool>(n_.playLaunchFilm));
  play_->setToolTip(n_.playLaunchFilm ? QString() : notInThisVersion());
}

}  // namespace pellavo
