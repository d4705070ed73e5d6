// The editor's silence cutter over real documents: settings and selections,
// the cuts it applies (from analyses cached beside the material), re-cutting
// and reverting, the cache files, real analyses of made sound, and the bar.

#include "editor/document/testing/TakeFixture.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/tests/EditorOpsFixture.h"
#include "editor/silence/SilenceCutter.h"
#include "editor/silence/SilenceResultBar.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "speech/silencecut/SilenceCutJson.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/WhisperWords.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

#include <unistd.h>

using namespace pellavo;
using namespace pellavo::editortest;

namespace {

using Span = SilenceCut::Span;
using StateKind = SilenceCutter::State::Kind;

struct SilenceSettings {
  // The folder is declared before the defaults because their file name is built from it, and it
  // outlives them. Each instance starts with an empty settings file, so no test sees a preset that
  // another one chose.
  QTemporaryDir dir;
  Defaults defaults{dir.filePath("defaults.json"), {}};
};

// Fixes the language and takes the offline tools, so that the cuts under test don't depend on the
// machine's locale or on a Whisper model being set up there.
SilenceCutter::Options silenceOptions() {
  SilenceCutter::Options o;
  o.language = [] { return QStringLiteral("tr_TR"); };
  o.tools = [] { return SilenceCutter::Tools::offline(); };
  return o;
}

// 60 s of sound: speech 1–2, 4–20 and 25–60. Balanced cuts 0–0.94,
// 2.09–3.94 and 20.09–24.94 (7.64 s).
Span silenceSpan(double a, double b) { return {a, b, std::nullopt, std::nullopt, std::nullopt}; }

// Balanced leaves 0.09 s after speech and 0.06 s before the next: the pause 2–4 is cut at
// 2.09–3.94. Nothing is spoken before the first second, so that cut starts at 0 itself, and speech
// up to 60 leaves no pause at the end. The three cuts are 0.94 + 1.85 + 4.85 = 7.64 s.
SilenceCut::Analysis silenceAnalysis() {
  SilenceCut::Analysis a;
  a.duration = 60;
  a.speech = {silenceSpan(1, 2), silenceSpan(4, 20), silenceSpan(25, 60)};
  a.version = SilenceCut::analysisVersion;
  return a;
}

// A project of one 60 s video with sound, its analysis cached in the project.
struct SilenceProject {
  // The order of the members matters: the cutter works on both the project and the settings, so it
  // is declared last and destroyed first.
  SilenceSettings settings;
  Project p;
  std::unique_ptr<SilenceCutter> cutter;
  // The sound flag has to be set because only sounding videos are offered for cutting. The cache
  // is written to disk before the cutter is made, and the cutter reads it when applyCachedMedia is
  // called. Pass false to start without a stored analysis.
  explicit SilenceProject(bool cache = true, const QString& under = {}) : p({{0, 60}}, under) {
    p->history().change([](EditorEdit& e) { e.media[0].hasAudio = true; });
    if (cache) SilenceCutter::saveAnalysis(silenceAnalysis(), SilenceCutter::videoCacheURL(item(), p.dir.path()));
    cutter = std::make_unique<SilenceCutter>(*p, settings.defaults, silenceOptions());
  }
  // Looks the item up anew and returns a copy, so that it shows the current path after a test has
  // changed the edit. The video has to be in the edit, as the lookup is dereferenced unchecked.
  EditorEdit::MediaItem item() { return *p->mediaItem(p.video); }
};

TEST(SilenceCutter, ReadsThePresetSettingStrictly) {
  // The stored name has to match exactly, including its case: "Natural", an empty text, an unknown
  // name and a missing setting all give balanced.
  const std::vector<std::pair<std::optional<QString>, SilenceCut::Preset>> rows{
      {"fast", SilenceCut::Preset::fast},         {"natural", SilenceCut::Preset::natural},
      {"Natural", SilenceCut::Preset::balanced},  {"", SilenceCut::Preset::balanced},
      {"slow", SilenceCut::Preset::balanced},     {std::nullopt, SilenceCut::Preset::balanced}};
  for (const auto& [raw, preset] : rows) {
    SilenceSettings s;
    // Leaves the key unset for the missing row, which is a different case from storing an empty
    // text.
    if (raw) {
      ASSERT_TRUE(s.defaults.set("editor.silence.preset", *raw));
    }
    EXPECT_EQ(SilenceCutter::presetSetting(s.defaults), preset) << raw.value_or("(missing)").toStdString();
  }
  SilenceProject sp(false);
  EXPECT_EQ(sp.cutter->preset(), SilenceCut::Preset::balanced);
  EXPECT_FALSE(sp.cutter->fillers());
  sp.cutter->choosePreset(SilenceCut::Preset::fast);
  sp.cutter->chooseFillers(true);
  EXPECT_EQ(sp.settings.defaults.string("editor.silence.preset"), "fast");
  EXPECT_EQ(sp.settings.defaults.boolean("editor.silence.fillers"), true);
  // A second cutter on the same settings shows that the choices were stored, not just held by the
  // first cutter.
  SilenceCutter again(*sp.p, sp.settings.defaults, silenceOptions());
  EXPECT_EQ(again.preset(), SilenceCut::Preset::fast);
  EXPECT_TRUE(again.fillers());
}

TEST(SilenceCutter, AnEqualStateNotifiesNobody) {
  SilenceProject sp(false);
  QSignalSpy spy(sp.cutter.get(), &SilenceCutter::stateChanged);
  sp.cutter->setState(SilenceCutter::State::done(3, 7.5, 1));
  // An equal state sends no signal, so two calls give one. The changed seconds, the first "a" and
  // the "b" then bring the count to 4, while the repeated "a" adds nothing.
  sp.cutter->setState(SilenceCutter::State::done(3, 7.5, 1));
  EXPECT_EQ(spy.count(), 1);
  // The removed seconds are compared exactly: a difference of 0.0000001 already counts as a new
  // state.
  sp.cutter->setState(SilenceCutter::State::done(3, 7.5000001, 1));
  sp.cutter->setState(SilenceCutter::State::failed("a"));
  sp.cutter->setState(SilenceCutter::State::failed("a"));
  sp.cutter->setState(SilenceCutter::State::failed("b"));
  EXPECT_EQ(spy.count(), 4);
}

TEST(SilenceCutter, MediaSelectionListsEachSoundingVideoOnce) {
  SilenceProject sp(false);
  Project& p = sp.p;
  const QUuid silent = QUuid::createUuid();
  p->history().change([&](EditorEdit& e) {
    // The item and the clip are copied before anything is appended, because growing the lists can
    // move their elements and leave a reference dangling.
    EditorEdit::MediaItem m = e.media[0];
    m.id = silent;
    m.hasAudio = false;
    e.media.push_back(m);
    EditorEdit::Clip c = e.clips[0];
    // Together with the fixture's own clip the video is used twice, beside a picture, a silent
    // video and an id that belongs to no media. Just the video may remain, and once. Each clip
    // gets an id of its own, since clips are told apart by it.
    for (const QUuid& id : {p.picture, silent, p.video, QUuid::createUuid()}) {
      c.id = QUuid::createUuid();
      c.media = id;
      e.clips.push_back(c);
    }
  });
  const auto items = SilenceCutter::mediaItems(*p);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, p.video);
  EXPECT_FALSE(sp.cutter->speechLane());  // a project without a recording
}

TEST(SilenceCutter, SpeechLaneIsTheMicrophoneElseTheFirstFileLane) {
  struct Row {
    std::vector<TakeFormat::Manifest::Audio> lanes;
    std::optional<QString> expected;
  };
  // In the first row the microphone stands second and is still chosen, so its kind counts before
  // the order. Without a microphone the first lane wins, here the system sound ahead of the guest.
  const std::vector<Row> rows{
      {{{"sys", "Sistem", "system", "system.wav", 100.0}, {"mic", "Mikrofon", "mic", "audio/mic.wav", 100.0}},
       "audio/mic.wav"},
      {{{"sys", "Sistem", "system", "system.wav", 100.0}, {"g", "Konuk", "guest", "guest.wav", 100.0}}, "system.wav"},
      {{}, std::nullopt},
  };
  for (const Row& row : rows) {
    QTemporaryDir dir;
    writeTake(dir.path(), {stateLine(0, QUuid::createUuid())}, {{100, 0}, {130, 0}},
              [&](TakeFormat::Manifest& m) { m.audio = row.lanes; });
    // Opening a file for writing doesn't create its folder, so the one that "audio/mic.wav" needs
    // is made first.
    QDir(dir.path()).mkpath("audio");
    // The files are empty: choosing a lane takes no sound from them.
    for (const auto& lane : row.lanes) QFile(dir.filePath(lane.file)).open(QIODevice::WriteOnly);
    auto doc = EditorDocument::open(dir.path(), EditorLibraries::none());
    ASSERT_TRUE(doc);
    SilenceSettings s;
    SilenceCutter cutter(*doc, s.defaults, silenceOptions());
    const auto lane = cutter.speechLane();
    EXPECT_EQ(lane ? std::optional<QString>(lane->file) : std::nullopt, row.expected);
  }
}

// One case of the table: setup changes the project after the analysis is in memory, and the other
// fields are what the cutter's state has to say afterwards. The removed seconds are timeline
// seconds, so a clip at double speed counts half.
struct ApplyRow {
  const char* name;
  std::function<void(SilenceProject&)> setup;
  StateKind kind;
  int64_t count;
  double removed;
};

TEST(SilenceCutter, AppliesTheCutsWithinScopeAroundProtectedItems) {
  // The cuts are limited to the in and out points and go around titles. Points at 3.5 and 2.5 are
  // put in order and leave 1 s of the pause 2.09–3.94. A title at 20–25 saves the whole last
  // pause, leaving 0.94 + 1.85 = 2.79. One at 20.12–22.12 splits it: the 0.03 s before the title
  // is too short to cut, and 22.12–24.94 goes. Double speed halves 7.64 to 3.82.
  const std::vector<ApplyRow> rows{
      {"whole timeline", [](SilenceProject&) {}, StateKind::done, 3, 7.64},
      {"0.05 s after clamping is kept", [](SilenceProject& sp) { sp.p->setInPoint(0); sp.p->setOutPoint(0.05); },
       StateKind::nothing, 0, 0},
      {"0.051 s is cut", [](SilenceProject& sp) { sp.p->setInPoint(0); sp.p->setOutPoint(0.051); }, StateKind::done, 1,
       0.051},
      {"in and out swapped", [](SilenceProject& sp) { sp.p->setInPoint(3.5); sp.p->setOutPoint(2.5); }, StateKind::done, 1,
       1.0},
      {"an in point alone limits nothing", [](SilenceProject& sp) { sp.p->setInPoint(2.5); }, StateKind::done, 3, 7.64},
      {"a title covering a pause", [](SilenceProject& sp) { sp.p.addTitle(20, 5); }, StateKind::done, 2, 2.79},
      {"a title splits a pause, slivers dropped", [](SilenceProject& sp) { sp.p.addTitle(20.12, 2); }, StateKind::done, 3,
       0.94 + 1.85 + (24.94 - 22.12)},
      {"double speed", [](SilenceProject& sp) { sp.p->operations().setClipSpeed(sp.p.clip(0), 2); }, StateKind::done, 3, 3.82},
      {"selected clips only",
       [](SilenceProject& sp) {
         // The split at 10 falls into the speech 4–20 and gives clips 0–10 and 10–60. With the
         // second selected, the two pauses of the first are left alone and just 20.09–24.94 goes,
         // 4.85 s.
         sp.p->setPlayhead(10);
         sp.p->operations().splitAtPlayhead();
         sp.p->setSelection({EditorItem::clip(sp.p.clip(1))});
       },
       StateKind::done, 1, 4.85},
  };
  for (const ApplyRow& row : rows) {
    SCOPED_TRACE(row.name);
    SilenceProject sp;
    // Applying from the cache is what brings the analysis into the cutter's memory. The cut is
    // then undone and the state set back to idle, so each setup begins with the whole 60 s.
    ASSERT_TRUE(sp.cutter->applyCachedMedia(SilenceCut::Preset::balanced));  // the analysis is now in memory
    sp.p->history().undo();
    sp.cutter->setState(SilenceCutter::State::idle());
    row.setup(sp);
    // The edit, the duration and the undo depth are taken after the setup, which may have changed
    // all three. The comparisons below then measure the cut alone.
    const EditorEdit before = sp.p.edit();
    const double duration = sp.p->duration();
    const size_t depth = sp.p->history().undoDepth();
    sp.cutter->analyze();  // everything in memory: applies at once
    EXPECT_EQ(sp.cutter->state().kind, row.kind);
    EXPECT_EQ(sp.cutter->state().count, row.count);
    EXPECT_NEAR(sp.cutter->state().removed, row.removed, 1e-9);
    // The state's removed seconds and the timeline have to agree: what the bar reports is what the
    // project lost.
    EXPECT_NEAR(sp.p->duration(), duration - row.removed, 1e-6);
    // When nothing was cut there is no applied revision and no undo step to take back, so the
    // checks below don't apply.
    if (row.kind != StateKind::done) {
      EXPECT_FALSE(sp.cutter->appliedRevision());
      continue;
    }
    // All the cuts of a run make one undo step, however many pauses were removed, so a single undo
    // below brings back the edit exactly.
    EXPECT_EQ(sp.p->history().undoDepth(), depth + 1);
    // A result counts as current while the project is still at the revision the cut produced. The
    // undo moves it on, and the result is no longer shown.
    EXPECT_EQ(sp.cutter->appliedRevision(), sp.p->revision());
    EXPECT_TRUE(sp.cutter->showsResult());
    sp.p->history().undo();
    EXPECT_EQ(sp.p.edit(), before);
    EXPECT_FALSE(sp.cutter->showsResult());
  }
}

TEST(SilenceCutter, ThePlayheadKeepsItsPicture) {
  // The first two rows both end at 1.15, since 2.09 and 3.94 are the two edges of one pause and
  // meet when it is gone. In the last row 59.99 less 7.64 would be 52.35, right at the new end of
  // 52.36, so the playhead is held one frame before that end.
  const std::vector<std::pair<double, double>> rows{
      {3.94, 3.94 - 0.94 - 1.85},  // a range ending at the playhead moves it back
      {2.09, 2.09 - 0.94},         // one starting there does not
      {59.99, 60 - 7.64 - kFrame}, // beyond the new end: one frame before it
  };
  for (const auto& [at, expected] : rows) {
    SilenceProject sp;
    sp.p->setPlayhead(at);
    ASSERT_TRUE(sp.cutter->applyCachedMedia(SilenceCut::Preset::balanced));
    EXPECT_NEAR(sp.p->playhead(), expected, 1e-9) << at;
  }
}

TEST(SilenceCutter, RecordingCutsFollowTheLaneClock) {
  QTemporaryDir dir;
  writeTake(dir.path(), {stateLine(0, QUuid::createUuid())}, {{100, 0}, {130, 0}}, [](TakeFormat::Manifest& m) {
    // The lane begins at 102 while the recording begins at 100, so 2 s have to be added to a time
    // in the lane file to get the time in the recording.
    m.audio.push_back({"mic", "Mikrofon", "mic", "mic.wav", 102.0});
  });
  // The sound file stays empty. The cut rests on the stored analysis alone.
  QFile(dir.filePath("mic.wav")).open(QIODevice::WriteOnly);
  auto doc = EditorDocument::open(dir.path(), EditorLibraries::none());
  ASSERT_TRUE(doc);
  SilenceSettings s;
  SilenceCutter cutter(*doc, s.defaults, silenceOptions());
  ASSERT_TRUE(cutter.speechLane());
  // A missing cache gives false and starts no analysis, so the caller can tell that there was
  // nothing to apply.
  EXPECT_FALSE(cutter.applyCachedLane(SilenceCut::Preset::balanced));  // no cache yet
  SilenceCut::Analysis a;
  a.duration = 20;
  a.speech = {silenceSpan(0, 10), silenceSpan(12, 20)};  // a pause at 10 s of the lane file
  a.version = 6;
  SilenceCutter::saveAnalysis(a, dir.filePath(".editor/sessizlik-mic.wav.json"));
  ASSERT_TRUE(cutter.applyCachedLane(SilenceCut::Preset::balanced));
  // The lane covers 2–22 s of the 30 s recording. The parts before and after it are not taken for
  // pauses, so the count stays at one.
  EXPECT_EQ(cutter.state().count, 1);
  EXPECT_NEAR(cutter.state().removed, 11.94 - 10.09, 1e-9);
  // The lane starts 2 s into the recording: the pause lies at 12 s of the story.
  ASSERT_GE(doc->timeline().clips.size(), 2u);
  // The cut starts 0.09 s after the speech ends at 10, and the lane's offset makes that 10.09 + 2
  // = 12.09. Without the offset the first clip would end at 10.09, in the middle of the speech.
  EXPECT_NEAR(doc->timeline().clips[0].b - doc->timeline().clips[0].a, 12.09, 1e-6);
}

TEST(SilenceCutter, ReCutsOnlyACurrentResultAndRevertsIt) {
  SilenceProject sp;
  const EditorEdit original = sp.p.edit();
  ASSERT_TRUE(sp.cutter->applyCachedMedia(SilenceCut::Preset::balanced));
  // Choosing a preset while the result is current replaces the cuts instead of adding to them.
  // Fast leaves 0.08 s of each inner pause where balanced leaves 0.15, so 2 s lose 1.92 and 5 s
  // lose 4.92; the opening pause loses 0.968.
  sp.cutter->choosePreset(SilenceCut::Preset::fast);
  EXPECT_EQ(sp.cutter->state().count, 3);
  EXPECT_NEAR(sp.cutter->state().removed, 0.968 + 1.92 + 4.92, 1e-9);

  // One revert goes back to the edit before the first cut, not to the balanced cut that the fast
  // one replaced.
  sp.cutter->revert();
  EXPECT_EQ(sp.cutter->state().kind, StateKind::idle);
  EXPECT_EQ(sp.p.edit(), original);
  sp.cutter->analyze();  // after a revert it cuts again without analysing
  // No waiting is needed here: the analysis is still in memory, so the cuts are applied before
  // analyze returns.
  EXPECT_EQ(sp.cutter->state().kind, StateKind::done);

  // Removing a second by hand changes the revision. Cutting anew from here would lose this edit,
  // so the choices below are only remembered.
  sp.p->operations().removeRange(30, 31);  // another edit: the result is no longer current
  const EditorEdit edited = sp.p.edit();
  EXPECT_FALSE(sp.cutter->showsResult());
  sp.cutter->choosePreset(SilenceCut::Preset::natural);
  sp.cutter->chooseFillers(true);
  EXPECT_EQ(sp.cutter->preset(), SilenceCut::Preset::natural);
  EXPECT_EQ(sp.p.edit(), edited);
  // With a result that is no longer current, revert just clears the state. An undo here would take
  // back the user's own edit instead of the cut.
  sp.cutter->revert();
  EXPECT_EQ(sp.p.edit(), edited);
  EXPECT_EQ(sp.cutter->state().kind, StateKind::idle);
}

TEST(SilenceCutter, CacheNamesAndTheTwoFolders) {
  // Pins the hash to a fixed value. Cache names are built from it, so a change to the hash would
  // leave every analysis already stored under a name that is no longer looked for.
  EXPECT_EQ(QString::number(SilenceCut::stableHash(SilenceCut::stableHashStart, "abc"), 16), "e16801510db89efd");
  // The slash in the lane's file becomes an underscore, so the cache is one file in .editor and
  // not a path into a subfolder.
  EditorAudioLane lane{"a/b.wav", "Mikrofon", "mic", "a/b.wav", 0};
  EXPECT_EQ(SilenceCutter::laneCacheURL("/take", lane), "/take/.editor/sessizlik-a_b.wav.json");
  EditorEdit::MediaItem gone;
  gone.path = "/no/such/video.mp4";
  // The video's key is a hash of its path and two further values, both zero for a file that
  // doesn't exist. Naming a cache therefore works for a missing video too.
  const QString key = QString::number(SilenceCut::stableHash(SilenceCut::stableHashStart, gone.path + "|0|0"), 16);
  EXPECT_EQ(SilenceCutter::videoCacheURL(gone, "/p"), "/p/.editor/sessizlik-video-" + key + ".json");
  const QString wave = QFileInfo(SilenceCutter::temporaryWave(gone, "/p")).fileName();
  EXPECT_TRUE(wave.startsWith("sessizlik-sessizlik-video-" + key + "-"));
  // Two names for the same video differ, so two analyses running at once don't write into each
  // other's wave.
  EXPECT_NE(SilenceCutter::temporaryWave(gone, "/p"), SilenceCutter::temporaryWave(gone, "/p"));

  // A project two levels below another finds the analyses saved there.
  QTemporaryDir top;
  SilenceSettings s;
  const QString folder = top.filePath("a/b");
  ASSERT_TRUE(QDir().mkpath(folder));
  {
    SilenceProject sp(false, folder);
    // With no analysis to be found the call fails and leaves the state idle; it doesn't report a
    // failure to the user.
    EXPECT_FALSE(sp.cutter->applyCachedMedia(SilenceCut::Preset::balanced));
    EXPECT_EQ(sp.cutter->state().kind, StateKind::idle);
    const QString parent = QDir::cleanPath(sp.p.dir.path() + "/../..");
    // The name comes from the video and the folder is passed separately. The same video therefore
    // has the same cache name in the outer folder, which is how the inner project can find it.
    const QString url = SilenceCutter::videoCacheURL(sp.item(), parent);
    SilenceCutter::saveAnalysis(silenceAnalysis(), url);
    EXPECT_TRUE(sp.cutter->applyCachedMedia(SilenceCut::Preset::balanced));
    QFile::remove(url);
  }
}

// A 6 s video with sound: a tone, 2 s of silence from 2 s, a tone.
QString silenceVideo(const QString& folder) {
  // Returns an empty path when ffmpeg can't be run or fails, which the caller has to check before
  // using the video.
  const QString path = QDir(folder).filePath("pause.mp4");
  const auto out = mediatest::runTool(
      "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=64x64:r=30:d=6", "-f", "lavfi", "-i",
                 "aevalsrc='if(between(t,2,4),0,0.4*sin(2*PI*300*t))':s=16000:d=6", "-shortest", "-c:v", "libx264",
                 "-pix_fmt", "yuv420p", "-c:a", "aac", path});
  return out ? path : QString();
}

TEST(SilenceCutter, RemovesTheWavesOfRunsThatEnded) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  // Waves carry the id of the process that made them. This test's own id stands for a run that is
  // still going on, and the impossible id below for one that has ended.
  const QString live = QString::number(::getpid());
  // No process has an id past the largest a pid can be.
  const QString ended = QString::number(qint64(std::numeric_limits<pid_t>::max()) + 1);
  struct Case {
    QString name;
    bool removed;
  } cases[] = {
      {"sessizlik-sessizlik-video-e16801510db89efd-" + ended + "-0a1b2c3d.wav", true},
      {"sessizlik-sessizlik-video-e16801510db89efd-" + live + "-0a1b2c3d.wav", false},
      // Named before waves carried their process.
      {"sessizlik-sessizlik-video-e16801510db89efd-0a1b2c3d.wav", true},
      // A user's own files.
      {"sessizlik-notlar-" + ended + ".wav", false},
      {"sessizlik-" + ended + "-0a1b2c3d.json", false},
  };
  // The files can stay empty, because the sweep decides by name and by kind of file. Two of the
  // five are expected to go, which is the count checked below.
  for (const Case& c : cases) {
    QFile f(tmp.filePath(c.name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Never through a link, nor the file it points to.
  QTemporaryDir elsewhere;
  const QString target = elsewhere.filePath("kayit.wav");
  QFile(target).open(QIODevice::WriteOnly);
  // The link has a name that would be swept if it were a plain file, so only its being a link
  // keeps it.
  const QString link = tmp.filePath("sessizlik-x-" + ended + "-0a1b2c3d.wav");
  ASSERT_TRUE(QFile::link(target, link));

  EXPECT_EQ(SilenceCutter::removeOrphanWaves(tmp.path()), 2);
  for (const Case& c : cases) EXPECT_EQ(QFile::exists(tmp.filePath(c.name)), !c.removed) << c.name.toStdString();
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFile::exists(target));

  // A wave this run names carries its own process and survives the sweep.
  EditorEdit::MediaItem item;
  item.path = "/no/such/video.mp4";
  const QString own = SilenceCutter::temporaryWave(item, tmp.path());
  EXPECT_TRUE(QFileInfo(own).fileName().contains("-" + live + "-"));
  // Only the file name is taken over, into the folder being swept. The sweep just looks into the
  // folder it is given, so the name has to be there to be put to the test.
  const QString ownCopy = tmp.filePath(QFileInfo(own).fileName());
  QFile(ownCopy).open(QIODevice::WriteOnly);
  // The two waves of ended runs went in the first sweep, so a second one has nothing left to
  // remove.
  EXPECT_EQ(SilenceCutter::removeOrphanWaves(tmp.path()), 0);
  EXPECT_TRUE(QFile::exists(ownCopy));
}

TEST(SilenceCutter, AnalysesAnImportedVideoOnceAndCachesIt) {
  SilenceProject sp(false);
  const QString video = silenceVideo(sp.p.dir.path());
  ASSERT_FALSE(video.isEmpty());
  // The fixture speaks of 60 s, the made video has 6. Duration and clip end are fitted to it, so
  // that no cut is looked for past the end of the sound.
  sp.p->history().change([&](EditorEdit& e) {
    e.media[0].path = video;
    e.media[0].duration = 6;
    e.clips[0].b = 6;
  });
  // Taken after the change above, which is an undo step of its own.
  const size_t depth = sp.p->history().undoDepth();
  // The wave a killed run left: the next analysis takes it away.
  const QString orphan = QDir(QDir::tempPath()).filePath(
      "sessizlik-x-" + QString::number(qint64(std::numeric_limits<pid_t>::max()) + 1) + "-0a1b2c3d.wav");
  QFile(orphan).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::exists(orphan));
  QSignalSpy spy(sp.cutter.get(), &SilenceCutter::stateChanged);
  sp.cutter->analyze();
  EXPECT_EQ(sp.cutter->state().kind, StateKind::analyzing);
  // Reverting changes the state but doesn't end the run. The second analyze is turned away because
  // a run is still going, and so the state stays idle. The first run then finishes and applies its
  // cut all the same.
  sp.cutter->revert();  // idle while the run goes on: a second run is refused
  sp.cutter->analyze();
  EXPECT_EQ(sp.cutter->state().kind, StateKind::idle);
  ASSERT_TRUE(test::waitUntil([&] { return !sp.cutter->running(); }));
  ASSERT_EQ(sp.cutter->state().kind, StateKind::done);
  EXPECT_EQ(sp.cutter->state().count, 1);
  // Of the 2 s of silence 0.09 and 0.06 s are kept, which makes 1.85. The tolerance is wide
  // because the edges are measured from encoded sound here, not given as exact numbers.
  EXPECT_NEAR(sp.cutter->state().removed, 2 - 0.15, 0.15);
  EXPECT_EQ(sp.p->history().undoDepth(), depth + 1);
  const QString cache = SilenceCutter::videoCacheURL(sp.item(), sp.p.dir.path());
  ASSERT_TRUE(QFile::exists(cache));
  // Only this video's waves: other tests may be analysing videos in the same temporary folder.
  const QString ownWaves = "sessizlik-" + QFileInfo(cache).completeBaseName() + "-*";
  const QStringList waves = QDir(QDir::tempPath()).entryList({ownWaves});
  EXPECT_TRUE(waves.isEmpty()) << waves.join(' ').toStdString();
  EXPECT_FALSE(QFile::exists(orphan));

  // An up-to-date file while Whisper is off: returned as it stands, bytes untouched.
  QFile in(cache);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  // The bytes are kept rather than the parsed analysis, so that rewriting the file with equal
  // content in another form would be noticed too.
  const QByteArray bytes = in.readAll();
  in.close();
  const auto again =
      SilenceCutter::analyzeMedia(sp.item(), sp.p.dir.path(), "tr_TR", {}, SilenceCutter::Tools::offline());
  ASSERT_TRUE(again);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll(), bytes);
  in.close();

  // A version 3 analysis is made anew into the project's own file.
  SilenceCut::Analysis old = *again;
  old.version = 3;
  // The speech is emptied on purpose: if the old analysis were passed on, it would come back
  // without speech, and the check for speech below would fail.
  old.speech = {};
  SilenceCutter::saveAnalysis(old, cache);
  const auto fresh =
      SilenceCutter::analyzeMedia(sp.item(), sp.p.dir.path(), "tr_TR", {}, SilenceCutter::Tools::offline());
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->version, SilenceCut::analysisVersion);
  EXPECT_FALSE(fresh->speech.empty());
  EXPECT_EQ(SilenceCutter::readAnalysis(cache)->version, SilenceCut::analysisVersion);

  // A version 5 analysis is brought up to date into its own file.
  SilenceCut::Analysis five = *fresh;
  five.version = 5;
  // One second of speech doesn't fit the real sound. Getting exactly this span back shows that the
  // upgrade kept the stored values and didn't measure the video again.
  five.speech = {silenceSpan(0, 1)};
  SilenceCutter::saveAnalysis(five, cache);
  const auto upgraded =
      SilenceCutter::analyzeMedia(sp.item(), sp.p.dir.path(), "tr_TR", {}, SilenceCutter::Tools::offline());
  ASSERT_TRUE(upgraded);
  EXPECT_EQ(upgraded->version, SilenceCut::analysisVersion);
  EXPECT_EQ(upgraded->speech, five.speech);  // upgraded, not analysed again
  // The upgraded analysis is also written back, so the next call finds it current and has nothing
  // to upgrade.
  EXPECT_EQ(SilenceCutter::readAnalysis(cache), upgraded);
  EXPECT_TRUE(QDir(QDir::tempPath()).entryList({ownWaves}).isEmpty());

  // A gone video gives nothing, and a run with nothing at all fails.
  EditorEdit::MediaItem gone = sp.item();
  gone.path = sp.p.dir.filePath("gone.mp4");
  EXPECT_FALSE(SilenceCutter::analyzeMedia(gone, sp.p.dir.path(), "tr_TR", {}, SilenceCutter::Tools::offline()));
}

TEST(SilenceCutter, NothingAnalysableFails) {
  SilenceProject sp(false);
  // The video keeps its sound flag and is still offered for cutting. It is the missing file that
  // makes the run fail.
  sp.p->history().change([&](EditorEdit& e) { e.media[0].path = sp.p.dir.filePath("missing.mp4"); });
  sp.cutter->analyze();
  ASSERT_TRUE(test::waitUntil([&] { return !sp.cutter->running(); }));
  EXPECT_EQ(sp.cutter->state(), SilenceCutter::State::failed(localized("Ses çözümlenemedi.")));
  // A failure counts as a result to show, so the user is told; an idle cutter shows none.
  EXPECT_TRUE(sp.cutter->showsResult());
}

TEST(SilenceResultBar, SummaryTexts) {
  // Seconds are rounded before they are split into minutes: 83.5 becomes 84, so 1 min 24 s, and
  // 59.5 becomes 60, so 1 min 0 s, while 59.4 stays at 59 s. There are no hours, so 3600 s reads
  // as 60 min 0 s. Fillers are named only when there are some.
  const std::vector<std::tuple<int64_t, double, int64_t, const char*>> rows{
      {12, 83.5, 0, "12 duraklama kesildi \u00b7 video 1 dk 24 sn kısaldı"},
      {3, 59.4, 0, "3 duraklama kesildi \u00b7 video 59 sn kısaldı"},
      {3, 59.5, 1, "3 duraklama, 1 dolgu kesildi \u00b7 video 1 dk 0 sn kısaldı"},
      {0, 0, 0, "0 duraklama kesildi \u00b7 video 0 sn kısaldı"},
      {1, 3600, 2, "1 duraklama, 2 dolgu kesildi \u00b7 video 60 dk 0 sn kısaldı"},
  };
  TextLookupPause turkish;
  for (const auto& [count, removed, fillers, text] : rows)
    EXPECT_EQ(SilenceResultBar::summary(count, removed, fillers), QString::fromUtf8(text));
}

TEST(SilenceResultBar, CloseHidesTheBarWithoutUndoing) {
  SilenceProject sp;
  SilenceResultBar bar(*sp.cutter);
  sp.cutter->setState(SilenceCutter::State::analyzing());
  // While the analysis runs there is no close button; it comes with the result.
  EXPECT_FALSE(bar.closeShown());
  ASSERT_TRUE(sp.cutter->applyCachedMedia(SilenceCut::Preset::balanced));
  EXPECT_TRUE(bar.closeShown());
  const EditorEdit cut = sp.p.edit();
  // Takes the last button among the bar's children as the close button. A button added to the bar
  // after it would be clicked here instead.
  auto* close = bar.findChildren<QAbstractButton*>().last();
  close->click();
  EXPECT_EQ(sp.cutter->state().kind, StateKind::idle);
  EXPECT_FALSE(sp.cutter->showsResult());
  // Closing clears the state just as revert does but leaves the cuts in the project.
  EXPECT_EQ(sp.p.edit(), cut);
}

}  // namespace

namespace {

// With PELLAVO_SILENCE_PNG set to a folder: the bar in its states over an
// editor-coloured backdrop, dark and light, for a look.
TEST(SilenceResultBar, Snapshots) {
  // These pictures are for the eye and are compared with nothing, so without a folder the test is
  // skipped rather than failed.
  const QString folder = qEnvironmentVariable("PELLAVO_SILENCE_PNG");
  if (folder.isEmpty()) GTEST_SKIP() << "PELLAVO_SILENCE_PNG not set";
  QDir().mkpath(folder);
  applyStudioLook(*qApp);
  // The clock stands still at 0.3, so that moving parts look the same in each run and the pictures
  // can be compared.
  StudioMotion::setFrozenClock(0.3);
  for (const bool dark : {true, false}) {
    StudioAppearance::shared().setAppearance(dark ? Appearance::dark : Appearance::light);
    const std::vector<std::pair<const char*, SilenceCutter::State>> states{
        {"analyzing", SilenceCutter::State::analyzing()},
        {"done", SilenceCutter::State::done(12, 83.5, 3)},
        {"nothing", SilenceCutter::State::nothing()},
        {"failed", SilenceCutter::State::failed(localized("Ses çözümlenemedi."))},
    };
    for (const auto& [name, state] : states) {
      // The project is declared before the window, so the window and the bar in it go first, while
      // the cutter that the bar follows is still there. No analysis is stored, as the states are
      // set by hand.
      SilenceProject sp(false);
      QWidget host;
      QPalette palette = host.palette();
      palette.setColor(QPalette::Window, dark ? QColor(0x16, 0x16, 0x18) : QColor(0xf1, 0xf1, 0xf4));
      host.setPalette(palette);
      host.setAutoFillBackground(true);
      host.resize(900, 58);
      auto* bar = new SilenceResultBar(*sp.cutter, &host);
      sp.cutter->setFillers(true);
      sp.cutter->setState(state);
      // The bar gets its size for the new state first, since the centring on the next line needs
      // its width.
      bar->adjustSize();
      bar->move((host.width() - bar->width()) / 2, 10);
      host.show();
      // Lets the pending layout and paint work run before the window is grabbed.
      QCoreApplication::processEvents();
      EXPECT_TRUE(host.grab().save(QDir(folder).filePath(QStringLiteral("silence-%1-%2.png").arg(name, dark ? "dark" : "light"))));
    }
  }
  // The bar over a window once cut.
  StudioMotion::setInstant(true);
  for (const bool dark : {true, false}) {
    StudioAppearance::shared().setAppearance(dark ? Appearance::dark : Appearance::light);
    SilenceProject sp;
    QWidget host;
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, dark ? QColor(0x16, 0x16, 0x18) : QColor(0xf1, 0xf1, 0xf4));
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    host.resize(960, 160);
    // Attached before the cut is applied, so the bar appears by following the cutter's state, as
    // it would in the editor.
    attachSilenceCutter(&host, *sp.cutter);
    host.show();
    ASSERT_TRUE(sp.cutter->applyCachedMedia(SilenceCut::Preset::balanced));
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.grab().save(QDir(folder).filePath(QStringLiteral("silence-host-%1.png").arg(dark ? "dark" : "light"))));
  }
  // Motion settings are shared by the whole process, so they are put back for the tests that
  // follow.
  StudioMotion::setInstant(false);
  StudioMotion::setFrozenClock(std::nullopt);
}

}  // namespace

namespace {

// A recording whose microphone lane (a WAV made by ffmpeg) is 8 s of tone with 2.5 s of silence from 3 s.
struct SilenceRecording {
  QTemporaryDir dir;
  // Declared after the folder, so the document is closed before its files are removed.
  std::unique_ptr<EditorDocument> doc;
  // Says whether ffmpeg made the sound. A constructor can't use the ASSERT macros, so each test
  // has to check this before it relies on the lane.
  bool made = false;
  SilenceRecording() {
    writeTake(dir.path(), {stateLine(0, QUuid::createUuid())}, {{100, 0}, {108, 0}}, [](TakeFormat::Manifest& m) {
      // The lane starts at 100 just as the recording does, so times in the sound file are story
      // times as well.
      m.audio.push_back({"mic", "Mikrofon", "mic", "audio/mic.wav", 100.0});
    });
    QDir(dir.path()).mkpath("audio");
    made = mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                         "aevalsrc='if(between(t,3,5.5),0,0.4*sin(2*PI*300*t))':s=16000:d=8",
                                         "-c:a", "pcm_s16le", dir.filePath("audio/mic.wav")})
               .has_value();
    // Opened last, when the take and its sound are both on disk.
    doc = EditorDocument::open(dir.path(), EditorLibraries::none());
  }
};

TEST(SilenceCutter, AnalysesTheSpeechLaneOnceAndReopensAtOnce) {
  SilenceRecording rec;
  ASSERT_TRUE(rec.made);
  ASSERT_TRUE(rec.doc);
  SilenceSettings s;
  QByteArray cached;
  const QString cache = rec.dir.filePath(".editor/sessizlik-audio_mic.wav.json");
  // Each session has a cutter of its own with nothing in memory, so the second one can only be
  // spared the analysis by the file the first one left.
  for (int session = 0; session < 2; ++session) {
    SilenceCutter cutter(*rec.doc, s.defaults, silenceOptions());
    cutter.analyze();
    // The second session reads the stored analysis, which a quick queue may
    // have finished before the run even waits for it.
    if (session == 0) {
      EXPECT_EQ(cutter.state().kind, StateKind::analyzing);
    } else {
      EXPECT_TRUE(cutter.state().kind == StateKind::analyzing || cutter.state().kind == StateKind::done);
    }
    ASSERT_TRUE(test::waitUntil([&] { return !cutter.running(); }));
    ASSERT_EQ(cutter.state().kind, StateKind::done) << session;
    EXPECT_EQ(cutter.state().count, 1);
    // The silence lasts 2.5 s, of which balanced keeps 0.15. The tolerance allows for where the
    // measured levels put its edges.
    EXPECT_NEAR(cutter.state().removed, 2.5 - 0.15, 0.1);
    QFile in(cache);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    if (session == 0) cached = bytes;
    else EXPECT_EQ(bytes, cached);  // the second session read the cache and left it be
    EXPECT_FALSE(bytes.contains('\n'));  // compact
    // Takes the cuts back, so the second session finds the uncut recording again and its count and
    // seconds can be the same.
    cutter.revert();
    EXPECT_EQ(rec.doc->timeline().clips.size(), 1u);
  }
}

// The recogniser knows no Turkish, so Whisper's words are the lane's only
// words: they are kept where the levels found speech.
TEST(SilenceCutter, ALaneTheRecogniserCannotHearGetsWhispersWordsOverItsSpeech) {
  SilenceRecording rec;
  ASSERT_TRUE(rec.made);
  std::vector<QString> locales;
  SilenceCutter::Tools tools;
  const QString key = whisperTextKey(QStringLiteral("openai/whisper-small"), QStringLiteral("ab12"), QStringLiteral("tr"));
  // The key names what the words are made by. It is stored with them and decides later whether
  // they are still current.
  tools.whisperKey = [key](const QString&) { return std::optional(key); };
  tools.whisperTranscribe = [&](const QString&, const QString& locale, const SilenceCut::ProgressFn&) {
    locales.push_back(locale);
    // The middle word lies at 3.8–4.6, within the silence from 3 to 5.5, and has to be dropped.
    // The other two lie over the tone, which the levels take for speech. Their leading spaces are
    // trimmed.
    return Result<std::vector<Span>>(std::vector<Span>{{0.5, 1.0, QStringLiteral(" Merhaba"), {}, {}},
                                                       {3.8, 4.6, QStringLiteral(" hayalet"), {}, {}},
                                                       {6.0, 6.5, QStringLiteral(" dünya."), {}, {}}});
  };
  const EditorAudioLane lane{"mic", "Mikrofon", "mic", "audio/mic.wav", 100.0};
  const auto a = SilenceCutter::analyzeLane(rec.dir.path(), lane, QStringLiteral("tr_TR"), {}, tools);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->words.empty());
  EXPECT_EQ(locales, std::vector<QString>{QStringLiteral("tr_TR")});
  ASSERT_TRUE(a->textWords);
  std::vector<QString> texts;
  for (const Span& w : *a->textWords) texts.push_back(w.text.value_or(QString()));
  EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("Merhaba"), QStringLiteral("dünya.")}));  // none over the silence
  EXPECT_EQ(a->textBy, key);
  // The same key yields Whisper's words. Without a key the analysis falls back to the recogniser's
  // own, which are empty here.
  EXPECT_EQ(transcriptWords(*a, key), *a->textWords);
  EXPECT_EQ(transcriptWords(*a, std::nullopt), a->words);
  // Stored with the key: the next call neither transcribes nor writes.
  EXPECT_EQ(SilenceCutter::analyzeLane(rec.dir.path(), lane, QStringLiteral("tr_TR"), {}, tools), a);
  EXPECT_EQ(locales.size(), 1u);
  // Without a language there is nothing to transcribe in.
  QFile::remove(SilenceCutter::laneCacheURL(rec.dir.path(), lane));
  const auto silent = SilenceCutter::analyzeLane(rec.dir.path(), lane, std::nullopt, {}, tools);
  ASSERT_TRUE(silent);
  EXPECT_FALSE(silent->textWords);
  EXPECT_EQ(locales.size(), 1u);
}

// A stop (the editor closing) ends an analysis at its next step: stopped
// before it starts nothing is read or written, stopped while the pauses are
// found Whisper never runs; neither leaves an analysis in the cache.
TEST(SilenceCutter, AStoppedAnalysisEndsAtItsNextStepWithNothingStored) {
  SilenceRecording rec;
  ASSERT_TRUE(rec.made);
  const EditorAudioLane lane{"mic", "Mikrofon", "mic", "audio/mic.wav", 100.0};
  const QString cache = SilenceCutter::laneCacheURL(rec.dir.path(), lane);
  const QString key = whisperTextKey(QStringLiteral("openai/whisper-tiny"), QStringLiteral("ab12"), QStringLiteral("en"));
  struct Case {
    const char* name;
    bool stopFirst;
  };
  for (const Case& c : {Case{"stopped before it starts", true}, Case{"stopped while the pauses are found", false}}) {
    SCOPED_TRACE(c.name);
    // An analysis left by the case before could be returned from the cache, and its file would
    // spoil the check at the end.
    QFile::remove(cache);
    auto stop = std::make_shared<std::atomic<bool>>(c.stopFirst);
    int whispered = 0, progressed = 0;
    SilenceCutter::Tools tools;
    // The flag is shared with the progress callback, so the analysis can be stopped from within
    // one of its own steps.
    tools.stop = stop;
    tools.whisperKey = [key](const QString&) { return std::optional(key); };
    tools.whisperTranscribe = [&](const QString&, const QString&, const SilenceCut::ProgressFn&) {
      ++whispered;
      return Result<std::vector<Span>>(std::vector<Span>{{0.5, 1.0, QStringLiteral(" Hello"), {}, {}}});
    };
    // The first report of progress raises the stop. That is while the pauses are being found,
    // before it would be Whisper's turn.
    const auto progress = [&](const SilenceCut::Progress&) {
      ++progressed;
      stop->store(true);
    };
    // A stopped analysis returns nothing, not the part it had found until then.
    EXPECT_FALSE(SilenceCutter::analyzeLane(rec.dir.path(), lane, QStringLiteral("en_US"), progress, tools));
    EXPECT_EQ(whispered, 0);
    EXPECT_EQ(progressed > 0, !c.stopFirst) << "the pauses were looked for only when not stopped first";
    EXPECT_FALSE(QFile::exists(cache));
  }
  // A stopped cutter starts no analysis.
  SilenceSettings s;
  SilenceCutter cutter(*rec.doc, s.defaults, silenceOptions());
  // The cancel comes before any run and still holds: analyze then returns without starting one and
  // without changing the state.
  cutter.cancel();
  cutter.analyze();
  EXPECT_FALSE(cutter.running());
  EXPECT_EQ(cutter.state().kind, StateKind::idle);
}

// With a Whisper model ready only Whisper hears the lane: the stand-in
// recogniser does not run first. Without one it is the stand-in that hears,
// and an analysis whose words came only from a model no longer there is
// made again rather than read as a lane without words.
TEST(SilenceCutter, OneRecogniserHearsALane) {
  SilenceRecording rec;
  ASSERT_TRUE(rec.made);
  const EditorAudioLane lane{"mic", "Mikrofon", "mic", "audio/mic.wav", 100.0};
  const QString key = whisperTextKey(QStringLiteral("openai/whisper-base"), QStringLiteral("ab12"), QStringLiteral("en"));
  // The tools read this variable at each call, so the steps below can take the model away and
  // bring it back.
  std::optional<QString> current = key;
  int whispered = 0;
  SilenceCutter::Tools tools;
  tools.whisperKey = [&](const QString&) { return current; };
  tools.whisperTranscribe = [&](const QString&, const QString&, const SilenceCut::ProgressFn&) {
    ++whispered;
    return Result<std::vector<Span>>(std::vector<Span>{{0.5, 1.0, QStringLiteral(" Hello"), {}, {}}});
  };
  const struct {
    const char* name;
    bool modelReady;
    bool standInRuns;
    int whispered;
  } steps[] = {
      {"model ready", true, false, 1},
      {"model gone", false, true, 1},
      {"model back", true, false, 2},
  };
  for (const auto& step : steps) {
    current = step.modelReady ? std::optional(key) : std::nullopt;
    bool standIn = false;
    const auto a = SilenceCutter::analyzeLane(rec.dir.path(), lane, QStringLiteral("en_US"),
                                              [&](const SilenceCut::Progress& p) {
                                                standIn = standIn || p.stage == SilenceCut::Progress::Stage::transcribe;
                                              },
                                              tools);
    ASSERT_TRUE(a) << step.name;
    EXPECT_EQ(standIn, step.standInRuns) << step.name;
    EXPECT_EQ(whispered, step.whispered) << step.name;
    if (step.modelReady) {
      EXPECT_TRUE(a->words.empty()) << step.name;
      EXPECT_EQ(transcriptWords(*a, key).size(), 1u) << step.name;
    }
  }
}

// Stored Whisper words count only for what made them: another model, other
// weights, another language or another engine transcribes the lane again,
// and words stored under the old fixed key are never read as current.
TEST(SilenceCutter, StoredWhisperWordsAreTranscribedAgainWhenWhatMadeThemChanges) {
  SilenceRecording rec;
  ASSERT_TRUE(rec.made);
  const EditorAudioLane lane{"mic", "Mikrofon", "mic", "audio/mic.wav", 100.0};
  QString current;
  int transcribed = 0;
  SilenceCutter::Tools tools;
  // The language asked for stays tr_TR in all the steps and only the key changes, so it is the key
  // alone that makes the stored words out of date.
  tools.whisperKey = [&](const QString&) { return std::optional(current); };
  tools.whisperTranscribe = [&](const QString&, const QString&, const SilenceCut::ProgressFn&) {
    ++transcribed;
    return Result<std::vector<Span>>(std::vector<Span>{{0.5, 1.0, QStringLiteral(" Merhaba"), {}, {}}});
  };
  const QString small = QStringLiteral("openai/whisper-small"), base = QStringLiteral("openai/whisper-base");
  const struct {
    const char* change;
    QString key;
  } steps[] = {
      {"first", whisperTextKey(small, QStringLiteral("aaaa"), QStringLiteral("tr_TR"))},
      {"another model", whisperTextKey(base, QStringLiteral("aaaa"), QStringLiteral("tr_TR"))},
      {"other weights", whisperTextKey(base, QStringLiteral("bbbb"), QStringLiteral("tr_TR"))},
      {"another language", whisperTextKey(base, QStringLiteral("bbbb"), QStringLiteral("en_US"))},
      {"another engine", QString(whisperTextKey(base, QStringLiteral("bbbb"), QStringLiteral("en_US"))).replace(
                             QStringLiteral(":e%1").arg(kWhisperEngineVersion), QStringLiteral(":e%1").arg(kWhisperEngineVersion + 1))},
  };
  for (const auto& step : steps) {
    current = step.key;
    // The count is compared with the one before the step: one more for the changed key, and still
    // one more after the same call is repeated.
    const int before = transcribed;
    const auto a = SilenceCutter::analyzeLane(rec.dir.path(), lane, QStringLiteral("tr_TR"), {}, tools);
    ASSERT_TRUE(a) << step.change;
    EXPECT_EQ(transcribed, before + 1) << step.change;
    EXPECT_EQ(a->textBy, step.key) << step.change;
    // The same again reads the cache.
    (void)SilenceCutter::analyzeLane(rec.dir.path(), lane, QStringLiteral("tr_TR"), {}, tools);
    EXPECT_EQ(transcribed, before + 1) << step.change;
  }
  // The key was made with en_US, but only the language is kept in it, not the region.
  EXPECT_EQ(whisperTextKeyLanguage(steps[3].key), QStringLiteral("en"));
  // A key made without a language still has the form of a key and gives an empty text. The old
  // fixed key further down has no such form and gives no value at all.
  EXPECT_EQ(whisperTextKeyLanguage(whisperTextKey(base, {}, {})), QString());

  // A cache written under the one key of older versions.
  const QString cache = SilenceCutter::laneCacheURL(rec.dir.path(), lane);
  auto stored = SilenceCutter::readAnalysis(cache);
  ASSERT_TRUE(stored);
  // Only the key is changed and the words stay in the file, so if they are not used it is because
  // of the key.
  stored->textBy = QStringLiteral("whisper:large-v3-turbo-632:2");
  SilenceCutter::saveAnalysis(*stored, cache);
  EXPECT_EQ(transcriptWords(*stored, current), stored->words);
  EXPECT_FALSE(whisperTextKeyLanguage(*stored->textBy));
  const int before = transcribed;
  const auto again = SilenceCutter::analyzeLane(rec.dir.path(), lane, QStringLiteral("tr_TR"), {}, tools);
  ASSERT_TRUE(again);
  EXPECT_EQ(transcribed, before + 1);
  EXPECT_EQ(again->textBy, current);
}

// A language not known ("auto", the captions' Detect): Whisper tells it
// first, the file is transcribed in it, and the told language is kept with
// the words, also through the cache; a language given is never asked about.
TEST(SilenceCutter, ALaneOfNoKnownLanguageIsTranscribedInTheLanguageWhisperTells) {
  SilenceRecording rec;
  ASSERT_TRUE(rec.made);
  const EditorAudioLane lane{"mic", "Mikrofon", "mic", "audio/mic.wav", 100.0};
  std::vector<QString> locales;
  int asked = 0;
  SilenceCutter::Tools tools;
  // Makes the key from the language asked for, so "auto" and tr_TR have different keys and their
  // words are never taken for each other.
  tools.whisperKey = [](const QString& locale) {
    return std::optional(whisperTextKey(QStringLiteral("openai/whisper-small"), QStringLiteral("ab12"), locale));
  };
  tools.whisperLanguage = [&](const QString&) {
    ++asked;
    return std::optional<QString>(QStringLiteral("tr"));
  };
  tools.whisperTranscribe = [&](const QString&, const QString& locale, const SilenceCut::ProgressFn&) {
    locales.push_back(locale);
    return Result<std::vector<Span>>(std::vector<Span>{{0.5, 1.0, QStringLiteral(" Merhaba"), {}, {}}});
  };
  const auto a = SilenceCutter::analyzeLane(rec.dir.path(), lane, QStringLiteral("auto"), {}, tools);
  ASSERT_TRUE(a);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(locales, std::vector<QString>{QStringLiteral("tr")});
  EXPECT_EQ(a->textLanguage, QStringLiteral("tr"));
  // The key stays that of "auto", although the words were made in Turkish. With the told language
  // in it, the next call for "auto" would not match and would ask and transcribe again.
  EXPECT_EQ(a->textBy, tools.whisperKey(QStringLiteral("auto")));
  const auto cached = SilenceCutter::readAnalysis(SilenceCutter::laneCacheURL(rec.dir.path(), lane));
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->textLanguage, QStringLiteral("tr"));
  EXPECT_EQ(SilenceCutter::analyzeLane(rec.dir.path(), lane, QStringLiteral("auto"), {}, tools), a);
  EXPECT_EQ(asked, 1) << "the cache's words were told again";
  // Asked in Turkish: transcribed in it, nothing told, nothing kept.
  const auto turkish = SilenceCutter::analyzeLane(rec.dir.path(), lane, QStringLiteral("tr_TR"), {}, tools);
  ASSERT_TRUE(turkish);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(locales.back(), QStringLiteral("tr_TR"));
  // The told language is stored only when it had to be found out, so its absence means that the
  // caller named the language.
  EXPECT_FALSE(turkish->textLanguage);
}

// The studio's own tools: a speech model made as the studio makes its own,
// ready with whisper-tiny from the test cache, gives a Turkish lane Turkish words.
TEST(SilenceCutter, TheStudiosSpeechModelGivesATurkishLaneTurkishWords) {
  HubAccess access;
  const QString model = QDir(qEnvironmentVariable("PELLAVO_TEST_MODELS")).filePath(QStringLiteral("openai_whisper-tiny"));
  // On a developer's machine a missing model skips the test, while under CI it fails, so that the
  // test can't drop out there unnoticed.
  if (!WhisperModel::modelFolderComplete(model)) {
    if (qEnvironmentVariableIsEmpty("CI")) GTEST_SKIP() << "whisper-tiny is not in the test cache; the hub test fetches it";
    FAIL() << "whisper-tiny is not in " << model.toStdString();
  }
  Defaults& defaults = Defaults::shared();
  (void)defaults.set(QStringLiteral("transcribe.whisper.model"), QStringLiteral("openai/whisper-tiny"));
  (void)defaults.set(QStringLiteral("transcribe.whisper.folder"), model);
  (void)defaults.set(QStringLiteral("transcribe.whisper"), true);
  // The model counts as usable only with its marker, a small file that names the model's folder.
  // It is written by hand here, as no download and no first load take place.
  const QString marker = WhisperModel::markerURL(defaults, WhisperModel::defaultSupportFolder());
  QDir().mkpath(QFileInfo(marker).path());
  QFile out(marker);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QJsonDocument(QJsonObject{{"folder", model}, {"gpu", false}}).toJson(QJsonDocument::Compact));
  out.close();
  // Checked before the sound is made: a setup that is not accepted would otherwise show up later
  // as missing words.
  ASSERT_TRUE(WhisperModel::usable(Defaults::shared(), WhisperModel::defaultSupportFolder()));

  QTemporaryDir dir;
  writeTake(dir.path(), {stateLine(0, QUuid::createUuid())}, {{100, 0}, {106, 0}}, [](TakeFormat::Manifest& m) {
    m.audio.push_back({"mic", "Mikrofon", "mic", "audio/mic.wav", 100.0});
  });
  QDir(dir.path()).mkpath("audio");
  // A sentence whisper-tiny hears right when espeak-ng says it slowly.
  ASSERT_TRUE(mediatest::runTool("espeak-ng", {"-v", "tr", "-s", "140", "-w", dir.filePath("audio/tts.wav"),
                                               "Merhaba, benim adım Ali. İstanbul'da yaşıyorum."}));
  // Turns the spoken sentence into the lane's file with 16 kHz and one channel.
  ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-i", dir.filePath("audio/tts.wav"), "-ar", "16000",
                                            "-ac", "1", dir.filePath("audio/mic.wav")}));
  const EditorAudioLane lane{"mic", "Mikrofon", "mic", "audio/mic.wav", 100.0};
  // Made after the settings are stored, because its options are taken from them.
  WhisperModel whisper(WhisperModel::studioOptions(Defaults::shared()));
  const auto a = SilenceCutter::analyzeLane(dir.path(), lane, QStringLiteral("tr_TR"), {}, SilenceCutter::Tools::standard(whisper));
  // The key is read while Whisper is still switched on and its marker exists; both are taken back
  // next. That happens before the checks of the result, so a failing one doesn't leave Whisper on
  // for later tests.
  const auto key = WhisperModel::textKey(defaults, WhisperModel::defaultSupportFolder(), QStringLiteral("tr_TR"));
  (void)defaults.set(QStringLiteral("transcribe.whisper"), false);
  QFile::remove(marker);
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->textWords);
  ASSERT_TRUE(key);
  EXPECT_TRUE(key->startsWith(QStringLiteral("whisper:openai/whisper-tiny@"))) << key->toStdString();
  EXPECT_EQ(a->textBy, key);
  QStringList heard;
  // The words are compared in a normal form, in lower case and without punctuation, so
  // "İstanbul'da" is met by "istanbulda" and a comma after "Merhaba" doesn't matter.
  for (const Span& w : *a->textWords) heard << normalizedWord(w.text.value_or(QString()));
  EXPECT_TRUE(heard.contains(QStringLiteral("merhaba"))) << heard.join(' ').toStdString();
  EXPECT_TRUE(heard.contains(QStringLiteral("istanbulda"))) << heard.join(' ').toStdString();
}

}  // namespace

namespace {

TEST(SilenceCutter, CountsTheFillerSoundsAmongTheCuts) {
  SilenceProject sp(false);
  // Shortens the clip to the 4 s that the made analysis covers.
  sp.p->history().change([](EditorEdit& e) { e.clips[0].b = 4; });
  SilenceCut::Analysis a;
  a.duration = 4;
  const auto word = [](double s, double e, const char* t) { return Span{s, e, QString::fromUtf8(t), {}, {}}; };
  // The middle word is the filler sound. It is speech as far as the levels go, so only its text
  // can get it cut.
  a.words = {word(0, 1, "evet"), word(1.2, 1.5, "ııı"), word(1.6, 2.5, "tamam")};
  a.speech = {silenceSpan(0, 1), silenceSpan(1.2, 1.5), silenceSpan(1.6, 2.5)};
  a.quiet = std::vector<Span>{silenceSpan(1, 1.2), silenceSpan(2.5, 4)};
  a.version = 6;
  SilenceCutter::saveAnalysis(a, SilenceCutter::videoCacheURL(sp.item(), sp.p.dir.path()));
  const EditorEdit original = sp.p.edit();
  // With fillers off, the last pause is cut from 2.59 to 4, which is 1.41 s. The gap 1–1.2 would
  // leave just 1.09–1.14 after the margins and is kept.
  ASSERT_TRUE(sp.cutter->applyCachedMedia(SilenceCut::Preset::balanced));
  // Off: only the pause that runs to the end of the video, cut to the clip's end.
  EXPECT_EQ(sp.cutter->state(), SilenceCutter::State::done(1, 4 - 2.59, 0));
  // Switching fillers on cuts the current result anew. The sound goes together with the gaps
  // around it, from 0.09 s after "evet" to 0.06 s before "tamam": 1.54 - 1.09 = 0.45 s.
  sp.cutter->chooseFillers(true);
  const auto& s = sp.cutter->state();
  EXPECT_EQ(s.kind, StateKind::done);
  // The filler has its own count and is not added to the pauses, but its seconds are part of the
  // removed total, 0.45 + 1.41 = 1.86.
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.fillers, 1);
  EXPECT_NEAR(s.removed, (1.54 - 1.09) + (4 - 2.59), 1e-9);
  sp.cutter->revert();
  EXPECT_EQ(sp.p.edit(), original);
}

}  // namespace
