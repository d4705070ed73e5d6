// A find run on a project of imported videos: each video's findings mapped
// through the clips onto the timeline, the replayed live chat, the run's
// title, and whole runs on spoken and on wordless videos.

#include "shorts/engine/ShortsCenter.h"
#include "editor/document/EditorLibraries.h"

#include "chat/moderation/ChatReplay.h"
#include "editor/document/EditorDocument.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "speech/whisper/WhisperModel.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::shorts;

namespace {

// One fixed id serves as the key of the analyses, words and tracks and as the media of the clips,
// which is how the mapping brings them together.
const QUuid kVideo = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-0000000000a1}"));

// Source seconds a to b are placed from timeline second ds on. The end follows from the rate:
// clip(10, 40, 100, 1.5) lasts 30 / 1.5 = 20 seconds and ends at 120.
EditorClip clip(double a, double b, double ds, double rate, QUuid media = kVideo) {
  EditorClip c;
  c.media = media;
  c.a = a;
  c.b = b;
  c.ds = ds;
  c.de = ds + (b - a) / rate;
  c.rate = rate;
  return c;
}

// A null text becomes an absent one, not an empty string. The literals hold Turkish letters, hence
// the UTF-8 conversion.
SilenceCut::Span span(double start, double end, const char* text = nullptr) {
  return {start, end, text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt, {}, {}};
}

// False covers a program that can't be started, one still running after two minutes, a crash and a
// non-zero exit code, so a test can simply assert the result.
bool run(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A small movie with `sound` (a wave file) as its audio.
bool movie(const QString& path, const QString& sound) {
  // The test picture has no end of its own; -shortest stops the movie where the sound ends.
  return run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=10", "-i", sound, "-shortest",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", path});
}

// One line of a replay file, with the offset in milliseconds written as a string. Author and text
// go in unescaped, so they must not hold quotes or backslashes.
QByteArray chatLine(int ms, const char* author, const char* text) {
  return QByteArray(R"({"replayChatItemAction":{"actions":[{"addChatItemAction":{"item":{"liveChatTextMessageRenderer":{"authorName":{"simpleText":")") +
         author + R"("},"message":{"runs":[{"text":")" + text + R"("}]}}}}}],"videoOffsetTimeMsec":")" +
         QByteArray::number(ms) + "\"}}\n";
}

TEST(ShortsVideos, FindingsOfAVideoMapThroughItsClipsOntoTheTimeline) {
  SilenceCut::Analysis a;
  // Levels are half a second apart, so a hundred of them cover source seconds 0 to 50, more than
  // the clip shows on either side.
  a.levels = std::vector<float>(100, 0.5f);
  a.events = std::vector<SilenceCut::Span>{span(39.8, 41, "alkış"), span(5, 6, "kahkaha")};
  const std::map<QUuid, SilenceCut::Analysis> analyses{{kVideo, a}};
  // The second word runs from 39.8 to 40.3, past the clip's end at 40. Unlike an event it is not
  // cut there but left out, so only the first word is expected.
  const std::map<QUuid, std::vector<SilenceCut::Span>> words{
      {kVideo, {span(12.0, 12.4, "söz"), span(39.8, 40.3, "uç")}}};

  // Expected timeline times for one playback rate. Empty words and an absent event mean that none
  // may come out.
  struct Case {
    double rate;
    std::vector<std::pair<double, double>> words;
    std::optional<std::pair<double, double>> event;
    double levelOf12;  // the timeline time of the level at source second 12
  };
  // Source second 12 lies 2 seconds into the clip, so it lands at 102 at rate 1, at about 101.33
  // at rate 1.5 and at 101 at rate 2.
  const Case cases[] = {
      {1, {{102.0, 102.4}}, std::pair{129.8, 130.0}, 102.0},
      {1.5, {{100 + 2.0 / 1.5, 100 + 2.4 / 1.5}}, std::pair{100 + 29.8 / 1.5, 100 + 30 / 1.5}, 100 + 2.0 / 1.5},
      {2, {}, std::nullopt, 101.0},  // too fast to quote: levels only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const ShortFinder::Input input = ShortsCenter::mapMedia(analyses, words, {clip(10, 40, 100, c.rate)});
    // The size is asserted before the loop because the loop indexes the input by the expected
    // count.
    ASSERT_EQ(input.words.size(), c.words.size());
    for (size_t i = 0; i < c.words.size(); ++i) {
      EXPECT_DOUBLE_EQ(input.words[i].start, c.words[i].first);
      EXPECT_DOUBLE_EQ(input.words[i].end, c.words[i].second);
      EXPECT_EQ(input.words[i].text, "söz");
    }
    // The event starting inside the clip is cut at its end; the one before the clip is left out.
    ASSERT_EQ(input.audioEvents.size(), c.event ? 1u : 0u);
    if (c.event) {
      EXPECT_DOUBLE_EQ(input.audioEvents[0].t, c.event->first);
      EXPECT_DOUBLE_EQ(input.audioEvents[0].end, c.event->second);
      EXPECT_EQ(input.audioEvents[0].name, "alkış");
    }
    // The count is the same at each rate: levels are moved closer together on the timeline, not
    // resampled. Index 4 is source second 10 + 4 * 0.5 = 12.
    ASSERT_EQ(input.levels.size(), 60u);  // source seconds 10 to 39.5, every half second
    EXPECT_DOUBLE_EQ(input.levels[4].t, c.levelOf12);
    EXPECT_DOUBLE_EQ(input.levels[4].v, 0.5);
  }
  // A video without an analysis gives nothing.
  EXPECT_EQ(ShortsCenter::mapMedia(analyses, words, {clip(10, 40, 100, 1, QUuid::createUuid())}), ShortFinder::Input{});
}

TEST(ShortsVideos, AVideoOnTwoClipsGivesItsWordsAndFramesTwice) {
  SilenceCut::Analysis a;
  // An analysis without levels or events is enough for the video's words to be mapped.
  const std::map<QUuid, SilenceCut::Analysis> analyses{{kVideo, a}};
  const std::map<QUuid, std::vector<SilenceCut::Span>> words{{kVideo, {span(1, 1.5, "bir")}}};
  // Both clips show source seconds 0 to 10, once from timeline second 0 and once from 20, so a
  // word at 1 is expected at 1 and at 21.
  const std::vector<EditorClip> clips{clip(0, 10, 0, 1), clip(0, 10, 20, 1)};
  const ShortFinder::Input input = ShortsCenter::mapMedia(analyses, words, clips);
  ASSERT_EQ(input.words.size(), 2u);
  EXPECT_DOUBLE_EQ(input.words[0].start, 1);
  EXPECT_DOUBLE_EQ(input.words[1].start, 21);

  // The frame at 12 and the cut at 11 lie past the clips' end and must disappear. What lies inside
  // appears once per clip: the cut at 3 becomes 3 and 23, the text at 4 becomes 4 and 24.
  VisualTrack track;
  track.frames.resize(2);
  track.frames[0].t = 2;
  track.frames[1].t = 12;  // outside both clips
  track.cuts = {3, 11};
  track.texts = {{4, {"yazı"}}};
  const auto combined = ShortsCenter::mapVisual({{kVideo, track}}, clips);
  ASSERT_TRUE(combined);
  EXPECT_EQ(combined->v, 2);
  ASSERT_EQ(combined->frames.size(), 2u);
  EXPECT_DOUBLE_EQ(combined->frames[0].t, 2);
  EXPECT_DOUBLE_EQ(combined->frames[1].t, 22);
  EXPECT_EQ(combined->cuts, (std::vector<double>{3, 23}));
  ASSERT_EQ(combined->texts.size(), 2u);
  EXPECT_DOUBLE_EQ(combined->texts[1].t, 24);
  // When the only clip plays at double speed there is no combined track at all, rather than an
  // empty one.
  EXPECT_FALSE(ShortsCenter::mapVisual({{kVideo, track}}, {clip(0, 10, 0, 2)}));
}

TEST(ShortsVideos, TheTitleNamesTheProjectAndEachVideoOnce) {
  const auto item = [](const char* name) {
    EditorEdit::MediaItem m;
    m.name = name;
    return m;
  };
  struct Case {
    const char* project;
    std::vector<EditorEdit::MediaItem> items;
    const char* title;
  };
  // Names are compared without their file extension, so the .mov and .mp4 of one name count once,
  // and a video named like the project isn't repeated. Empty names leave no stray separator, and
  // the ".2" of "Bölüm 1.2" is not taken for an extension.
  const Case cases[] = {
      {"Bolum1", {item("Bolum1.mov"), item("Bolum1.mp4")}, "Bolum1"},
      {"Sohbet", {item("Bolum1.mov"), item("Bolum1.mp4")}, "Sohbet · Bolum1"},
      {"", {item("Giriş"), item(""), item("Bölüm 1.2")}, "Giriş · Bölüm 1.2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortsCenter::videosTitle(c.project, c.items), c.title) << c.title;
}

TEST(ShortsVideos, ReplayedChatFollowsTheClipsThatShowItsVideo) {
  QTemporaryDir dir;
  const QString video = dir.filePath("Bolum.mp4");
  // The video only has to exist, so an empty file will do; the replay is found beside it by the
  // same base name.
  QFile(video).open(QIODevice::WriteOnly);
  QFile replay(dir.filePath("Bolum.live_chat.json"));
  ASSERT_TRUE(replay.open(QIODevice::WriteOnly));
  replay.write(chatLine(5000, "Ayşe", "merhaba") + chatLine(15000, "Can", "selam") + chatLine(25000, "Ece", "harika"));
  replay.close();
  // The message at 25 falls in the first clip and lands at 25 - 20 = 5; those at 5 and 15 fall in
  // the second and land at 15 and 25. The third clip shows all three moments, but at double speed,
  // and adds none.
  const std::vector<EditorClip> clips{clip(20, 30, 0, 1), clip(0, 20, 10, 1), clip(0, 30, 100, 2)};
  const std::vector<ChatReplay::Message> messages =
      ShortsCenter::readChatReplays({{kVideo, video}, {QUuid::createUuid(), dir.filePath("yok.mp4")}}, clips);
  std::vector<std::pair<double, QString>> got;
  for (const auto& m : messages) got.emplace_back(m.t, m.author);
  // The order is that of the timeline, not of the file: the last message written comes first. The
  // second video, which has no replay, adds nothing.
  EXPECT_EQ(got, (std::vector<std::pair<double, QString>>{{5, "Ece"}, {15, "Ayşe"}, {25, "Can"}}));
}

class ShortsVideoRunTest : public ::testing::Test {
 protected:
  // The order of these members matters: the defaults need the path of `home` when they are built,
  // and the center, which refers to the document and the defaults, is destroyed before them.
  QTemporaryDir home, dir;
  Defaults defaults{QDir(home.path()).filePath("defaults.json"), {}};
  std::unique_ptr<EditorDocument> doc;
  std::unique_ptr<ShortsCenter> center;

  // A project whose clips each play one of `files` whole, one after the other.
  void open(const QStringList& files, double seconds) {
    // Both project files must be on disk before the document is opened from the folder.
    ProjectInfo p;
    p.title = "Proje";
    p.created = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    ASSERT_TRUE(writeJsonFile(dir.filePath(kProjectInfoFile), toJson(p)).ok());
    EditorEdit e;
    for (const QString& file : files) {
      EditorEdit::MediaItem m;
      m.id = QUuid::createUuid();
      m.path = dir.filePath(file);
      m.name = QFileInfo(file).completeBaseName();
      m.duration = seconds;
      m.width = 320;
      m.height = 180;
      m.hasVideo = true;
      m.hasAudio = true;
      e.media.push_back(m);
      EditorEdit::Clip c;
      // The clip gets only its source range; its place on the timeline follows from the order in
      // which the clips are added.
      c.id = QUuid::createUuid();
      c.media = m.id;
      c.a = 0;
      c.b = seconds;
      e.clips.push_back(c);
    }
    ASSERT_TRUE(writeJsonFile(dir.filePath(kEditFile), toJson(e)).ok());
    doc = EditorDocument::open(dir.path(), EditorLibraries::none());
    ASSERT_TRUE(doc);
    ShortsEnvironment env{&defaults, [] { return std::vector<ShortEngine>{ShortEngine::device}; }, [] {}, {"pellavo"},
                          {}, {}, {}, {}};
    // Each call makes a new center with the hooks below, so a test that wants other hooks must set
    // them after open().
    center = std::make_unique<ShortsCenter>(*doc, env);
    center->setEngine(ShortEngine::device);
    center->speechSide.modelBusy = [] { return false; };
    center->speechSide.language = [] { return QStringLiteral("en_US"); };
    center->speechSide.tools = [] { return SilenceCutter::Tools::offline(); };
    // The find run takes another path for a recorded take, so the project must count as imported
    // videos for these tests to mean anything.
    ASSERT_FALSE(center->isTake());
    ASSERT_TRUE(center->canRun());
  }

  bool ended() {
    // Success and failure both end the wait, so callers still check which it was; false means the
    // time ran out. The run has to be in the working state when run() returns, or the wait would
    // be over at once.
    return test::waitUntil([&] { return center->state.kind != ShortsState::Kind::working; }, 240);
  }
};

TEST_F(ShortsVideoRunTest, ThreeSpokenVideosAreAnalysedInTurnWithTheirChatReplayed) {
  const QString speech = QDir(home.path()).filePath("speech.wav");
  ASSERT_TRUE(run("espeak-ng", {"-v", "en-us", "-s", "150", "-w", speech,
                                "hello everyone, today we build a small robot and then it walks across the table"}));
  const QStringList files{"Bir.mp4", "Iki.mp4", "Uc.mp4"};
  for (const QString& f : files) ASSERT_TRUE(movie(dir.filePath(f), speech));
  // Two videos have their replays; the third, with two files beside it that are not its own, has none.
  const std::pair<const char*, QByteArray> replays[] = {
      {"Bir.live_chat.json", chatLine(700, "Ece", "hey")},
      {"Iki.live_chat.json", chatLine(500, "Ayşe", "merhaba") + chatLine(1500, "Can", "selam")}};
  for (const auto& [name, lines] : replays) {
    QFile replay(dir.filePath(name));
    ASSERT_TRUE(replay.open(QIODevice::WriteOnly));
    replay.write(lines);
  }
  open(files, 5);

  // The signal can come many times per video; the set keeps each prefix once. Twelve characters
  // are exactly "Video 1/3 · ", which holds as long as both numbers have one digit.
  QSet<QString> prefixes;
  QObject::connect(center.get(), &ShortsCenter::changed, [&] {
    if (center->live.detail.startsWith("Video ")) prefixes << center->live.detail.left(12);
  });
  ::testing::internal::CaptureStdout();
  center->run();
  const bool finished = ended();
  // The captured output is taken before the first assertion, so a failing one can't leave the test
  // with its output still captured.
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(finished);
  ASSERT_EQ(center->state.kind, ShortsState::Kind::done) << center->state.text.toStdString();
  EXPECT_EQ(prefixes, (QSet<QString>{"Video 1/3 · ", "Video 2/3 · ", "Video 3/3 · "}));
  // One message from the first video and two from the second make three. All are plain text
  // messages, so no support is counted.
  EXPECT_NE(out.find("[kısa] sohbet tekrarı: 3 mesaj, 0 destek\n"), std::string::npos) << out;
  EXPECT_EQ(center->mediaAnalyses.size(), 3u);
  EXPECT_EQ(center->mediaVisual.size(), 3u);
  EXPECT_TRUE(std::any_of(center->words.begin(), center->words.end(), [](const auto& w) { return w.text.has_value(); }));
  // Each video's picture track is cached beside its speech analysis.
  const QStringList cached = QDir(dir.filePath(".editor")).entryList({"gorsel-video-*.json"}, QDir::Files);
  EXPECT_EQ(cached.size(), 3);
  EXPECT_TRUE(center->stepNotes.count(0));
}

TEST_F(ShortsVideoRunTest, AVideoWithoutSpeechFailsWithTheVideoText) {
  // A steady tone gives the movie a real audio track with nothing spoken on it, so the run gets as
  // far as listening and fails there.
  const QString tone = QDir(home.path()).filePath("tone.wav");
  ASSERT_TRUE(run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3", tone}));
  ASSERT_TRUE(movie(dir.filePath("Muzik.mp4"), tone));
  open({"Muzik.mp4"}, 3);
  center->run();
  ASSERT_TRUE(ended());
  EXPECT_EQ(center->state, ShortsState::failed("Konuşma bulunamadı: kısa video için konuşmalı bir video gerekir."));
  // The picture analysis had already been started when the speech step failed; its flag must be
  // set so that it doesn't go on working for a run that is over.
  ASSERT_TRUE(center->pictureTask);
  EXPECT_TRUE(center->pictureTask->cancelled->load());
}

// Nobody spoke an imported video at this studio's microphone: once Whisper
// is there, it is heard in the language Whisper tells, not the captions'.
TEST_F(ShortsVideoRunTest, AnImportedVideoIsTranscribedInTheLanguageWhisperTells) {
  const QString tone = QDir(home.path()).filePath("tone.wav");
  ASSERT_TRUE(run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3", tone}));
  ASSERT_TRUE(movie(dir.filePath("Konusma.mp4"), tone));
  open({"Konusma.mp4"}, 3);
  // The hooks share ownership of this list, because the center keeps them and outlives the test's
  // local variables.
  auto transcribedIn = std::make_shared<std::vector<QString>>();
  // The caption language differs from the one Whisper reports, so the recorded locale shows which
  // of the two was used.
  center->speechSide.language = [] { return QStringLiteral("tr_TR"); };
  center->speechSide.tools = [transcribedIn] {
    SilenceCutter::Tools tools;
    // Returning a key for any locale makes Whisper count as present; the model itself is never
    // loaded.
    tools.whisperKey = [](const QString& locale) {
      return std::optional(whisperTextKey(QStringLiteral("openai/whisper-small"), QStringLiteral("ab12"), locale));
    };
    tools.whisperLanguage = [](const QString&) { return std::optional<QString>(QStringLiteral("en")); };
    // The words come from here and not from the sound, which is only a tone. The locale is noted
    // on each call.
    tools.whisperTranscribe = [transcribedIn](const QString&, const QString& locale, const SilenceCut::ProgressFn&) {
      transcribedIn->push_back(locale);
      return Result<std::vector<SilenceCut::Span>>(
          std::vector<SilenceCut::Span>{span(0.5, 1.0, " hello"), span(1.1, 1.6, " everyone")});
    };
    return tools;
  };
  center->run();
  ASSERT_TRUE(ended());
  // Exactly one entry is expected: a second transcription, or one in tr_TR, would fail the
  // comparison.
  EXPECT_EQ(*transcribedIn, std::vector<QString>{QStringLiteral("en")});
}

}  // namespace
