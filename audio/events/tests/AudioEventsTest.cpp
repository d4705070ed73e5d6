// The merge, the observer's choices and progress, and the path without a
// classifier, with a scripted classifier standing in for a model.

#include "audio/events/AudioEvents.h"
#include "platform/media/tests/MediaTestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace pellavo {
namespace {

using AudioEvents::Hit;
using Result = SoundClassifier::Result;

// Plays back its script, one result per window, for files that exist.
class ScriptedClassifier : public SoundClassifier {
 public:
  explicit ScriptedClassifier(std::vector<Result> script) : script_(std::move(script)) {}
  bool analyze(const QString& path, double window, double overlap,
               const std::function<void(const Result&)>& onResult) override {
    // Failing before any result is delivered is what the missing-file check in the last test
    // relies on.
    if (!QFile::exists(path)) return false;
    EXPECT_EQ(window, 1.0);
    EXPECT_EQ(overlap, 0.5);
    for (const auto& r : script_) onResult(r);
    return true;
  }

 private:
  std::vector<Result> script_;
};

struct ExpectedSpan {
  double start, end;
  QString name;
};

std::vector<ExpectedSpan> spansOf(const std::vector<AudioEvents::Span>& spans) {
  std::vector<ExpectedSpan> out;
  for (const auto& s : spans) out.push_back({s.start, s.end, s.text});
  return out;
}

// Compares in order. The size check is an ASSERT because a mismatch must leave the helper before
// the loop indexes past the shorter list; it ends only this helper, not the calling test.
void expectSpans(const std::vector<AudioEvents::Span>& got, const std::vector<ExpectedSpan>& want) {
  const auto g = spansOf(got);
  ASSERT_EQ(g.size(), want.size());
  for (size_t i = 0; i < g.size(); ++i) {
    SCOPED_TRACE(i);
    // DOUBLE_EQ allows a few units of rounding, which Span's own == would not.
    EXPECT_DOUBLE_EQ(g[i].start, want[i].start);
    EXPECT_DOUBLE_EQ(g[i].end, want[i].end);
    EXPECT_EQ(g[i].name, want[i].name);
  }
}

TEST(AudioEventsMerge, Table) {
  struct Case {
    const char* what;
    std::vector<Hit> hits;
    std::vector<ExpectedSpan> spans;
  } cases[] = {
      {"hits of one name 0.5 s apart become one span",
       {{0.0, 1.0, "kahkaha", 0.9}, {0.5, 1.5, "kahkaha", 0.8}, {1.5, 2.5, "kahkaha", 0.7}},
       {{0.0, 2.5, "kahkaha"}}},
      {"0.7 s between two applause hits keeps them apart",
       {{0.0, 1.0, "alkış", 0.9}, {1.7, 2.7, "alkış", 0.9}},
       {{0.0, 1.0, "alkış"}, {1.7, 2.7, "alkış"}}},
      {"a span of another name in between does not stop the merge",
       {{0.0, 1.0, "kahkaha", 0.9}, {0.5, 1.5, "tezahürat", 0.9}, {1.5, 2.5, "kahkaha", 0.9}},
       {{0.0, 2.5, "kahkaha"}, {0.5, 1.5, "tezahürat"}}},
      {"hits below the minimum are dropped, and the order is by start",
       {{2.0, 3.0, "alkış", 0.9}, {0.0, 1.0, "alkış", 0.4}, {0.5, 1.5, "gülme", 0.5}},
       {{0.5, 1.5, "gülme"}, {2.0, 3.0, "alkış"}}},
      {"a hit inside a span does not shorten it",
       {{0.0, 3.0, "kalabalık", 0.9}, {1.0, 2.0, "kalabalık", 0.9}},
       {{0.0, 3.0, "kalabalık"}}},
  };
  // Each case runs with a minimum of 0.5, so the gülme hit at exactly 0.5 stays while the alkış
  // one at 0.4 goes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectSpans(AudioEvents::merge(c.hits, 0.5), c.spans);
  }
}

TEST(AudioEventsObserver, OneHitPerWindowForItsMostLikelyWantedClass) {
  // A total of 0 and an empty report turn progress off, leaving only the choice of hits under
  // test.
  AudioEvents::Observer observer(AudioEvents::labels(), 0, {});
  // speech scores highest but is not in the table, so laughter at 0.4 is kept ahead of applause at
  // 0.3.
  observer.onResult({0.0, 1.0, {{"speech", 0.99}, {"laughter", 0.4}, {"applause", 0.3}}});
  observer.onResult({0.5, 1.0, {{"applause", 0.6}, {"clapping", 0.6}}});  // equal: the earlier wins
  observer.onResult({1.0, 1.0, {{"speech", 0.9}, {"laughter", 0.0}}});   // nothing wanted is likely
  const auto hits = observer.hits();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].name, QStringLiteral("kahkaha"));
  EXPECT_DOUBLE_EQ(hits[0].confidence, 0.4);  // kept; the merge drops it
  EXPECT_EQ(hits[1].name, QStringLiteral("alkış"));
  EXPECT_DOUBLE_EQ(hits[1].end, 1.5);
  EXPECT_TRUE(AudioEvents::merge(hits, 0.5).size() == 1);
}

// gtest builds the fixture anew for each test, so each gets its own directory, removed with it.
class AudioEventsClassify : public ::testing::Test {
 protected:
  QTemporaryDir dir;
};

TEST_F(AudioEventsClassify, WithoutAClassifierItFindsNothing) {
  int reports = 0;
  EXPECT_TRUE(AudioEvents::classify(nullptr, dir.filePath("any.wav"), [&](const AudioEvents::Progress&) { ++reports; },
                                    AudioEvents::labels(), 0.5)
                  .empty());
  // The classifier check comes before the opening report of 0, so the callback never runs.
  EXPECT_EQ(reports, 0);
}

TEST_F(AudioEventsClassify, SpansAndProgressFromAWholeFile) {
  const QString path = dir.filePath("crowd.wav");
  // A real file is needed for its length: classify reads 2 s from it, and without a length there
  // would be no progress. Its sound has no effect, since the script supplies the results.
  ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "anoisesrc=d=2:r=48000", path}).has_value());
  std::vector<Result> script;
  // Four windows start at 0, 0.5, 1 and 1.5 s; the first two score 0.8 and join into 0 to 1.5, the
  // others at 0.1 fall below the minimum.
  for (double t = 0; t < 2.0; t += 0.5) script.push_back({t, 1.0, {{"cheering", t < 1.0 ? 0.8 : 0.1}}});
  ScriptedClassifier classifier(script);
  std::vector<double> progress;
  const auto spans = AudioEvents::classify(
      &classifier, path,
      [&](const AudioEvents::Progress& p) {
        EXPECT_EQ(p.stage, QStringLiteral("sounds"));
        progress.push_back(p.fraction);
      },
      AudioEvents::labels(), 0.5);
  expectSpans(spans, {{0.0, 1.5, "tezahürat"}});
  // Windows end at 1, 1.5, 2 and 2.5 s of 2 s: the last two both read 100 %.
  EXPECT_EQ(progress, (std::vector<double>{0.0, 0.5, 0.75, 1.0}));

  // The script still holds strong hits, so an empty answer shows that a failed analyze ends the
  // search before merging.
  EXPECT_TRUE(AudioEvents::classify(&classifier, dir.filePath("missing.wav"), {}, AudioEvents::labels(), 0.5).empty());
}

}  // namespace
}  // namespace pellavo
