// The live line a find run shows: speech reports with the picture suffix,
// heard texts at most every half second, the passes' steps and streams, and
// reports that arrive in the wrong phase or after the run.

#include "shorts/engine/ShortsCenter.h"
#include "editor/document/EditorLibraries.h"

#include "editor/document/EditorDocument.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "test/support/TurkishTexts.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::shorts;

namespace {

// The texts are compared in their Turkish source form.
[[maybe_unused]] auto* const turkish = ::testing::AddGlobalTestEnvironment(new pellavo::testing::TurkishTexts);

using Stage = SilenceCut::Progress::Stage;

class ShortsProgressTest : public ::testing::Test {
 protected:
  // The project is empty because these tests call the report methods directly and run no search.
  void SetUp() override {
    ProjectInfo p;
    p.title = "Proje";
    p.created = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    ASSERT_TRUE(writeJsonFile(dir.filePath(kProjectInfoFile), toJson(p)).ok());
    ASSERT_TRUE(writeJsonFile(dir.filePath(kEditFile), toJson(EditorEdit{})).ok());
    doc = EditorDocument::open(dir.path(), EditorLibraries::none());
    ASSERT_TRUE(doc);
    center = std::make_unique<ShortsCenter>(
        *doc, ShortsEnvironment{&defaults, [] { return std::vector<ShortEngine>{}; }, [] {}, {"pellavo"}, {}, {}, {}, {}});
    // Reports count only while a run is at work, so each test starts in the working state.
    center->state = ShortsState::working("Konuşma çözümleniyor…");
  }

  QTemporaryDir dir;
  Defaults defaults{QDir(dir.path()).filePath("defaults.json"), {}};
  std::unique_ptr<EditorDocument> doc;
  std::unique_ptr<ShortsCenter> center;
  // Stands in for the media clock during the whole test, so time passes only when a test advances
  // it.
  FakeMediaClock clock;
};

// Whatever is left out stays unset, which is different from zero: a report without a total is
// handled in its own way below.
SilenceCut::Progress report(Stage stage, std::optional<double> fraction = {}, std::optional<double> at = {},
                            std::optional<double> total = {}, std::optional<QString> heard = {}) {
  return {stage, fraction, at, total, heard};
}

}  // namespace

TEST_F(ShortsProgressTest, SpeechDetailsCarryThePrefixTimesAndThePictureSuffix) {
  const QString prefix = "Video 2/3 · ";
  struct Row {
    const char* what;
    std::optional<double> visual;
    QString detail;
  };
  // 95 and 600 seconds are written as 1:35 and 10:00. The picture suffix appears only between
  // start and finish: 0.37 gives %37, while 1.0 and an unset fraction give none.
  for (const Row& row : {Row{"pictures under way", 0.37, "Video 2/3 · 1:35 / 10:00 · görüntü %37"},
                         Row{"pictures finished", 1.0, "Video 2/3 · 1:35 / 10:00"},
                         Row{"pictures not started", std::nullopt, "Video 2/3 · 1:35 / 10:00"}}) {
    center->visualFraction = row.visual;
    center->showAnalysisProgress(report(Stage::transcribe, 0.16, 95, 600), prefix);
    EXPECT_EQ(center->live.detail, row.detail) << row.what;
    EXPECT_EQ(center->live.sub, "Dinleniyor ve yazılıyor") << row.what;
  }

  center->visualFraction = 0.37;
  // This report has a fraction but no times, so the bar moves while the text stays. The kept text
  // is from the last row, which had no suffix, and so the new 0.37 doesn't show yet.
  center->showAnalysisProgress(report(Stage::transcribe, 0.2), prefix);
  EXPECT_EQ(center->live.detail, "Video 2/3 · 1:35 / 10:00") << "no total keeps the detail";
  EXPECT_EQ(center->live.fraction, 0.2);
  // Another stage doesn't inherit the old text. Without times, only the prefix and the picture
  // suffix are left around an empty middle.
  center->showAnalysisProgress(report(Stage::whisper, 0.3), prefix);
  EXPECT_EQ(center->live.detail, "Video 2/3 ·  · görüntü %37");

  // Preparing the sound shows a percentage in place of times and carries no picture suffix,
  // although 0.37 is still set. The missing fraction reads as %0 in the text but stays unset for
  // the bar.
  center->showAnalysisProgress(report(Stage::extract), prefix);
  EXPECT_EQ(center->live, (ShortsLive{"Ses hazırlanıyor", std::nullopt, "Video 2/3 · %0", ""}));
  // The percentage is cut, not rounded: 42.7 becomes 42.
  center->showAnalysisProgress(report(Stage::sounds, 0.427), "");
  EXPECT_EQ(center->live.detail, "%42");

  // A picture report while the speech owns the line only records its fraction.
  center->visualShown = false;
  center->showVisualProgress(0.5);
  EXPECT_EQ(center->live.detail, "%42");
  // The 0.5 recorded a moment ago comes out with the next speech report.
  center->showAnalysisProgress(report(Stage::transcribe, 0.5, 60, 120), "");
  EXPECT_EQ(center->live.detail, "1:00 / 2:00 · görüntü %50");
  // From here the picture step owns the line, so its report replaces the detail and the fraction
  // at once.
  center->visualShown = true;
  center->showVisualProgress(0.75);
  EXPECT_EQ(center->live.detail, "%75");
  EXPECT_EQ(center->live.fraction, 0.75);

  // Speech and picture reports after the run moved on change nothing.
  center->phase = 1;
  const ShortsLive before = center->live;
  center->showAnalysisProgress(report(Stage::model), "");
  center->showVisualProgress(0.9);
  EXPECT_EQ(center->live, before);
  // The late 0.9 isn't even recorded, so it can't turn up in a later suffix.
  EXPECT_EQ(center->visualFraction, 0.75);
}

TEST_F(ShortsProgressTest, HeardTextsChangeAtMostEveryHalfSecond) {
  int changes = 0;
  QString last;
  // The calls come at 0, 0.2, 0.4 and so on up to 1.8 s. After a change, the calls 0.2 and 0.4 s
  // later are too early and the third one passes, so the texts 0, 3, 6 and 9 are shown.
  for (int i = 0; i < 10; ++i) {
    center->showHeard(QStringLiteral("söz %1").arg(i));
    if (center->live.heard != last) ++changes, last = center->live.heard;
    clock.advance(0.2);
  }
  EXPECT_EQ(changes, 4);  // at 0, 0.6, 1.2 and 1.8 s
  const QString shown = center->live.heard;
  // A full second has passed, so the time limit can't be what holds the text: a repeated, null or
  // unset text leaves the line as it is.
  clock.advance(1);
  center->showHeard(shown);
  center->showHeard(QString());
  center->showHeard(std::nullopt);
  EXPECT_EQ(center->live.heard, shown);
}

TEST_F(ShortsProgressTest, PassStepsAndStreams) {
  center->phase = 1;
  using Step = shorts::ShortAI::Step;
  // Three of five sections give the fraction 0.6. The second argument is the word count, which
  // shows only when the speech is read in one piece, as in the next step.
  center->showAIStep({Step::Reading{3, 5}}, 1240);
  EXPECT_EQ(center->live, (ShortsLive{"Konuşma 5 bölümde okunuyor", 0.6, "3/5 bölüm bitti", ""}));
  // With a single section there is no progress to count, so the fraction and the detail are
  // cleared.
  center->showAIStep({Step::Reading{0, 1}}, 1240);
  EXPECT_EQ(center->live, (ShortsLive{"Konuşmanın tamamı okunuyor · 1240 kelime", std::nullopt, "", ""}));
  center->showAIStep({Step::Reviewing{7}}, 0);
  EXPECT_EQ(center->live.sub, "3/4 · 7 klip izlenip denetleniyor: görüntü, anlaşılırlık, başı ve sonu");

  struct Row {
    shorts::ShortAI::Stream stream;
    QString detail;
  };
  const auto stream = [](bool final, bool thinking, int items, int fixes, int stage) {
    shorts::ShortAI::Stream s;
    s.final = final, s.thinking = thinking, s.items = items, s.fixes = fixes, s.stage = stage;
    return s;
  };
  // The rows follow the order of the choices. Thinking comes first; no items, or a stage without a
  // wording of its own such as 4, gives the plain writing text. A final stream counts the finished
  // videos and leaves out its fixes. Otherwise the stage picks the noun, and -1 means suggestions,
  // with the fixes added if there are some.
  for (const Row& row : {Row{stream(false, true, 0, 0, 2), "Düşünüyor…"}, Row{stream(false, false, 3, 0, 4), "Yazıyor…"},
                         Row{stream(false, false, 0, 0, -1), "Yazıyor…"},
                         Row{stream(true, false, 4, 2, -1), "4 kısa video yazıldı"},
                         Row{stream(false, false, 4, 0, -1), "4 aday önerildi"},
                         Row{stream(false, false, 4, 2, -1), "4 aday önerildi · 2 kelime düzeltildi"},
                         Row{stream(false, false, 5, 0, 0), "5 bölüm çıkarıldı"},
                         Row{stream(false, false, 5, 0, 1), "5 klip tasarlandı"},
                         Row{stream(false, false, 5, 0, 2), "5 klip denetlendi"}}) {
    center->showAIStep({Step::Streaming{row.stream}}, 0);
    EXPECT_EQ(center->live.detail, row.detail);
  }
  // A title goes into the heard line, while the step's heading stays that of the review set above;
  // streams change only what is below it.
  shorts::ShortAI::Stream titled = stream(false, false, 2, 0, 1);
  titled.title = "Kedinin planı";
  center->showAIStep({Step::Streaming{titled}}, 0);
  EXPECT_EQ(center->live.heard, "Kedinin planı");
  EXPECT_EQ(center->live.sub, "3/4 · 7 klip izlenip denetleniyor: görüntü, anlaşılırlık, başı ve sonu");

  // A device step replaces the whole line, so the title and the detail of the stream must be gone.
  center->showDeviceStep("Yapay zeka adayları değerlendiriyor…");
  EXPECT_EQ(center->live, (ShortsLive{"Yapay zeka adayları değerlendiriyor…", std::nullopt, "", ""}));

  // After the run ended a late pass report changes nothing.
  center->state = {ShortsState::Kind::done, {}};
  center->showAIStep({Step::Designing{}}, 0);
  EXPECT_EQ(center->live.sub, "Yapay zeka adayları değerlendiriyor…");
  // The run is put back to work so that only the phase can be what turns the next two reports
  // away.
  center->state = ShortsState::working("x");
  center->phase = 2;
  center->showAIStep({Step::Designing{}}, 0);
  center->showDeviceStep("geç");
  EXPECT_EQ(center->live.sub, "Yapay zeka adayları değerlendiriyor…");
}
