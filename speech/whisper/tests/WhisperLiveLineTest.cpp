// The live recogniser on real speech and the real whisper-tiny: the guess
// the viewer reads before words settle only grows, though the decodings
// under it disagree, most words are read in it before they settle,
// the sound a decoding hears stays within one window however long the
// speaker goes on without a pause, and the words shown before it are the
// text a decoding goes on from, as much of it as the model takes.

#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperDecode.h"
#include "speech/whisper/WhisperPack.h"
#include "speech/whisper/WhisperRecognizer.h"
#include "speech/whisper/testing/TestModel.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <mutex>

namespace pellavo {
namespace {

constexpr int kRate = 16000;

// The studio's engine, with every decoding's sound length and words noted.
class NotingEngine final : public WhisperEngine {
 public:
  struct Decoding {
    double seconds = 0;
    QStringList words;
    QString previousText;
    QString forcedText;
    QString text;        // the words as the decoder wrote them, blanks and all
    int64_t steps = 0;   // the decoder's steps of one token each
    std::vector<std::pair<float, float>> times;  // each word's
  };
  bool available() const override { return true; }
  Result<QString> download(const QString& v, const QString& f, const std::function<void(int64_t, int64_t)>& p,
                           const CancelFlag& c) override {
    return real_->download(v, f, p, c);
  }
  Result<std::shared_ptr<WhisperLoaded>> load(const QString& folder, const WhisperLoadConfig& config) override {
    return real_->load(folder, config);
  }
  Result<std::vector<WhisperWord>> transcribe(WhisperLoaded& model, const std::vector<float>& samples,
                                              const WhisperOptions& options,
                                              const std::function<void(double, const QString&)>& progress,
                                              const CancelFlag& cancel) override {
    const int64_t steps = whisperTokenSteps();
    auto words = real_->transcribe(model, samples, options, progress, cancel);
    Decoding d{double(samples.size()) / kRate, {}, options.previousText, options.forcedText, {}, whisperTokenSteps() - steps, {}};
    if (words)
      for (const WhisperWord& w : *words) {
        d.words << w.text.trimmed();
        d.text += w.text;
        d.times.emplace_back(w.start, w.end);
      }
    std::lock_guard guard(lock_);
    decodings_.push_back(std::move(d));
    return words;
  }
  Result<QString> detectLanguage(WhisperLoaded& model, const std::vector<float>& samples,
                                 const WhisperOptions& options) override {
    return real_->detectLanguage(model, samples, options);
  }
  void setLog(std::function<void(const QString&)> log) override { real_->setLog(std::move(log)); }
  std::vector<Decoding> decodings() {
    std::lock_guard guard(lock_);
    return decodings_;
  }

 private:
  std::shared_ptr<WhisperEngine> real_ = OnnxWhisperEngine::studio();
  std::mutex lock_;
  std::vector<Decoding> decodings_;
};

QString plain(const QString& word) {
  QString out;
  for (const QChar c : word)
    if (c.isLetterOrNumber()) out += c.toLower();
  return out;
}

// Whether a decoding's words before its last one differ from where the
// decoding after it, over more sound, puts them: the case a guess shown at
// once would have to take back.
bool disagree(const NotingEngine::Decoding& a, const NotingEngine::Decoding& b) {
  if (a.words.size() < 2 || b.seconds <= a.seconds) return false;
  for (qsizetype i = 0; i + 1 < a.words.size(); ++i)
    if (i >= b.words.size() || plain(a.words[i]) != plain(b.words[i])) return true;
  return false;
}

// Nine sentences of different people, a fifth of a second apart: shorter
// than the pause that ends a phrase, so only the recogniser's own rules
// keep the window from growing with them.
std::vector<float> sentencesInARow(const QString& samples) {
  std::vector<float> sound;
  const QDir folder(QDir(samples).filePath(QStringLiteral("clips/en")));
  for (const QString& name : folder.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name)) {
    auto clip = SilenceCut::readMono16k(folder.filePath(name));
    EXPECT_TRUE(clip) << name.toStdString();
    if (!clip) return {};
    sound.insert(sound.end(), clip->begin(), clip->end());
    sound.resize(sound.size() + kRate / 5, 0.0f);
  }
  sound.resize(sound.size() + 2 * kRate, 0.0f);
  return sound;
}

// A live recogniser on the model's folder that decodes as it is fed, so that
// a run's windows and words are the same however loaded the machine is.
WhisperRecognizer::Config fedConfig(const std::shared_ptr<NotingEngine>& engine, const QString& model) {
  WhisperRecognizer::Config config;
  config.engine = engine;
  config.folder = [model]() -> std::optional<QString> { return model; };
  config.decodeOnFeed = true;
  return config;
}

TEST(WhisperLiveLineTest, NoShownWordIsTakenBackAndTheWindowStaysBounded) {
  NEED_TINY_MODEL(cache);
  NEED_SPEECH_SAMPLES(samples);
  const std::vector<float> sound = sentencesInARow(samples);
  ASSERT_GT(sound.size(), size_t(32 * kRate));

  QTemporaryDir dir;
  const QString model = hubtest::linkedModel(cache, dir.path());
  auto engine = std::make_shared<NotingEngine>();
  WhisperRecognizer::Config config = fedConfig(engine, model);
  config.prompt = 2000;
  const WhisperRecognizer recognizer(config);
  auto session = recognizer.open(QStringLiteral("en_US"));
  ASSERT_TRUE(session);
  // Fed 100 ms at a time as the captions' feeder feeds it; the line shown
  // is every final result so far and the passing guess after them.
  QStringList settled, guess;
  qsizetype finals = 0;
  // Settled words the guess had shown a feed or more before they settled.
  qsizetype shownEarlier = 0;
  std::vector<size_t> guessedAt;  // the feed each word of the guess was first shown at
  size_t feeds = 0;
  std::vector<RecognitionResult> results;
  // After each feed: the decodings made so far and the words settled by then.
  std::vector<std::pair<size_t, qsizetype>> marks;
  auto take = [&] {
    for (const RecognitionResult& r : results) {
      QStringList words;
      for (const RecognizedWord& w : r.words) words << plain(w.text);
      if (r.final) {
        // The settled words take the place of the guess's first words; the
        // rest of the guess is shown again after them.
        qsizetype same = 0;
        while (same < words.size() && same < guess.size() && words[same] == guess[same]) ++same;
        for (qsizetype i = 0; i < same; ++i) shownEarlier += guessedAt[size_t(i)] < feeds ? 1 : 0;
        settled << words;
        guess = guess.mid(same == words.size() ? same : guess.size());
        guessedAt.erase(guessedAt.begin(), guessedAt.end() - guess.size());
        finals += 1;
        continue;
      }
      // A guess may only grow the guess before it.
      for (qsizetype i = 0; i < guess.size(); ++i)
        ASSERT_TRUE(i < words.size() && words[i] == guess[i])
            << "shown: " << guess.join(u' ').toStdString() << " then: " << words.join(u' ').toStdString();
      guessedAt.resize(size_t(words.size()), feeds);
      guess = words;
    }
    results.clear();
    marks.emplace_back(engine->decodings().size(), settled.size());
    feeds += 1;
  };
  for (size_t at = 0; at < sound.size(); at += kRate / 10) {
    ASSERT_TRUE((*session)->feed(sound.data() + at, std::min<size_t>(kRate / 10, sound.size() - at), results));
    take();
  }
  ASSERT_TRUE((*session)->finish(results));
  take();

  const std::vector<NotingEngine::Decoding> decodings = engine->decodings();
  // The fixture is one whose decodings change their words as more sound comes.
  bool changed = false;
  for (size_t i = 0; i + 1 < decodings.size(); ++i) changed = changed || disagree(decodings[i], decodings[i + 1]);
  EXPECT_TRUE(changed) << "the decodings never disagreed: the fixture shows nothing";
  // Settled words came before the pause at the end, in several results.
  EXPECT_GT(finals, 3);
  EXPECT_GT(settled.size(), 60) << settled.join(u' ').toStdString();
  // The newest decoding's words were on screen before two decodings agreed
  // on them: most settled words were read first in the guess.
  EXPECT_GT(shownEarlier, settled.size() / 2) << shownEarlier << " of " << settled.size();
  // No decoding heard more than one window, and the next decoding's sound.
  double longest = 0;
  for (const NotingEngine::Decoding& d : decodings) longest = std::max(longest, d.seconds);
  EXPECT_LE(longest, config.longest + config.step + 0.2);

  // A decoding goes on from words the viewer had already read, in their
  // order and none of them twice; the sound of sentences settled leaves the
  // window, so later decodings have some.
  size_t prompted = 0;
  for (size_t i = 0; i < decodings.size(); ++i) {
    QStringList before;
    for (const QString& w : decodings[i].previousText.split(u' ', Qt::SkipEmptyParts)) before << plain(w);
    if (before.isEmpty()) continue;
    prompted += 1;
    qsizetype shown = 0;  // words settled before the feed this decoding came in
    for (const auto& [made, words] : marks)
      if (made <= i) shown = words;
    bool found = false;
    for (qsizetype from = 0; !found && from + before.size() <= shown; ++from)
      found = settled.mid(from, before.size()) == before;
    EXPECT_TRUE(found) << "went on from: " << before.join(u' ').toStdString()
                       << "\nshown: " << settled.mid(0, shown).join(u' ').toStdString();
  }
  EXPECT_GT(prompted, decodings.size() / 2);
}

// A decoding of a window that holds settled words is given them as the
// text it begins with: only the words after them cost the decoder a step a
// token, so a pass late in a long sentence costs what one early in it
// does, and the captions come out as they do when every pass writes the
// sentence so far again.
TEST(WhisperLiveLineTest, ADecodingWritesOnFromTheSettledWordsInsteadOfWritingThemAgain) {
  NEED_TINY_MODEL(cache);
  NEED_SPEECH_SAMPLES(samples);
  const std::vector<float> sound = sentencesInARow(samples);
  ASSERT_GT(sound.size(), size_t(32 * kRate));
  QTemporaryDir dir;
  const QString model = hubtest::linkedModel(cache, dir.path());
  ASSERT_TRUE(prepareWhisperPack(model, {}, {}));
  auto pack = WhisperPack::open(model);
  ASSERT_TRUE(pack) << pack.failure().detail.toStdString();
  const auto tokens = [&](const QString& text) { return int64_t((*pack)->textTokens(text.toUtf8()).size()); };

  struct Run {
    QStringList settled;
    std::vector<NotingEngine::Decoding> decodings;
  };
  const auto run = [&](bool prefix) {
    auto engine = std::make_shared<NotingEngine>();
    WhisperRecognizer::Config config = fedConfig(engine, model);
    config.settledPrefix = prefix;
    const WhisperRecognizer recognizer(config);
    Run out;
    auto session = recognizer.open(QStringLiteral("en_US"));
    EXPECT_TRUE(session);
    if (!session) return out;
    std::vector<RecognitionResult> results;
    for (size_t at = 0; at < sound.size(); at += kRate / 10)
      EXPECT_TRUE((*session)->feed(sound.data() + at, std::min<size_t>(kRate / 10, sound.size() - at), results));
    EXPECT_TRUE((*session)->finish(results));
    for (const RecognitionResult& r : results)
      if (r.final)
        for (const RecognizedWord& w : r.words) out.settled << w.text;
    out.decodings = engine->decodings();
    return out;
  };
  const Run again = run(false);
  const Run prefixed = run(true);

  // The same words reach the viewer.
  EXPECT_GT(again.settled.size(), 60);
  EXPECT_EQ(prefixed.settled.join(u' ').toStdString(), again.settled.join(u' ').toStdString());
  // So the windows are cut where they were, and each decoding pairs with
  // the one that wrote its settled words again.
  ASSERT_EQ(prefixed.decodings.size(), again.decodings.size());
  int64_t given = 0;
  for (size_t i = 0; i < again.decodings.size(); ++i) {
    const NotingEngine::Decoding& a = again.decodings[i];
    const NotingEngine::Decoding& p = prefixed.decodings[i];
    SCOPED_TRACE(p.text.toStdString());
    ASSERT_EQ(p.seconds, a.seconds);
    EXPECT_TRUE(a.forcedText.isEmpty());
    if (p.forcedText.isEmpty()) {
      EXPECT_EQ(p.steps, a.steps);
      continue;
    }
    // The settled words were the start of what the pass wrote...
    EXPECT_TRUE(p.text.trimmed().startsWith(p.forcedText)) << p.forcedText.toStdString();
    if (p.text != a.text) continue;
    given += tokens(u' ' + p.forcedText);
    // ...and cost no step a token: the text after them costs what it did.
    EXPECT_LE(p.steps + tokens(u' ' + p.forcedText), a.steps) << p.forcedText.toStdString();
    // The words after them are timed as they were when all was decoded.
    ASSERT_EQ(p.times.size(), a.times.size());
    for (size_t w = 0; w < p.times.size(); ++w) {
      EXPECT_NEAR(p.times[w].first, a.times[w].first, 0.04) << p.words[qsizetype(w)].toStdString();
      EXPECT_NEAR(p.times[w].second, a.times[w].second, 0.04) << p.words[qsizetype(w)].toStdString();
    }
  }
  // The fixture has sentences long enough to settle words before they end.
  EXPECT_GE(given, 20);
}

// The text a window goes on from is its last 223 tokens, half the decoder's
// context but one: a session that has shown an hour of words decodes a
// window as one that has shown a few minutes, and the text spelt as tokens
// reads back as itself, Turkish letters and all.
TEST(WhisperLiveLineTest, TheTextGoneOnFromIsItsLastTokensOnly) {
  NEED_TINY_MODEL(cache);
  NEED_SPEECH_SAMPLES(samples);
  QTemporaryDir dir;
  const QString model = hubtest::linkedModel(cache, dir.path());
  ASSERT_TRUE(prepareWhisperPack(model, {}, {}));
  auto pack = WhisperPack::open(model);
  ASSERT_TRUE(pack) << pack.failure().detail.toStdString();

  for (const QString& text : {QStringLiteral(" Then the rain came, and we went home."),
                             QStringLiteral(" Çağrı öğleden sonra İstanbul'a gidiyor, şöyle dedi: 10.350 lira!")}) {
    QByteArray back;
    for (int t : (*pack)->textTokens(text.toUtf8())) back += (*pack)->vocab()[size_t(t)];
    EXPECT_EQ(QString::fromUtf8(back), text);
  }

  auto clip = SilenceCut::readMono16k(QDir(samples).filePath(QStringLiteral("english.wav")));
  ASSERT_TRUE(clip);
  clip->resize(std::min(clip->size(), size_t(6 * kRate)));
  const QString sentence = QStringLiteral("The committee met again on Tuesday to talk about the new bridge.");
  const auto said = [&](int times) {
    QStringList out;
    for (int i = 0; i < times; ++i) out << sentence;
    return out.join(u' ');
  };
  ASSERT_GT((*pack)->textTokens(said(30).toUtf8()).size(), size_t(223));
  const auto words = [&](const QString& before) {
    WhisperOptions options = WhisperRecognizer::windowOptions(QStringLiteral("en"), 6.0, 1);
    options.previousText = before;
    QStringList out;
    auto r = whisperTranscribe(**pack, *clip, options, {});
    EXPECT_TRUE(r) << r.failure().detail.toStdString();
    if (r)
      for (const WhisperWord& w : *r) out << w.text;
    return out;
  };
  const QStringList recent = words(said(30));
  EXPECT_FALSE(recent.isEmpty());
  EXPECT_EQ(words(said(600)), recent);
}

// A speaker who stops at a comma for longer than the pause that ends a
// phrase goes on with the same sentence: the words after the comma are
// decoded after the sound and the words before it, as they are when the
// sentence is said in one go, and none of those is shown again. A pause
// between sentences longer than one within a sentence leaves the next
// sentence on its own.
TEST(WhisperLiveLineTest, TheWordsAfterAPauseWithinASentenceAreHeardAfterTheWordsBeforeIt) {
  NEED_TINY_MODEL(cache);
  NEED_SPEECH_SAMPLES(samples);
  const QDir clips(QDir(samples).filePath(QStringLiteral("clips/en")));
  // "As he sat there thinking, he sensed movement above him."
  auto sentence = SilenceCut::readMono16k(clips.filePath(QStringLiteral("common_voice_en_84613.wav")));
  // "However, this has since been discontinued."
  auto next = SilenceCut::readMono16k(clips.filePath(QStringLiteral("common_voice_en_20245520.wav")));
  ASSERT_TRUE(sentence && next);
  // The comma: the quietest tenth of a second in the sentence's middle fifth.
  size_t comma = 0;
  double quietest = std::numeric_limits<double>::infinity();
  for (size_t at = sentence->size() * 2 / 5; at + kRate / 10 <= sentence->size() * 3 / 5; at += kRate / 100) {
    double energy = 0;
    for (size_t i = at; i < at + kRate / 10; ++i) energy += double((*sentence)[i]) * (*sentence)[i];
    if (energy < quietest) quietest = energy, comma = at + kRate / 20;
  }
  std::vector<float> sound(sentence->begin(), sentence->begin() + std::ptrdiff_t(comma));
  sound.resize(sound.size() + kRate * 8 / 10, 0.0f);
  const size_t resumed = sound.size();
  sound.insert(sound.end(), sentence->begin() + std::ptrdiff_t(comma), sentence->end());
  sound.resize(sound.size() + kRate * 5 / 2, 0.0f);
  const size_t second = sound.size();
  sound.insert(sound.end(), next->begin(), next->end());
  sound.resize(sound.size() + 2 * kRate, 0.0f);

  QTemporaryDir dir;
  const QString model = hubtest::linkedModel(cache, dir.path());
  struct Run {
    QStringList before;  // the words shown before the sentence went on
    QStringList shown;
    QStringList sentence;  // of them, the first sentence's
    std::vector<NotingEngine::Decoding> decodings;
    size_t resumedAt = 0, secondAt = 0;  // the decodings made before those points of the sound
  };
  const auto run = [&](bool hold) {
    auto engine = std::make_shared<NotingEngine>();
    WhisperRecognizer::Config config = fedConfig(engine, model);
    config.sentenceContext = hold;
    const WhisperRecognizer recognizer(config);
    Run out;
    auto session = recognizer.open(QStringLiteral("en_US"));
    EXPECT_TRUE(session);
    if (!session) return out;
    std::vector<RecognitionResult> results;
    const auto take = [&] {
      for (const RecognitionResult& r : results)
        if (r.final)
          for (const RecognizedWord& w : r.words) out.shown << plain(w.text);
      results.clear();
    };
    for (size_t at = 0; at < sound.size(); at += kRate / 10) {
      if (at <= resumed) out.resumedAt = engine->decodings().size(), out.before = out.shown;
      if (at <= second) out.secondAt = engine->decodings().size(), out.sentence = out.shown;
      EXPECT_TRUE((*session)->feed(sound.data() + at, std::min<size_t>(kRate / 10, sound.size() - at), results));
      take();
    }
    EXPECT_TRUE((*session)->finish(results));
    take();
    out.decodings = engine->decodings();
    return out;
  };
  const Run alone = run(false);
  const Run held = run(true);

  // The phrase before the comma was shown at its pause, as before.
  ASSERT_GE(held.before.size(), 3) << held.shown.join(u' ').toStdString();
  EXPECT_EQ(held.before, alone.before);
  // After it, the sentence's decodings begin with its last words: their
  // sound is still in the window.
  bool heardAfter = false;
  for (size_t i = held.resumedAt; i < held.secondAt && i < held.decodings.size(); ++i) {
    QStringList given;
    for (const QString& w : held.decodings[i].forcedText.split(u' ', Qt::SkipEmptyParts)) given << plain(w);
    heardAfter = heardAfter || (!given.isEmpty() && held.before.mid(held.before.size() - given.size()) == given);
  }
  EXPECT_TRUE(heardAfter) << "no decoding after the comma went on from the words before it";
  // Without that, they are decoded alone: what the fixture shows.
  for (size_t i = alone.resumedAt; i < alone.secondAt && i < alone.decodings.size(); ++i)
    EXPECT_TRUE(alone.decodings[i].forcedText.isEmpty() ||
                !held.before.contains(plain(alone.decodings[i].forcedText.split(u' ').first())));
  // Every word of the phrase before the comma is shown once.
  EXPECT_EQ(held.shown.mid(0, held.before.size()), held.before);
  for (const QString& w : held.before) EXPECT_EQ(held.shown.count(w), alone.shown.count(w)) << w.toStdString();
  // The next sentence, after a pause longer than one within a sentence, is heard on its own.
  for (size_t i = held.secondAt; i < held.decodings.size(); ++i) {
    EXPECT_LE(held.decodings[i].seconds, double(next->size()) / kRate + 1.0) << held.decodings[i].text.toStdString();
    EXPECT_TRUE(held.decodings[i].forcedText.isEmpty() ||
                !held.before.contains(plain(held.decodings[i].forcedText.split(u' ').first())));
  }
  // And the words after the comma come out nearer what was said.
  const auto errors = [](const QStringList& said, const QStringList& heard) {
    std::vector<qsizetype> row(size_t(heard.size() + 1));
    for (qsizetype j = 0; j <= heard.size(); ++j) row[size_t(j)] = j;
    for (qsizetype i = 1; i <= said.size(); ++i) {
      qsizetype diagonal = row[0];
      row[0] = i;
      for (qsizetype j = 1; j <= heard.size(); ++j) {
        const qsizetype up = row[size_t(j)];
        row[size_t(j)] = std::min({up + 1, row[size_t(j - 1)] + 1, diagonal + (said[i - 1] == heard[j - 1] ? 0 : 1)});
        diagonal = up;
      }
    }
    return row.back();
  };
  const QStringList said = QStringLiteral("as he sat there thinking he sensed movement above him").split(u' ');
  EXPECT_LT(errors(said, held.sentence), errors(said, alone.sentence))
      << "alone: " << alone.shown.join(u' ').toStdString() << "\nheld: " << held.shown.join(u' ').toStdString();
}

}  // namespace
}  // namespace pellavo
