// The system recogniser on pocketsphinx: its US English acoustic model,
// language model and dictionary from the distribution's package. Utterances
// end where pocketsphinx's own voice detection hears speech stop.

#include "speech/engine/SpeechRecognizer.h"
#include "support/Localized.h"

#include "support/Paths.h"

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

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

// "<s>", "</s>", "<sil>", "[NOISE]", "++NOISE++" are not words.
bool isFiller(const char* word) {
  return !word || !*word || word[0] == '<' || word[0] == '[' || (word[0] == '+' && word[1] == '+');
}

// The dictionary's entries for the words the language model knows, written
// once into the caches folder: the search only ever takes those, and the
// package's dictionary has some 55,000 more, which cost every session some
// 16 MB. Named by both files' places, sizes and times, so that a changed
// package makes a new one. The whole dictionary when it cannot be made.
QByteArray languageModelDictionary(const QByteArray& dict, const QByteArray& lm) {
  QCryptographicHash stamp(QCryptographicHash::Sha256);
  for (const QByteArray& path : {dict, lm}) {
    const QFileInfo info(QString::fromLocal8Bit(path));
    if (!info.isFile()) return dict;
    stamp.addData(path + '\n' + QByteArray::number(info.size()) + '\n' +
                  QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '\n');
  }
  const QString folder = QDir(Paths::cachesDir()).filePath(QStringLiteral("pocketsphinx"));
  const QString path = QDir(folder).filePath(QStringLiteral("sozluk-%1.dict").arg(QString::fromLatin1(stamp.result().toHex().left(16))));
  if (QFileInfo(path).size() > 0) return path.toLocal8Bit();
  QFile in(QString::fromLocal8Bit(dict));
  if (!QDir().mkpath(folder) || !in.open(QIODevice::ReadOnly)) return dict;
  logmath_t* math = logmath_init(1.0001, 0, 0);
  ngram_model_t* model = math ? ngram_model_read(nullptr, lm.constData(), NGRAM_AUTO, math) : nullptr;
  if (!model) {
    if (math) logmath_free(math);
    return dict;
  }
  const int32 unknown = ngram_unknown_wid(model);
  QSaveFile out(path);
  bool written = out.open(QIODevice::WriteOnly);
  while (written && !in.atEnd()) {
    const QByteArray line = in.readLine();
    // "word(2) …" is the word's second pronunciation.
    QByteArray word = line.left(line.indexOf(' ')).trimmed();
    if (const qsizetype alternative = word.indexOf('('); alternative > 0) word.truncate(alternative);
    if (!word.isEmpty() && ngram_wid(model, word.constData()) != unknown) written = out.write(line) == line.size();
  }
  ngram_model_free(model);
  logmath_free(math);
  return written && out.commit() ? path.toLocal8Bit() : dict;
}

class SphinxSession final : public SpeechRecognizer::Session {
 public:
  explicit SphinxSession(ps_decoder_t* ps) : ps_(ps), start_(meanOf(ps)) {}
  ~SphinxSession() override { ps_free(ps_); }

  Result<void> feed(const float* samples, size_t count, std::vector<RecognitionResult>& out) override {
    pcm_.resize(count);
    for (size_t i = 0; i < count; ++i)
      pcm_[i] = static_cast<int16>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    if (!started_) {
      if (ps_start_utt(ps_) < 0) return recognizerFailure(QStringLiteral("ps_start_utt failed"));
      started_ = true;
    }
    if (ps_process_raw(ps_, pcm_.data(), count, FALSE, FALSE) < 0) return recognizerFailure(QStringLiteral("ps_process_raw failed"));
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

  bool restart() override {
    if (started_ && ps_end_utt(ps_) < 0) return false;
    started_ = false;
    heardSpeech_ = false;
    cmn_t* mean = ps_get_feat(ps_)->cmn_struct;
    if (!mean || !start_.known || start_.mean.size() != size_t(mean->veclen)) return false;
    // A new stream counts frames from zero and forgets the noise level heard.
    if (ps_start_stream(ps_) < 0) return false;
    start_.putBack(*mean);
    return true;
  }

 private:
  Result<void> endUtterance(std::vector<RecognitionResult>& out) {
    if (ps_end_utt(ps_) < 0) return recognizerFailure(QStringLiteral("ps_end_utt failed"));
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

  // The decoder's cepstral mean as the model left it: the decoder moves it
  // towards the sound it hears, weighing what it heard by the frames counted,
  // so a restart puts back the sums and the count too (the library's own
  // setter would weigh the start values as seconds of sound heard).
  struct Mean {
    bool known = false;
    std::vector<mfcc_t> mean, variance, sum;
    int32 frames = 0;
    void putBack(cmn_t& to) const {
      std::copy(mean.begin(), mean.end(), to.cmn_mean);
      if (to.cmn_var && !variance.empty()) std::copy(variance.begin(), variance.end(), to.cmn_var);
      std::copy(sum.begin(), sum.end(), to.sum);
      to.nframe = frames;
    }
  };
  static Mean meanOf(ps_decoder_t* ps) {
    Mean m;
    const cmn_t* from = ps_get_feat(ps)->cmn_struct;
    if (!from || !from->cmn_mean || !from->sum || from->veclen <= 0) return m;
    const auto n = size_t(from->veclen);
    m.mean.assign(from->cmn_mean, from->cmn_mean + n);
    if (from->cmn_var) m.variance.assign(from->cmn_var, from->cmn_var + n);
    m.sum.assign(from->sum, from->sum + n);
    m.frames = from->nframe;
    m.known = true;
    return m;
  }

  ps_decoder_t* ps_;
  Mean start_;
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
    if (!hasModel(locale)) return recognizerFailure(QStringLiteral("no model for ") + locale);
    static std::once_flag quiet;
    std::call_once(quiet, [] { err_set_logfp(nullptr); });  // it writes pages of setup lines otherwise
    const QByteArray dir = modelDir().toLocal8Bit();
    const QByteArray hmm = dir + "/en-us";
    const QByteArray lm = dir + "/en-us.lm.bin";
    // Sessions may be opened from several threads at once; the library's set-up is not known to be safe for that.
    static std::mutex setUp;
    std::lock_guard<std::mutex> hold(setUp);
    static std::map<QByteArray, QByteArray> dictionaries;  // of each model folder, made once a run
    auto known = dictionaries.find(dir);
    if (known == dictionaries.end())
      known = dictionaries.emplace(dir, languageModelDictionary(dir + "/cmudict-en-us.dict", lm)).first;
    const QByteArray& dict = known->second;
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                                   dict.constData(), "-samprate", "16000", nullptr);
    if (!config) return recognizerFailure(QStringLiteral("pocketsphinx configuration failed"));
    ps_decoder_t* ps = ps_init(config);
    cmd_ln_free_r(config);
    if (!ps) return recognizerFailure(QStringLiteral("pocketsphinx did not load its model"));
    return std::unique_ptr<SpeechRecognizer::Session>(std::make_unique<SphinxSession>(ps));
  }
};

}  // namespace

Failure recognizerFailure(const QString& detail) {
  Failure f;
  f.message = localized("Konuşma tanıma çalışmadı.");
  f.code = QStringLiteral("recognizer");
  f.detail = detail;
  return f;
}

const SpeechRecognizer& SpeechRecognizer::system() {
  static const PocketSphinx recognizer;
  return recognizer;
}

}  // namespace pellavo
