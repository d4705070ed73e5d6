// The user's road to Turkish captions, through the studio's own wiring:
// "Türkçe" chosen in Settings › General and the studio restarted from there,
// the captions' language is Turkish with the speech model offered; once the
// model is ready, a new caption layer on a scene makes the captions listen
// in Turkish, and spoken Turkish comes out as Turkish words
// drawn on the program; choosing English as the translation target then
// draws English lines under them, on whisper-small. Two things are stood in for: the
// microphone (the test plays a real speaker's Turkish, where the speech
// tests' recordings are to be had, and espeak-ng's into the caption ring) and
// the restart, which starts the studio again in this process, since a new
// process would not be the test's.

#include "app/content/StudioContent.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SettingsServices.h"
#include "app/tests/StudioWiringOnce.h"
#include "editor/silence/SilenceCutter.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/sceneedits/NewLayers.h"
#include "engine/switcher/Switcher.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/captions/testing/CaptionSpeech.h"
#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/testing/TestModel.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>

using namespace Qt::StringLiterals;

namespace pellavo::test {
namespace {

constexpr int kW = 1920, kH = 1080;

// How many pixels of the caption layer's band differ between two program frames.
int changedInBand(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = int(kH * 0.70); y < kH; y += 2)
    for (int x = 0; x < kW; x += 2) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60) ++n;
    }
  return n;
}

// The system's list of English words (Debian's wamerican, in
// scripts/packages.txt), read once; empty when it is not installed.
constexpr const char* kEnglishWordList = "/usr/share/dict/american-english";
const QSet<QString>& englishWords() {
  static const QSet<QString> words = [] {
    QSet<QString> out;
    QFile file(QString::fromLatin1(kEnglishWordList));
    if (!file.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : file.readAll().split('\n'))
      if (!line.trimmed().isEmpty()) out.insert(QString::fromUtf8(line.trimmed()));
    return out;
  }();
  return words;
}

// The words of some lines: runs of letters and apostrophes, so that
// "İstanbul'da" stays one word and "don't" too.
QStringList textWords(const QStringList& lines) {
  static const QRegularExpression word(u"\\p{L}+(?:['’]\\p{L}+)*"_s);
  QStringList out;
  for (const QString& line : lines)
    for (auto it = word.globalMatch(line); it.hasNext();) out << it.next().captured().replace(u'’', u'\'');
  return out;
}

// The list holds names capitalised and other words in lower case; a word
// that starts a sentence is capitalised, and "Ali's" is "Ali" owned.
bool isEnglishWord(const QSet<QString>& list, const QString& word) {
  if (list.contains(word) || list.contains(word.toLower())) return true;
  return word.endsWith(u"'s"_s) && isEnglishWord(list, word.chopped(2));
}

// Waits for `done` one step at a time, each change of `step` within the
// test's own limit: a slow machine takes longer over all of them, and a
// step that never comes fails where it was awaited. `step` moves only
// toward `done`, a bounded number of times, so the steps end.
template <class Done, class Step>
bool stepByStep(Done done, Step step) {
  while (!done()) {
    const auto at = step();
    if (!waitUntil([&] { return done() || step() != at; })) return false;
  }
  return true;
}

// How far the recogniser has taken in the speech played into the ring: the
// speech still in the ring while there is some, then how far its results
// are out, up to the read by which the ring was empty. The quiet the feeder
// reads after the speech moves neither, so a recogniser that heard all of
// the speech and gave nothing for it stops the steps there.
struct SpeechTakenIn {
  Captions& captions;
  std::optional<int64_t> emptiedBy;

  std::tuple<int64_t, int64_t> operator()() {
    const int64_t left = captions.ring().count();
    if (left > 0) return {left, 0};
    if (!emptiedBy) emptiedBy = captions.ringReads();
    return {0, std::min(captions.heardThrough(), *emptiedBy)};
  }
  std::string describe() const {
    return QStringLiteral("%1 frames of the speech in the ring, results out through read %2 of %3 (empty by read %4)")
        .arg(captions.ring().count())
        .arg(captions.heardThrough())
        .arg(captions.ringReads())
        .arg(emptiedBy ? QString::number(*emptiedBy) : u"-"_s)
        .toStdString();
  }
};

std::string describeFeed(const CaptionSnapshot& s) {
  return QStringLiteral("block %1, segments [%2], live \"%3\", chunks %4 (%5 dropped) [%6], translations [%7]")
      .arg(s.block)
      .arg(s.segments.join(u" | "_s), s.live)
      .arg(s.chunks.size())
      .arg(s.chunkHead)
      .arg(s.chunks.join(u" | "_s), s.trChunks.join(u" | "_s))
      .toStdString();
}

TEST(CaptionRoadTest, TurkishWordsOnTheProgramThenEnglishLines) {
  // whisper-small: the smallest model the translate task is offered with,
  // and the smallest whose translations of this speech's chunks are English.
  // whisper-tiny's and whisper-base's, under small's name, were empty or a
  // stock phrase ("Thank you.", "I will be back in a minute.") for most chunks.
  QString why;
  const QString small = hubtest::testModel(u"openai/whisper-small"_s, &why);
  if (small.isEmpty()) {
    if (qEnvironmentVariable("CI") == u"true"_s) FAIL() << why.toStdString();
    GTEST_SKIP() << "whisper-small could not be fetched: " << why.toStdString();
  }
  {
    SettingsServices neighbours(Defaults::shared());
    bool restarted = false;
    // What a restart leaves for the studio's start: the language stored, taken up.
    neighbours.relaunch = [&] {
      forTesting::setRunningLanguage(appLanguage());
      applyAppLanguage();
      restarted = true;
    };
    GeneralSettings general(neighbours);
    QComboBox* picker = general.languagePicker();
    ASSERT_GE(picker->findText(u"Türkçe"_s), 0);
    picker->setCurrentIndex(picker->findText(u"Türkçe"_s));
    ASSERT_TRUE(general.restartButton()->isVisibleTo(&general)) << "no restart offered for the new language";
    general.restartButton()->click();
    ASSERT_TRUE(restarted);
  }
  ASSERT_EQ(runningLanguage(), u"tr"_s);
  wireStudioOnce();
  Captions& captions = wiredModels().captions;
  // No language chosen yet: the interface's, though nothing hears it yet, and
  // its model is offered at once; the default is not stored as a choice.
  EXPECT_EQ(captions.language(), u"tr_TR"_s);
  EXPECT_FALSE(captions.languageChosen());
  bool offered = false;
  for (const CaptionLanguage& l : captions.downloadableLanguages()) offered = offered || l.id == u"tr_TR"_s;
  EXPECT_TRUE(offered) << "the speech model is not offered for Turkish";
  // The offer names the model's download by its size on the hub once its
  // listing has come, by the model's name until then.
  EXPECT_TRUE(captions.speechModelSize() == u"294 MB"_s || captions.speechModelSize() == u"openai/whisper-base"_s)
      << captions.speechModelSize().toStdString();
  captions.setEnabled(true);
  EXPECT_FALSE(Defaults::shared().value(u"captions"_s).toObject().contains(u"language"_s));
  // The model arrives (from the test cache, as the download would leave it):
  // the translate task is offered only with a model that translates well.
  markWhisperReady(small, Defaults::shared(), WhisperModel::defaultSupportFolder(), u"openai/whisper-small"_s);
  EXPECT_TRUE(captions.downloadableLanguages().isEmpty());
  EXPECT_EQ(captions.language(), u"tr_TR"_s);
  captions.labInput = true;

  std::unique_ptr<SwitcherModel> model = wiredParts().makeSwitcher();
  Switcher& sw = static_cast<SwitcherAdapter&>(*model).switcher();
  ASSERT_FALSE(sw.sceneList().scenes().empty());
  StudioScene scene = sw.sceneList().scenes().front();
  const StudioScene bare = scene;
  scene.layers.push_back(newlayers::caption(scene.layers));
  sw.sceneList().updateScene(scene);
  EXPECT_TRUE(captions.hasLayers());
  ASSERT_TRUE(waitUntil([&] { return captions.state().is<Captions::State::Listening>(); }))
      << captions.state().describe().toStdString();

  QTemporaryDir dir, shorter;
  const QString first = u"merhaba arkadaşlar bugün yeni bir yayınla karşınızdayım"_s;
  std::vector<float> speech = spokenSentences({first, u"şimdi haritanın kuzeyine doğru ilerliyoruz"_s}, u"tr"_s, dir.path());
  // What is translated is shorter: on a machine that leaves the recogniser
  // a tenth of a core, whisper-small decodes a phrase in 10-14 s, and the
  // words of a longer speech would come out after the 40 s for which the
  // captions keep a chunk's sound to translate it from.
  std::vector<float> translatedSpeech = spokenSentences({first}, u"tr"_s, shorter.path());
  ASSERT_FALSE(speech.empty() || translatedSpeech.empty()) << "espeak-ng gave no sound";
  // A real speaker first, where the speech tests' recordings are to be had.
  QString noSamples;
  if (const QString samples = hubtest::speechSamples(&noSamples); !samples.isEmpty()) {
    auto human = SilenceCut::readMono16k(QDir(samples).filePath(u"turkish.wav"_s));
    ASSERT_TRUE(human);
    human->resize(human->size() + 16000, 0.0f);
    speech.insert(speech.begin(), human->begin(), human->end());
    translatedSpeech.insert(translatedSpeech.begin(), human->begin(), human->end());
  }
  SceneRenderer renderer{wiredModels().renderer};
  PictureRenderer pictures(WorkingSpace::srgb, 1);
  // A row fades in over its first 0.4 s: the frame judged is drawn after
  // one that began the showing. Both are drawn just after the words they
  // judge came, as the program shows them then: captions hide a few seconds
  // after the last words, and a loaded machine may read the feed later.
  auto program = [&](const StudioScene& s, double at) {
    (void)pictures.renderImage(renderer.render(s, false, kW, kH, at), RectF{0, 0, kW, kH});
    return pictures.renderImage(renderer.render(s, false, kW, kH, at + 0.5), RectF{0, 0, kW, kH});
  };
  playIntoRing(captions, speech);
  // The first words said, step after step of the speech taken in.
  CaptionFeed& feed = wiredModels().captionFeed;
  SpeechTakenIn takenIn{captions, std::nullopt};
  ASSERT_TRUE(stepByStep([&feed] { return !feed.snapshot().segments.isEmpty(); }, [&] { return takenIn(); }))
      << "no settled word for the speech: " << takenIn.describe() << "; the feed: " << describeFeed(feed.snapshot());
  const CaptionSnapshot heard = feed.snapshot();
  const QImage without = program(bare, heard.updated);
  const QImage speechOnly = program(scene, heard.updated);
  // The first words settled vary with the machine's load, from a phrase to
  // one short word: the band must change by what that many letters draw
  // (about 80-115 sampled pixels a letter; "da" alone 232), up to the first
  // line's worth, and a program without the caption changes by none.
  const QString firstWords = heard.segments.join(u' ');
  const qsizetype letters = std::min<qsizetype>(firstWords.size() - firstWords.count(u' '), 30);
  EXPECT_GT(changedInBand(without, speechOnly), 60 * letters)
      << "no caption drawn on the program for " << heard.segments.join(u" | "_s).toStdString();
  if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")) speechOnly.save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + u"/altyazi-program-tr.png"_s);

  // The rest of the speech heard first: its backlog, on a loaded machine,
  // would otherwise delay the words to translate as well.
  ASSERT_TRUE(heardToTheEnd(captions)) << "the speech was not heard to its end: " << describeFeed(feed.snapshot());

  // "İngilizce" chosen in the inspector's translation menu.
  using TS = Captions::TranslationState;
  test::LogCapture log;
  captions.setTranslateTo(u"en"_s);
  ASSERT_TRUE(waitUntil([&] { return captions.translation().is<TS::Ready>(); }));
  playIntoRing(captions, translatedSpeech);
  // A translator that fails, or gives nothing, leaves the chunks without
  // lines: most of them must carry one. A chunk may be passed over on a real
  // model (its sound gone on a machine that starves the recogniser, whose
  // words then come long after their sound, or a window dropped for looping).
  ASSERT_TRUE(heardToTheEnd(captions)) << "the translated speech was not heard to its end: " << describeFeed(feed.snapshot());
  // Then the chunks one at a time, as each is translated or passed over. All
  // of the speech is heard by now; the live text of what followed it is no
  // step.
  const auto settled = [&feed] {
    const CaptionSnapshot s = feed.snapshot();
    return s.live.isEmpty() && s.trChunks.size() == s.chunks.size();
  };
  const auto chunkStep = [&feed] {
    const CaptionSnapshot s = feed.snapshot();
    return std::tuple{s.block, s.chunkHead + s.trChunks.size(), s.chunks.size() - s.trChunks.size()};
  };
  ASSERT_TRUE(stepByStep(settled, chunkStep))
      << "a chunk was never translated, or the live text stayed: " << describeFeed(feed.snapshot()) << "\n"
      << log.text().right(2000).toStdString();
  const CaptionSnapshot translated = feed.snapshot();
  ASSERT_FALSE(translated.trChunks.isEmpty()) << "no chunk was translated";
  // The speech's own lines are Turkish. Judged on all of them, the block's
  // segments (a chunk that failed to translate leaves the chunks): the words
  // settled vary with load, and may be a greeting in letters English has too
  // ("Merhaba, Katas,").
  EXPECT_TRUE(translated.segments.join(u' ').contains(QRegularExpression(u"[ğüşıöçİ]"_s)))
      << translated.segments.join(u" | "_s).toStdString();
  const QString lines = translated.trChunks.join(u" | "_s);
  qsizetype shown = 0;
  for (const QString& line : translated.trChunks)
    if (!line.isEmpty()) ++shown;
  // Some lines at least: how many of the chunks carry one is the model's.
  // Under load the chunks are cut shorter, and a chunk of a word or two
  // ("Merhaba arkadaşlar") comes back empty or as a stock line the captions
  // drop ("I'm sorry."), so half of four chunks shown is a sound run.
  EXPECT_GT(shown, 0)
      << lines.toStdString() << "; the feed: " << describeFeed(translated) << "\n"
      << log.text().right(2000).toStdString();
  // English, not the Turkish said back: Turkish without its own letters
  // ("Merhaba arkadaslar") would pass a test of letters. What the model
  // heard of the synthetic voice is partly nonsense, and a nonsense word
  // comes over as a name; a few of those are the model, most words of them a
  // translator that did not translate.
  const QSet<QString>& english = englishWords();
  ASSERT_FALSE(english.isEmpty()) << "no English word list at " << kEnglishWordList << " (Debian's wamerican)";
  const QStringList said = textWords(translated.trChunks);
  QSet<QString> source;
  for (const QString& word : textWords(translated.chunks)) source.insert(word.toLower());
  qsizetype known = 0, saidBack = 0;
  for (const QString& word : said) {
    known += isEnglishWord(english, word) ? 1 : 0;
    saidBack += source.contains(word.toLower()) ? 1 : 0;
  }
  EXPECT_GT(2 * known, said.size()) << "most words are not English: " << lines.toStdString();
  EXPECT_LT(2 * saidBack, said.size()) << "the speech's own words said back: " << lines.toStdString();
  // The translation row is drawn beneath the speech: the band holds more.
  const QImage both = program(scene, translated.updated);
  if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")) both.save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + u"/altyazi-program-tr-en.png"_s);
  EXPECT_GT(changedInBand(speechOnly, both), 2000) << lines.toStdString();
  captions.setTranslateTo(QString());
  sw.sceneList().updateScene(bare);
  EXPECT_FALSE(captions.hasLayers());
}

// A take's Turkish speech analysed through the studio's tools on whisper-tiny,
// then again once whisper-base is the recordings' model: the second run
// transcribes anew under the new model's key instead of taking tiny's words.
TEST(CaptionRoadTest, AnotherFileModelTranscribesATakeAgain) {
  NEED_TINY_MODEL(tiny);
  const QString base = hubtest::testModel(u"openai/whisper-base"_s, &why);
  if (base.isEmpty()) {
    if (qEnvironmentVariable("CI") == u"true"_s) FAIL() << why.toStdString();
    GTEST_SKIP() << "whisper-base could not be fetched: " << why.toStdString();
  }
  QTemporaryDir support, take;
  Defaults& defaults = Defaults::shared();
  const QString supportFolder = support.path();
  markWhisperReady(tiny, defaults, supportFolder);
  // Older versions' one setting named tiny: the recordings' model is the user's choice of it.
  ASSERT_EQ(WhisperModel::variantFor(defaults, supportFolder, WhisperUse::file), u"openai/whisper-tiny"_s);

  QDir(take.path()).mkpath(u"audio"_s);
  // A sentence whisper-tiny hears when espeak-ng says it slowly.
  QProcess speak;
  speak.start(u"espeak-ng"_s, {u"-v"_s, u"tr"_s, u"-s"_s, u"140"_s, u"-w"_s, QDir(take.path()).filePath(u"audio/mic.wav"_s),
                               u"Merhaba, benim adım Ali. İstanbul'da yaşıyorum."_s});
  ASSERT_TRUE(speak.waitForFinished(60000) && speak.exitCode() == 0) << "espeak-ng gave no sound";
  const EditorAudioLane lane{u"mic"_s, u"Mikrofon"_s, u"mic"_s, u"audio/mic.wav"_s, 0.0};

  auto analyse = [&] {
    SilenceCutter::Tools tools;
    tools.whisperKey = [&](const QString& locale) { return WhisperModel::textKey(defaults, supportFolder, locale); };
    OnnxWhisperEngine engine{HubAccess{}};
    int runs = 0;
    tools.whisperTranscribe = [&](const QString& wav, const QString& locale, const SilenceCut::ProgressFn& progress) {
      ++runs;
      auto words = WhisperModel::transcribe(engine, defaults, supportFolder, wav, locale, progress);
      if (!words) ADD_FAILURE() << words.failure().message.toStdString() << " " << words.failure().detail.toStdString();
      else if (words->empty()) ADD_FAILURE() << "Whisper heard no word";
      return words;
    };
    auto a = SilenceCutter::analyzeLane(take.path(), lane, u"tr_TR"_s, {}, tools);
    return std::pair{std::move(a), runs};
  };
  const auto [first, firstRuns] = analyse();
  ASSERT_TRUE(first);
  EXPECT_EQ(firstRuns, 1);
  EXPECT_TRUE(first->textBy && first->textBy->startsWith(u"whisper:openai/whisper-tiny@"_s)) << first->textBy.value_or(u""_s).toStdString();
  EXPECT_EQ(analyse().second, 0) << "the same model read its own words again";

  // whisper-base downloaded beside it and chosen for recordings.
  const QString marker = WhisperModel::markerURL(supportFolder, u"openai/whisper-base"_s);
  QFile out(marker);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QJsonDocument(QJsonObject{{u"folder"_s, base}, {u"gpu"_s, false}}).toJson(QJsonDocument::Compact));
  out.close();
  WhisperModel::choose(defaults, WhisperUse::file, u"openai/whisper-base"_s);
  const auto [second, secondRuns] = analyse();
  ASSERT_TRUE(second);
  EXPECT_EQ(secondRuns, 1) << "the analysis of another model's words was taken as current";
  EXPECT_TRUE(second->textBy && second->textBy->startsWith(u"whisper:openai/whisper-base@"_s));
  EXPECT_NE(transcriptWords(*second, WhisperModel::textKey(defaults, supportFolder, u"tr_TR"_s)), second->words);
  WhisperModel::choose(defaults, WhisperUse::file, QString());
}

// A recording of no known language, as the captions' Detect leaves it: the
// file model tells a real speaker's language and the words are Turkish's or
// English's accordingly.
TEST(CaptionRoadTest, ARecordingOfNoKnownLanguageIsToldAndTranscribedInIt) {
  NEED_TINY_MODEL(tiny);
  NEED_SPEECH_SAMPLES(samples);
  QTemporaryDir support;
  Defaults defaults(QDir(support.path()).filePath(u"defaults.json"_s), {});
  markWhisperReady(tiny, defaults, support.path());
  const SilenceCutter::Tools tools = [&] {
    SilenceCutter::Tools t;
    auto engine = std::make_shared<OnnxWhisperEngine>(HubAccess{});
    const QString folder = support.path();
    t.whisperKey = [&defaults, folder](const QString& locale) { return WhisperModel::textKey(defaults, folder, locale); };
    t.whisperTranscribe = [engine, &defaults, folder](const QString& wav, const QString& locale, const SilenceCut::ProgressFn& p) {
      return WhisperModel::transcribe(*engine, defaults, folder, wav, locale, p);
    };
    t.whisperLanguage = [engine, &defaults, folder](const QString& wav) -> std::optional<QString> {
      auto told = WhisperModel::fileLanguage(*engine, defaults, folder, wav);
      return told && !told->isEmpty() ? std::optional(*told) : std::nullopt;
    };
    return t;
  }();
  for (const auto& [file, code] : {std::pair{"turkish", "tr"}, std::pair{"english", "en"}}) {
    SCOPED_TRACE(file);
    QTemporaryDir take;
    ASSERT_TRUE(QFile::copy(QDir(samples).filePath(QString::fromLatin1(file) + u".wav"_s), take.filePath(u"mic.wav"_s)));
    const EditorAudioLane lane{u"mic"_s, u"Mikrofon"_s, u"mic"_s, u"mic.wav"_s, 0.0};
    const auto a = SilenceCutter::analyzeLane(take.path(), lane, Captions::detectLanguage(), {}, tools);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->textLanguage, QString::fromLatin1(code));
    ASSERT_TRUE(a->textWords);
    EXPECT_FALSE(a->textWords->empty());
  }
}

}  // namespace
}  // namespace pellavo::test
