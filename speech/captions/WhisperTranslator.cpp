#include "speech/captions/WhisperTranslator.h"

#include "speech/whisper/WhisperRecognizer.h"
#include "support/Localized.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QRegularExpression>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace pellavo {

namespace {

// Translating yields to the drawing and the sound, as recognition does.
constexpr int kNiceness = 10;

struct Outcome {
  std::optional<QString> text;
  QString error;
};

}  // namespace

WhisperTranslator::WhisperTranslator(Config config) : config_(std::move(config)) { pool_.setMaxThreadCount(1); }

WhisperTranslator::~WhisperTranslator() { pool_.waitForDone(); }

bool WhisperTranslator::translatesWell(const QString& model) {
  static const QRegularExpression well(u"whisper-(small|medium|large(-v[0-9]+)?)$"_s,
                                       QRegularExpression::CaseInsensitiveOption);
  return well.match(model.trimmed()).hasMatch();
}

Translator::Status WhisperTranslator::status(const QString& from, const QString& to) const {
  if (to != u"en" || from.isEmpty() || from == u"en") return Status::unsupported;
  if (config_.model && !translatesWell(config_.model())) return Status::unsupported;
  return config_.whisper && config_.whisper->hasModel(from) ? Status::installed : Status::supported;
}

QStringList WhisperTranslator::targets(const QString& from) const {
  return from.isEmpty() || from == u"en" ? QStringList{} : QStringList{u"en"_s};
}

QString WhisperTranslator::reason(const QString& from, const QString& to) const {
  if (to != u"en" || from.isEmpty() || from == u"en" || !config_.model) return {};
  const QString model = config_.model();
  if (translatesWell(model)) return {};
  return localized("%@ iyi çeviremez; whisper-small ya da büyüğü gerekir", model.section(u'/', -1));
}

QCoro::Task<Result<QString>> WhisperTranslator::translate(QString from, QString to, QString, CaptionSpan spoken) {
  if (status(from, to) != Status::installed) co_return translationFailure(u"the speech model is not ready"_s);
  std::vector<float> sound = config_.sound ? config_.sound->take(spoken, config_.margin) : std::vector<float>{};
  if (sound.empty()) co_return translationFailure(u"the chunk's sound is gone"_s);
  const std::optional<QString> folder = config_.whisper->config().folder();
  if (!folder) co_return translationFailure(u"the speech model is not ready"_s);
  auto promise = std::make_shared<QPromise<Outcome>>();
  QFuture<Outcome> done = promise->future();
  promise->start();
  pool_.start([promise, sound = std::move(sound), from, folder = *folder, whisper = config_.whisper] {
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kNiceness);
    Outcome out;
    auto loaded = whisper->loaded(folder);
    if (!loaded) {
      out.error = loaded.failure().detail.isEmpty() ? loaded.failure().message : loaded.failure().detail;
    } else {
      WhisperOptions options = WhisperRecognizer::windowOptions(from, double(sound.size()) / CaptionSound::kRate,
                                                                whisper->config().threads);
      options.task = u"translate"_s;
      options.wordTimestamps = false;  // a chunk's translation is shown whole
      // The chunk is speech the captions already heard words in.
      options.unheardNoSpeechThreshold = 0;
      auto words = whisper->config().engine->transcribe(**loaded, sound, options, {});
      if (!words) {
        out.error = words.failure().detail.isEmpty() ? words.failure().message : words.failure().detail;
      } else {
        QString text;
        for (const WhisperWord& w : *words) text += w.text + u' ';
        out.text = text.simplified();
      }
    }
    promise->addResult(std::move(out));
    promise->finish();
  });
  const Outcome out = co_await done;
  if (!out.text) co_return translationFailure(out.error);
  if (out.text->isEmpty()) co_return translationFailure(u"Whisper metin döndürmedi"_s);
  co_return *out.text;
}

TranslatorChoice::TranslatorChoice(std::vector<std::shared_ptr<Translator>> translators)
    : translators_(std::move(translators)) {}

Translator::Status TranslatorChoice::status(const QString& from, const QString& to) const {
  Status best = Status::unsupported;
  for (const auto& t : translators_) {
    const Status s = t->status(from, to);
    if (s == Status::installed) return s;
    if (s == Status::supported) best = s;
  }
  return best;
}

QString TranslatorChoice::package(const QString& from, const QString& to) const {
  for (const auto& t : translators_)
    if (t->status(from, to) == Status::supported)
      if (QString p = t->package(from, to); !p.isEmpty()) return p;
  return {};
}

QStringList TranslatorChoice::targets(const QString& from) const {
  QStringList out;
  for (const auto& t : translators_)
    for (const QString& code : t->targets(from))
      if (!out.contains(code)) out << code;
  return out;
}

QString TranslatorChoice::reason(const QString& from, const QString& to) const {
  if (status(from, to) != Status::unsupported) return {};
  for (const auto& t : translators_)
    if (QString why = t->reason(from, to); !why.isEmpty()) return why;
  return {};
}

QCoro::Task<> TranslatorChoice::refresh() {
  for (const auto& t : translators_) co_await t->refresh();
}

QCoro::Task<Result<QString>> TranslatorChoice::translate(QString from, QString to, QString text, CaptionSpan spoken) {
  bool onlyByEar = false;
  for (const auto& t : translators_) {
    if (t->status(from, to) != Status::installed) continue;
    if (t->hearsSound() && !spoken.valid()) {
      onlyByEar = true;
      continue;
    }
    co_return co_await t->translate(from, to, text, spoken);
  }
  if (onlyByEar) co_return QString();
  co_return translationFailure(from + u" → "_s + to + u": no installed pair"_s);
}

}  // namespace pellavo
