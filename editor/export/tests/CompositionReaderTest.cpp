// Track pictures decoded ahead of the composition reader: the same pictures
// as a plain forward read whatever order frames are asked in, a bounded
// window, a reader torn down while decoding and composing are under way, and
// frames that are one clip's picture handed on as decoded, looking as composed.

#include "editor/playback/CompositionReader.h"
#include "engine/frames/FrameStore.h"
#include "editor/playback/TrackDecoder.h"
#include "editor/render/EditorRenderer.h"
#include "editor/render/testing/DrawnEditor.h"
#include "editor/render/testing/TitleAndCaptionStandIns.h"
#include "output/takes/SeekableSource.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PixelConversion.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <set>

namespace pellavo {
namespace {

QByteArray digest(const PixelBufferRef& picture) {
  if (!picture) return {};
  QCryptographicHash hash(QCryptographicHash::Md5);
  for (int y = 0; y < picture->height(); ++y)
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(picture->row(y)), picture->planeRowBytes(0)));
  return hash.result();
}

// Every picture of the file in decoding order, read straight through.
std::vector<QByteArray> straightRead(const QString& path) {
  std::vector<QByteArray> pictures;
  auto source = SeekableSource::open(path, {}, 0);
  if (!source) return pictures;
  while (auto next = (*source)->next()) pictures.push_back(digest(next->second));
  return pictures;
}

std::vector<int64_t> range(int64_t from, int64_t to) {
  std::vector<int64_t> frames;
  for (int64_t n = from; n < to; ++n) frames.push_back(n);
  return frames;
}

class DecodeAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    // Told apart by size, so that a picture of the wrong file shows.
    ASSERT_TRUE(mediatest::makeTestVideo(dir.filePath("bir.mp4"), 8, 320, 180, 25));
    ASSERT_TRUE(mediatest::makeTestVideo(dir.filePath("iki.mp4"), 4, 192, 108, 25));
    one = straightRead(dir.filePath("bir.mp4"));
    two = straightRead(dir.filePath("iki.mp4"));
    ASSERT_EQ(one.size(), 200u);
    ASSERT_EQ(two.size(), 100u);
    ASSERT_NE(one[40], one[41]) << "every picture differs from the one before";
  }
  QTemporaryDir dir;
  std::vector<QByteArray> one, two;
};

TEST_F(DecodeAhead, PicturesAreThoseOfAForwardReadInEveryOrderOfAsking) {
  // Frames 0–99 show the first file, 100–119 nothing, from 120 the second file from its start.
  const QString a = dir.filePath("bir.mp4"), b = dir.filePath("iki.mp4");
  auto plan = [&](int64_t n) -> std::optional<TrackDecoder::Pick> {
    if (n >= 0 && n < 100) return TrackDecoder::Pick{a, double(n) / 25};
    if (n >= 120 && n < 220) return TrackDecoder::Pick{b, double(n - 120) / 25};
    return std::nullopt;
  };
  auto expected = [&](int64_t n) {
    if (n < 100) return one[size_t(n)];
    if (n >= 120) return two[size_t(n - 120)];
    return QByteArray();
  };
  struct Case {
    const char* what;
    std::vector<int64_t> frames;
  };
  const std::vector<Case> cases = {
      {"in order from the start", range(0, 30)},
      {"the same frame again, as a redraw asks", {29, 29}},
      {"back into what was already read", range(5, 12)},
      {"every other frame, as faster play asks", {12, 14, 16, 18, 20}},
      {"forward past what is decoded ahead", range(60, 70)},
      {"on across the gap into the second file", range(95, 130)},
      {"back into the first file", range(90, 98)},
      {"far ahead into the second file", range(200, 205)},
      {"the very first frame again", {0, 1}},
  };
  // As a player reads, and as an export does: one decoding thread, one frame ahead.
  for (const TrackDecoder::Options options : {TrackDecoder::Options{}, TrackDecoder::Options{.threads = 1, .ahead = 1}}) {
    TrackDecoder decoder(plan, options);
    for (const Case& c : cases)
      for (int64_t n : c.frames) {
        EXPECT_EQ(digest(decoder.frame(n)), expected(n)) << c.what << ", frame " << n << ", ahead " << options.ahead;
        EXPECT_LE(decoder.held(), options.ahead + 1) << c.what << ", frame " << n << ", ahead " << options.ahead;
      }
  }
}

class ReaderProject : public ::testing::Test {
 protected:
  // The engines' stills, which a reader never asks for.
  mutable FrameStore stills;
  void SetUp() override {
    ASSERT_TRUE(mediatest::makeTestVideo(dir.filePath("bir.mp4"), 4, 320, 180, 25));
    ASSERT_TRUE(mediatest::makeTestVideo(dir.filePath("iki.mp4"), 6, 320, 180, 25));
    auto s = std::make_shared<EditorSnapshot>();
    s->folder = dir.path();
    s->renderer = &drawn.renderer;
    auto item = [&](const char* name, double length) {
      return EditorEdit::MediaItem{QUuid::createUuid(), dir.filePath(name), "klip", length, 320, 180, 25, true, false,
                                   std::nullopt, std::nullopt};
    };
    const auto one = item("bir.mp4", 4), two = item("iki.mp4", 6);
    s->media = {one, two};
    auto clip = [](const EditorEdit::MediaItem& media, double ds, double de, double a) {
      EditorSnapshot::Clip c;
      c.id = QUuid::createUuid();
      c.media = media.id;
      c.ds = ds, c.de = de, c.a = a, c.b = a + (de - ds);
      return c;
    };
    // The second clip from 2 s into its file, dissolving in over the first's last second.
    s->clips = {clip(one, 0, 3, 0), clip(two, 3, 6, 2)};
    s->clips[1].transition = EditorEdit::Transition{std::nullopt, 1.0, {}, {}, {}};
    s->duration = s->storyEnd = 6;
    s->fps = 25;
    snap = s;
    built = EditorPlayback::build(*snap);
    ASSERT_EQ(built.comp.videoTracks().size(), 3u) << "the clock and two media tracks";
  }
  std::shared_ptr<EditorRenderEngine> engine() const {
    return std::make_shared<EditorRenderEngine>(std::make_unique<EditorRenderer>(nullptr, snap, false), stills);
  }
  std::unique_ptr<CompositionReader> reader() const {
    return std::make_unique<CompositionReader>(built, engine(), QSize(320, 180), 25);
  }
  const editortest::DrawnEditor drawn;
  QTemporaryDir dir;
  std::shared_ptr<const EditorSnapshot> snap;
  EditorPlayback::Built built;
};

TEST_F(ReaderProject, FramesReadInOrderEqualFramesReachedByAJump) {
  // Read as the export reads: a few frames asked ahead of the one taken.
  auto ordered = reader();
  ASSERT_EQ(ordered->frameCount(), 150);
  std::vector<QByteArray> frames;
  std::deque<std::future<Result<PixelBufferRef>>> ahead;
  for (int64_t n = 0, asked = 0; n < ordered->frameCount(); ++n) {
    while (asked < ordered->frameCount() && asked <= n + 3) ahead.push_back(ordered->request(asked++));
    auto composed = ahead.front().get();
    ahead.pop_front();
    ASSERT_TRUE(composed && *composed) << "frame " << n;
    frames.push_back(digest(*composed));
  }
  for (const auto* track : built.comp.videoTracks())
    if (const TrackDecoder* decoder = ordered->decoder(track->id)) {
      EXPECT_LE(decoder->held(), TrackDecoder::kAhead + 1) << "track " << track->id;
    }
  EXPECT_NE(frames[10], frames[11]);

  // A fresh reader reaches each of these by a seek (the player's scrubbing), then reads on in order.
  auto jumping = reader();
  const std::vector<int64_t> asks = {80, 20, 21, 22, 62, 63, 64, 140, 5, 6, 149, 100, 101};
  for (int64_t n : asks) {
    auto composed = jumping->frame(n);
    ASSERT_TRUE(composed && *composed) << "frame " << n;
    EXPECT_EQ(digest(*composed), frames[size_t(n)]) << "frame " << n;
  }
}

TEST_F(ReaderProject, ClipsOfOneFileThatNeverShowTogetherShareADecoder) {
  // Three stretches of one file cut apart at pauses, as a short is: the edit
  // puts them on two tracks in turn.
  auto clip = [&](const EditorEdit::MediaItem& media, double ds, double de, double a) {
    EditorSnapshot::Clip c;
    c.id = QUuid::createUuid();
    c.media = media.id;
    c.ds = ds, c.de = de, c.a = a, c.b = a + (de - ds);
    return c;
  };
  struct Case {
    const char* what;
    std::function<void(EditorSnapshot&)> change;
    bool shared;  // the media tracks' decoder is one
  };
  const std::vector<Case> cases = {
      {"cut at pauses", [](EditorSnapshot&) {}, true},
      {"the second cut a dissolve",
       [](EditorSnapshot& s) { s.clips[2].transition = EditorEdit::Transition{std::nullopt, 0.5, {}, {}, {}}; }, false},
      {"the middle stretch from another file", [](EditorSnapshot& s) { s.clips[1].media = s.media[0].id; }, false},
  };
  for (const Case& c : cases) {
    auto s = std::make_shared<EditorSnapshot>(*snap);
    s->clips = {clip(s->media[1], 0, 1.6, 0), clip(s->media[1], 1.6, 3.2, 2.0), clip(s->media[1], 3.2, 4.8, 4.0)};
    c.change(*s);
    s->duration = s->storyEnd = 4.8;
    const EditorPlayback::Built cut = EditorPlayback::build(*s);
    auto make = [&] {
      return std::make_unique<CompositionReader>(
          cut, std::make_shared<EditorRenderEngine>(std::make_unique<EditorRenderer>(nullptr, s, false), stills), QSize(320, 180),
          25, TrackDecoder::Options{.threads = 1, .ahead = 1});
    };
    auto ordered = make();
    std::vector<QByteArray> frames;
    for (int64_t n = 0; n < ordered->frameCount(); ++n) {
      auto composed = ordered->frame(n);
      ASSERT_TRUE(composed && *composed) << c.what << ", frame " << n;
      frames.push_back(digest(*composed));
    }
    std::set<const TrackDecoder*> decoders;
    int tracks = 0;
    for (const auto* track : cut.comp.videoTracks())
      if (const TrackDecoder* decoder = ordered->decoder(track->id)) {
        ++tracks;
        decoders.insert(decoder);
      }
    ASSERT_GE(tracks, 2) << c.what << ": the clips lie on tracks in turn";
    EXPECT_EQ(decoders.size() == 1, c.shared) << c.what << ": " << decoders.size() << " decoders for " << tracks << " tracks";
    // Each cut's first frames, reached by a jump, are those of the read in order.
    auto jumping = make();
    for (int64_t n : {60, 40, 41, 90, 91, 0, 119}) {
      auto composed = jumping->frame(n);
      ASSERT_TRUE(composed && *composed) << c.what << ", frame " << n;
      EXPECT_EQ(digest(*composed), frames[size_t(n)]) << c.what << ", frame " << n;
    }
    EXPECT_NE(frames[39], frames[40]) << c.what;
  }
}

// A frame the reader hands on in the file's planes against the same frame
// composed, as a player shows them: the largest difference of one channel's
// mean over a block of 8 × 8 pixels. Two conversions of the same picture
// stay within a few levels; a missing title or caption, a crop, a turn or
// another matrix shows at tens of levels and more. A frame drawn in the
// planes (cropped, enlarged, captioned) is held against the composed one as
// the encoder gets that, in 4:2:0 too: the sharp colour edges of glyphs and
// enlarged bars end up between chroma pairs either way.
double worstBlockDifference(const PixelBuffer& decoded, const PixelBuffer& composed, bool drawnInPlanes) {
  const int w = composed.width(), h = composed.height();
  std::vector<uint8_t> shown(size_t(w) * size_t(h) * 4), drawn(shown.size());
  convertNv12ToBgra(decoded, 0, h, 0, w, shown.data(), int64_t(w) * 4);
  if (drawnInPlanes) {
    PixelBufferRef encoded = PixelBuffer::make(w, h, decoded.format(), decoded.tags());
    if (!encoded || !convertBgraToNv12(composed, *encoded, BandWorkers::shared())) return 255;
    convertNv12ToBgra(*encoded, 0, h, 0, w, drawn.data(), int64_t(w) * 4);
  } else {
    for (int y = 0; y < h; ++y) std::memcpy(drawn.data() + size_t(y) * size_t(w) * 4, composed.row(y), size_t(w) * 4);
  }
  double worst = 0;
  for (int by = 0; by + 8 <= h; by += 8)
    for (int bx = 0; bx + 8 <= w; bx += 8)
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int y = by; y < by + 8; ++y) {
          const size_t row = size_t(y) * size_t(w) * 4;
          for (int x = bx; x < bx + 8; ++x)
            sum += double(shown[row + size_t(x) * 4 + c]) - double(drawn[row + size_t(x) * 4 + c]);
        }
        worst = std::max(worst, std::abs(sum) / 64);
      }
  return worst;
}

EditorSnapshot::TitleShow titleShow(double ds, double de, double y, const char* motion = "", double motionTime = 0) {
  return titletests::titleShow(ds, de, y, "Merhaba dünya", 150, motion, motionTime);
}

void cropFirst(EditorSnapshot& s, NRect crop) {
  s.clips[0].item = EditorEdit::Clip{};
  s.clips[0].item->crop = crop;
}

TEST_F(ReaderProject, FramesOfOneWholeClipPictureComeAsDecodedAndLookAsComposed) {
  // A caption phrase while a word is said: a translucent box with a sharp
  // yellow word in it, across the lower frame as the studio's captions lie.
  titletests::StandInCaptions captions([](const std::vector<SilenceCut::Span>& words, const std::optional<QString>&,
                         const EditorEdit::CaptionStyle&) -> std::unique_ptr<EditorRendererServices::CaptionDrawer> {
    struct Drawer final : EditorRendererServices::CaptionDrawer {
      std::vector<SilenceCut::Span> words;
      std::optional<Picture> drawPhrase(double t, double w, double h) override {
        for (const auto& word : words) {
          if (t < word.start || t >= word.end) continue;
          const double x = w * (0.15 + 0.1 * (int(word.start * 10) % 3));
          return Picture::roundedRectangle(RectF(x + 7, h * 0.3 + 9, w * 0.4 + 3, h * 0.05), 0, {0.9, 0.75, 0.1, 1})
              .compositedOver(Picture::roundedRectangle(RectF(w * 0.1 + 3, h * 0.25 + 1, w * 0.8, h * 0.15), 4,
                                                        {0, 0, 0, 0.6}));
        }
        return std::nullopt;
      }
    };
    auto drawer = std::make_unique<Drawer>();
    drawer->words = words;
    return drawer;
  });
  // BT.709 files as the export passes them on; the untagged SD one is BT.601 to the decoder.
  for (const char* name : {"uc.mp4", "dort.mp4"})
    ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                              "testsrc2=size=320x180:rate=25:duration=6", "-c:v", "libx264", "-preset",
                                              "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", "-colorspace", "bt709",
                                              "-color_primaries", "bt709", "-color_trc", "bt709", dir.filePath(name)}));
  const EditorSnapshot base = [&] {
    EditorSnapshot s = *snap;
    s.media[0].path = dir.filePath("uc.mp4");
    s.media[1].path = dir.filePath("dort.mp4");
    captions.services.scenes = &drawn.scenes;
    s.renderer = &captions.services;
    return s;
  }();
  struct Case {
    const char* what;
    std::function<void(EditorSnapshot&)> change;
    // Frames composed as ever, [from, to); the dissolve's frames 63–87 always are.
    std::vector<std::pair<int64_t, int64_t>> composed;
    QSize size{320, 180};
    // The first clip's frames are drawn in the file's planes, not handed on as decoded.
    bool drawnInPlanes = false;
    // Frames drawn in the planes with titles over them, [from, to).
    std::vector<std::pair<int64_t, int64_t>> titled = {};
  };
  auto within = [](const std::vector<std::pair<int64_t, int64_t>>& ranges, int64_t n) {
    for (const auto& [from, to] : ranges)
      if (n >= from && n < to) return true;
    return false;
  };
  auto addCaptions = [](EditorSnapshot& s) {
    s.captionMedia = s.media[0].id;
    for (int i = 0; i < 8; ++i)
      s.captions.push_back({0.35 * i, 0.35 * i + 0.3, i % 2 ? QStringLiteral("merhaba") : QStringLiteral("dünya"),
                            std::nullopt, std::nullopt});
    s.captionKey = captionKey(s.captions, s.captionStyle);
  };
  auto special = [](void (*make)(EditorEdit::TitleItem&)) {
    return [make](EditorSnapshot& s) {
      EditorSnapshot::TitleShow show = titleShow(1, 2, 0.5);
      make(show.item);
      s.titles = {show};
    };
  };
  const QUuid first = base.clips[0].id;
  const std::vector<Case> cases = {
      {"two clips and a dissolve", {}, {}},
      // A plain title draws its own pixels over the picture alone, so it goes over the planes.
      {"a title from 1 s to 2 s", [](EditorSnapshot& s) { s.titles = {titleShow(1, 2, 0.5)}; }, {}, {320, 180},
       false, {{25, 50}}},
      {"a title in a box fading in and out, mid-way and fully in",
       [](EditorSnapshot& s) {
         EditorSnapshot::TitleShow show = titleShow(1, 2, 0.7, "fade", 0.5);
         show.item.background = RGBA{0.1, 0.1, 0.4, 0.6};
         s.titles = {show};
       },
       {}, {320, 180}, false, {{25, 50}}},
      {"a title growing in", [](EditorSnapshot& s) { s.titles = {titleShow(1, 2, 0.4, "grow", 0.6)}; }, {},
       {320, 180}, false, {{25, 50}}},
      {"two titles, one coming in from the left over the other",
       [](EditorSnapshot& s) { s.titles = {titleShow(0.5, 2, 0.45), titleShow(1, 2.4, 0.55, "left", 0.5)}; }, {},
       {320, 180}, false, {{12, 60}}},
      {"a title in a box under the captions of an upright crop",
       [addCaptions](EditorSnapshot& s) {
         cropFirst(s, {0.3, 0, 0.31640625, 1});
         addCaptions(s);
         EditorSnapshot::TitleShow show = titleShow(0.5, 2, 0.75, "up", 0.4);
         show.item.background = RGBA{0, 0, 0, 0.6};
         s.titles = {show};
       },
       {{75, 150}}, QSize(180, 320), true, {{12, 50}}},
      // Those that change or read the picture under them are composed; a page stays 0.8 s longer.
      {"a page from 1 s to 2 s", special([](EditorEdit::TitleItem& i) { i.page = QStringLiteral("metin"); }),
       {{25, 70}}},
      {"a chat card from 1 s to 2 s",
       special([](EditorEdit::TitleItem& i) {
         i.card = EditorEdit::Card{QStringLiteral("chat"), QStringLiteral("youtube"), QStringLiteral("Ayşe"),
                                   QStringLiteral("Selam"), QString()};
       }),
       {{25, 50}}},
      {"an adjustment from 1 s to 2 s", special([](EditorEdit::TitleItem& i) { i.adjust = QStringLiteral("warm"); }),
       {{25, 50}}},
      // A crop of the frame's shape is enlarged in the file's planes; one of
      // another shape leaves bars, and a reduction is filtered: both are composed.
      {"the first clip cropped", [](EditorSnapshot& s) { cropFirst(s, {0.25, 0.25, 0.5, 0.5}); }, {}, {320, 180}, true},
      {"the first clip cropped to another shape", [](EditorSnapshot& s) { cropFirst(s, {0.25, 0.25, 0.5, 0.4}); },
       {{0, 75}}},
      {"the first clip cropped and reduced", [](EditorSnapshot& s) { cropFirst(s, {0, 0, 0.75, 0.75}); }, {{0, 150}},
       QSize(160, 90)},
      {"the first clip cropped upright for a short, captions over it",
       [addCaptions](EditorSnapshot& s) {
         cropFirst(s, {0.3, 0, 0.31640625, 1});
         addCaptions(s);
       },
       {{75, 150}}, QSize(180, 320), true},
      {"the second clip at half opacity",
       [](EditorSnapshot& s) {
         s.clips[1].item = EditorEdit::Clip{};
         s.clips[1].item->opacity = 0.5;
       },
       {{75, 150}}},
      {"a look on the first clip",
       [first](EditorSnapshot& s) {
         EditorEdit::LookItem look;
         look.id = QUuid::createUuid();
         look.effect = "warm";
         look.clip = first;
         s.looks = {look};
       },
       {{0, 75}}},
      {"the second file turned upside down", [](EditorSnapshot& s) { s.media[1].transform = {{-1, 0, 0, -1, 0, 0}}; },
       {{75, 150}}},
      {"an overlay from 4 s to 5 s",
       [](EditorSnapshot& s) {
         EditorSnapshot::OverlayShow show;
         show.item.id = QUuid::createUuid();
         show.item.media = s.media[0].id;
         show.item.b = 1;
         show.item.frame = NRect{0.5, 0.5, 0.4, 0.4};
         show.key = QStringLiteral("ov:") + show.item.id.toString(QUuid::WithoutBraces);
         show.ds = 4, show.de = 5;
         s.overlays = {show};
       },
       {{100, 125}}},
      {"the first clip from an untagged SD file",
       [this](EditorSnapshot& s) { s.media[0].path = dir.filePath("bir.mp4"); }, {{0, 75}}},
      {"an export of another size", {}, {{0, 150}}, QSize(256, 144)},
  };
  for (const Case& c : cases) {
    auto s = std::make_shared<EditorSnapshot>(base);
    if (c.change) c.change(*s);
    const EditorPlayback::Built b = EditorPlayback::build(*s);
    auto make = [&] {
      return std::make_unique<CompositionReader>(
          b, std::make_shared<EditorRenderEngine>(std::make_unique<EditorRenderer>(nullptr, s, false), stills), c.size, 25);
    };
    auto passing = make(), composing = make();
    passing->passWholePictures([s, size = c.size](double t) { return EditorRenderer::wholePicture(*s, t, size); });
    auto composedFrame = [&](int64_t n) { return (n >= 63 && n < 88) || within(c.composed, n); };
    for (int64_t n = 0; n < passing->frameCount(); ++n) {
      auto handed = passing->frame(n), drawn = composing->frame(n);
      ASSERT_TRUE(handed && *handed && drawn && *drawn) << c.what << ", frame " << n;
      ASSERT_EQ((*handed)->format() == PixelFormat::bgra, composedFrame(n)) << c.what << ", frame " << n;
      if (composedFrame(n)) {
        EXPECT_EQ(digest(*handed), digest(*drawn)) << c.what << ", frame " << n;
      } else {
        ASSERT_EQ((*handed)->format(), PixelFormat::nv12Video) << c.what << ", frame " << n;
        // Drawn in the planes, a sharp colour edge of the synthetic picture
        // or a glyph falls a fraction of a chroma pair otherwise than the
        // BGRA road puts it: up to about ten levels, where a missing caption
        // shows at 70 and more.
        // Titles over the synthetic picture's saturated bars, which the BGRA
        // road clips where it converts them and the planes keep, and glyphs
        // in motion between chroma pairs: up to about twenty levels, where a
        // missing title shows at 150 once it is in. How closely the two
        // roads meet over a picture like a real one, the render tests say.
        const bool titled = within(c.titled, n), planes = (c.drawnInPlanes && n < 63) || titled;
        EXPECT_LE(worstBlockDifference(**handed, **drawn, planes), titled ? 24.0 : planes ? 12.0 : 6.0)
            << c.what << ", frame " << n;
      }
    }
  }
}

TEST_F(ReaderProject, ACutJustAfterAFrameTimeIsReadAsTheTimelineDrawsIt) {
  // A cut point summed from clip lengths lies a hair after frame 30's time
  // (0.4 · 3 > 1.2): the timeline still shows the first clip there, and the
  // reader must hand on that clip's picture, else the frame is composed anew
  // from a picture decoded for it alone.
  ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            "testsrc2=size=320x180:rate=25:duration=6", "-c:v", "libx264", "-preset",
                                            "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", "-colorspace", "bt709",
                                            "-color_primaries", "bt709", "-color_trc", "bt709", dir.filePath("uc.mp4")}));
  auto s = std::make_shared<EditorSnapshot>(*snap);
  s->media[0].path = dir.filePath("uc.mp4");
  const double cut = 0.4 * 3;
  ASSERT_GT(cut, 30 / 25.0);
  auto clip = [&](double ds, double de, double a) {
    EditorSnapshot::Clip c;
    c.id = QUuid::createUuid();
    c.media = s->media[0].id;
    c.ds = ds, c.de = de, c.a = a, c.b = a + (de - ds);
    return c;
  };
  s->clips = {clip(0, cut, 0), clip(cut, 3, 3)};
  s->duration = s->storyEnd = 3;
  const EditorPlayback::Built b = EditorPlayback::build(*s);
  auto make = [&] {
    return std::make_unique<CompositionReader>(
        b, std::make_shared<EditorRenderEngine>(std::make_unique<EditorRenderer>(nullptr, s, false), stills), QSize(320, 180),
        25);
  };
  auto passing = make(), composing = make();
  passing->passWholePictures([s](double t) { return EditorRenderer::wholePicture(*s, t, QSize(320, 180)); });
  for (int64_t n : {28, 29, 30, 31, 32}) {
    auto handed = passing->frame(n), drawn = composing->frame(n);
    ASSERT_TRUE(handed && *handed && drawn && *drawn) << "frame " << n;
    EXPECT_EQ((*handed)->format(), PixelFormat::nv12Video) << "frame " << n;
    EXPECT_LE(worstBlockDifference(**handed, **drawn, false), 6.0) << "frame " << n;
  }
}

TEST_F(ReaderProject, ATornDownReaderEndsEveryRequestAndItsDecoding) {
  struct Case {
    const char* what;
    int64_t from, count;
  };
  // Torn down at once, with frames asked ahead across the dissolve, and after a jump.
  const std::vector<Case> cases = {{"from the start", 0, 40}, {"across the dissolve", 60, 30}, {"after a jump", 120, 30}};
  for (const Case& c : cases) {
    std::vector<std::future<Result<PixelBufferRef>>> asked;
    {
      auto r = reader();
      for (int64_t n = c.from; n < c.from + c.count; ++n) asked.push_back(r->request(n));
    }
    for (auto& f : asked) {
      ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready) << c.what;
      const auto outcome = f.get();
      if (!outcome) {
        EXPECT_EQ(outcome.failure().status, 3) << c.what << ": only a cancel may end it";
      }
    }
  }
  // A decoder let go while it decodes ahead of the frame it handed out.
  for (int64_t n : {int64_t(0), int64_t(50)}) {
    TrackDecoder decoder([&](int64_t m) { return std::optional(TrackDecoder::Pick{dir.filePath("iki.mp4"), double(m) / 25}); });
    EXPECT_TRUE(decoder.frame(n)) << n;
  }
}

}  // namespace
}  // namespace pellavo
