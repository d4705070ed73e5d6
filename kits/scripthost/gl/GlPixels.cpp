// The `__gl` members that move pixels: the pixel store with the WebGL unpack
// settings, texture uploads from arrays, unpack buffers and native pictures,
// texture storage built from mutable levels, and read-back (resolving the
// multisampled default framebuffer first).
//
// Every upload from an array is measured against the unpack settings first:
// a call whose array is shorter than what GL would read does nothing.

#include "kits/scripthost/gl/GlBindings.h"
#include "kits/scripthost/gl/PVPictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellavo::scripthost {

namespace {

// Each body becomes a captureless lambda, which is what lets it convert to the plain GlNative
// function pointer; state can therefore only come from `h`, `a` or the body's own locals. The
// variadic parameter lets a body contain commas outside parentheses, as in `int w, hh`.
#define GLP_FN(name, def, ...) \
  out.push_back({name, [](GLHost* h, const GlArgs& a) -> JSValueRef { (void)h; (void)a; __VA_ARGS__ }, GlDefault::def})

// GL has no pixel-store parameters for these WebGL settings, so pixelStorei must catch them before
// calling glPixelStorei.
constexpr GLenum kUnpackFlipY = 0x9240;
constexpr GLenum kUnpackPremultiplyAlpha = 0x9241;
constexpr GLenum kUnpackColorspaceConversion = 0x9243;
// The half-float extension of WebGL 1 uses a different value from GL_HALF_FLOAT; normalizeFormats
// swaps it before GL sees the type.
constexpr GLenum kHalfFloatOes = 0x8D61;
// The legacy formats WebGL keeps; core profiles have no names for them.
constexpr GLenum kLuminance = 0x1909;
constexpr GLenum kLuminanceAlpha = 0x190A;

// Counts the values per pixel, which bytesPerPixel multiplies by the size of one value. The
// default of 4 covers GL_RGBA and GL_RGBA_INTEGER, and also any format not listed here.
int formatComponents(GLenum format) {
  switch (format) {
    case GL_RED: case GL_RED_INTEGER: case GL_ALPHA: case kLuminance: case GL_DEPTH_COMPONENT: return 1;
    case GL_RG: case GL_RG_INTEGER: case kLuminanceAlpha: case GL_DEPTH_STENCIL: return 2;
    case GL_RGB: case GL_RGB_INTEGER: return 3;
    default: return 4;
  }
}

// Packed types hold a whole pixel in one value, so their size ignores the component count: GL_RGB
// with GL_UNSIGNED_SHORT_5_6_5 is 2 bytes, not 6. The other types multiply: GL_RGB with
// GL_HALF_FLOAT is 3 * 2 = 6, and GL_RGBA with GL_FLOAT takes the default, 4 * 4 = 16.
int bytesPerPixel(GLenum format, GLenum type) {
  const int c = formatComponents(format);
  switch (type) {
    case GL_UNSIGNED_SHORT_5_6_5: case GL_UNSIGNED_SHORT_4_4_4_4: case GL_UNSIGNED_SHORT_5_5_5_1: return 2;
    case GL_UNSIGNED_INT_2_10_10_10_REV: case GL_UNSIGNED_INT_24_8: case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV: return 4;
    case GL_FLOAT_32_UNSIGNED_INT_24_8_REV: return 8;
    case GL_BYTE: case GL_UNSIGNED_BYTE: return c;
    case GL_SHORT: case GL_UNSIGNED_SHORT: case GL_HALF_FLOAT: case kHalfFloatOes: return 2 * c;
    default: return 4 * c;
  }
}

// Pixel-store settings for either direction: unpackLayout fills it for uploads and packLayout for
// read-back. The initial values equal GL's own initial state, so a field left unset means "as GL
// starts".
struct Layout {
  int skipRows = 0, skipPixels = 0, rowLength = 0, alignment = 4, imageHeight = 0, skipImages = 0;
};

// Filled by position, so the order here must follow the declaration order of Layout. It reads the
// host's shadow values, which pixelStorei keeps equal to what GL accepted, and so needs no GL
// query per upload.
Layout unpackLayout(const GLHost* h) {
  return {h->unpackSkipRows, h->unpackSkipPixels, h->unpackRowLength, h->unpackAlignment, h->unpackImageHeight,
          h->unpackSkipImages};
}

// The distance in bytes from one row to the next: a row length above 0 replaces the width, and the
// result is rounded up to the alignment. Three GL_RGB byte pixels take 9 bytes, which alignment 4
// turns into 12.
double rowBytesOf(const Layout& l, int width, int bpp) {
  const double row = static_cast<double>(l.rowLength > 0 ? l.rowLength : width) * bpp;
  const int align = l.alignment > 0 ? l.alignment : 4;
  return std::ceil(row / align) * align;
}

// Bytes GL reads (or writes) for a width x height x depth block. Computed in
// doubles: any value beyond 2^53 is far beyond every array anyway.
double bytesNeeded(const Layout& l, int width, int height, int depth, GLenum format, GLenum type, bool threeD) {
  // An empty or negative size needs no bytes, so it passes the measurement whatever the array's
  // length, and the size itself is left for GL to accept or reject.
  if (width <= 0 || height <= 0 || depth <= 0) return 0;
  const int bpp = bytesPerPixel(format, type);
  const double row = rowBytesOf(l, width, bpp);
  // All rows but the last count with their padding; the last counts only up to its final pixel, as
  // GL reads no further. For 3 x 2 GL_RGB bytes at alignment 4 that is 1 * 12 + 3 * 3 = 21, not
  // 24, so a tightly sized array is not refused.
  double total = (static_cast<double>(l.skipRows) + height - 1) * row + (static_cast<double>(l.skipPixels) + width) * bpp;
  if (threeD) {
    // Images before the last count in full, with the image height replacing the height when set.
    // Two images of the 3 x 2 example need 24 + 21 = 45 bytes. The 2D calls skip this step because
    // GL ignores the image settings for them.
    const double image = (l.imageHeight > 0 ? l.imageHeight : height) * row;
    total += (static_cast<double>(l.skipImages) + depth - 1) * image;
  }
  return total;
}

// Takes the name of a binding query, such as GL_PIXEL_UNPACK_BUFFER_BINDING, not a buffer target.
// Returns 0 when no buffer is bound there.
GLint boundBuffer(GLenum binding) {
  GLint b = 0;
  glGetIntegerv(binding, &b);
  return b;
}

// Rewrites WebGL format combinations in place into ones a core profile takes. It can also change
// the swizzle of the texture bound to `target`, so that texture must already be bound. Sub-image
// calls pass a null internalFormat, as the level already has one. Callers that measure an array
// run this first; the replacement formats keep the component count, so the measured size stays the
// same.
void normalizeFormats(GLenum target, GLenum* internalFormat, GLenum& format, GLenum& type) {
  if (type == kHalfFloatOes) type = GL_HALF_FLOAT;
  if (format == GL_ALPHA || format == kLuminance || format == kLuminanceAlpha) {
    // The data is stored in red, or red and green, and the swizzle makes shaders see the old
    // layout: luminance reads as (R, R, R, 1), alpha as (0, 0, 0, R), luminance-alpha as (R, R, R,
    // G).
    GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    if (format == GL_ALPHA) {
      swizzle[0] = swizzle[1] = swizzle[2] = GL_ZERO;
      swizzle[3] = GL_RED;
    } else if (format == kLuminanceAlpha) {
      swizzle[3] = GL_GREEN;
    }
    // Uploads name a single cube face, but texture parameters belong to the whole cube map, and GL
    // rejects a face as a parameter target.
    const GLenum swizzleTarget =
        target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z ? GL_TEXTURE_CUBE_MAP : target;
    glTexParameteriv(swizzleTarget, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    const bool two = format == kLuminanceAlpha;
    format = two ? GL_RG : GL_RED;
    // Only an unsized legacy internal format is replaced, by the sized one matching the type:
    // luminance-alpha with GL_FLOAT becomes GL_RG32F. One that is already sized is kept.
    if (internalFormat &&
        (*internalFormat == GL_ALPHA || *internalFormat == kLuminance || *internalFormat == kLuminanceAlpha)) {
      if (type == GL_HALF_FLOAT)
        *internalFormat = two ? GL_RG16F : GL_R16F;
      else if (type == GL_FLOAT)
        *internalFormat = two ? GL_RG32F : GL_R32F;
      else
        *internalFormat = two ? GL_RG8 : GL_R8;
    }
    return;
  }
  if (!internalFormat) return;
  // Unsized GL_RGB and GL_RGBA would let GL choose a normalized format, which clamps values to
  // 0..1; with float data a sized float format is named instead. Byte data keeps the unsized name.
  if (*internalFormat == GL_RGB || *internalFormat == GL_RGBA) {
    const bool rgb = *internalFormat == GL_RGB;
    if (type == GL_HALF_FLOAT) *internalFormat = rgb ? GL_RGB16F : GL_RGBA16F;
    if (type == GL_FLOAT) *internalFormat = rgb ? GL_RGB32F : GL_RGBA32F;
  }
}

// The pixels of an array upload, or none (no range, or too short for what GL
// reads). `flipped` receives the row-flipped copy when the rows are turned.
const uint8_t* uploadPixels(GLHost* h, const GlArgs& a, size_t dataAt, int width, int height, int depth, GLenum format,
                            GLenum type, bool threeD, bool* refused, std::vector<uint8_t>& flipped) {
  *refused = false;
  // With no array the result is null while `refused` stays false. The texImage calls then still
  // reach GL with a null pointer, which defines the level without data, whereas the texSubImage
  // calls stop at any null.
  const script::BytesView v = a.bytes(dataAt);
  if (!v) return nullptr;
  const int64_t offset = a.i64(dataAt + 1);
  // The offset counts array elements, not bytes. One equal to the element count is allowed and
  // leaves 0 bytes available, which is enough only for an empty upload.
  if (offset < 0 || static_cast<size_t>(offset) > v.elements()) return nullptr;
  // An unpack buffer makes GL take the pointer as an offset into it.
  if (boundBuffer(GL_PIXEL_UNPACK_BUFFER_BINDING) != 0) {
    *refused = true;
    return nullptr;
  }
  // From here on everything is in bytes: offset 4 in an array of 4-byte elements starts at byte
  // 16.
  const size_t start = static_cast<size_t>(offset) * v.elementSize;
  const size_t available = v.size - start;
  const Layout l = unpackLayout(h);
  // Measured before the pointer goes to GL, because GL is never told the array's length and would
  // read past its end.
  if (bytesNeeded(l, width, height, depth, format, type, threeD) > static_cast<double>(available)) {
    *refused = true;
    return nullptr;
  }
  const uint8_t* pixels = v.data + start;
  // The pointer leads straight into the script's array here, so it must be used before any script
  // runs again. 3D uploads are not turned, and a single row has nothing to turn.
  if (threeD || !h->unpackFlipY || height < 2) return pixels;
  // Turn every row GL will read, the skipped ones included, so that the
  // unpack settings apply to the copy as they would to the original.
  const auto row = static_cast<size_t>(rowBytesOf(l, width, bytesPerPixel(format, type)));
  // `row` is the full stride with padding, so the copy keeps the layout that GL's current
  // alignment and row length describe.
  const size_t rows = static_cast<size_t>(l.skipRows) + static_cast<size_t>(height);
  flipped.assign(rows * row, 0);
  for (size_t i = 0; i < rows; ++i) {
    // Row i of the copy comes from the mirrored row of the source: with 2 rows of 12 bytes, copy
    // row 0 starts at source byte 12 and copy row 1 at byte 0.
    const size_t from = (rows - 1 - i) * row;
    // These are unsigned values, so `available - from` would wrap to a huge number if `from` lay
    // past the end.
    if (from >= available) continue;
    // The source's last row may lack its padding: of 21 available bytes, the row at byte 12 has 9,
    // not 12. The rest of that row stays zero from the assign.
    std::memcpy(flipped.data() + i * row, pixels + from, std::min(row, available - from));
  }
  // Points into the caller's vector, which must therefore live until the GL call has returned.
  return flipped.data();
}

// Pixels of a picture or canvas ready for upload as tight 4-byte rows. `pixels` points either into
// `copy` or at memory of the source, in which case `keep` holds on to the object that came with
// it. Move it, never copy it: a copied `pixels` would still point into the first object's vector.
struct SourceUpload {
  std::vector<uint8_t> copy;
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::shared_ptr<NativeObject> keep;
};

// Reads three arguments from `at`: the source, whether flags are given explicitly, and the wanted
// premultiplication. With explicit flags the rows are never turned and the pixel-store settings
// are ignored; otherwise the host's flip and premultiply settings decide. Returns none when the
// argument yields no pixels.
std::optional<SourceUpload> imageSourcePixels(const GLHost* h, const GlArgs& a, size_t at) {
  auto source = sourcePixels(a.ctx, a.at(at));
  if (!source) return std::nullopt;
  const bool explicitFlags = a.boolean(at + 1);
  const bool flip = explicitFlags ? false : h->unpackFlipY != 0;
  const bool wantPremul = explicitFlags ? a.boolean(at + 2) : h->unpackPremultiplyAlpha != 0;
  // The conversion depends on what the source already is, so at most one of these two is true, and
  // neither when source and wish agree.
  const bool premultiply = !source->premultiplied && wantPremul;
  const bool unpremultiply = source->premultiplied && !wantPremul;
  SourceUpload up;
  up.width = source->width;
  up.height = source->height;
  up.keep = source->keep;
  const int64_t tight = static_cast<int64_t>(source->width) * 4;
  // Nothing to change and no padding between rows: the source's memory is used directly, without a
  // copy. A stride above width * 4 needs the copy, since the upload runs with row length 0.
  if (!flip && !premultiply && !unpremultiply && source->stride == tight) {
    up.pixels = source->data;
    return up;
  }
  up.copy.resize(static_cast<size_t>(tight) * static_cast<size_t>(source->height));
  for (int y = 0; y < source->height; ++y) {
    // Turned sources are read from the last row up, so output row 0 is input row height - 1. The
    // offsets are 64-bit because row times stride can exceed an int.
    const uint8_t* in = source->data + static_cast<int64_t>(flip ? source->height - 1 - y : y) * source->stride;
    uint8_t* o = up.copy.data() + static_cast<int64_t>(y) * tight;
    for (int x = 0; x < source->width; ++x, in += 4, o += 4) {
      const unsigned al = in[3];
      for (int c = 0; c < 3; ++c) {
        // Both directions round to nearest. Premultiplying 200 at alpha 128 gives (25600 + 127) /
        // 255 = 100; the way back gives (25500 + 64) / 128 = 199, so a round trip may lose a step.
        // Alpha 0 gives 0 instead of dividing by zero, and a colour above its alpha is capped at
        // 255.
        if (premultiply)
          o[c] = static_cast<uint8_t>((in[c] * al + 127) / 255);
        else if (unpremultiply)
          o[c] = al == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (in[c] * 255u + al / 2) / al));
        else
          o[c] = in[c];
      }
      o[3] = static_cast<uint8_t>(al);
    }
  }
  up.pixels = up.copy.data();
  // Returned by move, and moving a vector keeps its storage, so `pixels` stays valid in the
  // caller.
  return up;
}

// Call with true before and false after an upload of picture pixels. True sets the layout those
// tight rows have and unbinds the script's unpack buffer, since GL would otherwise take the
// pointer as an offset into it. False puts the script's settings back from the shadow values;
// leaving it out would make GL and the shadow disagree in later uploads.
void unpackDefaults(const GLHost* h, bool on) {
  if (h->scriptUnpackBuffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, on ? 0 : h->scriptUnpackBuffer);
  glPixelStorei(GL_UNPACK_ALIGNMENT, on ? 4 : h->unpackAlignment);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, on ? 0 : h->unpackRowLength);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, on ? 0 : h->unpackSkipRows);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, on ? 0 : h->unpackSkipPixels);
  glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, on ? 0 : h->unpackImageHeight);
  glPixelStorei(GL_UNPACK_SKIP_IMAGES, on ? 0 : h->unpackSkipImages);
}

// Picture pixels have 4 bytes each whatever format the script named. Passing GL_RGB with them
// would make GL step 3 bytes per pixel and shear the colours; with GL_RGBA it drops the channels
// the texture does not store.
GLenum uploadFormatFor(GLenum format) {
  return format == GL_RED || format == GL_RG || format == GL_RGB ? GL_RGBA : format;
}

// A client format and type that GL accepts together with a given sized internal format.
struct StorageFormat {
  GLenum format;
  GLenum type;
};

// texStorage passes no data, yet glTexImage still checks that format and type suit the internal
// format, so each sized format needs a legal partner: integer formats need an _INTEGER format,
// depth formats a depth one. The default serves GL_RGBA8 and the other normalized four-channel
// byte formats.
StorageFormat storageFormatFor(GLenum f) {
  switch (f) {
    case GL_RGB8: case GL_SRGB8: case GL_RGB565: case GL_RGB8_SNORM: return {GL_RGB, GL_UNSIGNED_BYTE};
    case GL_R8: case GL_R8_SNORM: return {GL_RED, GL_UNSIGNED_BYTE};
    case GL_RG8: case GL_RG8_SNORM: return {GL_RG, GL_UNSIGNED_BYTE};
    case GL_R16F: return {GL_RED, GL_HALF_FLOAT};
    case GL_RG16F: return {GL_RG, GL_HALF_FLOAT};
    case GL_RGB16F: return {GL_RGB, GL_HALF_FLOAT};
    case GL_RGBA16F: return {GL_RGBA, GL_HALF_FLOAT};
    case GL_R32F: return {GL_RED, GL_FLOAT};
    case GL_RG32F: return {GL_RG, GL_FLOAT};
    case GL_RGB32F: case GL_R11F_G11F_B10F: case GL_RGB9_E5: return {GL_RGB, GL_FLOAT};
    case GL_RGBA32F: return {GL_RGBA, GL_FLOAT};
    case GL_DEPTH_COMPONENT16: return {GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT};
    case GL_DEPTH_COMPONENT24: return {GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
    case GL_DEPTH_COMPONENT32F: return {GL_DEPTH_COMPONENT, GL_FLOAT};
    case GL_DEPTH24_STENCIL8: return {GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    case GL_DEPTH32F_STENCIL8: return {GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV};
    case GL_R8I: return {GL_RED_INTEGER, GL_BYTE};
    case GL_R8UI: return {GL_RED_INTEGER, GL_UNSIGNED_BYTE};
    case GL_R16I: return {GL_RED_INTEGER, GL_SHORT};
    case GL_R16UI: return {GL_RED_INTEGER, GL_UNSIGNED_SHORT};
    case GL_R32I: return {GL_RED_INTEGER, GL_INT};
    case GL_R32UI: return {GL_RED_INTEGER, GL_UNSIGNED_INT};
    case GL_RG8I: return {GL_RG_INTEGER, GL_BYTE};
    case GL_RG8UI: return {GL_RG_INTEGER, GL_UNSIGNED_BYTE};
    case GL_RG16I: return {GL_RG_INTEGER, GL_SHORT};
    case GL_RG16UI: return {GL_RG_INTEGER, GL_UNSIGNED_SHORT};
    case GL_RG32I: return {GL_RG_INTEGER, GL_INT};
    case GL_RG32UI: return {GL_RG_INTEGER, GL_UNSIGNED_INT};
    case GL_RGB8I: return {GL_RGB_INTEGER, GL_BYTE};
    case GL_RGB8UI: return {GL_RGB_INTEGER, GL_UNSIGNED_BYTE};
    case GL_RGB16I: return {GL_RGB_INTEGER, GL_SHORT};
    case GL_RGB16UI: return {GL_RGB_INTEGER, GL_UNSIGNED_SHORT};
    case GL_RGB32I: return {GL_RGB_INTEGER, GL_INT};
    case GL_RGB32UI: return {GL_RGB_INTEGER, GL_UNSIGNED_INT};
    case GL_RGBA8I: return {GL_RGBA_INTEGER, GL_BYTE};
    case GL_RGBA8UI: return {GL_RGBA_INTEGER, GL_UNSIGNED_BYTE};
    case GL_RGBA16I: return {GL_RGBA_INTEGER, GL_SHORT};
    case GL_RGBA16UI: return {GL_RGBA_INTEGER, GL_UNSIGNED_SHORT};
    case GL_RGBA32I: return {GL_RGBA_INTEGER, GL_INT};
    case GL_RGBA32UI: return {GL_RGBA_INTEGER, GL_UNSIGNED_INT};
    case GL_RGB10_A2: return {GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV};
    case GL_RGB10_A2UI: return {GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV};
    default: return {GL_RGBA, GL_UNSIGNED_BYTE};
  }
}

// More levels than the largest side can halve into are refused by GL anyway;
// counting on would only spin.
int storageLevels(int64_t levels, int width, int height, int depth) {
  // Counts how often the largest side halves before reaching 1: 256 x 64 gives 9 levels (256, 128,
  // ... 1), so a request for 20 becomes 9. A request of 0 or less becomes 1.
  int most = 1;
  for (int side = std::max({width, height, depth, 1}); side > 1; side /= 2) ++most;
  return static_cast<int>(std::clamp<int64_t>(levels, 1, most));
}

// Emulates fixed storage by defining each level in turn with glTexImage and no data. The texture
// stays mutable as far as GL is concerned.
void texStorage(GLHost*, const GlArgs& a, bool threeD) {
  const GLenum target = a.u32(0);
  const GLenum internalFormat = a.u32(2);
  const int width = a.i32(3), height = a.i32(4), depth = threeD ? a.i32(5) : 1;
  const int levels = storageLevels(a.i64(1), width, height, depth);
  const StorageFormat sf = storageFormatFor(internalFormat);
  // With an unpack buffer bound, the null pointer below would mean offset 0 in that buffer and
  // fill the levels from it. The binding is restored after the loop.
  const GLint unpack = boundBuffer(GL_PIXEL_UNPACK_BUFFER_BINDING);
  if (unpack) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  for (int i = 0; i < levels; ++i) {
    const int w = std::max(1, width >> i), hh = std::max(1, height >> i);
    const auto fmt = static_cast<GLint>(internalFormat);
    if (threeD) {
      // Only a true 3D texture shrinks in depth; for an array texture the depth is the layer
      // count, which is the same at every level.
      const int d = target == GL_TEXTURE_3D ? std::max(1, depth >> i) : depth;
      glTexImage3D(target, i, fmt, w, hh, d, 0, sf.format, sf.type, nullptr);
    } else if (target == GL_TEXTURE_CUBE_MAP) {
      // glTexImage2D takes the faces, not the cube map itself; the six face values are
      // consecutive, so counting reaches them all.
      for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face)
        glTexImage2D(face, i, fmt, w, hh, 0, sf.format, sf.type, nullptr);
    } else {
      glTexImage2D(target, i, fmt, w, hh, 0, sf.format, sf.type, nullptr);
    }
  }
  if (unpack) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpack));
  // Limits sampling to the levels just defined. GL's initial maximum level is 1000, so a chain
  // that stops before 1 x 1 would otherwise be incomplete under mipmap filters.
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
}

// glReadPixels cannot read a multisampled framebuffer, so the host's default one is first blitted
// into a single-sampled one. Returns false, with nothing changed, when the script reads from its
// own framebuffer or the default has no samples. After true, both the read and draw bindings point
// at the resolve framebuffer, and the caller must rebind the script's targets, as readPixels does
// with glHostRebindTargets.
bool resolveDefaultFramebuffer(GLHost* h) {
  if (h->scriptReadFramebuffer != 0 || h->samples < 1) return false;
  // Made on first use and kept in the host for later reads. The script's renderbuffer binding is
  // put back at once, because the rebinding after the read is only asked for framebuffer targets
  // here.
  if (!h->resolveFramebuffer) {
    glGenFramebuffers(1, &h->resolveFramebuffer);
    glGenRenderbuffers(1, &h->resolveRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, h->resolveRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, h->width, h->height);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, h->resolveFramebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, h->resolveRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, h->scriptRenderbuffer);
  }
  // The scissor test also clips blits; left on, it would leave pixels outside the script's scissor
  // box unresolved.
  const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
  if (scissor) glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, h->drawFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, h->resolveFramebuffer);
  // Both rectangles are the same size because a multisample resolve may not scale.
  glBlitFramebuffer(0, 0, h->width, h->height, 0, 0, h->width, h->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, h->resolveFramebuffer);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  return true;
}

// Asked from GL because pixelStorei shadows only the unpack settings. The image fields keep their
// 0, as read-back is always 2D.
Layout packLayout() {
  Layout l;
  glGetIntegerv(GL_PACK_SKIP_ROWS, &l.skipRows);
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &l.skipPixels);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &l.rowLength);
  glGetIntegerv(GL_PACK_ALIGNMENT, &l.alignment);
  return l;
}

}  // namespace

// Appends this group's entries in a fixed order. The bodies use `h` without testing it: every
// entry has a real fallback rather than noHostNeeded, so a call without a current host does not
// get this far.
void glPixelFunctions(std::vector<GlFunction>& out) {
  GLP_FN("pixelStorei", undefinedValue, {
    const GLenum pname = a.u32(0);
    const GLint value = a.i32(1);
    if (pname == kUnpackFlipY) {
      // Only remembered here; uploadPixels and imageSourcePixels turn the rows themselves when
      // they next run.
      h->unpackFlipY = value != 0;
      return nullptr;
    }
    if (pname == kUnpackPremultiplyAlpha) {
      h->unpackPremultiplyAlpha = value != 0;
      return nullptr;
    }
    if (pname == kUnpackColorspaceConversion) return nullptr;
    glPixelStorei(pname, value);
    // The shadow keeps what GL took: a value GL refused (a negative skip)
    // must not change how uploads are measured.
    int* shadow = nullptr;
    switch (pname) {
      // Each unpack setting has a host field that unpackLayout measures with and unpackDefaults
      // restores from. Pack settings go to GL alone.
      case GL_UNPACK_ALIGNMENT: shadow = &h->unpackAlignment; break;
      case GL_UNPACK_ROW_LENGTH: shadow = &h->unpackRowLength; break;
      case GL_UNPACK_SKIP_ROWS: shadow = &h->unpackSkipRows; break;
      case GL_UNPACK_SKIP_PIXELS: shadow = &h->unpackSkipPixels; break;
      case GL_UNPACK_IMAGE_HEIGHT: shadow = &h->unpackImageHeight; break;
      case GL_UNPACK_SKIP_IMAGES: shadow = &h->unpackSkipImages; break;
      default: break;
    }
    if (shadow) glGetIntegerv(pname, shadow);
    return nullptr;
  });
  // The array is argument 8 and its element offset argument 9. A null pointer that was not refused
  // still defines the level, which is how scripts allocate an empty texture.
  GLP_FN("texImage2D", undefinedValue, {
    const GLenum target = a.u32(0);
    GLenum internal = a.u32(2), format = a.u32(6), type = a.u32(7);
    normalizeFormats(target, &internal, format, type);
    const int w = a.i32(3), hh = a.i32(4);
    bool refused = false;
    std::vector<uint8_t> flipped;
    const uint8_t* pixels = uploadPixels(h, a, 8, w, hh, 1, format, type, false, &refused, flipped);
    if (refused) return nullptr;
    glTexImage2D(target, a.i32(1), static_cast<GLint>(internal), w, hh, 0, format, type, pixels);
    return nullptr;
  });
  // Unlike texImage2D this stops at any null, refused or not: the level already exists, so without
  // pixels there is nothing to do.
  GLP_FN("texSubImage2D", undefinedValue, {
    GLenum format = a.u32(6), type = a.u32(7);
    normalizeFormats(a.u32(0), nullptr, format, type);
    const int w = a.i32(4), hh = a.i32(5);
    bool refused = false;
    std::vector<uint8_t> flipped;
    const uint8_t* pixels = uploadPixels(h, a, 8, w, hh, 1, format, type, false, &refused, flipped);
    if (!pixels) return nullptr;
    glTexSubImage2D(a.u32(0), a.i32(1), a.i32(2), a.i32(3), w, hh, format, type, pixels);
    return nullptr;
  });
  // The array is argument 9, its offset 10. The flip vector is only there to fill the parameter,
  // since 3D uploads are never turned.
  GLP_FN("texImage3D", undefinedValue, {
    const GLenum target = a.u32(0);
    GLenum internal = a.u32(2), format = a.u32(7), type = a.u32(8);
    normalizeFormats(target, &internal, format, type);
    const int w = a.i32(3), hh = a.i32(4), d = a.i32(5);
    bool refused = false;
    std::vector<uint8_t> unused;
    const uint8_t* pixels = uploadPixels(h, a, 9, w, hh, d, format, type, true, &refused, unused);
    if (refused) return nullptr;
    glTexImage3D(target, a.i32(1), static_cast<GLint>(internal), w, hh, d, 0, format, type, pixels);
    return nullptr;
  });
  GLP_FN("texSubImage3D", undefinedValue, {
    GLenum format = a.u32(8), type = a.u32(9);
    normalizeFormats(a.u32(0), nullptr, format, type);
    const int w = a.i32(5), hh = a.i32(6), d = a.i32(7);
    bool refused = false;
    std::vector<uint8_t> unused;
    const uint8_t* pixels = uploadPixels(h, a, 10, w, hh, d, format, type, true, &refused, unused);
    if (!pixels) return nullptr;
    glTexSubImage3D(a.u32(0), a.i32(1), a.i32(2), a.i32(3), a.i32(4), w, hh, d, format, type, pixels);
    return nullptr;
  });
  // The offset forms read from the unpack buffer; without one GL would take
  // the offset as a client address.
#define GLP_OFFSET(index) reinterpret_cast<const void*>(static_cast<intptr_t>(a.i64(index)))
  // The offset is in bytes and is not measured here: GL knows the size of its own buffer and
  // raises an error for a read past the end.
  GLP_FN("texImage2DOffset", undefinedValue, {
    if (!boundBuffer(GL_PIXEL_UNPACK_BUFFER_BINDING)) return nullptr;
    GLenum internal = a.u32(2), format = a.u32(6), type = a.u32(7);
    normalizeFormats(a.u32(0), &internal, format, type);
    glTexImage2D(a.u32(0), a.i32(1), static_cast<GLint>(internal), a.i32(3), a.i32(4), 0, format, type, GLP_OFFSET(8));
    return nullptr;
  });
  GLP_FN("texSubImage2DOffset", undefinedValue, {
    if (!boundBuffer(GL_PIXEL_UNPACK_BUFFER_BINDING)) return nullptr;
    GLenum format = a.u32(6), type = a.u32(7);
    normalizeFormats(a.u32(0), nullptr, format, type);
    glTexSubImage2D(a.u32(0), a.i32(1), a.i32(2), a.i32(3), a.i32(4), a.i32(5), format, type, GLP_OFFSET(8));
    return nullptr;
  });
  GLP_FN("texImage3DOffset", undefinedValue, {
    if (!boundBuffer(GL_PIXEL_UNPACK_BUFFER_BINDING)) return nullptr;
    GLenum internal = a.u32(2), format = a.u32(7), type = a.u32(8);
    normalizeFormats(a.u32(0), &internal, format, type);
    glTexImage3D(a.u32(0), a.i32(1), static_cast<GLint>(internal), a.i32(3), a.i32(4), a.i32(5), 0, format, type,
                 GLP_OFFSET(9));
    return nullptr;
  });
  GLP_FN("texSubImage3DOffset", undefinedValue, {
    if (!boundBuffer(GL_PIXEL_UNPACK_BUFFER_BINDING)) return nullptr;
    GLenum format = a.u32(8), type = a.u32(9);
    normalizeFormats(a.u32(0), nullptr, format, type);
    glTexSubImage3D(a.u32(0), a.i32(1), a.i32(2), a.i32(3), a.i32(4), a.i32(5), a.i32(6), a.i32(7), format, type,
                    GLP_OFFSET(10));
    return nullptr;
  });
  // The script's type only influences the internal format, for example GL_RGBA with GL_FLOAT
  // becoming GL_RGBA32F; the pixels are always sent as bytes and GL converts them. `up` stays in
  // scope across the call and so keeps the pixels alive.
  GLP_FN("texImage2DSource", undefinedValue, {
    GLenum internal = a.u32(2), format = a.u32(3), type = a.u32(4);
    normalizeFormats(a.u32(0), &internal, format, type);
    auto up = imageSourcePixels(h, a, 5);
    if (!up) return nullptr;
    unpackDefaults(h, true);
    glTexImage2D(a.u32(0), a.i32(1), static_cast<GLint>(internal), up->width, up->height, 0, uploadFormatFor(format),
                 GL_UNSIGNED_BYTE, up->pixels);
    unpackDefaults(h, false);
    return nullptr;
  });
  GLP_FN("texSubImage2DSource", undefinedValue, {
    GLenum format = a.u32(4), type = a.u32(5);
    normalizeFormats(a.u32(0), nullptr, format, type);
    auto up = imageSourcePixels(h, a, 6);
    if (!up) return nullptr;
    unpackDefaults(h, true);
    glTexSubImage2D(a.u32(0), a.i32(1), a.i32(2), a.i32(3), up->width, up->height, uploadFormatFor(format),
                    GL_UNSIGNED_BYTE, up->pixels);
    unpackDefaults(h, false);
    return nullptr;
  });
  // Writes the picture into one layer or slice, hence depth 1. The script's format and type are
  // not read; the pixels go as GL_RGBA bytes.
  GLP_FN("texSubImage3DSource", undefinedValue, {
    auto up = imageSourcePixels(h, a, 7);
    if (!up) return nullptr;
    unpackDefaults(h, true);
    glTexSubImage3D(a.u32(0), a.i32(1), a.i32(2), a.i32(3), a.i32(4), up->width, up->height, 1, GL_RGBA,
                    GL_UNSIGNED_BYTE, up->pixels);
    unpackDefaults(h, false);
    return nullptr;
  });
  GLP_FN("texStorage2D", undefinedValue, texStorage(h, a, false); return nullptr;);
  GLP_FN("texStorage3D", undefinedValue, texStorage(h, a, true); return nullptr;);
  // A number as destination is a byte offset into the pack buffer, anything else an array with an
  // element offset in argument 7. The resolve comes before the read because it changes which
  // framebuffer glReadPixels sees.
  GLP_FN("readPixels", undefinedValue, {
    const int x = a.i32(0), y = a.i32(1), w = a.i32(2), hh = a.i32(3);
    const GLenum format = a.u32(4), type = a.u32(5);
    const bool resolved = resolveDefaultFramebuffer(h);
    const JSValueRef destination = a.at(6);
    const GLint packBuffer = boundBuffer(GL_PIXEL_PACK_BUFFER_BINDING);
    if (JSValueIsNumber(a.ctx, destination)) {
      // Without a pack buffer GL would write to the offset as if it were a memory address. The
      // array branch needs the opposite, no pack buffer, or its pointer would be taken as an
      // offset.
      if (packBuffer)
        glReadPixels(x, y, w, hh, format, type, reinterpret_cast<void*>(static_cast<intptr_t>(a.i64(6))));
    } else if (const script::BytesView v = a.bytes(6); v && !packBuffer) {
      const int64_t offset = a.i64(7);
      if (offset >= 0 && static_cast<size_t>(offset) <= v.elements()) {
        const size_t start = static_cast<size_t>(offset) * v.elementSize;
        // GL writes as many bytes as the pack settings call for, regardless of the array's length,
        // so an array that is too short is left untouched.
        if (bytesNeeded(packLayout(), w, hh, 1, format, type, false) <= static_cast<double>(v.size - start))
          glReadPixels(x, y, w, hh, format, type, v.data + start);
      }
    }
    if (resolved) glHostRebindTargets(h);
    return nullptr;
  });
#undef GLP_OFFSET
  // The trailing 0 is the border, the only value a core profile accepts, so it is not taken from
  // the script.
  GLP_FN("copyTexImage2D", undefinedValue,
         glCopyTexImage2D(a.u32(0), a.i32(1), a.u32(2), a.i32(3), a.i32(4), a.i32(5), a.i32(6), 0); return nullptr;);
  GLP_FN("copyTexSubImage2D", undefinedValue,
         glCopyTexSubImage2D(a.u32(0), a.i32(1), a.i32(2), a.i32(3), a.i32(4), a.i32(5), a.i32(6), a.i32(7));
         return nullptr;);
  GLP_FN("copyTexSubImage3D", undefinedValue,
         glCopyTexSubImage3D(a.u32(0), a.i32(1), a.i32(2), a.i32(3), a.i32(4), a.i32(5), a.i32(6), a.i32(7), a.i32(8));
         return nullptr;);
}

#undef GLP_FN

}  // namespace pellavo::scripthost
