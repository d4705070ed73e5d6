/*
 * Checks how pixels travel from script arrays, pictures and canvases into textures, and from the
 * framebuffer back into arrays. Scripts do the uploads through __gl, then the C++ side asks GL
 * directly for bytes, sizes and swizzles. This works because both sides share one current context
 * and its texture bindings, so a script must leave the texture under test bound. Pixel store
 * settings also last from one script to the next, and are put back where a later upload would
 * suffer from them.
 */
#include "kits/scripthost/gl/tests/ScriptHostFixture.h"

using namespace pellavo;
using namespace pellavo::scripthost;
using pellavo::scripthost::gltest::ScriptHost;

namespace {

// RGBA bytes of level 0 of the texture the script bound to TEXTURE_2D.
std::vector<int> textureBytes(int count) {
  // GL writes the whole level however small count is, so the buffer needs room to spare. A 3 by 2
  // level takes 24 bytes even when only the first 12 are wanted.
  std::vector<uint8_t> bytes(static_cast<size_t>(count) + 64, 0);
  // This stays set in the context after the function returns.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  return std::vector<int>(bytes.begin(), bytes.begin() + count);
}

// Gives 0 when GL refuses the query. For a cube map the target has to be one of its faces.
GLint levelParameter(GLenum target, int level, GLenum pname) {
  GLint v = 0;
  glGetTexLevelParameteriv(target, level, pname, &v);
  return v;
}

// Leaves the new texture bound, which the later scripts and the helpers above rely on.
const char* kTexture = "var t = __gl.createTexture(); __gl.bindTexture(0x0DE1, t);";

}  // namespace

TEST(GlPixels, FlipAndPremultiplyOnUpload) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  s.run(QString::fromUtf8(kTexture) +
        QStringLiteral("__gl.pixelStorei(0x9240, 5);"
                       "__gl.texImage2D(0x0DE1, 0, 0x1908, 1, 2, 0, 0x1908, 0x1401, new Uint8Array([1,2,3,4, 5,6,7,8]));"));
  // A setting of 5 is stored as 1: any value but zero turns flipping on.
  EXPECT_EQ(s.host->unpackFlipY, 1);
  EXPECT_EQ(textureBytes(8), (std::vector<int>{5, 6, 7, 8, 1, 2, 3, 4}));
  // Rows of width 3 RGB are 12 bytes at alignment 4: the padding goes along.
  s.run(QStringLiteral("__gl.texImage2D(0x0DE1, 0, 0x1907, 3, 2, 0, 0x1907, 0x1401,"
                       "new Uint8Array([1,1,1, 2,2,2, 3,3,3, 0,0,0, 4,4,4, 5,5,5, 6,6,6, 0,0,0]));"));
  // The second source row comes out first. Its three pixels fill 9 bytes and the padding makes 12,
  // so a flip that moved only 9 bytes per row would shift the colours. RGB has no alpha, so it
  // reads as 255.
  EXPECT_EQ(textureBytes(12), (std::vector<int>{4, 4, 4, 255, 5, 5, 5, 255, 6, 6, 6, 255}));
  // Flipping is turned off again here, so that it cannot affect the uploads below.
  s.run(QStringLiteral("__gl.pixelStorei(0x9240, 0); __gl.pixelStorei(0x9243, 0);"));
  EXPECT_EQ(s.host->unpackFlipY, 0);
  // Desktop GL knows neither of these WebGL settings and would raise an error for them, so zero
  // shows that the host kept them to itself.
  EXPECT_EQ(s.number(QStringLiteral("__gl.getError()")), 0);

  // A picture with straight alpha, premultiplied on request.
  s.run(QStringLiteral("var px = __gl.imageFromPixels(new Uint8Array([255,255,255,128]), 1, 1, false);"
                       "__gl.texImage2DSource(0x0DE1, 0, 0x1908, 0x1908, 0x1401, px[0], true, true);"));
  // White at alpha 128 becomes 255 * 128 / 255 = 128 in each colour, while alpha itself is left
  // alone.
  EXPECT_EQ(textureBytes(4), (std::vector<int>{128, 128, 128, 128}));
  // A canvas is premultiplied; without the setting its colours come straight.
  s.run(QStringLiteral("var cv = __gl.c2dNew(2, 1);"
                       "__gl.c2dPutImageData(cv, new Uint8Array([255,0,0,128, 9,9,9,0]), 2, 1, 0, 0);"
                       "__gl.texImage2DSource(0x0DE1, 0, 0x1908, 0x1908, 0x1401, cv, false, false);"));
  // The canvas holds the red as 128 at alpha 128, and dividing the alpha out gives 255 again.
  // Where alpha is 0 the colour cannot be recovered, so the 9s come back as 0.
  EXPECT_EQ(textureBytes(8), (std::vector<int>{255, 0, 0, 128, 0, 0, 0, 0}));
  EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 2);
  // Not a picture: nothing happens.
  s.run(QStringLiteral("__gl.texImage2DSource(0x0DE1, 0, 0x1908, 0x1908, 0x1401, {}, false, false);"));
  EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 2);
}

TEST(GlPixels, LegacyFormatsAndStorageAreEmulated) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  s.run(QString::fromUtf8(kTexture) +
        QStringLiteral("__gl.texImage2D(0x0DE1, 0, 0x1909, 2, 2, 0, 0x1909, 0x1401, new Uint8Array([10, 20, 0, 0, 30, 40, 0, 0]));"));
  // Core GL has no luminance textures. The value is kept in a red channel, and the swizzle copies
  // red to all three colours and sets alpha to one.
  EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_R8);
  GLint swizzle[4] = {};
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  EXPECT_EQ(std::vector<GLint>(swizzle, swizzle + 4), (std::vector<GLint>{GL_RED, GL_RED, GL_RED, GL_ONE}));
  // The same texture is given an alpha-only picture, so the swizzle left by the luminance upload
  // has to be replaced.
  s.run(QStringLiteral("__gl.texImage2D(0x0DE1, 0, 0x1906, 1, 1, 0, 0x1906, 0x1401, new Uint8Array([200, 0, 0, 0]));"));
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  EXPECT_EQ(std::vector<GLint>(swizzle, swizzle + 4), (std::vector<GLint>{GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}));
  // Four 16-bit values make one RGBA pixel. The unsized format asked for has to become a sized
  // half-float one.
  s.run(QStringLiteral("__gl.texImage2D(0x0DE1, 0, 0x1908, 1, 1, 0, 0x1908, 0x8D61, new Uint16Array(4));"));
  EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);

  // Each level is half the one before, rounded down and never under 1: widths 5, 2, 1.
  s.run(QStringLiteral("__gl.texStorage2D(0x0DE1, 3, 0x8058, 5, 1);"));
  EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 5);
  EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 2);
  EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH), 1);
  // Level counts out of range are brought into it. Zero gives one level, so the highest index is
  // 0. A billion gives the full chain of a 4 by 4 texture (4, 2, 1), so the highest index is 2.
  s.run(QStringLiteral("var c = __gl.createTexture(); __gl.bindTexture(0x8513, c); __gl.texStorage2D(0x8513, 0, 0x8058, 64, 64);"
                       "var big = __gl.createTexture(); __gl.bindTexture(0x0DE1, big); __gl.texStorage2D(0x0DE1, 1e9, 0x8058, 4, 4);"));
  EXPECT_EQ(s.number(QStringLiteral("__gl.bindTexture(0x8513, c); __gl.getTexParameter(0x8513, 0x813D)")), 0);
  // Negative Z comes last in GL's order of faces, so its width shows that storage reached the end
  // of the cube.
  EXPECT_EQ(levelParameter(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_WIDTH), 64);
  EXPECT_EQ(s.number(QStringLiteral("__gl.bindTexture(0x0DE1, big); __gl.getTexParameter(0x0DE1, 0x813D)")), 2);
}

TEST(GlPixels, ReadsBackTheMultisampledDefaultFramebuffer) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  s.run(QStringLiteral("__gl.resize(16, 16, 4); __gl.clearColor(0, 1, 0, 1); __gl.clear(0x4000);"));
  // Without multisampling the checks below would prove nothing about resolving.
  ASSERT_GT(s.host->samples, 0);
  // GL cannot read pixels straight from a multisampled framebuffer, so the host first resolves
  // into a plain one. Index 1023 is the alpha of the last of 16 * 16 pixels.
  EXPECT_EQ(s.text(QStringLiteral("var out = new Uint8Array(16 * 16 * 4); __gl.readPixels(0, 0, 16, 16, 0x1908, 0x1401, out);"
                                  "[out[0], out[1], out[2], out[3], out[1023]].join(',')")),
            QStringLiteral("0,255,0,255,255"));
  const GLuint resolve = s.host->resolveFramebuffer;
  EXPECT_NE(resolve, 0u);
  s.run(QStringLiteral("__gl.readPixels(0, 0, 1, 1, 0x1908, 0x1401, out);"));
  // A second read uses the same resolve framebuffer instead of making another.
  EXPECT_EQ(s.host->resolveFramebuffer, resolve);
  EXPECT_EQ(s.number(QStringLiteral("__gl.getError()")), 0);
  GLint readBinding = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
  // After the read the default framebuffer must be bound for reading again, or the script's next
  // read or copy would use the resolve target.
  EXPECT_EQ(static_cast<GLuint>(readBinding), s.host->drawFramebuffer);
}

// Sizes are worked out before GL sees the array, for uploads and read-back alike. In the
// read-backs 4 by 4 pixels need 64 bytes and the array has 8, offset 9 lies past its end, and
// offset 5 leaves 3 bytes where one pixel needs 4.
TEST(GlPixels, ShortArraysAreRefused) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  s.run(QString::fromUtf8(kTexture));
  struct Case {
    const char* call;
    const char* what;
  };
  // A 4 by 4 RGBA upload needs 64 bytes, and an offset of 1 leaves 63 of them. Rows of 8 pixels
  // raise the need to 3 * 32 + 16 = 112, and two skipped rows to 2 * 16 + 64 = 96. The 3D block
  // needs 32. Cases that change a setting put it back in the same script, so the next case starts
  // from the defaults.
  const Case cases[] = {
      {"__gl.texImage2D(0x0DE1, 0, 0x1908, 4, 4, 0, 0x1908, 0x1401, new Uint8Array(63))", "one byte short"},
      {"__gl.texImage2D(0x0DE1, 0, 0x1908, 4, 4, 0, 0x1908, 0x1401, new Uint8Array(64), 1)", "short after the offset"},
      {"__gl.pixelStorei(0x0CF2, 8); __gl.texImage2D(0x0DE1, 0, 0x1908, 4, 4, 0, 0x1908, 0x1401, new Uint8Array(64));"
       "__gl.pixelStorei(0x0CF2, 0)", "rows longer than the width"},
      {"__gl.pixelStorei(0x0CF3, -5); __gl.pixelStorei(0x0CF3, 2);"
       "__gl.texImage2D(0x0DE1, 0, 0x1908, 4, 4, 0, 0x1908, 0x1401, new Uint8Array(64)); __gl.pixelStorei(0x0CF3, 0)",
       "skipped rows"},
      {"__gl.pixelStorei(0x9240, 1); __gl.texImage2D(0x0DE1, 0, 0x1908, 4, 4, 0, 0x1908, 0x1406, new Float32Array(63));"
       "__gl.pixelStorei(0x9240, 0)", "flipped floats"},
      {"__gl.texImage3D(0x806F, 0, 0x1908, 2, 2, 2, 0, 0x1908, 0x1401, new Uint8Array(31))", "a 3D block"},
  };
  for (const Case& c : cases) {
    // Every case starts from a 1 by 1 level. A refused upload leaves that width, while an accepted
    // 4 by 4 one would make it 4.
    s.run(QStringLiteral("__gl.getError(); __gl.texImage2D(0x0DE1, 0, 0x1908, 1, 1, 0, 0x1908, 0x1401, null);"));
    s.run(QString::fromUtf8(c.call));
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 1) << c.what;
  }
  // Read-back into too small an array, or past its end, writes nothing.
  EXPECT_EQ(s.text(QStringLiteral("var small = new Uint8Array(8).fill(7);"
                                  "__gl.readPixels(0, 0, 4, 4, 0x1908, 0x1401, small);"
                                  "__gl.readPixels(0, 0, 1, 1, 0x1908, 0x1401, small, 9);"
                                  "__gl.readPixels(0, 0, 1, 1, 0x1908, 0x1401, small, 5);"
                                  "Array.from(small).join(',')")),
            QStringLiteral("7,7,7,7,7,7,7,7"));
  // Refusing is silent for the script: no exception is raised.
  EXPECT_TRUE(s.errors.isEmpty());
}
