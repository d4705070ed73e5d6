#include "speech/captions/Captions.h"

#include "audio/engine/AudioChannel.h"
#include "audio/mix/MixState.h"
#include "platform/MediaClock.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/CaptionFeeder.h"
#include "speech/captions/WhisperTranslator.h"
#include "speech/engine/SpeechRecognizer.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/WhisperRecognizer.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <utility>

#include <QJsonObject>
#include <QLocale>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace pellavo {

namespace {


}  // namespace

QString Captions::State::describe() const {
  if (const auto* d = std::get_if<Downloading>(&v)) return u"downloading(%1)"_s.arg(d->fraction, 0, 'f', 2);
  if (const auto* f = std::get_if<Failed>(&v)) return u"failed(\"%1\")"_s.arg(f->text);
  if (is<Preparing>()) return u"preparing"_s;
  if (is<Listening>()) return u"listening"_s;
  return u"off"_s;
}

Captions::Captions(CaptionFeed& feed, WhisperModel& model, QObject* parent)
    : Captions(feed, model, Services{}, parent) {}

Captions::Captions(CaptionFeed& feed, WhisperModel& model, Services links, QObject* parent)
    : QObject(parent), feed_(feed), speechModel_(model), links_(std::move(links)) {
  // The captions keep their settings in the store their speech model was handed.
  const QJsonObject o = readSetting(speechModel_.defaults(), keys::captions);
  if (const QJsonValue v = o.value(u"enabled"_s); v.isBool()) enabled_ = v.toBool();
  // A language the user chose stays; until one is chosen, the interface's
  // own, which is never written down as if the user had picked it.
  if (const QJsonValue v = o.value(u"language"_s); v.isString() && knownLanguage(v.toString())) {
    language_ = v.toString();
    languageChosen_ = true;
  } else {
    if (v.isString()) logLine(u"[altyazı] bilinmeyen konuşma dili yok sayıldı: "_s + v.toString());
    language_ = defaultLanguage(appLanguage());
  }
  if (const QJsonValue v = o.value(u"translateTo"_s); v.isString()) translateTo_ = v.toString();
  if (const QJsonValue v = o.value(u"source"_s); v.isString()) sourceID_ = v.toString();
  // What can be heard changes with the speech model.
  if (!links_.recognizer) {
    connect(&speechModel(), &WhisperModel::stateChanged, this, &Captions::changed);
    // A translation that waited for the speech model starts once it is ready.
    connect(&speechModel(), &WhisperModel::stateChanged, this, [this] {
      if (speechModel().state().phase != WhisperModel::Phase::ready) return;
      if (translation_.is<TranslationState::Unavailable>()) resetTranslation();
      // The stand-in recogniser gives way to Whisper as soon as its model is ready.
      if (listeningTaskExists() && listeningStandIn_ && whisperReady()) {
        stopListening();
        startListening();
      }
    });
    // The download's size comes from the model's listing after the first ask; the
    // editor's button shows it then. Not changed(): that would restart what follows the captions.
    connect(&speechModel(), &WhisperModel::detailChanged, this, &Captions::speechModelSizeChanged);
    // The live model chosen in the settings decides what is heard and what
    // can be translated from now on, not from the next start.
    connect(&speechModel().defaults(), &Defaults::changed, this, [this](const QString& key) {
      if (keys::transcribeWhisperLiveMeasure.is(key)) {
        emit changed();
        return;
      }
      if (!keys::transcribeWhisperLiveModel.is(key) && !keys::transcribeWhisperModel.is(key)) return;
      emit changed();
      if (listeningTaskExists() && !listeningStandIn_) {
        stopListening();
        startListening();
      }
      resetTranslation();
    });
  }
}

Captions::~Captions() {
  if (listenCancel_) listenCancel_->cancel();
  feeder_.reset();
  if (translateCancel_) translateCancel_->cancel();
  hookInput(nullptr);
  setVoices(false);
}

const QList<CaptionLanguage>& Captions::spokenLanguages() {
  static const QList<CaptionLanguage> list = {
      {detectLanguage(), localized("Algıla")}, {u"tr_TR"_s, localized("Türkçe")}, {u"en_US"_s, localized("İngilizce")}};
  return list;
}

QString Captions::detectLanguage() { return u"auto"_s; }

bool Captions::knownLanguage(const QString& id) {
  for (const CaptionLanguage& l : spokenLanguages())
    if (l.id == id) return true;
  // Another language a locale names (the lab listens in any of them); a code
  // no locale knows would have the model guess.
  return id.size() >= 2 && QLocale(id).language() != QLocale::C;
}

QList<CaptionLanguage> Captions::heardLanguages() const {
  QList<CaptionLanguage> out;
  for (const CaptionLanguage& l : spokenLanguages())
    if (recognizer(l.id).hasModel(l.id)) out << l;
  return out;
}

QList<CaptionLanguage> Captions::downloadableLanguages() const {
  QList<CaptionLanguage> out;
  for (const CaptionLanguage& l : spokenLanguages())
    if (!links_.recognizer && !whisperReady() && !recognizer(l.id).hasModel(l.id)) out << l;
  return out;
}

bool Captions::whisperWanted() const {
  if (links_.recognizer) return false;
  const WhisperModel& model = speechModel();
  // Said no: on-device transcription switched off. Cannot be had: no engine
  // in this build, or the last fetch failed (the user's button tries again).
  return model.enabled() && model.engine().available() && model.state().phase != WhisperModel::Phase::failed;
}

bool Captions::standIn(const QString& language) const {
  return !links_.recognizer && !whisperReady() && !whisperWanted() && SpeechRecognizer::system().hasModel(language);
}

QString Captions::standInReason() const {
  const WhisperModel& model = speechModel();
  if (model.state().phase == WhisperModel::Phase::failed)
    return localized("Konuşma modeli alınamadı (%@); şimdilik daha basit bir tanıyıcı dinliyor", model.state().text);
  return localized("Bu bilgisayardaki konuşma modeliyle daha doğru kelimeler (%@)", speechModelDisk());
}

QString Captions::downloadLine() const {
  const WhisperModel& model = speechModel();
  const QString variant = model.running() ? model.runVariant() : WhisperModel::variant(model.defaults());
  const QString disk = WhisperModel::knownDiskText(variant);
  return disk.isEmpty() ? WhisperModel::shortName(variant)
                        : localized("%@, diskte %@", WhisperModel::shortName(variant), disk);
}

void Captions::setHeardLanguage(const QString& code) {
  if (code == heardLanguage_) return;
  heardLanguage_ = code;
  logLine(u"[altyazı] duyulan dil: "_s + code);
  emit changed();
}

QString Captions::languageTitle(const CaptionLanguage& language) const {
  if (language.id != detectLanguage() || heardLanguage_.isEmpty() || language_ != detectLanguage()) return language.title;
  return localized("%@ · %@ duyuldu", language.title, spokenLanguageName(heardLanguage_));
}

QString Captions::liveModelReason() const {
  const WhisperModel& model = speechModel();
  return WhisperModel::choice(model.defaults(), model.supportFolder(), WhisperUse::live).reason;
}

int64_t Captions::ringReads() const { return feeder_ ? feeder_->reads() : 0; }

int64_t Captions::heardThrough() const { return feeder_ ? feeder_->heardThrough() : 0; }

bool Captions::whisperReady() const {
  if (links_.recognizer) return false;
  const WhisperModel& model = speechModel();
  return WhisperModel::ready(model.supportFolder(),
                             WhisperModel::variantFor(model.defaults(), model.supportFolder(), WhisperUse::live));
}

void Captions::downloadSpeechModel() {
  // Asked for here, the model is the captions' from then on, as it is when
  // switched on in the settings.
  if (!speechModel().enabled()) speechModel().setEnableWhenReady(true);
  speechModel().prepare();
}

QString Captions::speechModelSize() const { return speechModel().sizeText(); }

QString Captions::speechModelDiskSize() const {
  const QString disk = WhisperModel::knownDiskText(WhisperModel::variant(speechModel().defaults()));
  return disk.isEmpty() ? speechModelSize() : disk;
}

QString Captions::speechModelDisk() const {
  const QString disk = WhisperModel::knownDiskText(WhisperModel::variant(speechModel().defaults()));
  return disk.isEmpty() ? speechModelSize() : localized("diskte %@", disk);
}

bool Captions::speechModelRunning() const { return speechModel().running(); }

QString Captions::defaultLanguage(const QString& appLanguage) {
  for (const CaptionLanguage& l : spokenLanguages())
    if (l.id != detectLanguage() && l.id.startsWith(appLanguage)) return l.id;
  return u"en_US"_s;
}

QString Captions::targetTitle(const QString& code) {
  // The languages of the translators this system has: Whisper into English,
  // and the pairs Debian packages for Apertium.
  static const QMap<QString, QString> names = {
      {u"en"_s, localized("İngilizce")},   {u"tr"_s, localized("Türkçe")},      {u"de"_s, localized("Almanca")},
      {u"fr"_s, localized("Fransızca")},   {u"es"_s, localized("İspanyolca")},  {u"it"_s, localized("İtalyanca")},
      {u"ar"_s, localized("Arapça")},      {u"ru"_s, localized("Rusça")},       {u"pt"_s, localized("Portekizce")},
      {u"ja"_s, localized("Japonca")},     {u"ko"_s, localized("Korece")},      {u"zh"_s, localized("Çince")},
      {u"ca"_s, localized("Katalanca")},   {u"gl"_s, localized("Galiçyaca")},   {u"eo"_s, localized("Esperanto")},
      {u"eu"_s, localized("Baskça")},      {u"oc"_s, localized("Oksitanca")},   {u"an"_s, localized("Aragonca")},
      {u"ast"_s, localized("Asturyasça")}, {u"sc"_s, localized("Sardunyaca")},  {u"ro"_s, localized("Rumence")},
      {u"nl"_s, localized("Felemenkçe")},  {u"af"_s, localized("Afrikaanca")},  {u"br"_s, localized("Bretonca")},
      {u"da"_s, localized("Danca")},       {u"sv"_s, localized("İsveççe")},     {u"nb"_s, localized("Norveççe (Bokmål)")},
      {u"nn"_s, localized("Norveççe (Nynorsk)")}, {u"is"_s, localized("İzlandaca")}, {u"mk"_s, localized("Makedonca")},
      {u"bg"_s, localized("Bulgarca")},    {u"sl"_s, localized("Slovence")},    {u"be"_s, localized("Belarusça")},
      {u"uk"_s, localized("Ukraynaca")},   {u"pl"_s, localized("Lehçe")},       {u"id"_s, localized("Endonezyaca")},
      {u"ms"_s, localized("Malayca")},     {u"hi"_s, localized("Hintçe")},      {u"ur"_s, localized("Urduca")},
  };
  if (const auto it = names.find(code); it != names.end()) return *it;
  // Any other language by the name the interface's language gives it.
  return interfaceLanguageName(code);
}

void Captions::saveSettings() {
  if (labInput) return;
  QJsonObject o;
  o.insert(u"enabled"_s, enabled_);
  if (languageChosen_) o.insert(u"language"_s, language_);
  o.insert(u"translateTo"_s, translateTo_);
  if (sourceID_) o.insert(u"source"_s, *sourceID_);
  (void)writeSetting(speechModel_.defaults(), keys::captions, o);
}

void Captions::setEnabled(bool on) {
  const bool changedValue = on != enabled_;
  enabled_ = on;
  if (changedValue) emit changed();
  saveSettings();
  reconcile();
}

void Captions::setSourceID(std::optional<QString> id) {
  const bool changedValue = id != sourceID_;
  sourceID_ = std::move(id);
  if (changedValue) emit changed();
  saveSettings();
  if (changedValue && listeningTaskExists()) {
    stopListening();
    startListening();
  }
}

void Captions::setLanguage(const QString& id) {
  if (!knownLanguage(id)) {
    // Nothing is stored: the language heard so far stays.
    logLine(u"[altyazı] bilinmeyen konuşma dili: "_s + id);
    setState(State{State::Failed{localized("Bu konuşma dili bilinmiyor: %@", id)}});
    return;
  }
  const bool changedValue = id != language_;
  language_ = id;
  languageChosen_ = true;
  if (changedValue) heardLanguage_.clear();
  saveSettings();
  if (!changedValue) return;
  emit changed();
  if (listeningTaskExists()) {
    stopListening();
    startListening();
  }
  resetTranslation();
}

void Captions::setTranslateTo(const QString& code) {
  const bool changedValue = code != translateTo_;
  translateTo_ = code;
  saveSettings();
  if (!changedValue) return;
  emit changed();
  resetTranslation();
}

void Captions::setHasLayers(bool on) {
  if (on == hasLayers_) return;
  hasLayers_ = on;
  emit changed();
  reconcile();
}

void Captions::setTriggerListening(bool on) {
  if (on == triggerListening_) return;
  triggerListening_ = on;
  emit changed();
  reconcile();
}

void Captions::reconcile() {
  {
    std::lock_guard guard(feed_.lock);
    feed_.s.visible = enabled_ && hasLayers_;
  }
  if (wantsListening() && !listeningTaskExists()) startListening();
  else if (!wantsListening() && listeningTaskExists()) stopListening();
  refreshTranslation();
}

void Captions::setState(State s) {
  if (s == state_) return;
  state_ = std::move(s);
  emit changed();
}

void Captions::setTranslation(TranslationState t) {
  if (t == translation_) return;
  translation_ = std::move(t);
  emit changed();
}

void Captions::setSourceName(std::optional<QString> name) {
  if (name == sourceName_) return;
  sourceName_ = std::move(name);
  emit changed();
}

QList<AudioChannel*> Captions::captionChannels() const {
  QList<AudioChannel*> out;
  if (!links_.channels) return out;
  for (AudioChannel* ch : links_.channels())
    if (ch && !ch->isSystem) out << ch;
  return out;
}

AudioChannel* Captions::pickChannel() const {
  const QList<AudioChannel*> channels = captionChannels();
  if (sourceID_)
    for (AudioChannel* ch : channels)
      if (ch->id == *sourceID_) return ch;
  for (AudioChannel* ch : channels)
    if (ch->settings().enabled && ch->available()) return ch;
  for (AudioChannel* ch : channels)
    if (ch->available()) return ch;
  return nullptr;
}

void Captions::hookInput(const std::shared_ptr<AudioInput>& input) {
  if (listened_ == input) return;
  if (listened_) listened_->setListener(nullptr);
  listened_ = input;
  if (listened_) {
    CaptionRing* ring = &ring_;
    listened_->setListener([ring](const float* samples, int64_t frames) { ring->write(samples, frames); });
  }
}

void Captions::setVoices(bool on) {
  if (on == voices_) return;
  MixState* mix = links_.mix ? links_.mix() : nullptr;
  if (mix) {
    if (on) {
      CaptionRing* ring = &ring_;
      mix->setVoiceTap([ring](const float* samples, int64_t frames) { ring->write(samples, frames); });
    } else {
      mix->setVoiceTap(nullptr);
    }
  }
  voices_ = on;
}

std::optional<Captions::Failure> Captions::attachSource() {
  if (labInput) {
    setSourceName(u"deneme sesi"_s);
    return std::nullopt;
  }
  if (links_.liveGuests && links_.liveGuests() > 0) {
    hookInput(nullptr);
    setVoices(true);
    setSourceName(localized("Konuşanlar"));
    return std::nullopt;
  }
  setVoices(false);
  AudioChannel* ch = pickChannel();
  if (!ch) return Failure{localized("Dinlenecek mikrofon yok"), 3.0};
  if (ch->settings().enabled && ch->running()) {
    hookInput(ch->input);
    setSourceName(ch->name());
    return std::nullopt;
  }
  setSourceName(ch->name());
  return Failure{localized("%@ kanalı kapalı; Ses panelinden aç", ch->name()), 3.0};
}

void Captions::guestsChanged() {
  if (!listeningTaskExists() || !state_.is<State::Listening>()) return;
  const bool guests = links_.liveGuests && links_.liveGuests() > 0;
  if (guests != voices_) (void)attachSource();
  if (!guests) {
    lastName_.reset();
    utterance_.reset();
  }
}

QString Captions::speakerLabel(const QString& text, bool final) {
  const bool names = links_.captionNames && links_.captionNames();
  if (!names || !voices_ || text.isEmpty()) {
    if (final) utterance_.reset();
    return text;
  }
  if (!utterance_) utterance_ = links_.speakerSlot ? links_.speakerSlot() : 0;
  const std::optional<QString> name = links_.speakerName ? links_.speakerName(*utterance_) : std::nullopt;
  if (final) utterance_.reset();
  if (!name || name == lastName_) return text;
  if (final) lastName_ = name;
  return *name + u": "_s + text;
}

void Captions::detach(int64_t token) {
  if (token != sessionToken_) return;
  hookInput(nullptr);
  setVoices(false);
}

void Captions::publishSoon() {
  const double now = MediaClock::now();
  if (now - lastPublish_ <= 0.25) return;
  lastPublish_ = now;
  if (links_.liveValues) links_.liveValues();
}

void Captions::takeResult(const QString& text, bool final, double from, double to, const CaptionWordTimes& times) {
  takeResults({Taken{text, final, from, to, times}});
}

void Captions::takeResults(const std::vector<Taken>& results) {
  std::vector<CaptionFeed::Result> shown;
  for (const Taken& r : results) {
    if (labInput)
      logLine(u"[altyazı] sonuç "_s + (r.final ? u"SON "_s : u"anlık"_s) + u' ' + QString::number(r.from, 'g', 17) +
              u'-' + QString::number(r.to, 'g', 17) + u": "_s + r.text);
    shown.push_back({speakerLabel(r.text, r.final), r.final, r.times});
  }
  feed_.update(shown);
  if (links_.hearVoice)
    for (const Taken& r : results) links_.hearVoice(r.text);
  publishSoon();
}

const SpeechRecognizer& Captions::recognizer(const QString& language) const {
  if (links_.recognizer) return *links_.recognizer;
  // Whisper hears every language, and its model is fetched at first use in
  // every language alike; the system's recogniser stands in only where the
  // user said no to it or it cannot be had.
  if (whisperReady() || whisperWanted() || !SpeechRecognizer::system().hasModel(language)) return *whisper();
  return SpeechRecognizer::system();
}

const std::shared_ptr<WhisperRecognizer>& Captions::whisper() const {
  if (!whisper_) {
    WhisperModel& model = speechModel();
    WhisperRecognizer::Config config;
    config.engine = std::shared_ptr<WhisperEngine>(std::shared_ptr<WhisperEngine>{}, &model.engine());
    config.decodeOnFeed = decodeAsRead;
    // The recording bench reads where each caption's delay went.
    config.logPasses = uiSnapshotOptions().contains(u"captiondelays"_s);
    // The bench's measure of passes that decode the settled words again.
    config.settledPrefix = !uiSnapshotOptions().contains(u"nocaptionprefix"_s);
    QPointer<WhisperModel> watched(&model);
    // The live model: captions decode a few seconds at a time as they are spoken.
    config.folder = [watched]() -> std::optional<QString> {
      if (!watched) return std::nullopt;
      const WhisperChoice live = WhisperModel::choice(watched->defaults(), watched->supportFolder(), WhisperUse::live);
      if (!live.ready) return std::nullopt;
      return WhisperModel::modelFolder(watched->defaults(), watched->supportFolder(), WhisperUse::live);
    };
    // The live model's 8-bit form, where that is the one chosen or the one
    // live captions run the model in, decodes with its 8-bit weights.
    config.eightBit = [watched] {
      if (!watched) return false;
      const QString v = WhisperModel::choice(watched->defaults(), watched->supportFolder(), WhisperUse::live).variant;
      return WhisperModel::isEightBit(v) || WhisperRecognizer::eightBitLive(WhisperModel::repositoryOf(v));
    };
    config.eightBitDecoder = [watched](const QString& language) {
      if (!watched) return false;
      const QString v = WhisperModel::choice(watched->defaults(), watched->supportFolder(), WhisperUse::live).variant;
      return WhisperModel::eightBitDecoderByDefault(v, language);
    };
    whisper_ = std::make_shared<WhisperRecognizer>(std::move(config));
  }
  return whisper_;
}

bool Captions::needsSpeechModel(const QString& language) const {
  if (links_.recognizer || whisperReady()) return false;
  // A failed fetch is tried again pass after pass where nothing stands in;
  // where the user said no, never unasked.
  return whisperWanted() || (speechModel().enabled() && !SpeechRecognizer::system().hasModel(language));
}

WhisperModel& Captions::speechModel() const { return speechModel_; }

Translator& Captions::translator() {
  if (!links_.translator && links_.recognizer) links_.translator = Translator::system();
  if (!links_.translator) {
    WhisperTranslator::Config config;
    config.whisper = whisper();
    config.sound = sound_;
    QPointer<WhisperModel> model(&speechModel());
    // The model that would translate is the one captions listen with, not the
    // general setting: a user who chose a larger live model gets its translation.
    config.model = [model] {
      return model ? WhisperModel::repositoryOf(
                         WhisperModel::variantFor(model->defaults(), model->supportFolder(), WhisperUse::live))
                   : QString();
    };
    links_.translator = std::make_shared<TranslatorChoice>(std::vector<std::shared_ptr<Translator>>{
        std::make_shared<WhisperTranslator>(std::move(config)), Translator::system()});
  }
  return *links_.translator;
}

}  // namespace pellavo
