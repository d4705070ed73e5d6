// The engine step: what the passes are asked for, the fallback to the
// on-device finder with its note, and how the outcome is stored.

#include "shorts/engine/ShortsCenter.h"
#include "editor/document/EditorLibraries.h"

#include "editor/document/EditorDocument.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace pellavo;
using namespace pellavo::shorts;
using Passes = std::variant<shorts::ShortAI::Found, shorts::ShortAI::Failure>;

namespace {

// Ten sentences of four words, one every six seconds.
std::vector<SilenceCut::Span> talk(double duration) {
  std::vector<SilenceCut::Span> words;
  // A sentence needs five seconds of room, so 60 s gives ten, the last at 54. The word limit stops
  // at 100 sentences, which 600 s reaches exactly; longer durations get the same words, all within
  // the first ten minutes.
  for (double t = 0; t + 5 < duration && words.size() < 400; t += 6)
    for (int i = 0; i < 4; ++i) {
      SilenceCut::Span w;
      w.start = t + i;
      w.end = t + i + 0.8;
      // The full stop on every fourth word marks where a sentence ends, so the sentence numbers
      // used by pick() match the loop above.
      w.text = i == 3 ? QStringLiteral("son.") : QStringLiteral("söz");
      words.push_back(w);
    }
  return words;
}

// Drives findCandidates() directly with made-up speech. The passes are replaced by a callback that
// records each search and returns a prepared answer, so a test sets answer, calls run() and then
// reads the controller and asked.
class ShortsChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProjectInfo p;
    p.title = "Proje";
    p.created = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    // Both files must exist before open() reads the folder. The edit is empty, since run()
    // supplies the words and duration itself.
    ASSERT_TRUE(writeJsonFile(dir.filePath(kProjectInfoFile), toJson(p)).ok());
    ASSERT_TRUE(writeJsonFile(dir.filePath(kEditFile), toJson(EditorEdit{})).ok());
    doc = EditorDocument::open(dir.path(), EditorLibraries::none());
    ASSERT_TRUE(doc);
  }

  std::unique_ptr<ShortsCenter> center(ShortEngine engine) {
    ShortsEnvironment env{&defaults, [] { return std::vector<ShortEngine>{ShortEngine::claude, ShortEngine::codex,
                                                                           ShortEngine::device}; },
                          [] {}, {"pellavo"}, {}, {}, {}, {}};
    env.agentPath = [this](ShortEngine e) -> std::optional<QString> {
      // Without a path the engine counts as not installed, and the callback for the passes is then
      // not called.
      if (!installed) return std::nullopt;
      return e == ShortEngine::claude ? "/opt/claude" : "/opt/codex";
    };
    env.searchPath = [] { return QStringLiteral("/opt"); };
    env.choice = [](ShortEngine) { return AIModels::Choice{QStringLiteral("opus"), std::nullopt}; };
    // Reads answer at the time of the call, so tests can set it after center() has returned.
    env.findShorts = [this](const shorts::ShortAI::Search& search) {
      std::lock_guard lock(mutex);
      asked.push_back(search);
      return answer;
    };
    auto c = std::make_unique<ShortsCenter>(*doc, env);
    c->setEngine(engine);
    // run() waits for the state to become done, so the controller is put into a working state
    // first, as findCandidates() is called here without the steps before it.
    c->state = ShortsState::working("Öne çıkan anlar aranıyor…");
    return c;
  }

  void run(ShortsCenter& c, double duration, ShortFinder::Length length = ShortFinder::Length::auto_) {
    ShortFinder::Input input;
    input.duration = duration;
    input.words = talk(duration);
    (void)c.findCandidates(input, length, {}, "en_US", "Kayıt");
    // The outcome arrives later than the call returns. Tests change answer and read asked only
    // before run() or after this wait.
    ASSERT_TRUE(test::waitUntil([&] { return c.state.kind == ShortsState::Kind::done; }));
  }

  // Declared before defaults and doc, so the folder outlives both of them.
  QTemporaryDir dir;
  Defaults defaults{QDir(dir.path()).filePath("defaults.json"), {}};
  std::unique_ptr<EditorDocument> doc;
  bool installed = true;
  std::mutex mutex;
  std::vector<shorts::ShortAI::Search> asked;
  Passes answer = shorts::ShortAI::Found{};
};

shorts::ShortAI::Picked pick(int sentence, int score) {
  shorts::ShortAI::Picked p;
  p.start = sentence;
  // Start and end are sentence numbers counted from zero. For pick(20, 90) they are 20 and 23: in
  // talk() the first begins at 120 s and the last word of the other ends at 141.8 s.
  p.end = sentence + 3;
  p.title = QStringLiteral("Aday %1").arg(score);
  p.score = score;
  return p;
}

}  // namespace

TEST_F(ShortsChoiceTest, ThePassesAreAskedForOneShortPerStartedTwoAndAHalfMinutes) {
  struct Row {
    double duration;
    ShortFinder::Length length;
    int count;
    double min, max;
  };
  // One short per started 150 s, at most 25: 60 s gives 1, 2400 s gives 16, 300 s gives exactly 2,
  // and 7200 s would give 48 but is held at 25. The length choice sets the range in seconds, with
  // 20 to 60 for auto.
  for (const Row& row : {Row{60, ShortFinder::Length::auto_, 1, 20, 60}, Row{2400, ShortFinder::Length::short_, 16, 12, 30},
                         Row{7200, ShortFinder::Length::long_, 25, 60, 90},
                         Row{300, ShortFinder::Length::medium, 2, 30, 60}}) {
    auto c = center(ShortEngine::claude);
    answer = shorts::ShortAI::Found{{pick(0, 50)}, {}, {}};
    // The callback appends to one list shared by all rows, so it is emptied to show that each run
    // asks once.
    asked.clear();
    run(*c, row.duration, row.length);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].count, row.count) << row.duration;
    EXPECT_DOUBLE_EQ(asked[0].minLength, row.min);
    EXPECT_DOUBLE_EQ(asked[0].maxLength, row.max);
    EXPECT_EQ(asked[0].agentPath, "/opt/claude");
    EXPECT_EQ(asked[0].searchPath, "/opt");
    EXPECT_EQ(asked[0].language, "en_US");
    EXPECT_EQ(asked[0].workFolder, QDir(dir.path()).filePath(".editor"));
  }
}

TEST_F(ShortsChoiceTest, FailedPassesFallBackToTheOnDeviceFinderWithANote) {
  struct Row {
    const char* what;
    ShortEngine engine;
    Passes answer;
    std::optional<QString> note;
  };
  // An answer without picks is treated like a failure, but with its own wording and no reason in
  // brackets. The device row gets the same empty answer and expects no note, since choosing that
  // engine is no fallback.
  for (const Row& row : {
           Row{"failed", ShortEngine::codex, shorts::ShortAI::Failure{shorts::ShortAI::Failed{"Uygun bir aralık önerilmedi."}},
               "ChatGPT yanıt vermedi (Uygun bir aralık önerilmedi.); bu bilgisayardaki model seçti."},
           Row{"not connected", ShortEngine::claude, shorts::ShortAI::Failure{shorts::ShortAI::NotConnected{}},
               "Claude yanıt vermedi (bağlı değil); bu bilgisayardaki model seçti."},
           Row{"empty answer", ShortEngine::codex, shorts::ShortAI::Found{},
               "ChatGPT uygun bir aralık önermedi; bu bilgisayardaki model seçti."},
           Row{"on-device engine", ShortEngine::device, shorts::ShortAI::Found{}, std::nullopt},
       }) {
    auto c = center(row.engine);
    // Left over from an imagined earlier run, so the empty list checked below shows that the run
    // cleared it.
    c->fixes = {{"eski", "yeni"}};
    answer = row.answer;
    run(*c, 600);
    EXPECT_EQ(c->note, row.note) << row.what;
    EXPECT_EQ(c->usedEngine, ShortEngine::device) << row.what;
    EXPECT_TRUE(c->fixes.empty()) << row.what;
    // The environment offers a model choice for every engine, yet none is recorded when the
    // on-device finder did the picking.
    EXPECT_TRUE(c->usedChoice.isEmpty()) << row.what;
    EXPECT_FALSE(c->stepNotes[1].contains("kelime düzeltildi")) << row.what;
    EXPECT_EQ(c->phase, 2) << row.what;
  }

  // An agent that is not installed is no failure: the on-device finder without a note.
  installed = false;
  asked.clear();
  auto c = center(ShortEngine::claude);
  run(*c, 600);
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(c->note);
  EXPECT_EQ(c->usedEngine, ShortEngine::device);
}

TEST_F(ShortsChoiceTest, PicksAreSortedByScoreAndTheBestIsSelected) {
  auto c = center(ShortEngine::claude);
  // Given out of order on purpose: scores 40, 90, 65 must come back as 90, 65, 40, with the first
  // of them selected. The other two parts of the answer are empty, hence the zero corrected words
  // in the step note.
  answer = shorts::ShortAI::Found{{pick(0, 40), pick(20, 90), pick(40, 65)}, {}, {}};
  run(*c, 600);
  ASSERT_EQ(c->results.size(), 3u);
  EXPECT_EQ(c->results[0].score, 90);
  EXPECT_EQ(c->results[1].score, 65);
  EXPECT_EQ(c->results[2].score, 40);
  EXPECT_EQ(c->selected, c->results[0].id);
  EXPECT_TRUE(c->usedAI);
  EXPECT_EQ(c->usedEngine, ShortEngine::claude);
  EXPECT_FALSE(c->usedChoice.isEmpty());
  EXPECT_FALSE(c->note);
  // Only the beginning is compared; the text after the last separator is left open.
  EXPECT_TRUE(c->stepNotes[1].startsWith("3 an seçildi · 0 kelime düzeltildi · ")) << c->stepNotes[1].toStdString();
  EXPECT_EQ(c->live.detail, "0/3");
  EXPECT_EQ(c->resultsKey, c->currentResultsKey());
}
