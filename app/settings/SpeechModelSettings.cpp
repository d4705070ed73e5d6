/*
 * Builds the card for the on-device speech model and keeps it in step with that model. The
 * controls write to the model or to its stored choices, and refresh() then rereads state, progress
 * and choices and sets texts, visibility and pickers from them. It runs on the model's three
 * signals, and directly after a toggle or a pick. Static helpers turn the model's state into text
 * and work out which larger model to offer, so they need no card.
 */
#include "app/settings/SpeechModelSettings.h"

#include "platform/MediaClock.h"
#include "platform/gfx/UiFont.h"
#include "speech/whisper/WhisperModel.h"
#include "support/Localized.h"

#include <QComboBox>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QPushButton>

#include <cmath>
#include <utility>

namespace pellavo {

namespace {

QComboBox* modelPicker(QWidget* parent) {
  auto* picker = new QComboBox(parent);
  picker->setFont(gfx::uiFont(11.5));
  picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return picker;
}

// "Automatic", then the ready models and the one chosen even when it is not
// ready; for recordings each model's 8-bit form after it.
void fillModelPicker(QComboBox* picker, const WhisperModel& model, WhisperUse use) {
  // Clearing and refilling moves the current index; the blocker keeps those moves from being
  // signalled as if they were choices.
  const QSignalBlocker quiet(picker);
  const WhisperChoice choice = WhisperModel::choice(model.defaults(), model.supportFolder(), use);
  picker->clear();
  picker->addItem(localized("Otomatik"), QString());
  for (const QString& name : WhisperModel::candidates()) {
    QStringList forms{name};
    if (use == WhisperUse::file) forms << WhisperModel::eightBitForm(name);
    for (const QString& form : forms)
      if (WhisperModel::ready(model.supportFolder(), form) || (choice.userChosen && choice.variant == form))
        picker->addItem(WhisperModel::shortName(form), form);
  }
  // The chosen variant may be one the loop does not produce, such as an 8-bit form in the live
  // picker. Adding it here makes sure the lookup below finds it.
  if (choice.userChosen && picker->findData(choice.variant) < 0)
    picker->addItem(WhisperModel::shortName(choice.variant), choice.variant);
  // Index 0 is "Automatic", which is why that entry has to go in first.
  picker->setCurrentIndex(choice.userChosen ? picker->findData(choice.variant) : 0);
}

QPushButton* speechCardButton(const QString& title, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setFont(gfx::uiFont(11.5));
  // Keeps the button at the size of its text instead of stretching with the row.
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

}  // namespace

SpeechModelCard::SpeechModelCard(WhisperModel& model, QWidget* parent) : SettingsCard(parent), model_(model) {
  toggle_ = new SettingsToggle(
      localized("Bu bilgisayarda yazıya dökme"),
      localized("Altyazı, sessizlik kesimi ve kısa videolar için kelimeleri bu bilgisayardaki konuşma modeli çıkarır."),
      model.enabled(), this);
  get_ = speechCardButton(localized("İndir"), this);
  cancel_ = speechCardButton(localized("Vazgeç"), this);
  remove_ = speechCardButton(localized("Sil"), this);
  // One row holds all three buttons; refresh() decides which of them show in each phase.
  stateRow_ = new SettingsRow(localized("Konuşma modeli"), QString(), nullptr, this);
  stateRow_->controlBox()->addWidget(get_, 0, Qt::AlignVCenter);
  stateRow_->controlBox()->addWidget(cancel_, 0, Qt::AlignVCenter);
  stateRow_->controlBox()->addWidget(remove_, 0, Qt::AlignVCenter);
  progressRow_ = new SettingsRow(localized("İlerleme"), QString(), nullptr, this);
  liveRow_ = new SettingsRow(localized("Canlı altyazı modeli"), QString(), nullptr, this);
  fileRow_ = new SettingsRow(localized("Kayıtların modeli"), QString(), nullptr, this);
  larger_ = speechCardButton(QString(), this);
  livePicker_ = modelPicker(liveRow_);
  livePicker_->setAccessibleName(localized("Canlı altyazı modeli"));
  filePicker_ = modelPicker(fileRow_);
  filePicker_->setAccessibleName(localized("Kayıtların modeli"));
  liveRow_->controlBox()->addWidget(livePicker_, 0, Qt::AlignVCenter);
  fileRow_->controlBox()->addWidget(larger_, 0, Qt::AlignVCenter);
  fileRow_->controlBox()->addWidget(filePicker_, 0, Qt::AlignVCenter);
  for (const auto& [box, kind] : {std::pair{livePicker_, WhisperUse::live}, std::pair{filePicker_, WhisperUse::file}}) {
    // The lambda outlives this list of pairs, so it captures its own copies of the picker and the
    // use.
    QComboBox* picker = box;
    const WhisperUse use = kind;
    // `activated` comes from the user's picks only, so the refill in refresh() does not lead back
    // here.
    connect(picker, &QComboBox::activated, this, [this, picker, use](int index) {
      WhisperModel::choose(model_.defaults(), use, picker->itemData(index).toString());
      // choose() is given the defaults and not the model, so the card brings itself up to date:
      // the notes and the larger offer hang on the choice too.
      refresh();
    });
  }
  addRow(toggle_);
  addRow(stateRow_);
  addRow(progressRow_);
  addRow(liveRow_);
  addRow(fileRow_);
  // Offered, never fetched unasked: the larger model is the user's to get.
  connect(larger_, &QPushButton::clicked, this, [this] {
    // Worked out again at the click, so it is the offer of that moment that is fetched, not one
    // remembered from the last refresh.
    if (const auto offer = largerOffer(model_)) model_.prepare(*offer);
  });

  connect(toggle_, &SettingsToggle::toggled, this, [this](bool on) {
    model_.setEnabled(on);
    // Switching on fetches and prepares the model when it is not ready yet.
    if (on && model_.state().phase != WhisperModel::Phase::ready) model_.prepare();
    refresh();
  });
  connect(get_, &QPushButton::clicked, this, [this] { model_.prepare(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { model_.cancel(); });
  connect(remove_, &QPushButton::clicked, this, [this] { model_.remove(); });
  connect(&model, &WhisperModel::stateChanged, this, &SpeechModelCard::refresh);
  connect(&model, &WhisperModel::detailChanged, this, &SpeechModelCard::refresh);
  connect(&model, &WhisperModel::enabledChanged, this, &SpeechModelCard::refresh);
  // The buttons, notes and pickers get their first texts and visibility here, without waiting for
  // a signal.
  refresh();
}

QString SpeechModelCard::stateText(const WhisperModel& model) {
  using Phase = WhisperModel::Phase;
  const WhisperModel::State s = model.state();
  switch (s.phase) {
    // Rounded down, so 0.996 shows as 99 and 100 waits until the fraction reaches 1. The doubled
    // percent sign prints one, ahead of the number.
    case Phase::downloading: return localized("İndiriliyor: %%%lld", int64_t(std::floor(s.fraction * 100)));
    case Phase::failed: return s.text;
    case Phase::missing: return localized("İndirilmedi");
    case Phase::preparing: return localized("Hazırlanıyor");
    case Phase::verifying: return localized("Deneniyor");
    case Phase::ready: return localized("Hazır");
  }
  return {};
}

QString SpeechModelCard::progressText(const WhisperModel& model, double now) {
  using Phase = WhisperModel::Phase;
  const WhisperModel::Detail& d = model.detail();
  switch (model.state().phase) {
    case Phase::downloading: {
      QString text = localized("%lld / %lld MB · indirme denemesi %lld/3", int64_t(std::lround(d.mb)), int64_t(std::lround(d.totalMB)),
                               d.attempt);
      // Speed and remaining time are optional, and each is added only when it is known.
      if (d.speed) text += localized(" · %@ MB/sn", QString::number(*d.speed, 'f', 1));
      if (d.eta) text += localized(" · %lld sn kaldı", int64_t(std::lround(*d.eta)));
      return text;
    }
    case Phase::preparing:
      return localized("Adım %lld/3 · %lld sn", d.step, int64_t(std::lround(now - d.phaseStartedAt)));
    case Phase::verifying: return localized("Deneme %lld sn", int64_t(std::lround(now - d.phaseStartedAt)));
    case Phase::failed:
    case Phase::missing:
    // When nothing is running, the latest note stands in for progress; without notes the text is
    // empty and refresh() hides the row.
    case Phase::ready: return d.notes.isEmpty() ? QString() : d.notes.last();
  }
  return {};
}

std::optional<QString> SpeechModelCard::largerOffer(const WhisperModel& model) {
  const WhisperChoice file = WhisperModel::choice(model.defaults(), model.supportFolder(), WhisperUse::file);
  // A model the user picked is left alone, and until the automatic one is ready the ordinary
  // download button has the first turn.
  if (file.userChosen || !file.ready) return std::nullopt;
  // In two steps: the model recordings get by default, then the best one,
  // which hears more words right than medium from half its download.
  const QStringList& all = WhisperModel::candidates();
  // Place in candidates() is the measure of larger. With a model ahead of small in use, small is
  // offered unless it is ready; with small in use the first step no longer ranks higher, and the
  // last candidate is offered. Once that is in use or ready too, there is no offer.
  for (const QString& step : {QStringLiteral("openai/whisper-small"), all.back()})
    if (all.indexOf(step) > all.indexOf(file.variant) && !WhisperModel::ready(model.supportFolder(), step)) return step;
  return std::nullopt;
}

void SpeechModelCard::refresh() {
  using Phase = WhisperModel::Phase;
  const Phase phase = model_.state().phase;
  // The three running phases; the rest, ready, failed and missing, are settled.
  const bool busy = phase == Phase::downloading || phase == Phase::preparing || phase == Phase::verifying;
  toggle_->setOn(model_.enabled());
  stateRow_->setNote(stateText(model_));
  // This leaves failed and missing, and the failed one words the button as a retry.
  get_->setVisible(!busy && phase != Phase::ready);
  get_->setText(phase == Phase::failed ? localized("Yeniden Dene") : localized("İndir"));
  cancel_->setVisible(busy);
  // Also shown when the model's folder exists without a ready model, so what lies there can be
  // removed; never while work is under way.
  remove_->setVisible(phase == Phase::ready ||
                      (!busy && QFileInfo::exists(model_.supportFolder())));
  const QString progress = progressText(model_, MediaClock::now());
  progressRow_->setNote(progress);
  // A failure's sentence is already the state's; the row would only repeat it.
  progressRow_->setVisible(!progress.isEmpty() && progress != model_.state().text);
  // Refilled at each refresh, because a model that has just become ready or been removed changes
  // the entries.
  fillModelPicker(livePicker_, model_, WhisperUse::live);
  fillModelPicker(filePicker_, model_, WhisperUse::file);
  liveRow_->setNote(WhisperModel::choice(model_.defaults(), model_.supportFolder(), WhisperUse::live).reason);
  fileRow_->setNote(WhisperModel::choice(model_.defaults(), model_.supportFolder(), WhisperUse::file).reason);
  const std::optional<QString> offer = largerOffer(model_);
  // Held back while a model is being fetched or prepared, so a second prepare() cannot be started
  // from this button.
  larger_->setVisible(offer && !busy);
  if (offer)
    larger_->setText(localized("%@ indir (%@)", WhisperModel::shortName(*offer), WhisperModel::knownSizeText(*offer)));
}

}  // namespace pellavo
