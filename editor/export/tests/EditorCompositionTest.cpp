// The composition of an edit (tracks, spans, the mix's volumes) and its sound
// mixed down, on files made by the ffmpeg tool.

#include "editor/playback/EditorComposition.h"
#include "editor/playback/EditorMixdown.h"
#include "editor/render/EditorRendererServices.h"
#include "platform/media/tests/MediaTestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

// Each call draws a new id, so clips must be made from the same item that is put in `snap.media`.
// Size and rate match the videos of `MediaFiles`; tests on sound files clear `hasVideo`
// afterwards.
EditorEdit::MediaItem videoItem(const QString& path, double duration, bool sound = false) {
  return EditorEdit::MediaItem{QUuid::createUuid(), path, "klip", duration, 320, 180, 25, true, sound, std::nullopt,
                               std::nullopt};
}

// `ds` to `de` is the clip's place on the timeline and `a` to `b` the part of the file it plays.
// Only the in point is given; the out point follows from the speed: two timeline seconds at rate 2
// from 0 give b = 0 + (2 - 0) * 2 = 4.
EditorSnapshot::Clip mediaClipOf(const EditorEdit::MediaItem& item, double ds, double de, double a, double rate = 1) {
  EditorSnapshot::Clip c;
  c.id = QUuid::createUuid();
  c.media = item.id;
  c.ds = ds;
  c.de = de;
  c.a = a;
  c.b = a + (de - ds) * rate;
  c.rate = rate;
  return c;
}

// A tone of `hz` in a sound file, made by the ffmpeg tool.
bool tone(const QString& path, int hz, double seconds, double amplitude = 0.5) {
  // The expression stands twice, split by `|`, to give two equal channels, and each numbered mark
  // is filled in both. The 48000 rate is the one `levelAndPitch` and `mixdown` count in.
  const QString source = QStringLiteral("aevalsrc=%1*sin(2*PI*%2*t)|%1*sin(2*PI*%2*t):s=48000:d=%3")
                             .arg(amplitude).arg(hz).arg(seconds);
  return mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", source, "-c:a", "pcm_s16le", path})
      .has_value();
}

// Two files of eight seconds, longer than the five a clip uses, so a transition finds material
// beyond the in and out points.
class MediaFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mediatest::makeTestVideo(dir.filePath("bir.mp4"), 8, 320, 180, 25));
    ASSERT_TRUE(mediatest::makeTestVideo(dir.filePath("iki.mp4"), 8, 320, 180, 25));
  }
  QTemporaryDir dir;
};

// A one second transition is centred on the cut at 5, so both clips are needed from 4.5 to 5.5.
// They can't share a track there, which is why neighbours are expected on different ones.
TEST_F(MediaFiles, MediaClipsAlternateTracksAndOverlapByTheirTransition) {
  EditorSnapshot snap;
  const auto one = videoItem(dir.filePath("bir.mp4"), 8), two = videoItem(dir.filePath("iki.mp4"), 8);
  snap.media = {one, two};
  // The second clip begins at 1 s of its file, leaving room before its in point: starting half a
  // second early reads from 1 - 0.5 = 0.5, the source expected below.
  snap.clips = {mediaClipOf(one, 0, 5, 0), mediaClipOf(two, 5, 10, 1)};
  // The transition is held by the incoming clip, not by the one it replaces.
  snap.clips[1].transition = EditorEdit::Transition{std::nullopt, 1.0, {}, {}, {}};
  snap.duration = snap.storyEnd = 10;
  const auto built = EditorPlayback::build(snap);
  const auto tracks = built.comp.videoTracks();
  ASSERT_EQ(tracks.size(), 3u) << "the clock and two media tracks";
  EXPECT_TRUE(tracks[0]->virtualClock);
  EXPECT_DOUBLE_EQ(tracks[0]->end(), 10);
  // The first runs half a second past its out point, the second starts half a second early.
  const auto& a = tracks[1]->segments, &b = tracks[2]->segments;
  ASSERT_EQ(a.size(), 1u);
  EXPECT_DOUBLE_EQ(a[0].at, 0);
  EXPECT_DOUBLE_EQ(a[0].duration, 5.5);
  ASSERT_EQ(b.size(), 2u) << "a gap, then the clip";
  EXPECT_TRUE(b[0].empty());
  EXPECT_DOUBLE_EQ(b[1].at, 4.5);
  EXPECT_DOUBLE_EQ(b[1].source, 0.5);
  EXPECT_DOUBLE_EQ(b[1].duration, 5.5);

  struct Expected {
    double start, end;
    std::vector<QString> keys;
  };
  // The cut at 5 still divides the overlap: the spans on both sides of it show the same two clips
  // but stay separate.
  const std::vector<Expected> spans = {
      {0, 4.5, {"clip:0"}}, {4.5, 5, {"clip:0", "clip:1"}}, {5, 5.5, {"clip:0", "clip:1"}}, {5.5, 10, {"clip:1"}}};
  ASSERT_EQ(built.spans.size(), spans.size());
  for (size_t i = 0; i < spans.size(); ++i) {
    EXPECT_DOUBLE_EQ(built.spans[i].start, spans[i].start) << i;
    EXPECT_DOUBLE_EQ(built.spans[i].end, spans[i].end) << i;
    std::vector<QString> keys;
    for (const auto& [id, key] : built.spans[i].tracks) keys.push_back(key);
    // Sorted so that the comparison doesn't depend on the order in which a span lists its tracks.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, spans[i].keys) << i;
  }
}

TEST_F(MediaFiles, RecordingClipsAddNoTrackOverlayRowsDoAndNearPointsMakeNoSpan) {
  EditorSnapshot snap;
  const auto one = videoItem(dir.filePath("bir.mp4"), 8);
  snap.media = {one};
  // No media id is set here, unlike in `mediaClipOf`; that is what sets a recording's clip apart
  // in this test, and it must add no video track.
  EditorSnapshot::Clip recording;
  recording.id = QUuid::createUuid();
  recording.ds = 0;
  recording.de = 5;
  recording.b = 5;
  EditorSnapshot::Clip second = recording;
  second.id = QUuid::createUuid();
  second.ds = 5.00005;  // closer than a tenth of a millisecond to the previous end
  second.de = 9;
  second.a = 20;
  second.b = 24;
  snap.clips = {recording, second};
  snap.duration = snap.storyEnd = 9;
  // The overlay shows from 2 to 4 and reads its file from 1 s. Its row therefore gets a gap first,
  // then a segment at 2 with source 1.
  EditorSnapshot::OverlayShow ov;
  ov.item.id = QUuid::createUuid();
  ov.item.media = one.id;
  ov.item.a = 1;
  ov.key = "ov:" + ov.item.id.toString(QUuid::WithoutBraces);
  ov.ds = 2;
  ov.de = 4;
  ov.row = 1;
  snap.overlays = {ov};
  const auto built = EditorPlayback::build(snap);
  const auto tracks = built.comp.videoTracks();
  ASSERT_EQ(tracks.size(), 2u) << "the clock and the overlay row";
  ASSERT_EQ(tracks[1]->segments.size(), 2u);
  EXPECT_DOUBLE_EQ(tracks[1]->segments[1].at, 2);
  EXPECT_DOUBLE_EQ(tracks[1]->segments[1].source, 1);
  std::vector<std::pair<double, double>> ranges;
  for (const auto& s : built.spans) {
    ranges.emplace_back(s.start, s.end);
    // Only the span from 2 to 4 has a track. The others are still listed, with none, so the spans
    // cover the recording's stretches too.
    const bool showing = s.start >= 2 && s.end <= 4;
    EXPECT_EQ(s.tracks.size(), showing ? 1u : 0u) << s.start;
    if (showing) {
      EXPECT_EQ(s.tracks.begin()->second, ov.key);
    }
  }
  // Compared exactly: the last span must begin at 5 itself, not at 5.00005, so the earlier of two
  // near points is the one kept.
  EXPECT_EQ(ranges, (std::vector<std::pair<double, double>>{{0, 2}, {2, 4}, {4, 5}, {5, 9}}))
      << "no span between 5 and 5.00005";
}

TEST(EditorAudioRender, FadesTable) {
  struct Case {
    double start, end, in, out;
    std::vector<TrackVolume::Step> steps;
  };
  // Every row uses a level of 0.8. In the first, the fade-in takes 10 to 10.5, so only 1.5 of the
  // 3 seconds asked for remain and the fade-out starts at 10.5. A step whose start and end are
  // equal sets a level at once.
  const Case cases[] = {
      {10, 12, 0.5, 3, {{10, 10.5, 0, 0.8f}, {10.5, 12, 0.8f, 0}}},  // the fade-out cut to what is left
      {10, 12, 0.0005, 0, {{10, 10, 0.8f, 0.8f}}},                  // too short a fade-in is a plain level
      {0, 4, -1, 1, {{0, 0, 0.8f, 0.8f}, {3, 4, 0.8f, 0}}},         // a negative fade is none
      {5, 3, 1, 1, {{5, 5, 0.8f, 0.8f}}},                           // an end before the start ramps nothing
  };
  for (const Case& c : cases) {
    TrackVolume v;
    EditorAudioRender::applyFades(v, c.start, c.end, 0.8f, c.in, c.out);
    ASSERT_EQ(v.steps.size(), c.steps.size()) << c.start << " " << c.in;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_NEAR(v.steps[i].start, c.steps[i].start, 1e-9);
      EXPECT_NEAR(v.steps[i].end, c.steps[i].end, 1e-9);
      EXPECT_FLOAT_EQ(v.steps[i].from, c.steps[i].from);
      EXPECT_FLOAT_EQ(v.steps[i].to, c.steps[i].to);
    }
  }
  // Both ramps last half a second, so 10.25 and 11.75 are their midpoints and give half of 0.8.
  // Between the ramps the end of the fade-in holds.
  TrackVolume v;
  EditorAudioRender::applyFades(v, 10, 12, 0.8f, 0.5, 0.5);
  EXPECT_FLOAT_EQ(v.at(9), 1.0f) << "before any setting";
  EXPECT_NEAR(v.at(10.25), 0.4f, 1e-6);
  EXPECT_FLOAT_EQ(v.at(11), 0.8f);
  EXPECT_NEAR(v.at(11.75), 0.4f, 1e-6);
  EXPECT_FLOAT_EQ(v.at(13), 0.0f) << "the last ramp's end holds";
}

// Peak level and the frequency (from zero crossings) of the left channel over [from, to) seconds.
std::pair<double, double> levelAndPitch(const std::vector<float>& s, double from, double to) {
  // Times become frame numbers, and the end is cut to the sound's length. The window must start
  // inside the sound and not be empty, since the unsigned `b - a` is the divisor of the pitch.
  const size_t a = size_t(from * 48000), b = std::min(size_t(to * 48000), s.size() / 2);
  double peak = 0;
  int crossings = 0;
  for (size_t i = a; i < b; ++i) {
    peak = std::max(peak, double(std::abs(s[i * 2])));
    // A sample of exactly zero counts as positive, so silence gives no crossings.
    if (i > a && (s[(i - 1) * 2] < 0) != (s[i * 2] < 0)) ++crossings;
  }
  // A cycle crosses zero twice, hence the halving: 1408 crossings in 1.6 s are 704 cycles, or 440
  // Hz.
  return {peak, crossings / 2.0 / (double(b - a) / 48000)};
}

// `read` takes no position, so the blocks must be asked for in order from the start. The samples
// are interleaved stereo: frame `at` begins at index `at * 2`, and four seconds take 192 blocks of
// 1000 frames.
std::vector<float> mixdown(const EditorSnapshot& snap, double seconds) {
  const auto built = EditorPlayback::build(snap);
  EditorMixdown mix(built.comp, built.mix);
  std::vector<float> out(size_t(seconds * 48000) * 2);
  for (size_t at = 0; at < out.size() / 2; at += 1000) {
    // The last block is cut to what is left, so the mixer never writes past the end of `out`.
    const int n = int(std::min<size_t>(1000, out.size() / 2 - at));
    mix.read(out.data() + at * 2, n);
  }
  return out;
}

TEST(EditorMixdown, SpeedKeepsPitchAndGainsAndMutesApply) {
  QTemporaryDir dir;
  ASSERT_TRUE(tone(dir.filePath("ton.wav"), 440, 6));
  EditorSnapshot snap;
  auto item = videoItem(dir.filePath("ton.wav"), 6, true);
  item.hasVideo = false;
  snap.media = {item};
  // At double speed the first clip uses 0 to 4 s of the file in two seconds; the second goes on
  // from 4 to 6 at normal speed. Together they use the whole tone.
  snap.clips = {mediaClipOf(item, 0, 2, 0, 2.0), mediaClipOf(item, 2, 4, 4)};
  snap.duration = snap.storyEnd = 4;
  {
    const auto sound = mixdown(snap, 4);
    // The windows keep 0.2 s away from the cut and the ends, so that the edges don't disturb the
    // count of crossings.
    const auto [fastLevel, fastPitch] = levelAndPitch(sound, 0.2, 1.8);
    EXPECT_NEAR(fastPitch, 440, 440 * 0.02) << "twice as fast, the same tone";
    EXPECT_NEAR(fastLevel, 0.5, 0.08);
    const auto [level, pitch] = levelAndPitch(sound, 2.2, 3.8);
    EXPECT_NEAR(pitch, 440, 4);
    EXPECT_NEAR(level, 0.5, 0.02);
  }
  // The clip sound's lane at -6 dB halves it; a muted lane is silent.
  snap.laneMix[QStringLiteral("klip")] = EditorEdit::LaneMix{false, -6};
  {
    const auto sound = mixdown(snap, 4);
    EXPECT_NEAR(levelAndPitch(sound, 2.2, 3.8).first, 0.5 * std::pow(10, -6 / 20.0), 0.01);
  }
  // The gain is back at 0 dB here, so the silence can only come from the mute.
  snap.laneMix[QStringLiteral("klip")] = EditorEdit::LaneMix{true, 0};
  {
    const auto sound = mixdown(snap, 4);
    EXPECT_EQ(levelAndPitch(sound, 0, 4).first, 0);
  }
}

TEST(EditorAudioRender, RetargetPairsTracksByPositionAndRefusesAnotherCount) {
  QTemporaryDir dir;
  ASSERT_TRUE(tone(dir.filePath("a.wav"), 300, 3));
  EditorSnapshot snap;
  snap.folder = dir.path();
  // The items play at 0 to 2, 1 to 3 and 2 to 4. Three tracks are expected, although the first and
  // third don't overlap.
  for (int i = 0; i < 3; ++i) {
    EditorEdit::MusicItem m;
    m.id = QUuid::createUuid();
    m.file = "a.wav";
    m.start = i;
    m.length = 2;
    snap.music.push_back(m);
  }
  snap.duration = snap.storyEnd = 4;
  EditorComposition playing;
  // A video track comes first, so pairing by position has to count the audio tracks alone.
  playing.addTrack(CompositionTrack::Kind::video, "saat");
  EditorPlayback::buildAudioMix(playing, snap);
  const auto tracks = playing.audioTracks();
  ASSERT_EQ(tracks.size(), 3u);
  snap.music[1].mix.gain = -12;
  // Only a gain has changed, so the new mix must address the tracks already playing by their ids,
  // without building the composition again.
  const auto mix = EditorAudioRender::retargetMix(snap, playing);
  ASSERT_TRUE(mix);
  ASSERT_EQ(mix->size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ((*mix)[i].track, tracks[i]->id);
  // 1.5 s lies inside the second item, whose -12 dB is a factor of about 0.25.
  EXPECT_NEAR((*mix)[1].at(1.5), std::pow(10, -12 / 20.0), 1e-6);
  // Two items against three tracks can't be paired, so no mix comes back.
  snap.music.pop_back();
  EXPECT_FALSE(EditorAudioRender::retargetMix(snap, playing));
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

// The gain is only noted in the clip, not applied to its samples; a test that expects it in a
// written file must multiply by it itself.
Clip toneClip(const QString& id, double seconds, float gain = 1) {
  const int64_t n = int64_t(seconds * 48000);
  std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) left[size_t(i)] = right[size_t(i)] = float(0.4 * std::sin(2 * M_PI * 500 * double(i) / 48000));
  Clip c;
  c.id = id;
  c.samples = std::make_shared<ClipSamples>(left.data(), n, right.data(), n);
  c.gain = gain;
  return c;
}

TEST(EditorAudioRender, EffectFilesAreWrittenOnceAndReadBack) {
  QTemporaryDir dir;
  EditorSnapshot snap;
  snap.folder = dir.path();
  const Clip clip = toneClip("kit/a.b", 0.5, 0.5f);
  const auto file = EditorAudioRender::effectClipFile(clip, snap);
  ASSERT_TRUE(file);
  EXPECT_EQ(QFileInfo(*file).fileName(), "an-kit-a-b.caf");
  EXPECT_EQ(QFileInfo(*file).absolutePath(), QDir(dir.filePath(".editor")).absolutePath());
  // Read back: the samples with the gain applied.
  EditorComposition comp;
  // Placed without any volume settings, the file is heard as it was written.
  comp.addTrack(CompositionTrack::Kind::audio, "x").place(*file, 0, 0.5, 0);
  EditorMixdown mix(comp, {});
  std::vector<float> back(24000 * 2);
  mix.read(back.data(), 24000);
  const auto original = clip.samples->channel(0);
  double worst = 0;
  for (size_t i = 0; i < 24000; ++i) worst = std::max(worst, double(std::abs(back[i * 2] - original[i] * 0.5f)));
  EXPECT_LT(worst, 1e-4);
  // Ids that differ only in punctuation share the file; the first one written stays.
  const auto again = EditorAudioRender::effectClipFile(toneClip("kit/a-b", 1.0), snap);
  // The second tone is a full second long, so a duration still near 0.5 shows that the first file
  // was not overwritten.
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *file);
  EXPECT_NEAR(EditorPlayback::audioSource(*file).duration, 0.5, 0.01);
  // A clip without samples has nothing to write and gives no file.
  Clip silent;
  silent.id = "bos";
  EXPECT_FALSE(EditorAudioRender::effectClipFile(silent, snap));
  EXPECT_TRUE(QDir(dir.filePath(".editor")).entryList({"*.part"}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST(EditorAudioRender, MomentSoundsLoopWhileHeldAndFiresShareTracks) {
  QTemporaryDir dir;
  EditorSnapshot snap;
  snap.folder = dir.path();
  snap.clockStart = 100;
  // Event times are on the recording's clock; `clockStart` is taken off to reach the timeline, so
  // 101 means 1 s.
  auto event = [](const char* kind, const char* id, double time, bool on = false) {
    MomentEngine::Event e;
    e.kind = kind;
    e.id = id;
    e.time = time;
    e.on = on;
    e.source = QStringLiteral("tus");
    return e;
  };
  // A hold of 7 s over a 3 s layer, three fires of 2 s sounds at 1, 1.5 and 5 s.
  snap.events = {event("fire", "alkis", 101), event("fire", "alkis", 101.5), event("hold", "yagmur", 102, true),
                 event("fire", "alkis", 105), event("hold", "yagmur", 109, false), event("fire", "sessiz", 106)};
  snap.momentConfig = MomentEngine::Config{};
  // The muted moment's fire at 106 must leave no segment; otherwise it would show up in the starts
  // checked below.
  snap.momentConfig->muted = {"sessiz"};
  EditorRendererServices services;
  auto& lookup = services.moment;
  lookup = [](const QString& id) -> std::optional<Moment> {
    Moment m;
    m.id = id;
    if (id == "yagmur") {
      m.hold = Moment::Hold{0, 0, std::nullopt};
      m.layers = {toneClip("yagmur-ses", 3)};
    } else {
      m.clip = toneClip(id + "-ses", 2);
    }
    return m;
  };
  // The snapshot keeps a plain pointer, so `services` must outlive each use of it.
  snap.renderer = &services;
  EditorComposition comp;
  const EditorAudioMix mix = EditorPlayback::buildAudioMix(comp, snap);
  const auto tracks = comp.audioTracks();
  ASSERT_EQ(tracks.size(), 3u) << "one held layer and two fire tracks";
  std::vector<std::pair<double, double>> held;
  for (const auto& s : tracks[0]->segments)
    if (!s.empty()) held.emplace_back(s.at, s.duration);
  // The hold runs from 2 to 9: its seven seconds take the three second layer as 3 + 3 + 1.
  ASSERT_EQ(held.size(), 3u);
  EXPECT_DOUBLE_EQ(held[0].first, 2);
  EXPECT_NEAR(held[0].second, 3, 0.01);
  EXPECT_NEAR(held[1].second, 3, 0.01);
  EXPECT_NEAR(held[2].second, 1, 0.01) << "the last piece ends with the hold";
  auto starts = [](const CompositionTrack* t) {
    std::vector<double> at;
    for (const auto& s : t->segments)
      if (!s.empty()) at.push_back(s.at);
    return at;
  };
  // The fire at 1 sounds until 3, so the one at 1.5 needs a second track; by 5 the first is free
  // again.
  EXPECT_EQ(starts(tracks[1]), (std::vector<double>{1, 5})) << "the first and third fires share a track";
  EXPECT_EQ(starts(tracks[2]), (std::vector<double>{1.5}));
  ASSERT_EQ(mix.size(), 1u) << "fires play at full volume, without settings";
  EXPECT_FLOAT_EQ(mix[0].at(8.5), 1.0f);
  EXPECT_FLOAT_EQ(mix[0].at(9.5), 0.0f) << "released with no release time";
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

TEST(EditorVoiceTap, MomentVoicesMakeWindowsAndChangeOnlyTheClipSoundInside) {
  EditorRendererServices services;
  auto& lookup = services.moment;
  // Each id tests one case: "kisa" is shorter than the least window, "tutulan" is held, "sessiz"
  // has no voice, and any other is a plain one second fire. The 12 raises the voice by an octave.
  lookup = [](const QString& id) -> std::optional<Moment> {
    Moment m;
    m.id = id;
    m.duration = id == "kisa" ? 0.1 : 1.0;
    if (id == "tutulan") m.hold = Moment::Hold{};
    if (id != "sessiz") m.voice = VoiceFX::Settings{12, 0, 0};
    return m;
  };
  auto event = [](const char* kind, const char* id, double time, bool on = false, const char* source = "tus") {
    MomentEngine::Event e;
    e.kind = kind;
    e.id = id;
    e.time = time;
    e.on = on;
    e.source = source;
    return e;
  };
  EditorSnapshot snap;
  snap.clockStart = 10;
  // The list is not in time order: the release at 13.02 comes after the fire at 13.5, and must
  // still close the press at 13.
  snap.events = {event("fire", "ince", 11),          event("hold", "tutulan", 13, true), event("fire", "sessiz", 13.5),
                 event("hold", "tutulan", 13.02, false), event("fire", "kisa", 15),       event("hold", "tutulan", 16, true)};
  snap.renderer = &services;
  const auto windows = EditorVoiceTap::windows(snap);
  std::vector<std::pair<double, double>> spans;
  for (const auto& w : windows) spans.emplace_back(w.a, w.b);
  ASSERT_EQ(spans.size(), 3u) << "a moment without a voice, and a press never released, make none";
  EXPECT_DOUBLE_EQ(spans[0].first, 1);
  EXPECT_DOUBLE_EQ(spans[0].second, 2);
  EXPECT_DOUBLE_EQ(spans[1].first, 3);
  EXPECT_NEAR(spans[1].second, 3.05, 1e-9) << "a hold lasts at least 0.05 s";
  EXPECT_DOUBLE_EQ(spans[2].first, 5);
  EXPECT_NEAR(spans[2].second, 5.3, 1e-9) << "a short fire lasts at least 0.3 s";

  // Over a 440 Hz clip sound: the octave up shows inside the first window only.
  QTemporaryDir dir;
  ASSERT_TRUE(tone(dir.filePath("ton.wav"), 440, 4));
  auto item = videoItem(dir.filePath("ton.wav"), 4, true);
  item.hasVideo = false;
  snap.media = {item};
  snap.clips = {mediaClipOf(item, 0, 4, 0)};
  snap.duration = snap.storyEnd = 4;
  // The events and the renderer are still in the snapshot, so this mix carries the voice windows
  // found above.
  const auto sound = mixdown(snap, 4);
  EXPECT_NEAR(levelAndPitch(sound, 0.1, 0.6).second, 440, 4) << "before the moment";
  EXPECT_NEAR(levelAndPitch(sound, 1.3, 1.9).second, 880, 40) << "inside it";
  // This stretch lies between the first window, which ends at 2, and the second, which opens at 3.
  EXPECT_NEAR(levelAndPitch(sound, 2.6, 2.95).second, 440, 6) << "after it faded";
}

}  // namespace
}  // namespace pellavo
