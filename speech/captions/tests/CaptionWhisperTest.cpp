// Captions in a language pocketsphinx lacks, on the real whisper-tiny: the
// model is fetched from a hub stand-in by the model manager while the state
// shows the download, then Turkish speech played into the caption ring at
// the microphone's pace comes out of the feed as its words, in order; and,
// with English as the target, as English lines translated from its sound.

#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/captions/testing/CaptionSpeech.h"
#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/testing/HubStandIn.h"
#include "speech/whisper/testing/TestModel.h"
#include "support/Defaults.h"
#include "support/EditDistance.h"
#include "support/Localized.h"
#include "support/Paths.h"
#include "test/support/FinishTask.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>

using namespace Qt::StringLiterals;
using pellavo::test::waitUntil;

namespace pellavo {
namespace {

const QString kScript =
    u"merhaba arkadaşlar bugün yeni bir yayınla karşınızdayım. söylediğim her şey ekranda anında yazıya dönüşüyor."_s;

// The words of a text without case or punctuation.
QStringList plainWords(const QString& text) {
  QString t = text.toLower();
  t.replace(QRegularExpression(u"[^\\w\\s]"_s, QRegularExpression::UseUnicodePropertiesOption), u" "_s);
  return t.split(u' ', Qt::SkipEmptyParts);
}

// How many of `script`'s words were heard in the script's order. The tiny
// model spells a synthetic voice loosely and splits or joins words, so a
// word counts when a heard word, or two heard together, differ from it in
// at most half of its letters.
int inOrder(const QStringList& script, const QStringList& heard) {
  int found = 0;
  qsizetype at = 0;
  for (const QString& w : script) {
    const int allowed = int(w.size()) / 2;
    for (qsizetype i = at; i < heard.size(); ++i) {
      const bool one = editDistance(w, heard[i]) <= allowed;
      const bool two = i + 1 < heard.size() && editDistance(w, QString(heard[i] + heard[i + 1])) <= allowed;
      if (one || two) {
        ++found;
        at = i + (two && !one ? 2 : 1);
        break;
      }
    }
  }
  return found;
}

std::vector<float> spokenTurkish(const QTemporaryDir& dir) {
  return test::spokenSentences(kScript.split(u". "_s), u"tr"_s, dir.path());
}

TEST(CaptionWhisperTest, TurkishIsHeardInOrderOnceTheMissingModelIsFetched) {
  NEED_TINY_MODEL(cache);
  QTemporaryDir dir;
  const std::vector<float> speech = spokenTurkish(dir);
  ASSERT_FALSE(speech.empty()) << "espeak-ng gave no sound";

  hubtest::HubStandIn hub;
  std::map<QString, QByteArray> files;
  for (const QString& name : whisperModelFiles()) {
    QFile f(QDir(cache).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    files[name] = f.readAll();
  }
  hub.serve(u"openai/whisper-tiny"_s, files);
  Defaults defaults(dir.filePath(u"defaults.json"_s), {});
  (void)defaults.set(u"transcribe.whisper.model"_s, u"openai/whisper-tiny"_s);
  HubAccess access;
  access.endpoint = hub.endpoint();
  WhisperModel::Options o;
  o.engine = std::make_shared<OnnxWhisperEngine>(access);
  o.supportFolder = dir.filePath(u"support"_s);
  o.defaults = &defaults;
  WhisperModel model(std::move(o));
  ASSERT_NE(model.state().phase, WhisperModel::Phase::ready);

  CaptionFeed feed;
  Captions::Services links;
  QStringList voices;
  links.hearVoice = [&voices](const QString& text) { voices << text; };
  Captions captions(feed, model, std::move(links));
  captions.labInput = true;
  captions.decodeAsRead = true;
  captions.setLanguage(u"tr_TR"_s);
  // Into English only with a model that translates well: tiny is not one,
  // and the target says so, before the download and when chosen.
  test::finish(captions.refreshTargetStatus());
  EXPECT_EQ(captions.targetStatus().value(u"en"_s), u"unsupported"_s);
  const QString notOffered = localized("%@ iyi çeviremez; whisper-small ya da büyüğü gerekir", u"whisper-tiny"_s);
  EXPECT_EQ(captions.targetReasons().value(u"en"_s), notOffered);
  captions.setTranslateTo(u"en"_s);
  std::vector<Captions::State> states{captions.state()};
  QObject::connect(&captions, &Captions::changed, [&] {
    if (states.empty() || !(states.back() == captions.state())) states.push_back(captions.state());
  });
  captions.setHasLayers(true);
  ASSERT_TRUE(waitUntil([&] { return captions.state().is<Captions::State::Listening>() ||
                                     captions.state().is<Captions::State::Failed>(); },
                        600))
      << captions.state().describe().toStdString();
  ASSERT_TRUE(captions.state().is<Captions::State::Listening>()) << captions.state().describe().toStdString();
  QStringList seen;
  for (const Captions::State& s : states) seen << s.describe();
  ASSERT_GE(states.size(), 4u) << seen.join(u' ').toStdString();
  EXPECT_TRUE(states[0].is<Captions::State::Off>()) << seen.join(u' ').toStdString();
  EXPECT_TRUE(states[1].is<Captions::State::Preparing>()) << seen.join(u' ').toStdString();
  EXPECT_TRUE(states[2].is<Captions::State::Downloading>()) << seen.join(u' ').toStdString();
  EXPECT_EQ(model.state().phase, WhisperModel::Phase::ready);
  EXPECT_TRUE(waitUntil([&] { return captions.translation() == Captions::TranslationState{
                                         Captions::TranslationState::Unavailable{notOffered}}; }));

  test::playIntoRing(captions, speech);
  const QStringList script = plainWords(kScript);
  auto finalWords = [&] { return plainWords(feed.snapshot().segments.join(u' ')); };
  // The quiet after the speech settles the last window.
  ASSERT_TRUE(test::heardToTheEnd(captions));
  EXPECT_TRUE(feed.snapshot().live.isEmpty()) << feed.snapshot().live.toStdString();
  const QStringList heard = finalWords();
  // The tiny model mishears much of a synthetic Turkish voice; a third of the words must come, in order.
  EXPECT_GE(inOrder(script, heard), script.size() / 3) << heard.join(u' ').toStdString();
  EXPECT_FALSE(voices.isEmpty());
  captions.setHasLayers(false);
}

// The tiny model's files served by a hub stand-in under its own name.
void serveTiny(hubtest::HubStandIn& hub, const QString& cache) {
  std::map<QString, QByteArray> files;
  for (const QString& name : whisperModelFiles()) {
    QFile f(QDir(cache).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    files[name] = f.readAll();
  }
  hub.serve(u"openai/whisper-tiny"_s, files);
}

// English takes the road Turkish takes: the first use fetches the live model,
// with a line naming it and what it takes on disk, and listens with it,
// measured at once though it is the only model here. Only where the model
// cannot be had does the system's recogniser stand in, and the place says why.
TEST(CaptionWhisperTest, EveryLanguageFetchesTheLiveModelAndOnlyAMissingOneLeavesTheStandIn) {
  NEED_TINY_MODEL(cache);
  struct Case {
    const char* name;
    bool served;
  };
  for (const Case& c : {Case{"the hub has the model", true}, Case{"the hub has no such model", false}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    hubtest::HubStandIn hub;
    serveTiny(hub, cache);
    if (!c.served) hub.spoil(u"model.safetensors"_s, hubtest::Fault::notFound, 100);
    Defaults defaults(dir.filePath(u"defaults.json"_s), {});
    (void)defaults.set(u"transcribe.whisper.model"_s, u"openai/whisper-tiny"_s);
    HubAccess access;
    access.endpoint = hub.endpoint();
    WhisperModel::Options o;
    o.engine = std::make_shared<OnnxWhisperEngine>(access);
    o.supportFolder = dir.filePath(u"support"_s);
    o.defaults = &defaults;
    o.pause = [](double) -> QCoro::Task<> { co_return; };
    WhisperModel model(std::move(o));

    CaptionFeed feed;
    Captions captions(feed, model, Captions::Services{});
    captions.labInput = true;
    captions.decodeAsRead = true;
    captions.setLanguage(u"en_US"_s);
    EXPECT_FALSE(captions.standIn(u"en_US"_s));
    std::vector<Captions::State> states;
    QObject::connect(&captions, &Captions::changed, [&] {
      if (states.empty() || !(states.back() == captions.state())) states.push_back(captions.state());
    });
    captions.setHasLayers(true);
    ASSERT_TRUE(waitUntil([&] { return captions.state().is<Captions::State::Listening>(); }, 600))
        << captions.state().describe().toStdString();
    EXPECT_TRUE(std::any_of(states.begin(), states.end(), [](const Captions::State& s) {
      return s.is<Captions::State::Downloading>();
    }));
    if (c.served) {
      EXPECT_EQ(captions.downloadLine(), localized("%@, diskte %@", u"whisper-tiny"_s, u"376 MB"_s));
      EXPECT_TRUE(captions.whisperReady());
      EXPECT_FALSE(captions.standIn(u"en_US"_s));
      const auto measured = WhisperModel::readLiveMeasure(defaults);
      ASSERT_TRUE(measured);
      ASSERT_EQ(measured->runs.size(), 1u);
      EXPECT_EQ(measured->runs.front().variant, u"openai/whisper-tiny"_s);
      const QString reason = captions.liveModelReason();
      // Whichever it found, the line says what was measured here.
      const WhisperLiveMeasure::Run& run = measured->runs.front();
      EXPECT_TRUE(reason.endsWith(WhisperLiveMeasure::fits(run) ? localized("bu bilgisayara uygun")
                                                                 : WhisperModel::slowHere(run, false)))
          << reason.toStdString();
      EXPECT_FALSE(reason.contains(localized("henüz ölçülmedi"))) << reason.toStdString();
    } else {
      EXPECT_EQ(model.state().phase, WhisperModel::Phase::failed);
      EXPECT_FALSE(captions.whisperReady());
      EXPECT_TRUE(captions.standIn(u"en_US"_s));
      EXPECT_TRUE(captions.standInReason().contains(localized("Sunucu 404 yanıtını verdi: böyle bir model ya da dosya yok")))
          << captions.standInReason().toStdString();
    }
    captions.setHasLayers(false);
  }
}

// Music with no one speaking, played into the live path: no caption comes,
// neither a final line nor a passing guess, in either language. On
// whisper-base, the smallest model live captions are run on: over a few
// seconds of music whisper-tiny gives no-speech chances as low as it gives
// speech (0.25 against speech's 0.6 at most), which no rule tells apart.
TEST(CaptionWhisperTest, MusicWithoutSpeechGivesNoCaption) {
  NEED_TINY_MODEL(tiny);
  const QString cache = hubtest::testModel(u"openai/whisper-base"_s, &why);
  if (cache.isEmpty()) {
    if (qEnvironmentVariable("CI") == u"true"_s) FAIL() << why.toStdString();
    GTEST_SKIP() << "whisper-base could not be fetched: " << why.toStdString();
  }
  NEED_MUSIC(recordings);
  QTemporaryDir dir;
  // Twenty seconds of music as the live path gets it, 16 kHz mono.
  const auto decoded = [&dir](const QString& name, const QStringList& input) {
    const QString raw = dir.filePath(name + u".f32"_s);
    std::vector<float> sound;
    if (QProcess::execute(u"ffmpeg"_s, QStringList{u"-v"_s, u"error"_s, u"-y"_s} + input +
                                           QStringList{u"-t"_s, u"20"_s, u"-f"_s, u"f32le"_s, u"-ac"_s, u"1"_s,
                                                       u"-ar"_s, u"16000"_s, raw}) != 0)
      return sound;
    QFile f(raw);
    if (!f.open(QIODevice::ReadOnly)) return sound;
    const QByteArray bytes = f.readAll();
    sound.resize(size_t(bytes.size()) / sizeof(float));
    std::memcpy(sound.data(), bytes.constData(), sound.size() * sizeof(float));
    return sound;
  };
  // The studio's own launch music, looped, over which the model writes a
  // stock phrase at a no-speech chance of about a half; and a recorded piece
  // whose long stretches without a pause it writes up as one word ("Music",
  // "İçimde") a window at a time.
  const struct {
    const char* name;
    QStringList input;
  } pieces[] = {
      {"launch", {u"-stream_loop"_s, u"3"_s, u"-i"_s, QDir(Paths::resourcesDir()).filePath(u"launch.m4a"_s)}},
      {"machine_wars", {u"-ss"_s, u"40"_s, u"-i"_s, QDir(recordings).filePath(u"machine_wars.wav"_s)}},
      // A piece over which the English model wrote "I'm not sure if I can
      // do it." with a no-speech chance of 0.37 and words it was as unsure of.
      {"time_to_strike", {u"-ss"_s, u"40"_s, u"-i"_s, QDir(recordings).filePath(u"time_to_strike.wav"_s)}},
  };
  for (const auto& piece : pieces) {
    SCOPED_TRACE(piece.name);
    const std::vector<float> sound = decoded(QString::fromLatin1(piece.name), piece.input);
    ASSERT_GT(sound.size(), size_t(16000 * 18)) << piece.input.join(u' ').toStdString();
    for (const QString& language : {u"tr_TR"_s, u"en_US"_s}) {
      SCOPED_TRACE(language.toStdString());
      const QString tag = QString::fromLatin1(piece.name) + u'-' + language;
      Defaults defaults(dir.filePath(tag + u".json"_s), {});
      const std::unique_ptr<WhisperModel> model =
          test::readyWhisperModel(cache, defaults, dir.filePath(tag + u"-support"_s));
      CaptionFeed feed;
      Captions::Services links;
      QStringList results;
      links.hearVoice = [&results](const QString& text) {
        if (!text.trimmed().isEmpty()) results << text;
      };
      Captions captions(feed, *model, std::move(links));
      captions.labInput = true;
      captions.decodeAsRead = true;
      captions.setLanguage(language);
      captions.setHasLayers(true);
      ASSERT_TRUE(waitUntil([&] { return captions.state().is<Captions::State::Listening>(); }))
          << captions.state().describe().toStdString();
      test::playIntoRing(captions, sound);
      ASSERT_TRUE(test::heardToTheEnd(captions));
      EXPECT_TRUE(results.isEmpty()) << results.join(u" | "_s).toStdString();
      EXPECT_TRUE(feed.snapshot().segments.isEmpty()) << feed.snapshot().segments.join(u" | "_s).toStdString();
      EXPECT_TRUE(feed.snapshot().live.isEmpty()) << feed.snapshot().live.toStdString();
      captions.setHasLayers(false);
    }
  }
}

// Sounds whisper-tiny loops on, played into the live path before a sentence:
// a beeping tone and spoken counting. No text the recogniser hands the caption
// feed, volatile or final, holds a loop, and the sentence after them is heard.
TEST(CaptionWhisperTest, ALoopOfTheModelNeverReachesTheProgram) {
  NEED_TINY_MODEL(cache);
  QTemporaryDir dir;
  const QString sentence = u"merhaba arkadaşlar bugün yeni bir yayınla karşınızdayım"_s;
  const std::vector<float> spoken = test::spokenSentences({u"Bir, iki, üç, dört, beş."_s, sentence}, u"tr"_s, dir.path());
  ASSERT_FALSE(spoken.empty()) << "espeak-ng gave no sound";
  std::vector<float> sound = hubtest::beepingTone(5);
  sound.resize(sound.size() + 16000, 0.0f);
  sound.insert(sound.end(), spoken.begin(), spoken.end());
  Defaults defaults(dir.filePath(u"defaults.json"_s), {});
  const std::unique_ptr<WhisperModel> model = test::readyWhisperModel(cache, defaults, dir.filePath(u"support"_s));

  CaptionFeed feed;
  Captions::Services links;
  // Every result reaches the feed and the voice phrases alike.
  QStringList results;
  links.hearVoice = [&results](const QString& text) { results << text; };
  Captions captions(feed, *model, std::move(links));
  captions.labInput = true;
  captions.decodeAsRead = true;
  captions.setLanguage(u"tr_TR"_s);
  captions.setHasLayers(true);
  ASSERT_TRUE(waitUntil([&] { return captions.state().is<Captions::State::Listening>(); }))
      << captions.state().describe().toStdString();
  test::playIntoRing(captions, sound);
  auto finalWords = [&] { return plainWords(feed.snapshot().segments.join(u' ')); };
  const QStringList script = plainWords(sentence);
  ASSERT_TRUE(test::heardToTheEnd(captions));
  for (const QString& r : results) EXPECT_FALSE(hubtest::holdsLoop(r)) << r.toStdString();
  const QString shown = feed.snapshot().segments.join(u' ');
  EXPECT_FALSE(hubtest::holdsLoop(shown)) << shown.toStdString();
  EXPECT_GE(inOrder(script, finalWords()), script.size() / 3) << shown.toStdString();
  captions.setHasLayers(false);
}

TEST(CaptionWhisperTest, TurkishSpeechComesOutAsEnglishLinesInOrder) {
  NEED_TINY_MODEL(cache);
  QTemporaryDir dir;
  const std::vector<float> speech = spokenTurkish(dir);
  ASSERT_FALSE(speech.empty()) << "espeak-ng gave no sound";
  // The model already prepared: its marker names the test cache's folder,
  // under small's name, since the translate task is offered only with a
  // model that translates well; the road from the sound is what is tested.
  Defaults defaults(dir.filePath(u"defaults.json"_s), {});
  const std::unique_ptr<WhisperModel> model =
      test::readyWhisperModel(cache, defaults, dir.filePath(u"support"_s), u"openai/whisper-small"_s);
  ASSERT_EQ(model->state().phase, WhisperModel::Phase::ready);

  CaptionFeed feed;
  Captions::Services links;
  Captions captions(feed, *model, std::move(links));
  captions.labInput = true;
  // Windows and chunks both follow the sound: the same lines on any load.
  captions.decodeAsRead = true;
  captions.setLanguage(u"tr_TR"_s);
  captions.setTranslateTo(u"en"_s);
  test::finish(captions.refreshTargetStatus());
  EXPECT_EQ(captions.targetStatus().value(u"en"_s), u"installed"_s);
  // No translator here knows Turkish into Japanese: no such target.
  EXPECT_FALSE(captions.targetStatus().contains(u"ja"_s));
  captions.setHasLayers(true);
  ASSERT_TRUE(waitUntil([&] { return captions.state().is<Captions::State::Listening>() &&
                                     captions.translation().is<Captions::TranslationState::Ready>(); }))
      << captions.state().describe().toStdString();

  test::playIntoRing(captions, speech);
  ASSERT_TRUE(test::heardToTheEnd(captions));
  // All of it heard, no chunk comes after these; each is translated, or
  // dropped, in turn: one decoding each, however many chunks there are.
  auto waiting = [&] {
    const CaptionSnapshot s = feed.snapshot();
    return s.chunks.size() - s.trChunks.size();
  };
  ASSERT_TRUE(feed.snapshot().live.isEmpty()) << feed.snapshot().live.toStdString();
  ASSERT_FALSE(feed.snapshot().chunks.isEmpty());
  for (qsizetype left = waiting(); left > 0; left = waiting())
    ASSERT_TRUE(waitUntil([&] { return waiting() < left; }))
        << left << " of " << feed.snapshot().chunks.join(u" | "_s).toStdString();
  const CaptionSnapshot s = feed.snapshot();
  const QString lines = s.trChunks.join(u" | "_s);
  // The tiny model translates a synthetic voice loosely, but into English:
  // a third of the lines or more hold one of English's commonest words, and
  // few a letter of Turkish's own (tiny turns a short chunk into a stammer
  // or spells its names back). A chunk that got the recognised Turkish back, or nothing,
  // was not translated from its sound; a line that does not fit its chunk
  // is passed over (empty), but most are shown. Words are compared as
  // plainWords splits them: "let's" is "let" and "s".
  const QStringList common = {u"i"_s,  u"a"_s,  u"the"_s, u"to"_s,   u"is"_s,   u"it"_s,  u"you"_s, u"we"_s,
                              u"of"_s, u"and"_s, u"in"_s, u"this"_s, u"that"_s, u"let"_s, u"go"_s,  u"so"_s,
                              u"my"_s, u"be"_s, u"are"_s, u"not"_s,  u"on"_s,   u"for"_s, u"what"_s};
  int english = 0, turkish = 0, shown = 0;
  for (qsizetype i = 0; i < s.trChunks.size(); ++i) {
    if (s.trChunks[i].contains(QRegularExpression(u"[ğüşıöçĞÜŞİÖÇ]"_s))) ++turkish;
    if (s.trChunks[i].isEmpty()) continue;
    ++shown;
    EXPECT_NE(plainWords(s.trChunks[i]), plainWords(s.chunks[i])) << s.chunks[i].toStdString();
    const QStringList w = plainWords(s.trChunks[i]);
    if (std::any_of(w.begin(), w.end(), [&](const QString& x) { return common.contains(x); })) ++english;
  }
  EXPECT_GE(shown * 2, int(s.trChunks.size())) << lines.toStdString();
  EXPECT_GE(english * 3, int(s.trChunks.size())) << lines.toStdString();
  EXPECT_LE(turkish * 4, int(s.trChunks.size())) << lines.toStdString();
  captions.setHasLayers(false);
}

// "Detect": the model tells the language from the first seconds of a real
// speaker, the menu's entry says what it heard, and the words come in it.
TEST(CaptionWhisperTest, DetectTellsTheSpeakersLanguageAndSaysSo) {
  NEED_TINY_MODEL(cache);
  NEED_SPEECH_SAMPLES(samples);
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(u"defaults.json"_s), {});
  const std::unique_ptr<WhisperModel> model = test::readyWhisperModel(cache, defaults, dir.filePath(u"support"_s));
  const CaptionLanguage detect = Captions::spokenLanguages().front();
  ASSERT_EQ(detect.id, Captions::detectLanguage());
  for (const auto& [file, code, name] : {std::tuple{"turkish", "tr", "Türkçe"}, std::tuple{"english", "en", "İngilizce"}}) {
    SCOPED_TRACE(file);
    auto sound = SilenceCut::readMono16k(QDir(samples).filePath(QString::fromLatin1(file) + u".wav"_s));
    ASSERT_TRUE(sound);
    sound->resize(sound->size() + 16000, 0.0f);  // the quiet that settles the last words
    CaptionFeed feed;
    Captions captions(feed, *model, Captions::Services{});
    captions.labInput = true;
    captions.decodeAsRead = true;
    captions.setLanguage(Captions::detectLanguage());
    EXPECT_EQ(captions.languageTitle(detect), detect.title) << "nothing heard yet";
    captions.setHasLayers(true);
    ASSERT_TRUE(waitUntil([&] { return captions.state().is<Captions::State::Listening>(); }))
        << captions.state().describe().toStdString();
    test::playIntoRing(captions, *sound);
    ASSERT_TRUE(waitUntil([&] { return !captions.heardLanguage().isEmpty(); }));
    EXPECT_EQ(captions.heardLanguage(), QString::fromLatin1(code));
    EXPECT_EQ(captions.languageTitle(detect), localized("%@ · %@ duyuldu", detect.title, localized(name)));
    ASSERT_TRUE(test::heardToTheEnd(captions));
    EXPECT_FALSE(feed.snapshot().segments.isEmpty());
    // Another language chosen forgets what Detect heard.
    captions.setLanguage(u"tr_TR"_s);
    EXPECT_TRUE(captions.heardLanguage().isEmpty());
    captions.setHasLayers(false);
  }
}

}  // namespace
}  // namespace pellavo
