// The shorts controller's saved choices, its results key, the engine it
// falls back to, what binding resets, votes, and where the poster comes from.

#include "shorts/engine/ShortsCenter.h"
#include "shorts/engine/tests/ShortsDocuments.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::shorts;
using namespace pellavo::editortest;

namespace {

using shortstest::micTake;
using shortstest::project;

// Runs the controller against a real document in a temporary folder, with the unshown surroundings
// replaced by an environment the fixture controls. The tests change the settings file, the engine
// list or the document, then read the controller's answers back. Several build a second controller
// over the same settings, so what one stored is what the next one reads.
class ShortsCenterTest : public ::testing::Test {
 protected:
  QTemporaryDir home;
  // Declared after home because members are initialised in order and the path comes from that
  // folder. On teardown the settings object goes first and the folder last.
  Defaults defaults{QDir(home.path()).filePath("defaults.json"), {}};
  // Handed over through a callback rather than copied, so a test can change the list under a live
  // controller and see the next answer follow it.
  std::vector<ShortEngine> engines{ShortEngine::claude, ShortEngine::device};
  // Raised by the third callback of the environment;
  // BindResetsOnlyOnAChangedKeyAndNeverWhileWorking uses it to see that binding calls that
  // callback.
  int scans = 0;

  ShortsCenter::Environment environment() {
    // The initialiser is positional, so a member added or moved in Environment shifts these
    // values. The trailing empty braces leave the remaining members without a value.
    return {&defaults, [this] { return engines; }, [this] { ++scans; }, {QStringLiteral("pellavo")}, {}, {}, {}, {}};
  }
};

ShortFinder::Candidate candidate() {
  ShortFinder::Candidate c;
  // A new id on each call keeps two candidates apart, since votes, thumbs and made are keyed by
  // it.
  c.id = QUuid::createUuid();
  c.start = 10;
  c.end = 40;
  c.title = "Başlık";
  c.text = "bir iki üç";
  return c;
}

}  // namespace

TEST_F(ShortsCenterTest, SavedChoicesReadTheirDefaultsAndAreWrittenOnEveryAssignment) {
  QTemporaryDir dir;
  auto doc = project(dir, {}, {});
  ASSERT_TRUE(doc);
  struct Stored {
    const char* what;
    QJsonObject values;
  };
  // The rows share one settings store, so the empty row has to come first: the bad values written
  // by the second row stay behind. Both rows expect the same answers, because a value of the wrong
  // type or an unknown name reads like a missing one.
  for (const Stored& row : {
           Stored{"nothing stored", {}},
           Stored{"wrong types and unknown names",
                  {{"shorts.engine", "gemini"}, {"shorts.punchIn", "yes"}, {"shorts.genre", 3},
                   {"shorts.captionPreset", "Bold"}, {"shorts.openingTitle", 1}}},
       }) {
    for (auto it = row.values.begin(); it != row.values.end(); ++it) (void)defaults.set(it.key(), it.value());
    ShortsCenter c(*doc, environment());
    EXPECT_TRUE(c.openingTitle()) << row.what;
    EXPECT_TRUE(c.coldOpen()) << row.what;
    EXPECT_TRUE(c.punchIn()) << row.what;
    EXPECT_EQ(c.genre(), ShortGenre::auto_) << row.what;
    EXPECT_EQ(c.captionPreset(), EditorEdit::CaptionStyle::Preset::classic) << row.what;
    EXPECT_EQ(c.engine(), ShortEngine::claude) << row.what;
  }

  (void)defaults.set("shorts.genre", "gaming");
  (void)defaults.set("shorts.engine", "codex");
  (void)defaults.set("shorts.coldOpen", false);
  // Choices are checked on a new controller, built after the store was changed, so the values come
  // from the settings and not from earlier assignments.
  ShortsCenter c(*doc, environment());
  EXPECT_EQ(c.genre(), ShortGenre::gaming);
  EXPECT_EQ(c.engine(), ShortEngine::codex);
  EXPECT_FALSE(c.coldOpen());

  // Removing the key first makes the write visible: the controller still holds false, so a setter
  // that skipped equal values would leave the key missing.
  defaults.remove("shorts.coldOpen");
  c.setColdOpen(false);  // the value it already had
  EXPECT_EQ(defaults.boolean("shorts.coldOpen"), false);
  c.setCaptionPreset(EditorEdit::CaptionStyle::Preset::box);
  EXPECT_EQ(defaults.string("shorts.captionPreset"), "box");
  c.setEngine(ShortEngine::device);
  EXPECT_EQ(defaults.string("shorts.engine"), "device");
}

TEST_F(ShortsCenterTest, TheActiveEngineFallsBackToTheFirstAvailable) {
  QTemporaryDir dir;
  auto doc = project(dir, {}, {});
  ShortsCenter c(*doc, environment());
  // The choice is kept even while codex is not on offer. With claude and device available the
  // active engine is claude, the first in the list; once codex joins the list it is used without
  // being set again; with an empty list the answer is device.
  c.setEngine(ShortEngine::codex);
  EXPECT_EQ(c.activeEngine(), ShortEngine::claude);
  engines = {ShortEngine::claude, ShortEngine::codex, ShortEngine::device};
  EXPECT_EQ(c.activeEngine(), ShortEngine::codex);
  engines = {};
  EXPECT_EQ(c.activeEngine(), ShortEngine::device);
}

TEST_F(ShortsCenterTest, ResultsKeysAndWhoCanRun) {
  const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
  const QString A = a.toString(QUuid::WithoutBraces).toUpper(), B = b.toString(QUuid::WithoutBraces).toUpper();
  struct Row {
    const char* what;
    std::vector<shortstest::ProjectClip> clips;
    QString key;
    bool canRun;
  };
  for (const Row& row : {
           // Clip ends enter the key as whole tenths of a second, cut off and not rounded: 1.25
           // gives 12, 3.0 gives 30 and 10.09 gives 100. Clips are joined by a bar, with the media
           // id in upper case and without braces.
           Row{"two media clips", {{a, 1.25, 3.0}, {b, 0, 10.09}}, A + "@12-30|" + B + "@0-100", true},
           Row{"no clips", {}, "", false},
       }) {
    QTemporaryDir dir;
    // Both rows hold the same two media items, so the second shows that media without a clip on
    // the timeline gives an empty key and nothing to run on.
    auto doc = project(dir, {a, b}, row.clips);
    ASSERT_TRUE(doc) << row.what;
    ShortsCenter c(*doc, environment());
    EXPECT_FALSE(c.isTake()) << row.what;
    EXPECT_EQ(c.currentResultsKey(), row.key) << row.what;
    EXPECT_EQ(c.canRun(), row.canRun) << row.what;
  }

  QTemporaryDir empty;
  auto nothing = project(empty, {}, {});
  EXPECT_FALSE(ShortsCenter(*nothing, environment()).canRun());

  QTemporaryDir takeDir;
  auto t = micTake(takeDir, 130);
  ASSERT_TRUE(t);
  ShortsCenter onTake(*t, environment());
  EXPECT_TRUE(onTake.isTake());
  EXPECT_TRUE(onTake.canRun());
  EXPECT_EQ(onTake.currentResultsKey(), "take");

  // A short is never searched for shorts.
  QTemporaryDir shortDir;
  // Has to be on disk before project() opens the folder, as the document picks it up there. The
  // clip added next would otherwise make this a project that can run, like the two-clip row above.
  ASSERT_TRUE(writeJsonFile(QDir(shortDir.path()).filePath(kShortInfoFile), QJsonObject{{"project", true}}).ok());
  auto aShort = project(shortDir, {a}, {{a, 0, 5}});
  ASSERT_TRUE(aShort && aShort->shortInfo());
  EXPECT_FALSE(ShortsCenter(*aShort, environment()).canRun());

  // A document that went away counts as absent.
  ShortsCenter orphan(*nothing, environment());
  // Destroys the document while the controller lives on. Every later call has to notice that and
  // answer as if there were nothing, including bind(), which must not touch the old document.
  nothing.reset();
  EXPECT_FALSE(orphan.canRun());
  EXPECT_EQ(orphan.currentResultsKey(), "");
  orphan.bind();
  EXPECT_TRUE(orphan.existing.empty());
}

TEST_F(ShortsCenterTest, BindResetsOnlyOnAChangedKeyAndNeverWhileWorking) {
  QTemporaryDir dir;
  const QUuid m = QUuid::createUuid();
  auto doc = project(dir, {m}, {{m, 0, 20}});
  ShortsCenter c(*doc, environment());
  // Fills the fields bind() may clear, plus votes and heat, which it must leave alone. Storing the
  // current key marks the results as belonging to the present content; without it the first bind()
  // would see a difference and drop them.
  const auto fill = [&] {
    c.results = {candidate()};
    c.selected = c.results[0].id;
    c.thumbs.insert(c.results[0].id, QImage(4, 4, QImage::Format_RGB32));
    c.made.insert(c.results[0].id, "/x");
    c.fixes = {{"a", "b"}};
    c.note = "not";
    c.query = "konu";
    c.votes.insert(c.results[0].id, true);
    c.heat = {0.5};
    c.state = {ShortsState::Kind::done, {}};
    c.resultsKey = c.currentResultsKey();
  };
  fill();
  c.bind();
  EXPECT_EQ(c.results.size(), 1u) << "same content keeps the results";
  // The callback ran once for this bind() although nothing was reset, so it does not depend on a
  // changed key.
  EXPECT_EQ(scans, 1);

  EditorEdit e = doc->edit();
  // The key ends in @0-200 before the trim and in @0-150 after it.
  e.clips[0].b = 15;  // a trim changes the key
  doc->setEdit(e);
  c.state = ShortsState::working("Ses çözümleniyor");
  c.bind();
  EXPECT_EQ(c.results.size(), 1u) << "a working run keeps everything";

  // The content is the same as in the previous bind(); only the state differs. The reset now
  // happens because the old key was kept during the working run, so the change is still noticed
  // afterwards.
  c.state = {ShortsState::Kind::done, {}};
  c.bind();
  EXPECT_TRUE(c.results.empty());
  EXPECT_TRUE(c.thumbs.isEmpty());
  EXPECT_TRUE(c.made.isEmpty());
  EXPECT_TRUE(c.fixes.empty());
  EXPECT_FALSE(c.note);
  EXPECT_FALSE(c.selected);
  EXPECT_TRUE(c.query.isEmpty());
  EXPECT_EQ(c.state, ShortsState{});
  EXPECT_TRUE(c.resultsKey.isEmpty());
  EXPECT_EQ(c.votes.size(), 1) << "votes stay";
  EXPECT_EQ(c.heat.size(), 1u) << "the heat map stays";
}

TEST_F(ShortsCenterTest, BindListsTheShortsAlreadyMade) {
  QTemporaryDir dir;
  auto doc = micTake(dir, 130);
  ShortsCenter c(*doc, environment());
  // Construction alone lists nothing; the folder is read when bind() is called.
  EXPECT_TRUE(c.existing.empty());
  ShortInfo info;
  info.title = "İlk";
  info.created = QDateTime::currentDateTimeUtc();
  // Shorts are found in this subfolder of the document's own folder, each in a folder of its own,
  // which must exist before saveInfo() writes into it.
  const QString folder = QDir(dir.path()).filePath("Kısa Videolar/01 İlk");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(ShortMaker::saveInfo(folder, info));
  c.bind();
  ASSERT_EQ(c.existing.size(), 1u);
  EXPECT_EQ(c.existing[0].info.title, "İlk");
}

TEST_F(ShortsCenterTest, VotingTwiceTakesTheVoteBackAndForgetsIt) {
  QTemporaryDir dir;
  auto doc = project(dir, {}, {});
  ShortsCenter c(*doc, environment());
  const ShortFinder::Candidate x = candidate();
  c.vote(x, true);
  EXPECT_EQ(c.votes.value(x.id), true);
  EXPECT_EQ(ShortTaste::load(defaults).size(), 1u);
  // The same vote again withdraws the first, both in the controller and in the stored taste, which
  // goes from one entry back to none.
  c.vote(x, true);
  EXPECT_FALSE(c.votes.contains(x.id));
  EXPECT_TRUE(ShortTaste::load(defaults).empty());
  c.vote(x, true);
  c.vote(x, false);
  // The fallback is true, so a missing vote would fail here. An opposite vote replaces the earlier
  // one, and the stored taste still holds a single entry instead of two.
  EXPECT_EQ(c.votes.value(x.id, true), false);
  ASSERT_EQ(ShortTaste::load(defaults).size(), 1u);
}

TEST_F(ShortsCenterTest, ThePosterComesFromTheProgramOrTheFirstMovieClip) {
  QTemporaryDir takeDir;
  auto t = micTake(takeDir, 130);
  const auto fromTake = ShortsCenter(*t, environment()).posterRequest();
  ASSERT_TRUE(fromTake);
  EXPECT_EQ(fromTake->video, QDir(takeDir.path()).filePath("program.mp4"));
  // For a take the frame lies a third of the way into the program recording.
  EXPECT_DOUBLE_EQ(fromTake->time, t->length() / 3);

  QTemporaryDir dir;
  const QUuid m = QUuid::createUuid();
  auto doc = project(dir, {m}, {{m, 3, 12}});
  const auto fromClip = ShortsCenter(*doc, environment()).posterRequest();
  ASSERT_TRUE(fromClip);
  // A third of the way into the clip, measured in the movie's own time: 3 + (12 - 3) / 3 = 6.
  EXPECT_DOUBLE_EQ(fromClip->time, 6);
  EXPECT_DOUBLE_EQ(fromClip->aspect, 1920.0 / 1080);

  QTemporaryDir stillDir;
  // The last argument marks the clip's media as a still image, so there is no movie to take a
  // frame from and no request results.
  auto still = project(stillDir, {m}, {{m, 0, 5}}, {m});
  EXPECT_FALSE(ShortsCenter(*still, environment()).posterRequest());
}

TEST_F(ShortsCenterTest, TheDocumentKeepsOneController) {
  QTemporaryDir dir;
  auto doc = project(dir, {}, {});
  AgentSetup agents(defaults);
  AIChoiceStore choices(defaults, AIChoiceStore::shortsKeys());
  ShortsCenter& first = shortsCenter(*doc, defaults, agents, choices);
  // The second call must return the same object, not an equal one, so state held by the controller
  // is shared by everyone who asks for this document.
  EXPECT_EQ(&shortsCenter(*doc, defaults, agents, choices), &first);
  EXPECT_EQ(first.choices(), &choices) << "it runs with the choices it was made over";
  EXPECT_EQ(first.document(), doc.get());
}
