/*
 * Checks that GIFs and videos used as layer and background pictures follow the renderer's clock.
 * Two short clips of plain colours are made with ffmpeg, so the colour of one pixel tells which
 * moment was drawn. The test first renders offline with exact frames, then live, where a first
 * render may come before the media is decoded, and last with placeholders on. The live part
 * depends on files that have not been loaded before.
 */
#include "engine/content/tests/ContentTestSupport.h"

#include "platform/media/tests/MediaTestFiles.h"
#include "engine/animated/AnimatedMedia.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using namespace contenttest;
using rendertest::Pixels;

// Red for 0.5 s, then blue for 0.5 s, made by the ffmpeg tool.
QString makeGif(const QTemporaryDir& dir) {
  // Returns an empty path when the tool fails, so that the test can stop with an assertion instead
  // of rendering a missing file.
  const QString path = dir.filePath(QStringLiteral("redblue.gif"));
  // Ten pictures a second for half a second gives five of each colour, and the whole loop lasts 1
  // s.
  const bool made = mediatest::runTool(
                        "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=red:s=32x18:r=10:d=0.5", "-f",
                                   "lavfi", "-i", "color=blue:s=32x18:r=10:d=0.5", "-filter_complex",
                                   "[0][1]concat=n=2:v=1", path})
                        .has_value();
  return made ? path : QString();
}

// Green for 1 s, then yellow for 1 s.
QString makeVideo(const QTemporaryDir& dir) {
  const QString path = dir.filePath(QStringLiteral("greenyellow.mp4"));
  // Full green is given as a number because ffmpeg's colour named "green" is darker than the {0,
  // 1, 0} the test expects. The 4:2:0 pixel format needs even sides, which 64 × 36 has.
  const bool made = mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                  "color=0x00ff00:s=64x36:r=10:d=1", "-f", "lavfi", "-i",
                                                  "color=0xffff00:s=64x36:r=10:d=1", "-filter_complex",
                                                  "[0][1]concat=n=2:v=1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                                  path})
                        .has_value();
  return made ? path : QString();
}

TEST(AnimatedLayers, ImageLayersAndBackgroundsMoveWithTheRenderersClock) {
  QTemporaryDir dir;
  const QString gif = makeGif(dir);
  const QString video = makeVideo(dir);
  ASSERT_FALSE(gif.isEmpty());
  ASSERT_FALSE(video.isEmpty());
  Background moving;
  moving.kind = Background::Kind::image;
  moving.imagePath = gif;
  // The video covers the left half; the GIF background shows on the right.
  const StudioScene scene = rendertest::sceneOf({rendertest::imageLayer(video, NRect{0, 0, 0.5, 1})}, moving);

  SceneRenderer renderer(servicesWith(std::make_shared<TableData>()));
  struct Probe {
    double time;
    rendertest::Pixel left, right;
  };
  // The GIF loops after 1 s and the video after 2 s. At 1.2 the GIF is 0.2 into its second round,
  // red, while the video is in its yellow half; at 2.7 the video is back at 0.7, green, and the
  // GIF is blue.
  const Probe probes[] = {
      {0.2, {0, 1, 0, 1}, {1, 0, 0, 1}},
      {0.7, {0, 1, 0, 1}, {0, 0, 1, 1}},
      {1.2, {1, 1, 0, 1}, {1, 0, 0, 1}},
      {2.7, {0, 1, 0, 1}, {0, 0, 1, 1}},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.time);
    renderer.motionClock = p.time;  // offline: exact frames
    const Picture frame = renderer.render(scene, false, 128, 72, p.time);
    const Pixels px(frame, 128, 72);
    // Points in the middle of each half, away from the edge between video and background. The
    // tolerance takes up the small colour loss of video coding.
    EXPECT_TRUE(rendertest::near(px.atTop(32, 36), p.left, 0.1f));
    EXPECT_TRUE(rendertest::near(px.atTop(96, 36), p.right, 0.1f));
    imageOf(frame, 128, 72).save(
        QDir(rendertest::outputFolder()).filePath(QStringLiteral("animated-%1.png").arg(p.time)));
  }

  // Live: the GIF shows its first picture while it loads, the video nothing
  // until its first frame is decoded; neither request waits.
  QTemporaryDir fresh;
  // New files under new paths, since AnimatedMedia is shared by the process and has already served
  // the first pair.
  const QString liveGif = makeGif(fresh);
  moving.imagePath = liveGif;
  const QString liveVideo = makeVideo(fresh);
  const StudioScene live = rendertest::sceneOf({rendertest::imageLayer(liveVideo, NRect{0, 0, 0.5, 1})}, moving);
  SceneRenderer liveRenderer(servicesWith(std::make_shared<TableData>()));
  const Pixels first(liveRenderer.render(live, false, 128, 72, 0.7), 128, 72);
  // At 0.7 s the moving GIF would be blue, so red shows that this is the still first picture.
  EXPECT_TRUE(rendertest::near(first.atTop(96, 36), {1, 0, 0, 1}, 0.1f));
  EXPECT_TRUE(rendertest::near(first.atTop(32, 36), {1, 0, 0, 1}, 0.1f));  // the background shows through
  AnimatedMedia::shared().settle();
  EXPECT_TRUE(test::waitUntil(
      [&] {
        // Each try renders again, because a frame decoded in the meantime shows up only in a new
        // picture.
        const Pixels px(liveRenderer.render(live, false, 128, 72, 0.7), 128, 72);
        return rendertest::near(px.atTop(96, 36), {0, 0, 1, 1}, 0.1f) &&
               rendertest::near(px.atTop(32, 36), {0, 1, 0, 1}, 0.1f);
      }));

  // Placeholders show a video's poster, its first frame.
  liveRenderer.placeholders = true;
  (void)liveRenderer.render(live, true, 128, 72, 1.5);
  AnimatedMedia::shared().settle();
  // The render before this one just asks for the poster, and its picture is dropped. At 1.5 s the
  // moving video would be yellow, so green proves that the poster was drawn.
  const Pixels poster(liveRenderer.render(live, true, 128, 72, 1.5), 128, 72);
  EXPECT_TRUE(rendertest::near(poster.atTop(32, 36), {0, 1, 0, 1}, 0.1f));
}

}  // namespace
}  // namespace pellavo
