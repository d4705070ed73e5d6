#include "platform/MediaClock.h"
#include "speech/captions/ApertiumTranslator.h"
#include "speech/captions/CaptionDemo.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/captions/TranslationFit.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/captions/WhisperTranslator.h"
#include "speech/captions/testing/CaptionFakes.h"
#include "speech/whisper/WhisperHub.h"
#include "speech/whisper/WhisperRecognizer.h"
#include "speech/whisper/testing/TestModel.h"
#include "support/Defaults.h"
#include "test/support/FinishTask.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "support/Localized.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellavo {
namespace {

using test::FakeScheduler;
using TS = Captions::TranslationState;

// Answers from a table: pairs and their status, texts and their translation;
// any other text fails.
class TableTranslator final : public Translator {
 public:
  std::map<QString, Status> pairs;
  std::map<QString, QString> texts;
  QStringList asked;
  Status status(const QString& from, const QString& to) const override {
    const auto it = pairs.find(from + u'>' + to);
    return it == pairs.end() ? Status::unsupported : it->second;
  }
  QString package(const QString& from, const QString& to) const override {
    return status(from, to) == Status::supported ? u"apertium-"_s + from + u'-' + to : QString();
  }
  QStringList targets(const QString& from) const override {
    QStringList out;
    for (const auto& [pair, status] : pairs)
      if (pair.section(u'>', 0, 0) == from) out << pair.section(u'>', 1);
    return out;
  }
  QString reason(const QString& from, const QString& to) const override {
    const auto it = reasons.find(from + u'>' + to);
    return it == reasons.end() ? QString() : it->second;
  }
  std::map<QString, QString> reasons;
  QCoro::Task<Result<QString>> translate(QString, QString, QString text, CaptionSpan) override {
    asked << text;
    const auto it = texts.find(text);
    if (it != texts.end()) co_return QString(it->second);  // a copy: the table stays whole
    Failure f;
    f.message = u"çeviri olmadı"_s;
    co_return f;
  }
};

class CaptionTranslationTest : public ::testing::Test {
 protected:
  WhisperModel speechModel{WhisperModel::studioOptions(Defaults::shared())};  // the test's own, as the studio makes its one
  CaptionTranslationTest() { Defaults::shared().remove(u"captions"_s); }
  ~CaptionTranslationTest() override {
    captions.reset();
    FakeScheduler::settle();
  }
  Captions& make() {
    Captions::Services links;
    links.recognizer = &recognizer;
    links.after = scheduler.get();
    links.translator = translator;
    captions = std::make_unique<Captions>(feed, speechModel, std::move(links));
    return *captions;
  }
  // The translation's failure waits only (steps of 0.3 s up to 5 s); the
  // listening retries and the 0.12 s polls are left out.
  std::vector<double> failureWaits() const {
    std::vector<double> out;
    for (double s : scheduler.requested) {
      const double steps = s / 0.3;
      if (s >= 0.3 && s <= 5.0 && (std::abs(steps - std::round(steps)) < 1e-9 || s == 5.0)) out.push_back(s);
    }
    return out;
  }

  FakeMediaClock clock{200};
  FakeScheduler scheduler;
  test::FakeRecognizer recognizer;
  std::shared_ptr<TableTranslator> translator = std::make_shared<TableTranslator>();
  CaptionFeed feed;
  std::unique_ptr<Captions> captions;
};

TEST_F(CaptionTranslationTest, StateTable) {
  translator->pairs = {{u"tr>de"_s, Translator::Status::supported}, {u"tr>en"_s, Translator::Status::installed},
                       {u"en>tr"_s, Translator::Status::installed}};
  struct Row {
    QString spoken, target;
    TS state;
    QString warmUp;
  };
  const std::vector<Row> rows = {
      {u"en_US"_s, u"en"_s, TS{TS::Unavailable{localized("Konuşma diliyle aynı")}}, {}},
      {u"tr_TR"_s, u"tr"_s, TS{TS::Unavailable{localized("Konuşma diliyle aynı")}}, {}},
      {u"tr_TR"_s, u"de"_s,
       TS{TS::Unavailable{localized("Bu dil çifti için çeviri paketi kurulu değil: %@", u"apertium-tr-de"_s)}}, {}},
      {u"tr_TR"_s, u"ja"_s, TS{TS::Unavailable{localized("Bu dil çifti için çeviri yok")}}, {}},
      {u"tr_TR"_s, u"en"_s, TS{TS::Ready{}}, u"Merhaba"_s},
      {u"en_US"_s, u"tr"_s, TS{TS::Ready{}}, u"Hello"_s},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE((r.spoken + u' ' + r.target).toStdString());
    translator->asked.clear();
    Captions& c = make();
    c.setLanguage(r.spoken);
    c.setTranslateTo(r.target);
    EXPECT_TRUE(c.translation().is<TS::Off>());  // not listening yet
    c.setHasLayers(true);
    FakeScheduler::settle();
    EXPECT_EQ(c.translation(), r.state);
    EXPECT_EQ(feed.snapshot().translating, r.state.is<TS::Ready>());
    EXPECT_EQ(translator->asked, r.warmUp.isEmpty() ? QStringList{} : QStringList{r.warmUp});
    c.setHasLayers(false);
    EXPECT_TRUE(c.translation().is<TS::Off>());
    EXPECT_FALSE(feed.snapshot().translating);
  }
}

TEST_F(CaptionTranslationTest, ChunksTranslateInOrderAndFailuresWaitLonger) {
  test::LogCapture log;
  translator->pairs = {{u"tr>en"_s, Translator::Status::installed}};
  translator->texts = {{u"Merhaba"_s, u"Hello"_s}, {u"bir"_s, u"one"_s}, {u"beş"_s, u"five"_s}};
  Captions& c = make();
  c.setLanguage(u"tr_TR"_s);
  c.setTranslateTo(u"en"_s);
  c.setHasLayers(true);
  FakeScheduler::settle();
  ASSERT_TRUE(c.translation().is<TS::Ready>());
  EXPECT_TRUE(log.contains(u"[altyazı] çeviri hazır: tr → en"_s));
  for (const QString& w : {u"bir"_s, u"iki"_s, u"üç"_s, u"dört"_s, u"beş"_s}) feed.update(w, true, false);
  scheduler.advance(0.12);
  // A chunk that failed gets no translation, not an empty one, and the
  // state says why until a chunk translates again.
  EXPECT_EQ(feed.snapshot().trChunks, (QStringList{u"one"_s}));
  EXPECT_EQ(c.translation(), TS{TS::Ready{u"çeviri olmadı"_s}});
  scheduler.advance(0.3 + 0.6 + 0.9);
  EXPECT_EQ(feed.snapshot().trChunks, (QStringList{u"one"_s, u"five"_s}));
  EXPECT_EQ(feed.snapshot().chunks, (QStringList{u"bir"_s, u"beş"_s}));
  EXPECT_EQ(c.translation(), TS{TS::Ready{}});
  ASSERT_EQ(failureWaits().size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(failureWaits()[i], 0.3 * double(i + 1), 1e-9);
  EXPECT_EQ(log.count(u"[altyazı] çeviri hatası: "_s), 1);
  EXPECT_EQ(log.count(u"[altyazı] çeviri yeniden çalışıyor; çevrilemeyen parça: 3"_s), 1);

  // A long series never waits more than 5 s; a success ends it.
  scheduler.requested.clear();
  for (int i = 0; i < 20; ++i) feed.update(u"x%1"_s.arg(i), true, false);
  scheduler.advance(70);
  const std::vector<double> waits = failureWaits();
  ASSERT_EQ(waits.size(), 20u);
  EXPECT_DOUBLE_EQ(waits[16], 5.0);
  EXPECT_DOUBLE_EQ(waits[19], 5.0);
  feed.update(u"bir"_s, true, false);
  scheduler.advance(5);
  EXPECT_EQ(feed.snapshot().trChunks.last(), u"one"_s) << feed.snapshot().trChunks.join(u'|').toStdString() << " / "
                                                       << feed.snapshot().chunks.join(u'|').toStdString() << " asked "
                                                       << translator->asked.join(u',').toStdString();

  // Switching the target stops the task, drops the chunks and starts again.
  translator->pairs[u"tr>de"_s] = Translator::Status::installed;
  c.setTranslateTo(u"de"_s);
  EXPECT_TRUE(feed.snapshot().chunks.isEmpty());
  // The stopped task wakes late; it must not switch off the new task's translating.
  scheduler.advance(0.5);
  EXPECT_TRUE(c.translation().is<TS::Ready>());
  EXPECT_TRUE(feed.snapshot().translating);
}

// The targets are the translator's own, never a fixed list: a pair it knows
// of from another source language, or the spoken language itself, is not one.
TEST_F(CaptionTranslationTest, TargetStatusHoldsTheTranslatorsTargetsOnly) {
  translator->pairs = {{u"tr>en"_s, Translator::Status::installed},
                       {u"tr>de"_s, Translator::Status::supported},
                       {u"tr>tr"_s, Translator::Status::installed},
                       {u"tr>ja"_s, Translator::Status::unsupported},
                       {u"en>ca"_s, Translator::Status::installed}};
  translator->reasons = {{u"tr>ja"_s, u"model too small"_s}};
  Captions& c = make();
  c.setLanguage(u"tr_TR"_s);
  test::finish(c.refreshTargetStatus());
  EXPECT_EQ(c.targetStatus(), (QMap<QString, QString>{{u"en"_s, u"installed"_s},
                                                      {u"de"_s, u"supported"_s},
                                                      {u"ja"_s, u"unsupported"_s}}));
  EXPECT_EQ(c.targetPackages(), (QMap<QString, QString>{{u"de"_s, u"apertium-tr-de"_s}}));
  EXPECT_EQ(c.targetReasons(), (QMap<QString, QString>{{u"ja"_s, u"model too small"_s}}));
  // The pair's reason is also what the translation says when it is chosen.
  c.setTranslateTo(u"ja"_s);
  c.setHasLayers(true);
  FakeScheduler::settle();
  EXPECT_EQ(c.translation(), TS{TS::Unavailable{u"model too small"_s}});
}

// What a translator gives is shown only where it fits its source line: the
// stock phrases recognisers invent leave it, and a line that is far longer
// than its source, far shorter, or a loop is passed over.
TEST(TranslationFit, ALineIsShownOnlyWhereItFitsItsSource) {
  struct Case {
    const char* source;
    const char* translated;
    const char* shown;
  };
  const Case cases[] = {
      {"bugün hava çok güzel", "the weather is very nice today", "the weather is very nice today"},
      {"evet", "yes", "yes"},
      {"bugün hava çok güzel", "the weather is nice today. Thank you for watching!", "the weather is nice today."},
      // What is left of an invention says nothing of "see you".
      {"görüşürüz", "Please subscribe and like and subscribe.", ""},
      {"görüşürüz", "Thank you for watching.", ""},
      {"", "Thank you so much everyone", ""},
      {"...", "Thank you so much everyone", ""},
      {"merhaba", "", ""},
      {"bir iki", "one two three four five six seven eight nine ten eleven", ""},
      {"bir iki", "one two three four five six seven eight nine", "one two three four five six seven eight nine"},
      {"bu akşam yayında çok güzel şeyler konuşacağız arkadaşlar hepinize selam", "hi", ""},
      {"evet", "Supercalifragilisticexpialidociously-extraordinary-wonderfully", ""},
      {"yiyin yiyin", "eat eat eat eat", ""},
      {"tamam tamam tamam", "okay okay okay", "okay okay okay"},
      {"Bugün hava çok güzel.", "bugün hava, çok güzel", ""},
      // Over background sound the recogniser hears a sigh, the translator a sentence.
      {"Hmm.", "This is crazy.", ""},
      {"ıı, şey", "I'll be back.", ""},
      {"Eee, evet.", "Yes, well.", "Yes, well."},
      // A sentence given back as small words alone carries none of it.
      {"Yarın İstanbul'a gidiyoruz.", "Yes, it is.", ""},
      {"İnanılmaz.", "This is crazy.", "This is crazy."},
      {"It is here", "Burada", "Burada"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " → " + c.translated);
    EXPECT_EQ(fittedTranslation(QString::fromUtf8(c.source), QString::fromUtf8(c.translated)), QString::fromUtf8(c.shown));
  }
}

// A line said again for another source is one the translator makes up over
// any sound; for the same source said again it is the same line.
TEST(TranslationFit, ALineRepeatedForAnotherSourceIsNotShownAgain) {
  struct Step {
    const char* source;
    const char* shown;  // fitted
    const char* kept;
  };
  const Step steps[] = {
      {"İnanılmaz.", "This is crazy.", "This is crazy."},
      {"Bu ne ya?", "This is crazy!", ""},
      {"inanılmaz", "this is crazy", "this is crazy"},
      {"Geri döneceğim.", "I'll be back.", "I'll be back."},
      {"Hadi bakalım, başlıyoruz.", "I'll be back.", ""},
      {"Bugün hava güzel.", "", ""},
      {"Hava güzel mi?", "Is the weather nice?", "Is the weather nice?"},
  };
  TranslationHistory history;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.source) + " → " + s.shown);
    EXPECT_EQ(history.follow(QString::fromUtf8(s.source), QString::fromUtf8(s.shown)), QString::fromUtf8(s.kept));
  }
}

// Through the feed: an invented sign-off leaves the translated line, and a
// line that does not fit its source reaches no one; both are logged, and
// neither holds up the chunks after it.
TEST_F(CaptionTranslationTest, InventedAndMisfitTranslationsStayOffTheFeed) {
  test::LogCapture log;
  translator->pairs = {{u"tr>en"_s, Translator::Status::installed}};
  translator->texts = {{u"Merhaba"_s, u"Hello"_s},
                       {u"bir"_s, u"one. Thank you for watching!"_s},
                       {u"iki"_s, u"two three four five six seven eight nine ten eleven twelve"_s},
                       {u"üç"_s, u"three"_s}};
  Captions& c = make();
  c.setLanguage(u"tr_TR"_s);
  c.setTranslateTo(u"en"_s);
  c.setHasLayers(true);
  FakeScheduler::settle();
  ASSERT_TRUE(c.translation().is<TS::Ready>());
  for (const QString& w : {u"bir"_s, u"iki"_s, u"üç"_s}) feed.update(w, true, false);
  scheduler.advance(0.12);
  EXPECT_EQ(feed.snapshot().trChunks, (QStringList{u"one."_s, QString(), u"three"_s}));
  EXPECT_EQ(log.count(u"[altyazı] çeviri gösterilmedi: "_s), 1);
  EXPECT_EQ(log.count(u"[altyazı] çeviri hatası: "_s), 0);
  EXPECT_TRUE(failureWaits().empty());
}

// The system's translator over the real Apertium with its English–Spanish
// pair, which the test command installs.
class ApertiumTest : public CaptionTranslationTest {
 protected:
  void SetUp() override {
    ApertiumTranslator probe;
    probe.refreshNow();
    if (QStandardPaths::findExecutable(u"apertium"_s).isEmpty() || !probe.mode(u"en"_s, u"es"_s)) {
      if (qEnvironmentVariableIsSet("CI")) FAIL() << "apertium with its English–Spanish pair is not installed";
      GTEST_SKIP() << "apertium with its English–Spanish pair is not installed";
    }
    translator.reset();
  }
  Captions& makeReal() {
    Captions::Services links;
    links.recognizer = &recognizer;
    links.after = scheduler.get();
    links.translator = std::make_shared<ApertiumTranslator>();
    captions = std::make_unique<Captions>(feed, speechModel, std::move(links));
    return *captions;
  }
};

TEST_F(ApertiumTest, PairsAreInstalledSupportedOrUnsupportedAsThisSystemHasThem) {
  ApertiumTranslator apertium;
  apertium.refreshNow();
  EXPECT_EQ(apertium.status(u"en"_s, u"es"_s), Translator::Status::installed);
  EXPECT_EQ(apertium.status(u"es"_s, u"en"_s), Translator::Status::installed);
  EXPECT_EQ(apertium.status(u"tr"_s, u"ja"_s), Translator::Status::unsupported);
  // A program that is not there leaves every pair unsupported.
  ApertiumTranslator absent(u"/nonexistent/apertium"_s, u"/nonexistent/apt-cache"_s);
  absent.refreshNow();
  EXPECT_EQ(absent.status(u"en"_s, u"es"_s), Translator::Status::unsupported);
  EXPECT_TRUE(absent.targets(u"en"_s).isEmpty());
  // A pair Debian packages but this machine lacks (when the package lists are there to say so).
  QString missing;
  for (const QString& target : apertium.targets(u"en"_s))
    if (!apertium.mode(u"en"_s, target) && missing.isEmpty()) missing = target;
  if (missing.isEmpty()) GTEST_SKIP() << "every English pair is installed here, or no package lists";
  EXPECT_EQ(apertium.status(u"en"_s, missing), Translator::Status::supported) << missing.toStdString();
  EXPECT_TRUE(apertium.package(u"en"_s, missing).startsWith(u"apertium-"_s)) << missing.toStdString();
}

// The listing programs run on a thread of their own: while one has not
// answered, the questions are answered at once from what is known (nothing
// yet), and the target scan waits without holding the interface's thread.
TEST_F(CaptionTranslationTest, ApertiumsListingsAreReadOffTheInterfacesThread) {
  QTemporaryDir dir;
  const QString release = dir.filePath(u"release"_s);
  // A stand-in lister that answers only once the test lets it.
  const QString lister = dir.filePath(u"apertium"_s);
  {
    QFile f(lister);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\nwhile [ ! -e '" + release.toUtf8() + "' ]; do sleep 0.02; done\necho '  eng-cat'\n"));
  }
  QFile::setPermissions(lister, QFile::permissions(lister) | QFileDevice::ExeOwner);
  auto apertium = std::make_shared<ApertiumTranslator>(lister, u"/nonexistent/apt-cache"_s);
  Captions::Services links;
  links.recognizer = &recognizer;
  links.after = scheduler.get();
  links.translator = apertium;
  captions = std::make_unique<Captions>(feed, speechModel, std::move(links));
  captions->setLanguage(u"en_US"_s);
  bool scanned = false;
  auto scan = [&]() -> QCoro::Task<> {
    co_await captions->refreshTargetStatus();
    scanned = true;
  };
  auto running = scan();
  EXPECT_FALSE(scanned);
  EXPECT_EQ(apertium->status(u"en"_s, u"ca"_s), Translator::Status::unsupported);
  EXPECT_TRUE(captions->targetStatus().isEmpty());
  QFile touch(release);
  ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
  touch.close();
  ASSERT_TRUE(test::waitUntil([&] { return scanned; }));
  EXPECT_EQ(captions->targetStatus(), (QMap<QString, QString>{{u"ca"_s, u"installed"_s}}));
  EXPECT_EQ(apertium->mode(u"en"_s, u"ca"_s), u"eng-cat"_s);
}

// English into each pair Debian packages with a mode named another way:
// three letters each, two letters each, and the pair's languages the other
// way round in the package's name. Each target is read from the installed
// pairs and translates a line.
TEST_F(ApertiumTest, EnglishGoesIntoEachInstalledPair) {
  struct Row {
    QString target;
    QString word;  // "house" in the target language
  };
  const Row rows[] = {{u"ca"_s, u"casa"_s}, {u"gl"_s, u"casa"_s}, {u"eo"_s, u"domo"_s}};
  ApertiumTranslator probe;
  probe.refreshNow();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.target.toStdString());
    if (!probe.mode(u"en"_s, r.target)) {
      if (qEnvironmentVariableIsSet("CI")) ADD_FAILURE() << "the English pair is not installed";
      continue;
    }
    Captions& c = makeReal();
    c.setLanguage(u"en_US"_s);
    test::finish(c.refreshTargetStatus());
    EXPECT_EQ(c.targetStatus().value(r.target), u"installed"_s);
    EXPECT_EQ(c.targetStatus().value(u"es"_s), u"installed"_s);
    EXPECT_FALSE(c.targetStatus().contains(u"en"_s));
    c.setTranslateTo(r.target);
    c.setHasLayers(true);
    ASSERT_TRUE(test::waitUntil([&] {
      FakeScheduler::settle();
      return c.translation().is<TS::Ready>();
    })) << "the warm-up did not finish";
    for (const QString& w : {u"the"_s, u"house"_s, u"is"_s, u"red"_s}) feed.update(w, true, false);
    ASSERT_TRUE(test::waitUntil([&] {
      scheduler.advance(0.12);
      const CaptionSnapshot s = feed.snapshot();
      return !s.chunks.isEmpty() && s.trChunks.size() == s.chunks.size();
    }));
    EXPECT_TRUE(feed.snapshot().trChunks.join(u' ').toLower().contains(r.word))
        << feed.snapshot().trChunks.join(u'|').toStdString();
    c.setHasLayers(false);
    captions.reset();
  }
}

TEST_F(ApertiumTest, EnglishChunksArriveInSpanishInOrder) {
  Captions& c = makeReal();
  c.setLanguage(u"en_US"_s);
  c.setTranslateTo(u"es"_s);
  c.setHasLayers(true);
  ASSERT_TRUE(test::waitUntil([&] {
    FakeScheduler::settle();
    return c.translation().is<TS::Ready>();
  })) << "the warm-up did not finish";
  for (const QString& w : {u"good"_s, u"morning"_s, u"friends"_s, u"the"_s, u"house"_s, u"is"_s, u"red"_s}) feed.update(w, true, false);
  ASSERT_TRUE(test::waitUntil([&] {
    scheduler.advance(0.12);
    const CaptionSnapshot s = feed.snapshot();
    return !s.chunks.isEmpty() && s.trChunks.size() == s.chunks.size();
  })) << feed.snapshot().chunks.join(u'|').toStdString();
  const CaptionSnapshot s = feed.snapshot();
  const QString spanish = s.trChunks.join(u' ').toLower();
  EXPECT_TRUE(spanish.contains(u"casa"_s)) << spanish.toStdString();
  EXPECT_TRUE(spanish.indexOf(u"amigos"_s) < spanish.indexOf(u"casa"_s)) << spanish.toStdString();
}

// The inspector's demo lines have no sound. With Whisper, which listens to
// a chunk's sound, first among the translators, a demo line goes to
// Apertium where it has the pair and otherwise stays untranslated; neither
// is a failure, so nothing is logged and no chunk waits after it.
TEST_F(ApertiumTest, DemoLinesGoByTheirWordsAndNeverWait) {
  // The model's files, empty: enough for Whisper to count as ready and be asked first.
  QTemporaryDir dir;
  const QString model = hubtest::modelFolderWith(dir.path(), whisperModelFiles());
  WhisperRecognizer::Config heard;
  heard.engine = OnnxWhisperEngine::studio();
  heard.folder = [&]() -> std::optional<QString> { return model; };
  auto whisper = std::make_shared<WhisperRecognizer>(std::move(heard));
  struct Row {
    QString spoken;
    bool byApertium;  // Apertium has the pair into English
  };
  for (const Row& r : {Row{u"es_ES"_s, true}, Row{u"tr_TR"_s, false}}) {
    SCOPED_TRACE(r.spoken.toStdString());
    test::LogCapture log;
    scheduler.requested.clear();
    WhisperTranslator::Config listening;
    listening.whisper = whisper;
    listening.sound = std::make_shared<CaptionSound>();
    Captions::Services links;
    links.recognizer = &recognizer;
    links.after = scheduler.get();
    links.translator = std::make_shared<TranslatorChoice>(std::vector<std::shared_ptr<Translator>>{
        std::make_shared<WhisperTranslator>(std::move(listening)), std::make_shared<ApertiumTranslator>()});
    captions = std::make_unique<Captions>(feed, speechModel, std::move(links));
    captions->setLanguage(r.spoken);
    captions->setTranslateTo(u"en"_s);
    captions->setHasLayers(true);
    ASSERT_TRUE(test::waitUntil([&] {
      FakeScheduler::settle();
      return captions->translation().is<TS::Ready>();
    })) << "the warm-up did not finish";

    // The demo on a clock of its own, held once it has said two lines, so
    // that the translations can catch up with it.
    FakeScheduler demoClock;
    CaptionDemo demo(feed);
    demo.after = demoClock.get();
    demo.jitterMs = [] { return 0; };
    demo.start();
    while (feed.snapshot().chunks.size() < 2) demoClock.advance(0.1);
    ASSERT_TRUE(test::waitUntil([&] {
      scheduler.advance(0.12);
      const CaptionSnapshot s = feed.snapshot();
      return s.trChunks.size() == s.chunks.size();
    })) << feed.snapshot().chunks.join(u'|').toStdString();
    const CaptionSnapshot s = feed.snapshot();
    demo.stop();
    // The demo speaks the interface's English: Apertium gives some of it back
    // unchanged, and a line said back is not shown, so one shown line is its mark.
    const bool shown = std::any_of(s.trChunks.begin(), s.trChunks.end(), [](const QString& t) { return !t.isEmpty(); });
    EXPECT_EQ(shown, r.byApertium) << s.trChunks.join(u'|').toStdString();
    EXPECT_TRUE(failureWaits().empty());
    EXPECT_EQ(log.count(u"[altyazı] çeviri hatası: "_s), 0);
    captions.reset();
  }
}

}  // namespace
}  // namespace pellavo
