// The system recogniser on pocketsphinx: its US English acoustic model,
// language model and dictionary from the distribution's package. Utterances
// end where pocketsphinx's own voice detection hears speech stop.

#include "speech/engine/SpeechRecognizer.h"
#include "support/Localized.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pellavo {

namespace {

constexpr double kFrameSeconds = 0.01;

QString modelDir() {
  const QByteArray env = qgetenv("PELLAVO_POCKETSPHINX_MODEL");
  return env.isEmpty() ? QStringLiteral("/usr/share/pocketsphinx/model/en-us") : QString::fromLocal8Bit(env);
}

bool isEnglishUS(const QString& locale) {
  return locale.compare(QLatin1String("en-US"), Qt::CaseInsensitive) == 0 ||
         locale.compare(QLatin1String("en_US"), Qt::CaseInsensitive) == 0;
}

Failure engineFailure(const QString& detail) {
  Failure f;
  f.message = localized("Konuşma tanıma çalışmadı.");
  f.code = QStringLiteral("recognizer");
  f.detail = detail;
  return f;
}

// "<s>", "</s>", "<sil>", "[NOISE]", "++NOISE++" are not words.
bool isFiller(const char* word) {
  return !word || !*word || word[0] == '<' || word[0] == '[' || (word[0] == '+' && word[1] == '+');
}

class SphinxSession final : public SpeechRecognizer::Session {
 public:
  explicit SphinxSession(ps_decoder_t* ps) : ps_(ps) {}
  ~SphinxSession() override { ps_free(ps_); }

  Result<void> feed(const float* samples, size_t count, std::vector<RecognitionResult>& out) override {
    pcm_.resize(count);
    for (size_t i = 0; i < count; ++i)
      pcm_[i] = static_cast<int16>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    if (!started_) {
      if (ps_start_utt(ps_) < 0) return engineFailure(QStringLiteral("ps_start_utt failed"));
      started_ = true;
    }
    if (ps_process_raw(ps_, pcm_.data(), count, FALSE, FALSE) < 0) return engineFailure(QStringLiteral("ps_process_raw failed"));
    const bool inSpeech = ps_get_in_speech(ps_) != 0;
    if (inSpeech) {
      heardSpeech_ = true;
      int32 score = 0;
      if (const char* hyp = ps_get_hyp(ps_, &score); hyp && *hyp) {
        RecognitionResult r;
        r.text = QString::fromUtf8(hyp);
        out.push_back(std::move(r));
      }
    } else if (heardSpeech_) {
      // Speech stopped: the utterance is over.
      return endUtterance(out);
    }
    return {};
  }

  Result<void> finish(std::vector<RecognitionResult>& out) override {
    if (!started_) return {};
    return endUtterance(out);
  }

 private:
  Result<void> endUtterance(std::vector<RecognitionResult>& out) {
    if (ps_end_utt(ps_) < 0) return engineFailure(QStringLiteral("ps_end_utt failed"));
    started_ = false;
    heardSpeech_ = false;
    RecognitionResult r;
    r.final = true;
    for (ps_seg_t* seg = ps_seg_iter(ps_); seg; seg = ps_seg_next(seg)) {
      const char* word = ps_seg_word(seg);
      if (isFiller(word)) continue;
      int sf = 0;
      int ef = 0;
      ps_seg_frames(seg, &sf, &ef);
      QString text = QString::fromUtf8(word);
      // The dictionary's pronunciation variants are marked "word(2)".
      if (const qsizetype paren = text.indexOf(QLatin1Char('(')); paren > 0) text.truncate(paren);
      // Frames count from the start of the session's sound, not of the utterance.
      r.words.push_back(RecognizedWord{text, sf * kFrameSeconds, (ef + 1) * kFrameSeconds});
    }
    QStringList texts;
    for (const auto& w : r.words) texts << w.text;
    r.text = texts.join(QLatin1Char(' '));
    if (!r.words.empty()) out.push_back(std::move(r));
    return {};
  }

  ps_decoder_t* ps_;
  std::vector<int16> pcm_;
  bool started_ = false;
  bool heardSpeech_ = false;
};

class PocketSphinx final : public SpeechRecognizer {
 public:
  bool hasModel(const QString& locale) const override {
    return isEnglishUS(locale) && QFile::exists(modelDir() + QStringLiteral("/en-us.lm.bin"));
  }

  Result<std::unique_ptr<SpeechRecognizer::Session>> open(const QString& locale) const override {
    if (!hasModel(locale)) return engineFailure(QStringLiteral("no model for ") + locale);
    static std::once_flag quiet;
    std::call_once(quiet, [] { err_set_logfp(nullptr); });  // it writes pages of setup lines otherwise
    const QByteArray dir = modelDir().toLocal8Bit();
    const QByteArray hmm = dir + "/en-us";
    const QByteArray lm = dir + "/en-us.lm.bin";
    const QByteArray dict = dir + "/cmudict-en-us.dict";
    // Sessions may be opened from several threads at once; the library's set-up is not known to be safe for that.
    static std::mutex setUp;
    std::lock_guard<std::mutex> hold(setUp);
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                                   dict.constData(), "-samprate", "16000", nullptr);
    if (!config) return engineFailure(QStringLiteral("pocketsphinx configuration failed"));
    ps_decoder_t* ps = ps_init(config);
    cmd_ln_free_r(config);
    if (!ps) return engineFailure(QStringLiteral("pocketsphinx did not load its model"));
    return std::unique_ptr<SpeechRecognizer::Session>(std::make_unique<SphinxSession>(ps));
  }
};

}  // namespace

const SpeechRecognizer& SpeechRecognizer::system() {
  static const PocketSphinx recognizer;
  return recognizer;
}

}  // namespace pellavo
