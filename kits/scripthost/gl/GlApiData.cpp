// The `__gl` members for buffers, drawing and clearing, framebuffers and
// renderbuffers, texture and sampler parameters, queries, fences, state
// queries and the host itself.

#include "kits/scripthost/gl/GlBindings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pellavo::scripthost {

namespace {

// Appends one table entry: the script name, a captureless lambda and the GlDefault that
// callGlFunction answers with when there is no current host. The body is taken as variadic
// arguments so that commas inside it do not split the macro call. Each body must return on every
// path; returning nullptr reaches the script as undefined.
#define GLD_FN(name, def, ...) \
  out.push_back({name, [](GLHost* h, const GlArgs& a) -> JSValueRef { (void)h; (void)a; __VA_ARGS__ }, GlDefault::def})

// Elements of a view from the offset argument to the length argument (or the
// end); `whole` when the call has no offset argument.
struct DataRange {
  size_t offset = 0;
  size_t length = 0;
  bool ok = false;
};

// Works in elements, not bytes, so callers multiply by elementSize. With 10 elements, offset 4 and
// no length gives 6 elements; offset 4 with length 7 is refused because only 6 remain; offset 10
// gives an accepted empty range, while offset 12 is refused. A refused range leaves ok false, and
// the callers then make no GL call.
DataRange dataRange(const GlArgs& a, const script::BytesView& v, size_t offsetAt, size_t lengthAt) {
  DataRange r;
  const size_t n = v.elements();
  if (a.count <= offsetAt) {
    r.length = n;
    r.ok = true;
    return r;
  }
  const int64_t offset = a.i64(offsetAt);
  // Must come before the cast to size_t, which would turn a negative offset into a huge one.
  if (offset < 0) return r;
  r.offset = static_cast<size_t>(offset);
  const int64_t given = a.has(lengthAt) ? a.i64(lengthAt) : 0;
  // A length of zero or less means the rest of the view, just like a missing one. The check
  // against n keeps the subtraction from wrapping when the offset lies past the end.
  r.length = given > 0 ? static_cast<size_t>(given) : (r.offset > n ? 0 : n - r.offset);
  // Compares the length with what is left rather than adding offset and length, since that sum
  // could overflow. The first test has to hold before the subtraction in the second means
  // anything.
  r.ok = r.offset <= n && r.length <= n - r.offset;
  return r;
}

// Sets frameDrawn only while the script has framebuffer 0 selected for drawing, so rendering into
// the script's own framebuffers does not count as drawing the frame. Entries that draw, clear or
// blit call it before their GL call.
void markDrawn(GLHost* h) {
  if (h->scriptDrawFramebuffer == 0) h->frameDrawn = 1;
}

// Asks GL itself instead of keeping a copy of the binding, so the answer follows whichever vertex
// array is bound at the moment of the draw call.
bool elementBufferBound() {
  GLint buffer = 0;
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &buffer);
  return buffer != 0;
}

// Attachments of the host's own drawing framebuffer are not the script's to
// change: on the default framebuffer such calls are refused, as GL refuses
// them on framebuffer 0.
bool scriptFramebufferBound(const GLHost* h, GLenum target) {
  // Only the read target looks at the read binding. GL_FRAMEBUFFER falls through to the draw
  // binding together with GL_DRAW_FRAMEBUFFER, because GL attaches to the draw framebuffer for
  // both.
  if (target == GL_READ_FRAMEBUFFER) return h->scriptReadFramebuffer != 0;
  return h->scriptDrawFramebuffer != 0;
}

// Room for every value GL may write for `pname`: the format lists can hold
// far more than the usual 16.
size_t stateValueCount(GLenum pname) {
  // Stays 0 for a pname that is not one of the three lists, which then gets the minimum of 64.
  GLint n = 0;
  if (pname == GL_COMPRESSED_TEXTURE_FORMATS) glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &n);
  if (pname == GL_PROGRAM_BINARY_FORMATS) glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &n);
  if (pname == GL_SHADER_BINARY_FORMATS) glGetIntegerv(GL_NUM_SHADER_BINARY_FORMATS, &n);
  // A list of 80 formats gives 80 and a list of 10 still gives 64. The floor also covers the 16
  // values that countArgument lets the array getters read back.
  return std::max<size_t>(64, n > 0 ? static_cast<size_t>(n) : 0);
}

// Limits how many values an array getter returns to 1 through 16: a missing argument reads as 0
// and becomes 1, and 100 becomes 16. The upper limit must stay at or below the minimum from
// stateValueCount, or the getters would read past their vectors.
size_t countArgument(const GlArgs& a, size_t at) {
  const int64_t n = a.i64(at);
  return static_cast<size_t>(std::clamp<int64_t>(n, 1, 16));
}

// Scripts hold a fence as a small number that indexes syncObjects, never as a pointer. Slot 0 is
// never handed out, so 0 can mean no fence. Numbers out of range and empty slots both give
// nullptr, which callers must check for.
GLsync syncFor(const GLHost* h, const GlArgs& a) {
  const int64_t handle = a.i64(0);
  if (handle < 1 || handle >= GLHost::kSyncHandles) return nullptr;
  return h->syncObjects[static_cast<size_t>(handle)];
}

// Picks the parameters that must be read back as floats. Through the integer getter a LOD bias of
// 0.25 would lose its fraction.
bool floatParameter(GLenum pname) {
  return pname == GL_TEXTURE_MIN_LOD || pname == GL_TEXTURE_MAX_LOD || pname == GL_TEXTURE_LOD_BIAS ||
         pname == 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY */;
}

}  // namespace

void glDataFunctions(std::vector<GlFunction>& out) {
  // 9. buffers
  GLD_FN("bufferDataSize", undefinedValue,
         glBufferData(a.u32(0), static_cast<GLsizeiptr>(a.i64(1)), nullptr, a.u32(2)); return nullptr;);
  // Takes target, view, usage, then an optional element offset and length. With no view the buffer
  // gets an empty store, whereas a refused range leaves the existing store as it was.
  GLD_FN("bufferData", undefinedValue, {
    const script::BytesView v = a.bytes(1);
    if (!v) {
      glBufferData(a.u32(0), 0, nullptr, a.u32(2));
      return nullptr;
    }
    const DataRange r = dataRange(a, v, 3, 4);
    if (!r.ok) return nullptr;
    glBufferData(a.u32(0), static_cast<GLsizeiptr>(r.length * v.elementSize), v.data + r.offset * v.elementSize, a.u32(2));
    return nullptr;
  });
  GLD_FN("bufferSubData", undefinedValue, {
    const script::BytesView v = a.bytes(2);
    if (!v) return nullptr;
    const DataRange r = dataRange(a, v, 3, 4);
    if (!r.ok) return nullptr;
    glBufferSubData(a.u32(0), static_cast<GLintptr>(a.i64(1)), static_cast<GLsizeiptr>(r.length * v.elementSize),
                    v.data + r.offset * v.elementSize);
    return nullptr;
  });
  GLD_FN("copyBufferSubData", undefinedValue,
         glCopyBufferSubData(a.u32(0), a.u32(1), static_cast<GLintptr>(a.i64(2)), static_cast<GLintptr>(a.i64(3)),
                             static_cast<GLsizeiptr>(a.i64(4)));
         return nullptr;);
  // Copies the other way from bufferSubData: GL writes straight into the memory behind the
  // script's view, so the range check is what keeps the write inside that view.
  GLD_FN("getBufferSubData", undefinedValue, {
    const script::BytesView v = a.bytes(2);
    if (!v) return nullptr;
    const DataRange r = dataRange(a, v, 3, 4);
    if (!r.ok) return nullptr;
    glGetBufferSubData(a.u32(0), static_cast<GLintptr>(a.i64(1)), static_cast<GLsizeiptr>(r.length * v.elementSize),
                       v.data + r.offset * v.elementSize);
    return nullptr;
  });
  // Reads 64-bit values because a buffer size can exceed 32 bits. The script gets a double, which
  // is exact up to 2^53.
  GLD_FN("getBufferParameter", zero, {
    GLint64 v[4] = {};
    glGetBufferParameteri64v(a.u32(0), a.u32(1), v);
    return jsNumber(a.ctx, static_cast<double>(v[0]));
  });

  // 10. drawing and clearing
  GLD_FN("clear", undefinedValue, markDrawn(h); glClear(a.u32(0)); return nullptr;);
  GLD_FN("drawArrays", undefinedValue, markDrawn(h); glDrawArrays(a.u32(0), a.i32(1), a.i32(2)); return nullptr;);
  GLD_FN("drawArraysInstanced", undefinedValue,
         markDrawn(h); glDrawArraysInstanced(a.u32(0), a.i32(1), a.i32(2), a.i32(3)); return nullptr;);
  // Without an element buffer the offset would be read as a client address.
  GLD_FN("drawElements", undefinedValue, {
    markDrawn(h);
    if (!elementBufferBound()) return nullptr;
    glDrawElements(a.u32(0), a.i32(1), a.u32(2), reinterpret_cast<const void*>(static_cast<intptr_t>(a.i64(3))));
    return nullptr;
  });
  GLD_FN("drawElementsInstanced", undefinedValue, {
    markDrawn(h);
    if (!elementBufferBound()) return nullptr;
    glDrawElementsInstanced(a.u32(0), a.i32(1), a.u32(2), reinterpret_cast<const void*>(static_cast<intptr_t>(a.i64(3))),
                            a.i32(4));
    return nullptr;
  });
  GLD_FN("drawRangeElements", undefinedValue, {
    markDrawn(h);
    if (!elementBufferBound()) return nullptr;
    glDrawRangeElements(a.u32(0), a.u32(1), a.u32(2), a.i32(3), a.u32(4),
                        reinterpret_cast<const void*>(static_cast<intptr_t>(a.i64(5))));
    return nullptr;
  });
// Defines the three clearBuffer entries that take a view. The offset counts elements, and GL reads
// four 4-byte values for GL_COLOR and one otherwise. For a Float32Array of 6 elements, offset 2
// starts at byte 8 and leaves exactly the 16 bytes a colour needs, while offset 3 leaves 12 and
// the call is dropped. The element check comes first so that subtracting start from the view's
// size cannot wrap. The frame is marked only once the arguments have passed.
#define GLD_CLEARV(name, call, type)                                                              \
  GLD_FN(name, undefinedValue, {                                                                  \
    const script::BytesView v = a.bytes(2);                                                       \
    if (!v) return nullptr;                                                                       \
    const int64_t offset = a.i64(3);                                                              \
    const GLenum buffer = a.u32(0);                                                               \
    const size_t needed = buffer == GL_COLOR ? 16 : 4;                                            \
    if (offset < 0 || static_cast<size_t>(offset) > v.elements()) return nullptr;                 \
    const size_t start = static_cast<size_t>(offset) * v.elementSize;                             \
    if (v.size - start < needed) return nullptr;                                                  \
    markDrawn(h);                                                                                 \
    call(buffer, a.i32(1), reinterpret_cast<const type*>(v.data + start));                        \
    return nullptr;                                                                               \
  })
  GLD_CLEARV("clearBufferfv", glClearBufferfv, GLfloat);
  GLD_CLEARV("clearBufferiv", glClearBufferiv, GLint);
  GLD_CLEARV("clearBufferuiv", glClearBufferuiv, GLuint);
#undef GLD_CLEARV
  // Needs no view, because depth and stencil arrive as two plain numbers.
  GLD_FN("clearBufferfi", undefinedValue,
         markDrawn(h); glClearBufferfi(a.u32(0), a.i32(1), a.f32(2), a.i32(3)); return nullptr;);
  // Counts as drawing because a blit writes to the draw framebuffer, whatever the read framebuffer
  // is.
  GLD_FN("blitFramebuffer", undefinedValue,
         markDrawn(h);
         glBlitFramebuffer(a.i32(0), a.i32(1), a.i32(2), a.i32(3), a.i32(4), a.i32(5), a.i32(6), a.i32(7), a.u32(8),
                           a.u32(9));
         return nullptr;);

  // 11. framebuffers and renderbuffers
  GLD_FN("checkFramebufferStatus", zero, return jsNumber(a.ctx, glCheckFramebufferStatus(a.u32(0))););
  GLD_FN("framebufferRenderbuffer", undefinedValue, {
    if (!scriptFramebufferBound(h, a.u32(0))) return nullptr;
    glFramebufferRenderbuffer(a.u32(0), a.u32(1), a.u32(2), a.u32(3));
    return nullptr;
  });
  GLD_FN("framebufferTexture2D", undefinedValue, {
    if (!scriptFramebufferBound(h, a.u32(0))) return nullptr;
    glFramebufferTexture2D(a.u32(0), a.u32(1), a.u32(2), a.u32(3), a.i32(4));
    return nullptr;
  });
  GLD_FN("framebufferTextureLayer", undefinedValue, {
    if (!scriptFramebufferBound(h, a.u32(0))) return nullptr;
    glFramebufferTextureLayer(a.u32(0), a.u32(1), a.u32(2), a.i32(3), a.i32(4));
    return nullptr;
  });
  // Unlike the calls that change attachments, this query is passed on even when the script has
  // framebuffer 0 bound.
  GLD_FN("getFramebufferAttachmentParameter", zero, {
    GLint v[4] = {};
    glGetFramebufferAttachmentParameteriv(a.u32(0), a.u32(1), a.u32(2), v);
    return jsNumber(a.ctx, v[0]);
  });
  // GL ES storage calls want a sized format, while WebGL scripts may pass the unsized
  // GL_DEPTH_STENCIL, so that one is replaced by its 24-bit depth, 8-bit stencil form.
  GLD_FN("renderbufferStorage", undefinedValue, {
    GLenum format = a.u32(1);
    if (format == GL_DEPTH_STENCIL) format = GL_DEPTH24_STENCIL8;
    glRenderbufferStorage(a.u32(0), format, a.i32(2), a.i32(3));
    return nullptr;
  });
  // Applies the same format replacement as renderbufferStorage and lowers the sample count to
  // GL_MAX_SAMPLES: asking for 16 where the limit is 4 gives 4. Without the cap GL would reject
  // the call and leave the renderbuffer without the new storage.
  GLD_FN("renderbufferStorageMultisample", undefinedValue, {
    GLenum format = a.u32(2);
    if (format == GL_DEPTH_STENCIL) format = GL_DEPTH24_STENCIL8;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const GLsizei samples = std::min(a.i32(1), maxSamples);
    glRenderbufferStorageMultisample(a.u32(0), samples, format, a.i32(3), a.i32(4));
    return nullptr;
  });
  GLD_FN("getRenderbufferParameter", zero, {
    GLint v[4] = {};
    glGetRenderbufferParameteriv(a.u32(0), a.u32(1), v);
    return jsNumber(a.ctx, v[0]);
  });

  // 13. texture and sampler parameters
  GLD_FN("texParameteri", undefinedValue, glTexParameteri(a.u32(0), a.u32(1), a.i32(2)); return nullptr;);
  GLD_FN("texParameterf", undefinedValue, glTexParameterf(a.u32(0), a.u32(1), a.f32(2)); return nullptr;);
  // Returns only the first value, even for parameters that have four. The float branch keeps
  // fractions for the parameters floatParameter names.
  GLD_FN("getTexParameter", zero, {
    const GLenum pname = a.u32(1);
    if (floatParameter(pname)) {
      GLfloat f[4] = {};
      glGetTexParameterfv(a.u32(0), pname, f);
      return jsNumber(a.ctx, f[0]);
    }
    GLint v[4] = {};  // colours and swizzles have four values
    glGetTexParameteriv(a.u32(0), pname, v);
    return jsNumber(a.ctx, v[0]);
  });
  GLD_FN("generateMipmap", undefinedValue, glGenerateMipmap(a.u32(0)); return nullptr;);
  GLD_FN("samplerParameteri", undefinedValue, glSamplerParameteri(a.u32(0), a.u32(1), a.i32(2)); return nullptr;);
  GLD_FN("samplerParameterf", undefinedValue, glSamplerParameterf(a.u32(0), a.u32(1), a.f32(2)); return nullptr;);
  GLD_FN("getSamplerParameter", zero, {
    const GLenum pname = a.u32(1);
    if (floatParameter(pname)) {
      GLfloat f[4] = {};
      glGetSamplerParameterfv(a.u32(0), pname, f);
      return jsNumber(a.ctx, f[0]);
    }
    GLint v[4] = {};
    glGetSamplerParameteriv(a.u32(0), pname, v);
    return jsNumber(a.ctx, v[0]);
  });

  // 14. queries
  GLD_FN("beginQuery", undefinedValue, {
    GLenum target = a.u32(0);
    if (target == GL_ANY_SAMPLES_PASSED_CONSERVATIVE) target = GL_ANY_SAMPLES_PASSED;
    glBeginQuery(target, a.u32(1));
    return nullptr;
  });
  // Must swap the target exactly as beginQuery does, since GL ends a query only under the target
  // it was begun with.
  GLD_FN("endQuery", undefinedValue, {
    GLenum target = a.u32(0);
    if (target == GL_ANY_SAMPLES_PASSED_CONSERVATIVE) target = GL_ANY_SAMPLES_PASSED;
    glEndQuery(target);
    return nullptr;
  });
  // The result is read as 64 bits so that a large count is not cut to 32, and asking for it makes
  // GL wait until it is ready. Other parameters, such as availability, fit the 32-bit getter and
  // do not wait for the result.
  GLD_FN("getQueryParameter", zero, {
    if (a.u32(1) == GL_QUERY_RESULT) {
      GLuint64 v = 0;
      glGetQueryObjectui64v(a.u32(0), GL_QUERY_RESULT, &v);
      return jsNumber(a.ctx, static_cast<double>(v));
    }
    GLuint v = 0;
    glGetQueryObjectuiv(a.u32(0), a.u32(1), &v);
    return jsNumber(a.ctx, v);
  });

  // 15. fences
  GLD_FN("fenceSync", zero, {
    for (size_t i = 1; i < GLHost::kSyncHandles; ++i) {
      // The lowest free slot wins: with 1 and 2 in use, the new fence gets 3. When no slot is free
      // the loop ends without creating a fence and the script receives 0.
      if (h->syncObjects[i]) continue;
      h->syncObjects[i] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
      // If GL fails to create the fence the slot stays null, so it is still free and the script
      // gets 0.
      return jsNumber(a.ctx, h->syncObjects[i] ? static_cast<double>(i) : 0.0);
    }
    return jsNumber(a.ctx, 0);
  });
  // The slot is cleared after the delete so that the number stops resolving in syncFor and
  // fenceSync can hand it out again. A script that keeps an old number may therefore find a newer
  // fence behind it.
  GLD_FN("deleteSync", undefinedValue, {
    GLsync s = syncFor(h, a);
    if (!s) return nullptr;
    glDeleteSync(s);
    h->syncObjects[static_cast<size_t>(a.i64(0))] = nullptr;
    return nullptr;
  });
  // The timeout is in nanoseconds and is held between 0 and 5 ms, so a script cannot block its
  // thread for long in one call; longer waits have to be made by calling again. Any nonzero second
  // argument asks for a flush.
  GLD_FN("clientWaitSync", waitFailed, {
    GLsync s = syncFor(h, a);
    if (!s) return jsNumber(a.ctx, GL_WAIT_FAILED);
    const double ns = std::clamp(a.number(2), 0.0, 5'000'000.0);
    const GLenum status = glClientWaitSync(s, a.u32(1) ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, static_cast<GLuint64>(ns));
    return jsNumber(a.ctx, status);
  });
  // Makes the GL server wait rather than the calling thread. GL accepts only zero flags and
  // GL_TIMEOUT_IGNORED here, so further script arguments are not read.
  GLD_FN("waitSync", undefinedValue, {
    GLsync s = syncFor(h, a);
    if (s) glWaitSync(s, 0, GL_TIMEOUT_IGNORED);
    return nullptr;
  });
  GLD_FN("getSyncParameter", zero, {
    GLsync s = syncFor(h, a);
    if (!s) return jsNumber(a.ctx, 0);
    GLint v = 0;
    glGetSynciv(s, a.u32(1), 1, nullptr, &v);
    return jsNumber(a.ctx, v);
  });
  // Answers from the slot table alone and does not ask GL.
  GLD_FN("isSync", falseValue, return jsBool(a.ctx, syncFor(h, a) != nullptr););

  // 16. queries of state
  GLD_FN("getInt", zero, {
    std::vector<GLint> v(stateValueCount(a.u32(0)), 0);
    glGetIntegerv(a.u32(0), v.data());
    return jsNumber(a.ctx, v[0]);
  });
  // Large values lose precision above 2^53, where a double no longer holds every integer.
  GLD_FN("getInt64", zero, {
    std::vector<GLint64> v(stateValueCount(a.u32(0)), 0);
    glGetInteger64v(a.u32(0), v.data());
    return jsNumber(a.ctx, static_cast<double>(v[0]));
  });
  GLD_FN("getFloat", zero, {
    std::vector<GLfloat> v(stateValueCount(a.u32(0)), 0);
    glGetFloatv(a.u32(0), v.data());
    return jsNumber(a.ctx, v[0]);
  });
  GLD_FN("getBool", falseValue, {
    std::vector<GLboolean> v(stateValueCount(a.u32(0)), 0);
    glGetBooleanv(a.u32(0), v.data());
    return jsBool(a.ctx, v[0] != 0);
  });
  // The state is first read into a vector large enough for all that GL may write, then the
  // requested 1 to 16 values are copied out. The malloc block is handed to typedArrayOver as the
  // array's storage, so it must not be freed or reused here.
  GLD_FN("getInts", nullValue, {
    std::vector<GLint> v(stateValueCount(a.u32(0)), 0);
    glGetIntegerv(a.u32(0), v.data());
    const size_t n = countArgument(a, 1);
    void* bytes = std::malloc(n * 4);
    if (!bytes) return jsNull(a.ctx);
    std::memcpy(bytes, v.data(), n * 4);
    return script::typedArrayOver(a.ctx, kJSTypedArrayTypeInt32Array, bytes, n * 4);
  });
  GLD_FN("getFloats", nullValue, {
    std::vector<GLfloat> v(stateValueCount(a.u32(0)), 0);
    glGetFloatv(a.u32(0), v.data());
    const size_t n = countArgument(a, 1);
    void* bytes = std::malloc(n * 4);
    if (!bytes) return jsNull(a.ctx);
    std::memcpy(bytes, v.data(), n * 4);
    return script::typedArrayOver(a.ctx, kJSTypedArrayTypeFloat32Array, bytes, n * 4);
  });
  // Builds an ordinary array of script booleans, since no typed array holds true and false.
  GLD_FN("getBools", nullValue, {
    std::vector<GLboolean> v(stateValueCount(a.u32(0)), 0);
    glGetBooleanv(a.u32(0), v.data());
    const size_t n = countArgument(a, 1);
    std::vector<JSValueRef> list;
    for (size_t i = 0; i < n; ++i) list.push_back(jsBool(a.ctx, v[i] != 0));
    return jsArray(a.ctx, list);
  });
  // Reads the indexed state as 64 bits, which suits buffer offsets and sizes, and returns the
  // first value.
  GLD_FN("getIndexed", zero, {
    GLint64 v[16] = {};
    glGetInteger64i_v(a.u32(0), a.u32(1), v);
    return jsNumber(a.ctx, static_cast<double>(v[0]));
  });
  // GL returns null for a name it does not know, and the script then gets an empty string.
  GLD_FN("getString", emptyString, {
    const auto* s = reinterpret_cast<const char*>(glGetString(a.u32(0)));
    return jsStringFromUTF8(a.ctx, s ? s : "");
  });
  // Walks the extensions by index and compares whole names, so a name that is merely the start of
  // a longer one does not match.
  GLD_FN("hasExtension", falseValue, {
    const std::string name = a.utf8(0);
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
      const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
      if (e && name == e) return jsBool(a.ctx, true);
    }
    return jsBool(a.ctx, false);
  });

  // 17. host
  GLD_FN("resize", undefinedValue, glHostResize(h, a.i32(0), a.i32(1), a.i32(2)); return nullptr;);
  // Returns width and height as a two-element array, or null when there is no current host.
  GLD_FN("drawingSize", nullValue, return jsNumberArray(a.ctx, {double(h->width), double(h->height)}););
  // The only entry here that runs without a host, so h may be null and its body must not use it.
  GLD_FN("noop", noHostNeeded, return nullptr;);
}

#undef GLD_FN

}  // namespace pellavo::scripthost
