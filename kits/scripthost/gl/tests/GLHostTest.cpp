/*
 * Runs the script host through whole frames and samples what comes out. A frame is begun, a script
 * draws through __gl, and ending the frame publishes a surface that readers fetch together with a
 * running count. The tests build their own ScriptHost and stop at once if it is not ok, because
 * the direct GL queries need its context to be current. Surfaces are reference counted: holding
 * one keeps its slot from being drawn into again, and several tests depend on when a reference is
 * dropped.
 */
#include "kits/scripthost/gl/tests/ScriptHostFixture.h"

#include <QDir>

#include <set>

using namespace pellavo;
using namespace pellavo::scripthost;
using pellavo::scripthost::gltest::ScriptHost;
using pellavo::scripthost::gltest::surfacePixel;

TEST(GLHost, StartsAt300By150WithNothingPublished) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(glHostWidth(s.host), 300);
  EXPECT_EQ(glHostHeight(s.host), 150);
  // Starting from -1 shows that the count is written even when there is no surface to return.
  int64_t count = -1;
  EXPECT_EQ(glHostLatestSurface(s.host, &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(glHostRendererText(s.host).contains(QLatin1Char('(')));
  // Scripts' out-of-range buffer reads are contained by the driver.
  GLint flags = 0;
  glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
  EXPECT_TRUE(flags & GL_CONTEXT_FLAG_ROBUST_ACCESS_BIT);
  glHostRelease(nullptr);  // ignored
}

TEST(GLHost, ResizeClampsAndKeepsTheLatestFrameUntilANewOneFinishes) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  // The sample limit differs between drivers, so the expected values are worked out from it at run
  // time.
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  struct Case {
    int w, h, samples;
    int wantW, wantH, wantSamples;
  };
  // Sizes are held to 1..4096, so 0 and -7 become 1 and 5000 becomes 4096. A negative sample count
  // becomes 0, and the row asking for 16 relies on a driver maximum of 16 or less.
  const Case cases[] = {{0, 0, 0, 1, 1, 0},        {5000, 5000, 0, 4096, 4096, 0}, {64, 32, 16, 64, 32, maxSamples},
                        {64, 32, -3, 64, 32, 0}, {-7, 1, 1, 1, 1, std::min(1, int(maxSamples))}};
  for (const Case& c : cases) {
    glHostResize(s.host, c.w, c.h, c.samples);
    EXPECT_EQ(s.host->width, c.wantW) << c.w;
    EXPECT_EQ(s.host->height, c.wantH) << c.h;
    EXPECT_EQ(s.host->samples, c.wantSamples) << c.samples;
  }
  glHostResize(s.host, 40, 20, 0);
  ASSERT_TRUE(s.clearFrame(1, 0, 0));
  const PixelBufferRef first = glHostLatestSurface(s.host);
  ASSERT_TRUE(first);
  // The same size again changes nothing: the frame stays latest.
  const GLuint framebuffer = s.host->drawFramebuffer;
  glHostResize(s.host, 40, 20, 0);
  // An unchanged framebuffer name shows that the drawing target was not rebuilt.
  EXPECT_EQ(s.host->drawFramebuffer, framebuffer);
  EXPECT_EQ(glHostLatestSurface(s.host), first);

  // A real change of size must not take the picture away from readers. Until a frame of 16 by 8 is
  // finished they still get the 40 wide one, so the surface size can differ from the host size for
  // a while.
  glHostResize(s.host, 16, 8, 0);
  const PixelBufferRef held = glHostLatestSurface(s.host);
  ASSERT_EQ(held, first);
  EXPECT_EQ(held->width(), 40);
  ASSERT_TRUE(s.clearFrame(0, 1, 0));
  const PixelBufferRef next = glHostLatestSurface(s.host);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->width(), 16);
  EXPECT_EQ(next->height(), 8);
  EXPECT_EQ(surfacePixel(next, 3, 3), (QList<int>{0, 255, 0, 255}));
}

TEST(GLHost, AFrameThatDrawsNothingPublishesNothing) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.clearFrame(0, 0, 1));
  int64_t before = 0;
  const PixelBufferRef latest = glHostLatestSurface(s.host, &before);
  // Ending a frame publishes only if something was drawn into the default framebuffer, and setting
  // the clear colour touches no pixels.
  glHostBeginFrame(s.host);
  s.run(QStringLiteral("__gl.clearColor(1, 1, 1, 1);"));  // state only
  EXPECT_FALSE(glHostEndFrame(s.host, 100000));
  int64_t after = 0;
  EXPECT_EQ(glHostLatestSurface(s.host, &after), latest);
  EXPECT_EQ(after, before);
  // Clearing a framebuffer of the script's own is not drawing the frame.
  glHostBeginFrame(s.host);
  // The default framebuffer is bound again before the frame ends. The drawn flag therefore has to
  // follow the target at the moment of the clear, not the binding found at the end.
  s.run(QStringLiteral("var fb = __gl.createFramebuffer(); __gl.bindFramebuffer(0x8D40, fb); __gl.clear(0x4000);"
                       "__gl.bindFramebuffer(0x8D40, 0);"));
  EXPECT_EQ(glHostFrameDrawn(s.host), 0);
  EXPECT_FALSE(glHostEndFrame(s.host, 100000));
}

TEST(GLHost, SlotsRotateAndTheCountOnlyGrows) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  std::set<int> slotIndices;
  std::set<uint64_t> serials;
  int64_t last = 0;
  for (int i = 0; i < 8; ++i) {
    // Shades run from 1/8 to 1. At i = 3 the shade is 0.5, and 127.5 may be stored as 127 or 128,
    // hence the tolerance of 1 below.
    const double shade = (i + 1) / 8.0;
    ASSERT_TRUE(s.clearFrame(shade, 0, 0)) << i;
    int64_t count = 0;
    // This reference ends with each pass of the loop, which leaves the slot free to come round
    // again.
    const PixelBufferRef latest = glHostLatestSurface(s.host, &count);
    ASSERT_TRUE(latest);
    EXPECT_GT(count, last);
    last = count;
    slotIndices.insert(s.host->latestSlot);
    serials.insert(latest->serial());
    // Surface bytes are in the order blue, green, red, alpha, so index 2 is the red that was
    // cleared.
    EXPECT_NEAR(surfacePixel(latest, 10, 10)[2], std::lround(shade * 255), 1) << i;
  }
  // Eight frames over four slots: slots repeat, serials do not.
  EXPECT_EQ(slotIndices.size(), 4u);
  EXPECT_EQ(serials.size(), 8u);  // every frame is a picture of its own for caches
  // Timer results arrive at later frame starts.
  glHostBeginFrame(s.host);
  glHostEndFrameNoPublish(s.host);
  // Waits for the GPU to finish the first frame, so that its timer result is ready when the next
  // frame start collects it.
  glFinish();
  glHostBeginFrame(s.host);
  glHostEndFrameNoPublish(s.host);
  EXPECT_GT(glHostGPUTime(s.host), 0.0);
}

TEST(GLHost, AReaderHoldingASurfaceKeepsItOutOfReuse) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  std::vector<PixelBufferRef> held;
  // Four different shades, so a slot that was overwritten would show the wrong green.
  const double shades[] = {0.2, 0.4, 0.6, 0.8};
  for (double shade : shades) {
    ASSERT_TRUE(s.clearFrame(0, shade, 0));
    held.push_back(glHostLatestSurface(s.host));
  }
  // Four readers hold every slot: the next frame has nowhere to go.
  EXPECT_FALSE(s.clearFrame(0, 0, 1));
  // The refused frame must leave the held pictures as they were: 0.2 * 255 = 51, then 102, 153 and
  // 204.
  for (size_t i = 0; i < held.size(); ++i)
    EXPECT_NEAR(surfacePixel(held[i], 5, 5)[1], std::lround(shades[i] * 255), 1) << i;
  // Letting go of the oldest frees its slot again.
  held.erase(held.begin());
  EXPECT_TRUE(s.clearFrame(0, 0, 1));
  EXPECT_EQ(surfacePixel(glHostLatestSurface(s.host), 5, 5)[0], 255);
}

TEST(GLHost, LatestSurfaceIsReadFromAnotherThread) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  // The reader makes no GL calls; it only takes the latest surface and reads its memory. Nothing
  // between here and the join may return early, as an ASSERT would, because destroying a thread
  // that is still joinable ends the process.
  std::thread reader([&] {
    while (!stop) {
      // The reference taken here keeps the slot from being drawn into while the row is read.
      if (PixelBufferRef p = glHostLatestSurface(s.host)) {
        const int alpha = p->row(0)[3];
        if (alpha == 255) ++reads;
      }
    }
  });
  // Frames go on until the reader has had one: on a small machine it may not
  // run at all during the first twenty.
  for (int i = 0; i < 20 || (reads.load() == 0 && i < 20000); ++i) s.clearFrame(i % 2, 0.5, 0);
  // The flag has to be set before the join, or the reader would loop forever.
  stop = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
}

TEST(GLHost, DrawsAWebGLTriangle) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  s.run(QStringLiteral("__gl.resize(320, 240, 4);"));
  glHostBeginFrame(s.host);
  // Each vertex is five floats, 20 bytes: position at byte 0 and colour at byte 8. The script's
  // value is the link status, or -1 if GL has an error pending, so one number covers shaders,
  // buffers and the draw.
  const double program = s.number(QStringLiteral(R"JS(
    var gl = __gl;
    function sh(type, src) { var x = gl.createShader(type); gl.shaderSource(x, src); gl.compileShader(x); return x; }
    var p = gl.createProgram();
    gl.attachShader(p, sh(0x8B31, "#version 300 es\nin vec2 pos; in vec3 col; out vec3 v; void main() { v = col; gl_Position = vec4(pos, 0.0, 1.0); }"));
    gl.attachShader(p, sh(0x8B30, "#version 300 es\nprecision mediump float; in vec3 v; out vec4 o; void main() { o = vec4(v, 1.0); }"));
    gl.linkProgram(p);
    var ok = gl.getProgramParameter(p, 0x8B82);
    var vao = gl.createVertexArray(); gl.bindVertexArray(vao);
    var b = gl.createBuffer(); gl.bindBuffer(0x8892, b);
    gl.bufferData(0x8892, new Float32Array([-0.8,-0.8, 1,0,0,  0.8,-0.8, 0,1,0,  0,0.8, 0,0,1]), 0x88E4);
    var lp = gl.getAttribLocation(p, "pos"), lc = gl.getAttribLocation(p, "col");
    gl.enableVertexAttribArray(lp); gl.vertexAttribPointer(lp, 2, 0x1406, false, 20, 0);
    gl.enableVertexAttribArray(lc); gl.vertexAttribPointer(lc, 3, 0x1406, false, 20, 8);
    gl.viewport(0, 0, 320, 240);
    gl.clearColor(0.1, 0.1, 0.15, 1); gl.clear(0x4000);
    gl.useProgram(p); gl.drawArrays(4, 0, 3);
    gl.getError() == 0 ? ok : -1;
  )JS"));
  EXPECT_EQ(program, 1) << s.errors.join(QLatin1Char('\n')).toStdString();
  ASSERT_TRUE(glHostEndFrame(s.host, 2'000'000));
  const PixelBufferRef frame = glHostLatestSurface(s.host);
  ASSERT_TRUE(frame);
  // The corner colours are pure red, green and blue, so the blended channels add up to about 255
  // anywhere inside. The background adds up to only 0.35 * 255, about 89.
  const QList<int> centre = surfacePixel(frame, 160, 130);
  EXPECT_GT(centre[0] + centre[1] + centre[2], 200);  // inside the triangle
  // Background red is 0.1 * 255, about 26.
  EXPECT_LT(surfacePixel(frame, 5, 5)[2], 40);        // the background
  // The saved picture is for looking at; a failed save does not fail the test.
  QDir().mkpath(QStringLiteral(PELLAVO_SNAPSHOT_DIR));
  gltest::surfaceImage(frame).save(QStringLiteral(PELLAVO_SNAPSHOT_DIR "/scripthost-webgl-triangle.png"));
}
