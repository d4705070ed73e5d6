// The shorts helpers the panel and the engine share, the speech-model view's
// texts and marks, and when the editor's shorts button shows.

#include "shorts/panel/ShortsHelpers.h"
#include "editor/document/EditorLibraries.h"
#include "shorts/panel/ShortsWhisperTexts.h"
#include "shorts/panel/tests/ShortsFixture.h"

#include "editor/silence/SilenceCutter.h"
#include "support/Defaults.h"
#include "test/support/TurkishTexts.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>

// Registered during static initialisation, so gtest sets it up before the first test runs. gtest
// owns the object and deletes it; nothing here may do so.
static auto* const turkish = ::testing::AddGlobalTestEnvironment(new pellavo::testing::TurkishTexts);

namespace pellavo::shorts {
namespace {

using namespace test;

// A span with no text stands for a stretch without a word: the tests below expect it to be left
// out of word counts and of the said text.
SilenceCut::Span word(double start, double end, std::optional<QString> text) {
  SilenceCut::Span s;
  s.start = start;
  s.end = end;
  s.text = std::move(text);
  return s;
}

// Seconds are cut, not rounded (59.9 stays 0:59), and minutes never roll over into hours: 3725 =
// 62 × 60 + 5 gives 62:05.
TEST(ShortsHelpers, MinutesAndSeconds) {
  const std::pair<double, const char*> cases[] = {
      {0, "0:00"},     {0.4, "0:00"},  {59.9, "0:59"},  {61, "1:01"},
      {600, "10:00"},  {3725, "62:05"}, {7265, "121:05"},
      // Outside what callers pass: nothing elapsed rather than a garbage text.
      {-5, "0:00"},    {std::numeric_limits<double>::quiet_NaN(), "0:00"}, {1e300, "0:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(formatMinutesSeconds(seconds), QString::fromUtf8(text)) << seconds;
}

// The elapsed time since stepStartedAt decides the form of the note. Only spans with a text are
// counted, so three spans make two words, and the last argument decides whether Whisper is named.
TEST(ShortsHelpers, TranscriptionNoteTellsAnEarlierRunFromATimedOne) {
  Fixture f;
  ShortsCenter& c = f.takeCenter();
  std::vector<SilenceCut::Span> words{word(0, 1, QStringLiteral("bir")), word(1, 2, std::nullopt), word(2, 3, QStringLiteral("iki"))};
  int changes = 0;
  QObject::connect(&c, &ShortsCenter::changed, [&] { ++changes; });

  c.stepStartedAt = QDateTime::currentDateTimeUtc();
  noteTranscribed(c, words, false);
  EXPECT_EQ(c.stepNotes.at(0), QStringLiteral("2 kelime · daha önce yazıya dökülmüştü"));
  // One note must announce itself exactly once; listeners would otherwise miss it or refresh
  // twice.
  EXPECT_EQ(changes, 1);

  // Exactly 1.5 s (or a little more, by the time the call runs) is the timed form.
  c.stepStartedAt = QDateTime::currentDateTimeUtc().addMSecs(-1500);
  noteTranscribed(c, words, true);
  EXPECT_EQ(c.stepNotes.at(0), QStringLiteral("2 kelime · 0:01 · Whisper"));

  c.stepStartedAt = QDateTime::currentDateTimeUtc().addSecs(-83);
  noteTranscribed(c, {word(0, 1, std::nullopt)}, false);
  // Only a prefix is compared, because the clock keeps running between the two lines: 83 s is
  // 1:23, and a slow run may reach 1:29 and still pass.
  EXPECT_TRUE(c.stepNotes.at(0).startsWith(QStringLiteral("0 kelime · 1:2"))) << c.stepNotes.at(0).toStdString();
}

// Words come from the replacement side of each fix. One is kept when it has a capital, a digit or
// an inner mark such as a hyphen, slash, dot or underscore; plain lower-case words are dropped.
// The double space checks that no empty word appears.
TEST(ShortsHelpers, KeepCaseWords) {
  struct Case {
    const char* name;
    std::vector<ShortAI::Fix> fixes;
    QStringList kept;
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"lower case only", {{"x", "ve ayarı"}}, {}},
      {"capitals, digits and marks", {{"x", "Mac OS 15 ve wi-fi ayarı"}}, {"Mac", "OS", "15", "wi-fi"}},
      {"repeated word once", {{"x", "Pellavo  Pellavo"}, {"y", "Pellavo v1.2"}}, {"Pellavo", "v1.2"}},
      {"slash and underscore", {{"x", "a/b c_d e"}}, {"a/b", "c_d"}},
  };
  for (const Case& c : cases) {
    QStringList got;
    for (const QString& w : keepCaseWords(c.fixes)) got << w;
    QStringList want = c.kept;
    // The order of the words is not part of the promise, so both sides are sorted. Sorting keeps
    // duplicates, so a word returned twice still fails.
    got.sort();
    want.sort();
    EXPECT_EQ(got, want) << c.name;
  }
}

TEST(ShortsHelpers, SaidTextKeepsItsMargins) {
  Fixture f;
  ShortsCenter& c = f.takeCenter();
  // Around the range 10 to 20 a word may start 0.1 s early and end 0.2 s late: 9.9 and 20.2 are
  // in, while 9.89 and 20.25 are just out. Each outsider fails on one side only, so both margins
  // are tested separately.
  c.words = {word(9.9, 10.5, QStringLiteral("önce")), word(9.89, 10.2, QStringLiteral("erken")),
             word(11, 12, std::nullopt), word(12, 20.2, QStringLiteral("sonra")), word(15, 20.25, QStringLiteral("geç"))};
  EXPECT_EQ(saidText(c, 10, 20), QStringLiteral("önce sonra"));
  // The fixes are applied to the words as the text is put together; the words themselves stay as
  // they were heard.
  c.fixes = {{"sonra", "Sonra"}};
  EXPECT_EQ(saidText(c, 10, 20), QStringLiteral("önce Sonra"));
  // A range without words gives no value rather than an empty string, so callers can tell the two
  // apart.
  EXPECT_EQ(saidText(c, 30, 40), std::nullopt);
}

// The lookup neither trims nor folds case: "Funny" and "tip " with its trailing space have no
// label, just like an empty kind.
TEST(ShortsHelpers, KindLabelsMatchExactly) {
  const std::pair<const char*, std::optional<QString>> cases[] = {
      {"funny", QStringLiteral("Komik")},  {"Funny", std::nullopt},       {"", std::nullopt},
      {"reveal", QStringLiteral("Ortaya çıkış")}, {"clutch", QStringLiteral("Kritik an")}, {"tip ", std::nullopt},
  };
  for (const auto& [kind, label] : cases) EXPECT_EQ(candidateKindLabel(QString::fromUtf8(kind)), label) << kind;
}

// Scores go from high to low and spans from early to late. Equal keys keep their order: a stays
// before c at 40, and x before z at 3 although their ends differ.
TEST(ShortsHelpers, SortsAreStable) {
  std::vector<ShortFinder::Candidate> cs{candidate("a", 40), candidate("b", 90), candidate("c", 40), candidate("d", 70)};
  sortCandidatesByScore(cs);
  QStringList order;
  for (const auto& c : cs) order << c.title;
  EXPECT_EQ(order, (QStringList{"b", "d", "a", "c"}));

  std::vector<SilenceCut::Span> spans{word(3, 4, QStringLiteral("x")), word(1, 2, QStringLiteral("y")),
                                      word(3, 5, QStringLiteral("z"))};
  sortSpansByStart(spans);
  EXPECT_EQ(*spans[0].text, QStringLiteral("y"));
  EXPECT_EQ(*spans[1].text, QStringLiteral("x"));
  EXPECT_EQ(*spans[2].text, QStringLiteral("z"));
}

TEST(ShortsHelpers, ScaledProgress) {
  std::vector<double> seen;
  // Part 2 of 4, half done, is (2 + 0.5) / 4 = 0.625 of the whole. These fractions are exact in
  // binary, so comparing them with == is sound.
  scaledProgress(2, 4, [&](double f) { seen.push_back(f); })(0.5);
  scaledProgress(0, 1, [&](double f) { seen.push_back(f); })(1.0);
  scaledProgress(0, 0, [&](double f) { seen.push_back(f); })(0.5);  // nothing to divide by: no report
  EXPECT_EQ(seen, (std::vector<double>{0.625, 1.0}));
}

// The device engine yields neither a model nor an effort, even when a store is passed in.
TEST(ShortsHelpers, DeviceHasNoAIChoice) {
  QTemporaryDir home;
  Defaults settings(home.filePath(QStringLiteral("defaults.json")), {});
  const AIChoiceStore store(settings, AIChoiceStore::shortsKeys());
  const AIModels::Choice device = shortsAIChoice(&store, ShortEngine::device);
  EXPECT_FALSE(device.model);
  EXPECT_FALSE(device.effort);
}

// The text alone is not enough: working and failed with the same text must differ, or a change of
// state could pass unnoticed.
TEST(ShortsHelpers, StatesCompareByCaseAndText) {
  EXPECT_EQ(ShortsState::working("a"), ShortsState::working("a"));
  EXPECT_NE(ShortsState::working("a"), ShortsState::working("b"));
  EXPECT_NE(ShortsState::working("a"), ShortsState::failed("a"));
  EXPECT_EQ(ShortsState{}, ShortsState{});
}

TEST(ShortsHelpers, SelectedCandidateFallsBackToTheFirst) {
  Fixture f;
  ShortsCenter& c = f.takeCenter();
  // With no results there is nothing to fall back to, so the pointer is null and callers have to
  // check it.
  EXPECT_EQ(selectedCandidate(c), nullptr);
  c.results = {candidate("a"), candidate("b")};
  EXPECT_EQ(selectedCandidate(c)->title, "a");
  c.selected = c.results[1].id;
  EXPECT_EQ(selectedCandidate(c)->title, "b");
  c.selected = QUuid::createUuid();  // no longer among the results
  EXPECT_EQ(selectedCandidate(c)->title, "a");
}

// Each case has its own block and Fixture, so it starts in a fresh temporary folder with no
// document left from the one before.
TEST(ShortsButtonCondition, RecordingWithSpeechOnly) {
  {
    Fixture f;
    EXPECT_TRUE(f.takeCenter(true).canFindShorts()) << "a recording with a microphone lane";
  }
  {
    Fixture f;
    EXPECT_FALSE(f.takeCenter(false).canFindShorts()) << "a recording without a speech lane";
  }
  {
    Fixture f;
    const QString folder = QDir(f.home.path()).filePath("Kısa");
    writeShortProject(folder);
    f.doc = EditorDocument::open(folder, EditorLibraries::none());
    // These stop the test before the document is dereferenced, and make sure the folder really was
    // read as a short; otherwise the refusal below could come from something else.
    ASSERT_TRUE(f.doc);
    ASSERT_TRUE(f.doc->shortInfo());
    // Built by hand because takeCenter would write a speech take of its own. Declared after the
    // fixture, it is destroyed before the document it refers to.
    ShortsCenter c(*f.doc, f.environment());
    EXPECT_FALSE(c.canFindShorts()) << "a short's own project";
  }
  {
    Fixture f;
    ShortsCenter& c = f.takeCenter(true);
    // The centre outlives its document here, so it has to notice the loss instead of using the
    // reference it was built with.
    f.doc.reset();
    EXPECT_FALSE(c.canFindShorts()) << "the document is gone";
  }
}

// A failed state does not say which step broke; the marks work it out from the times in the
// detail. With downloadTook set but no prepareTook, step 0 is done and step 1 failed; with both
// set, the failure belongs to step 2.
TEST(WhisperSetupTexts, StatusAndStepMarks) {
  using P = WhisperModel::Phase;
  using M = WhisperStepMark;
  WhisperModel::Detail plain;
  WhisperModel::Detail downloaded;
  downloaded.downloadTook = 40;
  WhisperModel::Detail prepared = downloaded;
  prepared.prepareTook = 200;
  struct Case {
    const char* name;
    WhisperModel::State state;
    WhisperModel::Detail detail;
    const char* status;
    M marks[3];
  };
  const Case cases[] = {
      {"missing", WhisperModel::State::of(P::missing), plain, "Kurulmaya hazır · 294 MB", {M::pending, M::pending, M::pending}},
      {"downloading", WhisperModel::State::downloading(0.427), plain, "İndiriliyor · %42", {M::active, M::pending, M::pending}},
      {"failed downloading", WhisperModel::State::failed("x"), plain, "Kurulamadı", {M::failed, M::pending, M::pending}},
      {"failed preparing", WhisperModel::State::failed("x"), downloaded, "Kurulamadı", {M::done, M::failed, M::pending}},
      {"failed trying", WhisperModel::State::failed("x"), prepared, "Kurulamadı", {M::done, M::done, M::failed}},
      {"verifying", WhisperModel::State::of(P::verifying), prepared, "Deneniyor", {M::done, M::done, M::active}},
      {"ready", WhisperModel::State::of(P::ready), prepared, "Hazır", {M::done, M::done, M::done}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whisperStatusText(c.state, c.detail, QStringLiteral("294 MB")), QString::fromUtf8(c.status)) << c.name;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(whisperStepMark(i, c.state.phase, c.detail), c.marks[i]) << c.name << " " << i;
  }
  // The same preparing phase names the graphics processor once the detail's gpu flag is set.
  WhisperModel::Detail gpu;
  gpu.gpu = true;
  EXPECT_EQ(whisperStatusText(WhisperModel::State::of(P::preparing), gpu, {}), "Grafik işlemci için hazırlanıyor");
}

TEST(WhisperSetupTexts, FiguresMemoryAndActivity) {
  WhisperModel::Detail d;
  // Sizes are cut to whole megabytes, 312.8 to 312, while the speed is rounded to one decimal,
  // 8.46 to 8.5. Speed, time left and attempt are added only when they are known.
  d.mb = 312.8;
  d.totalMB = 626.4;
  EXPECT_EQ(downloadFigures(d), "312 / 626 MB") << "the first attempt names no attempt";
  d.speed = 8.46;
  d.eta = 37;
  d.attempt = 2;
  EXPECT_EQ(downloadFigures(d), "312 / 626 MB · 8.5 MB/sn · ~0:37 kaldı · indirme denemesi 2/3");

  EXPECT_EQ(formatMemory(1024), "1.0 GB");
  // The unit is chosen before rounding: 1023.6 is below 1024 and stays in MB, even though it then
  // rounds to 1024.
  EXPECT_EQ(formatMemory(1023.6), "1024 MB");
  EXPECT_EQ(formatMemory(300), "300 MB");

  // The detail is filled in step by step, and later figures win: the compiler's load replaces the
  // app's as soon as it is there. The second argument is the number of seconds without visible
  // work.
  WhisperModel::Detail a;
  EXPECT_EQ(compileActivityText(a, 2), "Başlıyor");
  a.appCPU = 88.7;
  EXPECT_EQ(compileActivityText(a, 2), "Modeller açılıyor · işlemci %88");
  a.compilerCPU = 310.2;
  EXPECT_EQ(compileActivityText(a, 2), "Modelin derleyicisi çalışıyor · işlemci %310 · bellek ");
  a.compilerMB = 2048;
  EXPECT_EQ(compileActivityText(a, 2), "Modelin derleyicisi çalışıyor · işlemci %310 · bellek 2.0 GB");
  // A long enough idle time outranks the processor and memory figures, which are still set here;
  // 31.7 s is cut to 31.
  EXPECT_EQ(compileActivityText(a, 31.7), "31 sn'dir iş görünmüyor; 2 dk olursa grafik işlemciyle hazırlanacak");

  // NaN compares false with everything, so a plain min and max clamp could let it through; it has
  // to come out as 0.
  EXPECT_EQ(clampedFraction(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(clampedFraction(-0.2), 0);
  EXPECT_EQ(clampedFraction(1.5), 1);
}

}  // namespace
}  // namespace pellavo::shorts
