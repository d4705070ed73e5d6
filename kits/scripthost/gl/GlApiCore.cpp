// The `__gl` members for bindings, fixed-function state, object life,
// shaders and programs, uniform blocks, transform feedback, uniform values
// and vertex attributes. GL objects are plain numbers; GL reports what it
// rejects through getError. Arrays are used in place, and no call reads past
// the end of the script's array.

#include "kits/scripthost/gl/GlBindings.h"
#include "platform/script/ScriptVM.h"

#include <cstdlib>
#include <cstring>

namespace pellavo::scripthost {

namespace {

// Appends one table entry: the script-visible name, a function made from the remaining arguments,
// and a GlDefault. The body is variadic so that commas between its GL arguments do not split it.
// The lambda captures nothing, so a body can use only h, a and what is global; the two void casts
// silence warnings in bodies that use neither.
#define GLC_FN(name, def, ...) \
  out.push_back({name, [](GLHost* h, const GlArgs& a) -> JSValueRef { (void)h; (void)a; __VA_ARGS__ }, GlDefault::def})

// offset and length (elements of the view) of an array argument at `dataAt`,
// by the rule shared by uniforms and buffers: without an offset argument the
// whole view, else from the offset to the given length or the end.
struct ElementRange {
  // Both numbers count elements of the view, not bytes; uniformArray multiplies the offset by the
  // element size before using it.
  size_t offset = 0;
  size_t length = 0;
  // False until the range has been checked, so an early return hands back a refusal.
  bool ok = false;
};

// For a view of 10 elements, an offset of 4 without a length gives the 6 elements from 4 to the
// end. An offset of 4 with a length of 8 is refused, because only 6 remain, and so is an offset of
// 11. Callers must test ok before they use the numbers.
ElementRange elementRange(const GlArgs& a, const script::BytesView& v, size_t dataAt) {
  ElementRange r;
  const size_t n = v.elements();
  // The offset would be argument dataAt + 1, so fewer than dataAt + 2 arguments means that none
  // was given.
  if (a.count < dataAt + 2) {
    r.length = n;
    r.ok = true;
    return r;
  }
  const int64_t offset = a.i64(dataAt + 1);
  if (offset < 0) return r;  // a negative offset would point before the array
  r.offset = static_cast<size_t>(offset);
  // A missing length, a length of 0 and a negative one all mean the rest of the view.
  const int64_t given = a.has(dataAt + 2) ? a.i64(dataAt + 2) : 0;
  if (given > 0)
    r.length = static_cast<size_t>(given);
  else
    r.length = r.offset > n ? 0 : n - r.offset;
  // The offset is tested first. The sizes are unsigned, so n - r.offset would wrap to a huge
  // number for an offset past the end and let any length through.
  r.ok = r.offset <= n && r.length <= n - r.offset;
  return r;
}

// Calls `call(location, count, pointer)` for a uniform array of `k`
// components per value, when the view holds every byte GL will read
// (4 bytes per component, whatever the view's element type).
template <typename Call>
void uniformArray(const GlArgs& a, size_t dataAt, int k, Call call) {
  // A missing or unusable view ends the call here, before anything reaches GL.
  const script::BytesView v = a.bytes(dataAt);
  if (!v) return;
  const ElementRange r = elementRange(a, v, dataAt);
  // Fewer elements than one whole value needs leaves nothing to set.
  if (!r.ok || r.length < static_cast<size_t>(k)) return;
  // Rounds down, so 10 elements for a four-component uniform make 2 values and the last 2 elements
  // are not used.
  const size_t values = r.length / static_cast<size_t>(k);
  const size_t start = r.offset * v.elementSize;
  // The range was checked in elements, but GL reads 4 bytes per component. A 16-element byte view
  // with k = 4 makes 4 values, for which GL would read 64 bytes where the view has 16, so the call
  // is dropped. The multiplication covers whole values only, not the unused rest.
  if (values * static_cast<size_t>(k) * 4 > v.size - start) return;
  call(a.i32(0), static_cast<GLsizei>(values), v.data + start);
}

// Translates the script's framebuffer 0 into the host's drawing framebuffer. Other names pass
// through unchanged.
GLuint defaultFramebufferFor(const GLHost* h, GLuint fb) { return fb ? fb : h->drawFramebuffer; }

// The callers zero the name buffer before they ask GL. A name that is still empty therefore means
// that GL wrote nothing, as for an index out of range, and the script gets null instead of an
// object with made-up values.
JSValueRef activeInfoObject(JSContextRef ctx, const char* name, GLint size, GLenum type) {
  if (!name[0]) return JSValueMakeNull(ctx);
  JSObjectRef o = JSObjectMake(ctx, nullptr, nullptr);
  script::setProperty(ctx, o, "name", jsStringFromUTF8(ctx, name));
  script::setProperty(ctx, o, "size", JSValueMakeNumber(ctx, size));
  script::setProperty(ctx, o, "type", JSValueMakeNumber(ctx, type));
  return o;
}

// Serves shaders and programs alike through the two GL functions passed in. GL's length counts the
// terminating zero, and is 0 when there is no log. The extra byte keeps the buffer non-empty in
// that case, so the fetch has room for a terminator and the result is an empty string.
template <typename Query, typename Fetch>
JSValueRef infoLog(JSContextRef ctx, GLuint object, Query query, Fetch fetch) {
  GLint length = 0;
  query(object, GL_INFO_LOG_LENGTH, &length);
  if (length < 0) length = 0;
  std::string log(static_cast<size_t>(length) + 1, '\0');
  fetch(object, length + 1, nullptr, log.data());
  return jsStringFromUTF8(ctx, log.c_str());
}

// Fits the glGen functions, which share this signature. The name starts as 0, so a call that fails
// to write one reports 0, which GL never hands out as an object name.
GLuint createName(void (*gen)(GLsizei, GLuint*)) {
  GLuint name = 0;
  gen(1, &name);
  return name;
}

}  // namespace

// Appends the entries to out and calls no GL itself; the GL calls run later, when an entry is
// invoked with its host. Plain entries convert their arguments and pass them straight on. The
// others record bindings in the host, translate object 0, or check memory before GL sees a
// pointer. The recorded framebuffer and renderbuffer names are what glHostRebindTargets binds
// again after the host's own work, so each entry that changes those bindings must keep the record
// in step.
void glCoreFunctions(std::vector<GlFunction>& out) {
  // 1. bindings
  GLC_FN("bindFramebuffer", undefinedValue, {
    const GLenum target = a.u32(0);
    const GLuint fb = a.u32(1);
    if (target == GL_READ_FRAMEBUFFER || target == GL_FRAMEBUFFER) h->scriptReadFramebuffer = fb;
    if (target == GL_DRAW_FRAMEBUFFER || target == GL_FRAMEBUFFER) h->scriptDrawFramebuffer = fb;
    glBindFramebuffer(target, defaultFramebufferFor(h, fb));
    return nullptr;
  });
  // Recorded because glHostResize binds renderbuffers of its own and glHostRebindTargets has to
  // bring the script's back.
  GLC_FN("bindRenderbuffer", undefinedValue, {
    h->scriptRenderbuffer = a.u32(1);
    glBindRenderbuffer(a.u32(0), a.u32(1));
    return nullptr;
  });
  // Of the buffer targets only the unpack buffer is recorded; deleteBuffer clears the record
  // again.
  GLC_FN("bindBuffer", undefinedValue, {
    if (a.u32(0) == GL_PIXEL_UNPACK_BUFFER) h->scriptUnpackBuffer = a.u32(1);
    glBindBuffer(a.u32(0), a.u32(1));
    return nullptr;
  });
  GLC_FN("bindBufferBase", undefinedValue, glBindBufferBase(a.u32(0), a.u32(1), a.u32(2)); return nullptr;);
  // Offset and size are read as 64-bit numbers because GLintptr and GLsizeiptr are pointer-sized;
  // a 32-bit read could not carry values of 2 GiB and above.
  GLC_FN("bindBufferRange", undefinedValue,
         glBindBufferRange(a.u32(0), a.u32(1), a.u32(2), static_cast<GLintptr>(a.i64(3)),
                           static_cast<GLsizeiptr>(a.i64(4)));
         return nullptr;);
  // Array 0 becomes the array made in glHostCreate. A core-profile context has no usable vertex
  // array 0, so attribute calls made after binding the real 0 would fail.
  GLC_FN("bindVertexArray", undefinedValue, {
    const GLuint array = a.u32(0);
    glBindVertexArray(array ? array : h->defaultVertexArray);
    return nullptr;
  });
  GLC_FN("bindTexture", undefinedValue, glBindTexture(a.u32(0), a.u32(1)); return nullptr;);
  GLC_FN("bindSampler", undefinedValue, glBindSampler(a.u32(0), a.u32(1)); return nullptr;);
  GLC_FN("bindTransformFeedback", undefinedValue, glBindTransformFeedback(a.u32(0), a.u32(1)); return nullptr;);
  GLC_FN("activeTexture", undefinedValue, glActiveTexture(a.u32(0)); return nullptr;);

  // 2. fixed-function state
  GLC_FN("blendColor", undefinedValue, glBlendColor(a.f32(0), a.f32(1), a.f32(2), a.f32(3)); return nullptr;);
  GLC_FN("blendEquation", undefinedValue, glBlendEquation(a.u32(0)); return nullptr;);
  GLC_FN("blendEquationSeparate", undefinedValue, glBlendEquationSeparate(a.u32(0), a.u32(1)); return nullptr;);
  GLC_FN("blendFunc", undefinedValue, glBlendFunc(a.u32(0), a.u32(1)); return nullptr;);
  GLC_FN("blendFuncSeparate", undefinedValue,
         glBlendFuncSeparate(a.u32(0), a.u32(1), a.u32(2), a.u32(3)); return nullptr;);
  GLC_FN("clearColor", undefinedValue, glClearColor(a.f32(0), a.f32(1), a.f32(2), a.f32(3)); return nullptr;);
  // Read as a double, the type that desktop glClearDepth takes, so no precision is lost on the
  // way; depthRange does the same.
  GLC_FN("clearDepth", undefinedValue, glClearDepth(a.number(0)); return nullptr;);
  GLC_FN("clearStencil", undefinedValue, glClearStencil(a.i32(0)); return nullptr;);
  GLC_FN("colorMask", undefinedValue,
         glColorMask(a.boolean(0), a.boolean(1), a.boolean(2), a.boolean(3)); return nullptr;);
  GLC_FN("cullFace", undefinedValue, glCullFace(a.u32(0)); return nullptr;);
  GLC_FN("depthFunc", undefinedValue, glDepthFunc(a.u32(0)); return nullptr;);
  GLC_FN("depthMask", undefinedValue, glDepthMask(a.boolean(0)); return nullptr;);
  GLC_FN("depthRange", undefinedValue, glDepthRange(a.number(0), a.number(1)); return nullptr;);
  GLC_FN("enable", undefinedValue, glEnable(a.u32(0)); return nullptr;);
  GLC_FN("disable", undefinedValue, glDisable(a.u32(0)); return nullptr;);
  GLC_FN("isEnabled", falseValue, return jsBool(a.ctx, glIsEnabled(a.u32(0)) == GL_TRUE););
  GLC_FN("frontFace", undefinedValue, glFrontFace(a.u32(0)); return nullptr;);
  // Only the derivative hint is passed on. The mipmap hint that WebGL scripts may also set is not
  // part of core-profile GL, and forwarding it would leave an error for getError to report.
  GLC_FN("hint", undefinedValue, {
    if (a.u32(0) == GL_FRAGMENT_SHADER_DERIVATIVE_HINT) glHint(a.u32(0), a.u32(1));
    return nullptr;
  });
  // The script's width is ignored and 1 is set instead. Forward-compatible core contexts reject
  // wider lines with an error, and WebGL does not promise scripts more than 1.
  GLC_FN("lineWidth", undefinedValue, glLineWidth(1.0f); return nullptr;);
  GLC_FN("polygonOffset", undefinedValue, glPolygonOffset(a.f32(0), a.f32(1)); return nullptr;);
  GLC_FN("sampleCoverage", undefinedValue, glSampleCoverage(a.f32(0), a.boolean(1)); return nullptr;);
  GLC_FN("scissor", undefinedValue, glScissor(a.i32(0), a.i32(1), a.i32(2), a.i32(3)); return nullptr;);
  GLC_FN("viewport", undefinedValue, glViewport(a.i32(0), a.i32(1), a.i32(2), a.i32(3)); return nullptr;);
  GLC_FN("stencilFunc", undefinedValue, glStencilFunc(a.u32(0), a.i32(1), a.u32(2)); return nullptr;);
  GLC_FN("stencilFuncSeparate", undefinedValue,
         glStencilFuncSeparate(a.u32(0), a.u32(1), a.i32(2), a.u32(3)); return nullptr;);
  GLC_FN("stencilMask", undefinedValue, glStencilMask(a.u32(0)); return nullptr;);
  GLC_FN("stencilMaskSeparate", undefinedValue, glStencilMaskSeparate(a.u32(0), a.u32(1)); return nullptr;);
  GLC_FN("stencilOp", undefinedValue, glStencilOp(a.u32(0), a.u32(1), a.u32(2)); return nullptr;);
  GLC_FN("stencilOpSeparate", undefinedValue,
         glStencilOpSeparate(a.u32(0), a.u32(1), a.u32(2), a.u32(3)); return nullptr;);
  GLC_FN("finish", undefinedValue, glFinish(); return nullptr;);
  GLC_FN("flush", undefinedValue, glFlush(); return nullptr;);
  // Reading an error also clears it in GL, so two calls in a row normally do not report the same
  // one twice.
  GLC_FN("getError", zero, return jsNumber(a.ctx, glGetError()););
  // The limit passed to numbers and the size of the buffers array must stay equal, because the
  // loop writes one entry for each number in the list without a check of its own.
  GLC_FN("drawBuffers", undefinedValue, {
    const std::vector<double> list = a.numbers(0, 16);
    GLenum buffers[16] = {};
    for (size_t i = 0; i < list.size(); ++i) {
      GLenum b = glUnsigned(list[i]);
      // The script's default framebuffer is an ordinary framebuffer object whose colour sits on
      // attachment 0, and GL rejects GL_BACK for such objects. The translation applies only while
      // the script has its framebuffer 0 bound for drawing; with its own object bound, GL_BACK
      // goes through and GL reports the error.
      if (b == GL_BACK && h->scriptDrawFramebuffer == 0) b = GL_COLOR_ATTACHMENT0;
      buffers[i] = b;
    }
    glDrawBuffers(static_cast<GLsizei>(list.size()), buffers);
    return nullptr;
  });
  // Follows the rule of drawBuffers, but looks at the framebuffer bound for reading, which can
  // differ from the one for drawing. Without an argument the source is GL_NONE.
  GLC_FN("readBuffer", undefinedValue, {
    GLenum source = a.has(0) ? a.u32(0) : GL_NONE;
    if (source == GL_BACK && h->scriptReadFramebuffer == 0) source = GL_COLOR_ATTACHMENT0;
    glReadBuffer(source);
    return nullptr;
  });

  // 3. object life
  GLC_FN("createBuffer", zero, return jsNumber(a.ctx, createName(glGenBuffers)););
  GLC_FN("createFramebuffer", zero, return jsNumber(a.ctx, createName(glGenFramebuffers)););
  GLC_FN("createRenderbuffer", zero, return jsNumber(a.ctx, createName(glGenRenderbuffers)););
  GLC_FN("createTexture", zero, return jsNumber(a.ctx, createName(glGenTextures)););
  GLC_FN("createQuery", zero, return jsNumber(a.ctx, createName(glGenQueries)););
  GLC_FN("createSampler", zero, return jsNumber(a.ctx, createName(glGenSamplers)););
  GLC_FN("createTransformFeedback", zero, return jsNumber(a.ctx, createName(glGenTransformFeedbacks)););
  GLC_FN("createVertexArray", zero, return jsNumber(a.ctx, createName(glGenVertexArrays)););
  GLC_FN("createProgram", zero, return jsNumber(a.ctx, glCreateProgram()););
  GLC_FN("createShader", zero, return jsNumber(a.ctx, glCreateShader(a.u32(0))););
  // GL drops the binding of a deleted buffer in the current context, so the recorded unpack buffer
  // must go back to 0 with it. A record left behind would name a buffer that no longer exists.
  GLC_FN("deleteBuffer", undefinedValue, {
    const GLuint n = a.u32(0);
    if (n) glDeleteBuffers(1, &n);
    if (n && n == h->scriptUnpackBuffer) h->scriptUnpackBuffer = 0;
    return nullptr;
  });
  // Deleting a bound framebuffer makes GL fall back to its real framebuffer 0, which is not the
  // one the script draws in. The records are therefore set to 0 first, and glHostRebindTargets
  // then binds drawFramebuffer. If framebuffer 7 is bound for reading only, only the read record
  // changes, and the draw binding is set again to what it was.
  GLC_FN("deleteFramebuffer", undefinedValue, {
    const GLuint n = a.u32(0);
    if (!n) return nullptr;
    const bool rebind = n == h->scriptDrawFramebuffer || n == h->scriptReadFramebuffer;
    if (n == h->scriptDrawFramebuffer) h->scriptDrawFramebuffer = 0;
    if (n == h->scriptReadFramebuffer) h->scriptReadFramebuffer = 0;
    glDeleteFramebuffers(1, &n);
    if (rebind) glHostRebindTargets(h);
    return nullptr;
  });
  // Needs no rebinding, unlike deleteFramebuffer: GL falls back to renderbuffer 0, which is just
  // what the cleared record says.
  GLC_FN("deleteRenderbuffer", undefinedValue, {
    const GLuint n = a.u32(0);
    if (!n) return nullptr;
    if (n == h->scriptRenderbuffer) h->scriptRenderbuffer = 0;
    glDeleteRenderbuffers(1, &n);
    return nullptr;
  });
  GLC_FN("deleteTexture", undefinedValue, const GLuint n = a.u32(0); if (n) glDeleteTextures(1, &n); return nullptr;);
  GLC_FN("deleteQuery", undefinedValue, {
    const GLuint n = a.u32(0);
    // The host's frame timers are not the script's to delete.
    for (GLuint t : h->timerQueries)
      if (n == t) return nullptr;
    if (n) glDeleteQueries(1, &n);
    return nullptr;
  });
  GLC_FN("deleteSampler", undefinedValue, const GLuint n = a.u32(0); if (n) glDeleteSamplers(1, &n); return nullptr;);
  GLC_FN("deleteTransformFeedback", undefinedValue,
         const GLuint n = a.u32(0); if (n) glDeleteTransformFeedbacks(1, &n); return nullptr;);
  GLC_FN("deleteVertexArray", undefinedValue, {
    const GLuint n = a.u32(0);
    if (n && n != h->defaultVertexArray) glDeleteVertexArrays(1, &n);
    return nullptr;
  });
  GLC_FN("deleteProgram", undefinedValue, if (a.u32(0)) glDeleteProgram(a.u32(0)); return nullptr;);
  GLC_FN("deleteShader", undefinedValue, if (a.u32(0)) glDeleteShader(a.u32(0)); return nullptr;);
  // GL answers false for a name that was generated but never bound, so isBuffer right after
  // createBuffer is false. The test for 0 saves the GL call; the entries below follow the same
  // pattern.
  GLC_FN("isBuffer", falseValue, return jsBool(a.ctx, a.u32(0) && glIsBuffer(a.u32(0))););
  GLC_FN("isFramebuffer", falseValue, return jsBool(a.ctx, a.u32(0) && glIsFramebuffer(a.u32(0))););
  GLC_FN("isRenderbuffer", falseValue, return jsBool(a.ctx, a.u32(0) && glIsRenderbuffer(a.u32(0))););
  GLC_FN("isTexture", falseValue, return jsBool(a.ctx, a.u32(0) && glIsTexture(a.u32(0))););
  GLC_FN("isQuery", falseValue, return jsBool(a.ctx, a.u32(0) && glIsQuery(a.u32(0))););
  GLC_FN("isSampler", falseValue, return jsBool(a.ctx, a.u32(0) && glIsSampler(a.u32(0))););
  GLC_FN("isTransformFeedback", falseValue, return jsBool(a.ctx, a.u32(0) && glIsTransformFeedback(a.u32(0))););
  GLC_FN("isVertexArray", falseValue, return jsBool(a.ctx, a.u32(0) && glIsVertexArray(a.u32(0))););
  GLC_FN("isProgram", falseValue, return jsBool(a.ctx, a.u32(0) && glIsProgram(a.u32(0))););
  GLC_FN("isShader", falseValue, return jsBool(a.ctx, a.u32(0) && glIsShader(a.u32(0))););

  // 4. shaders and programs
  GLC_FN("shaderSource", undefinedValue, {
    const std::string source = a.utf8(1);
    const GLchar* text = source.c_str();
    const auto length = static_cast<GLint>(source.size());
    glShaderSource(a.u32(0), 1, &text, &length);
    return nullptr;
  });
  GLC_FN("compileShader", undefinedValue, glCompileShader(a.u32(0)); return nullptr;);
  GLC_FN("linkProgram", undefinedValue, glLinkProgram(a.u32(0)); return nullptr;);
  GLC_FN("useProgram", undefinedValue, glUseProgram(a.u32(0)); return nullptr;);
  GLC_FN("validateProgram", undefinedValue, glValidateProgram(a.u32(0)); return nullptr;);
  GLC_FN("attachShader", undefinedValue, glAttachShader(a.u32(0), a.u32(1)); return nullptr;);
  GLC_FN("detachShader", undefinedValue, glDetachShader(a.u32(0), a.u32(1)); return nullptr;);
  // Takes effect at the next linkProgram, so it has to be called before linking. The temporary
  // string lives until the end of the full expression, long enough for GL to copy the name.
  GLC_FN("bindAttribLocation", undefinedValue,
         glBindAttribLocation(a.u32(0), a.u32(1), a.utf8(2).c_str()); return nullptr;);
  // Status values come back as numbers too: a successful compile gives 1, a failed one 0. The
  // value starts at 0, so a query that GL rejects also returns 0.
  GLC_FN("getShaderParameter", zero, {
    GLint v[4] = {};
    glGetShaderiv(a.u32(0), a.u32(1), v);
    return jsNumber(a.ctx, v[0]);
  });
  GLC_FN("getProgramParameter", zero, {
    GLint v[4] = {};  // the work-group size has three values
    glGetProgramiv(a.u32(0), a.u32(1), v);
    return jsNumber(a.ctx, v[0]);
  });
  GLC_FN("getShaderInfoLog", emptyString, return infoLog(a.ctx, a.u32(0), glGetShaderiv, glGetShaderInfoLog););
  GLC_FN("getProgramInfoLog", emptyString, return infoLog(a.ctx, a.u32(0), glGetProgramiv, glGetProgramInfoLog););
  // Names longer than 511 bytes are cut, since the buffer has to hold the terminating zero as
  // well.
  GLC_FN("getActiveAttrib", nullValue, {
    char name[512] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveAttrib(a.u32(0), a.u32(1), sizeof name, nullptr, &size, &type, name);
    return activeInfoObject(a.ctx, name, size, type);
  });
  GLC_FN("getActiveUniform", nullValue, {
    char name[512] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(a.u32(0), a.u32(1), sizeof name, nullptr, &size, &type, name);
    return activeInfoObject(a.ctx, name, size, type);
  });
  // GL returns -1 for a name that is not an active attribute of the linked program. For uniforms
  // the -1 can be passed on to the uniform calls, which GL then ignores without an error.
  GLC_FN("getAttribLocation", minusOne, return jsNumber(a.ctx, glGetAttribLocation(a.u32(0), a.utf8(1).c_str())););
  GLC_FN("getUniformLocation", minusOne, return jsNumber(a.ctx, glGetUniformLocation(a.u32(0), a.utf8(1).c_str())););
  GLC_FN("getFragDataLocation", minusOne, return jsNumber(a.ctx, glGetFragDataLocation(a.u32(0), a.utf8(1).c_str())););

  // 5. uniform blocks
  GLC_FN("getUniformBlockIndex", invalidIndex,
         return jsNumber(a.ctx, glGetUniformBlockIndex(a.u32(0), a.utf8(1).c_str())););
  GLC_FN("uniformBlockBinding", undefinedValue, glUniformBlockBinding(a.u32(0), a.u32(1), a.u32(2)); return nullptr;);
  GLC_FN("getActiveUniformBlockName", nullValue, {
    char name[512] = {};
    glGetActiveUniformBlockName(a.u32(0), a.u32(1), sizeof name, nullptr, name);
    return name[0] ? jsStringFromUTF8(a.ctx, name) : jsNull(a.ctx);
  });
  // The type of the result depends on the parameter asked for: a Uint32Array for the uniform
  // indices, a boolean for the two shader references and a number for the rest.
  GLC_FN("getActiveUniformBlockParameter", zero, {
    const GLuint program = a.u32(0), block = a.u32(1);
    const GLenum pname = a.u32(2);
    if (pname == GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES) {
      // The number of indices is asked for first, because GL writes that many values without being
      // told the size of the buffer.
      GLint n = 0;
      glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &n);
      if (n < 0) n = 0;
      // One element more than needed, so that a block without uniforms still gets a real
      // allocation. With 3 indices, 16 bytes are reserved and the array shows 12. The memory comes
      // from the heap because the typed array is made over it and goes on being used after this
      // function returns; a local vector would be gone by then.
      auto* indices = static_cast<GLint*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(GLint)));
      if (!indices) return jsNull(a.ctx);
      if (n > 0) glGetActiveUniformBlockiv(program, block, pname, indices);
      return script::typedArrayOver(a.ctx, kJSTypedArrayTypeUint32Array, indices, static_cast<size_t>(n) * 4);
    }
    GLint v = 0;
    glGetActiveUniformBlockiv(program, block, pname, &v);
    if (pname == GL_UNIFORM_BLOCK_REFERENCED_BY_VERTEX_SHADER || pname == GL_UNIFORM_BLOCK_REFERENCED_BY_FRAGMENT_SHADER)
      return jsBool(a.ctx, v != 0);
    return jsNumber(a.ctx, v);
  });
  // GL fills one value per index, all for the same parameter, and the result keeps the order of
  // the script's list. The values start at 0, which is what the script sees if GL rejects the
  // call. The spare element is never returned.
  GLC_FN("getActiveUniforms", nullValue, {
    const std::vector<double> list = a.numbers(1, 1024);
    std::vector<GLuint> indices;
    for (double d : list) indices.push_back(glUnsigned(d));
    std::vector<GLint> values(indices.size() + 1, 0);
    const GLenum pname = a.u32(2);
    if (!indices.empty())
      glGetActiveUniformsiv(a.u32(0), static_cast<GLsizei>(indices.size()), indices.data(), pname, values.data());
    std::vector<JSValueRef> result;
    for (size_t i = 0; i < indices.size(); ++i)
      result.push_back(pname == GL_UNIFORM_IS_ROW_MAJOR ? jsBool(a.ctx, values[i] != 0) : jsNumber(a.ctx, values[i]));
    return jsArray(a.ctx, result);
  });
  // The pointers refer to the strings in names, so that list must stay alive and unchanged until
  // GL has been called. GL gives 0xFFFFFFFF for an unknown name, which reaches the script as
  // 4294967295; a double holds every 32-bit value exactly. The spare element at the end is left
  // out of the result.
  GLC_FN("getUniformIndices", nullValue, {
    const auto names = a.strings(1, 256);
    if (!names) return jsNull(a.ctx);
    std::vector<const GLchar*> pointers;
    for (const std::string& s : *names) pointers.push_back(s.c_str());
    std::vector<GLuint> indices(pointers.size() + 1, 0);
    if (!pointers.empty())
      glGetUniformIndices(a.u32(0), static_cast<GLsizei>(pointers.size()), pointers.data(), indices.data());
    std::vector<double> result(indices.begin(), indices.begin() + static_cast<ptrdiff_t>(pointers.size()));
    return jsNumberArray(a.ctx, result);
  });

  // 6. transform feedback
  GLC_FN("transformFeedbackVaryings", undefinedValue, {
    const auto names = a.strings(1, 64);
    if (!names) return nullptr;
    std::vector<const GLchar*> pointers;
    for (const std::string& s : *names) pointers.push_back(s.c_str());
    glTransformFeedbackVaryings(a.u32(0), static_cast<GLsizei>(pointers.size()), pointers.data(), a.u32(2));
    return nullptr;
  });
  // Describes the varyings recorded by the program's last link, so names passed to
  // transformFeedbackVaryings appear here only after linkProgram.
  GLC_FN("getTransformFeedbackVarying", nullValue, {
    char name[512] = {};
    GLsizei size = 0;
    GLenum type = 0;
    glGetTransformFeedbackVarying(a.u32(0), a.u32(1), sizeof name, nullptr, &size, &type, name);
    return activeInfoObject(a.ctx, name, size, type);
  });
  GLC_FN("beginTransformFeedback", undefinedValue, glBeginTransformFeedback(a.u32(0)); return nullptr;);
  GLC_FN("endTransformFeedback", undefinedValue, glEndTransformFeedback(); return nullptr;);
  GLC_FN("pauseTransformFeedback", undefinedValue, glPauseTransformFeedback(); return nullptr;);
  GLC_FN("resumeTransformFeedback", undefinedValue, glResumeTransformFeedback(); return nullptr;);

  // 7. uniform values
  GLC_FN("uniform1f", undefinedValue, glUniform1f(a.i32(0), a.f32(1)); return nullptr;);
  // Like the other uniform calls, this sets the value in the program currently in use, not in one
  // named by an argument, so useProgram has to come first.
  GLC_FN("uniform2f", undefinedValue, glUniform2f(a.i32(0), a.f32(1), a.f32(2)); return nullptr;);
  GLC_FN("uniform3f", undefinedValue, glUniform3f(a.i32(0), a.f32(1), a.f32(2), a.f32(3)); return nullptr;);
  GLC_FN("uniform4f", undefinedValue, glUniform4f(a.i32(0), a.f32(1), a.f32(2), a.f32(3), a.f32(4)); return nullptr;);
  GLC_FN("uniform1i", undefinedValue, glUniform1i(a.i32(0), a.i32(1)); return nullptr;);
  GLC_FN("uniform2i", undefinedValue, glUniform2i(a.i32(0), a.i32(1), a.i32(2)); return nullptr;);
  GLC_FN("uniform3i", undefinedValue, glUniform3i(a.i32(0), a.i32(1), a.i32(2), a.i32(3)); return nullptr;);
  GLC_FN("uniform4i", undefinedValue, glUniform4i(a.i32(0), a.i32(1), a.i32(2), a.i32(3), a.i32(4)); return nullptr;);
  GLC_FN("uniform1ui", undefinedValue, glUniform1ui(a.i32(0), a.u32(1)); return nullptr;);
  GLC_FN("uniform2ui", undefinedValue, glUniform2ui(a.i32(0), a.u32(1), a.u32(2)); return nullptr;);
  GLC_FN("uniform3ui", undefinedValue, glUniform3ui(a.i32(0), a.u32(1), a.u32(2), a.u32(3)); return nullptr;);
  GLC_FN("uniform4ui", undefinedValue,
         glUniform4ui(a.i32(0), a.u32(1), a.u32(2), a.u32(3), a.u32(4)); return nullptr;);
// Makes the entry for a vector uniform of k components. The data is argument 1, after the
// location. Since k decides how many bytes uniformArray checks, it must match the component count
// of the GL function named beside it; a smaller k would let GL read past the array.
#define GLC_VEC(name, k, call, type)                                                                           \
  GLC_FN(name, undefinedValue, uniformArray(a, 1, k, [](GLint l, GLsizei n, const uint8_t* p) {                 \
           call(l, n, reinterpret_cast<const type*>(p));                                                       \
         });                                                                                                    \
         return nullptr;)
  GLC_VEC("uniform1fv", 1, glUniform1fv, GLfloat);
  GLC_VEC("uniform2fv", 2, glUniform2fv, GLfloat);
  GLC_VEC("uniform3fv", 3, glUniform3fv, GLfloat);
  GLC_VEC("uniform4fv", 4, glUniform4fv, GLfloat);
  GLC_VEC("uniform1iv", 1, glUniform1iv, GLint);
  GLC_VEC("uniform2iv", 2, glUniform2iv, GLint);
  GLC_VEC("uniform3iv", 3, glUniform3iv, GLint);
  GLC_VEC("uniform4iv", 4, glUniform4iv, GLint);
  GLC_VEC("uniform1uiv", 1, glUniform1uiv, GLuint);
  GLC_VEC("uniform2uiv", 2, glUniform2uiv, GLuint);
  GLC_VEC("uniform3uiv", 3, glUniform3uiv, GLuint);
  GLC_VEC("uniform4uiv", 4, glUniform4uiv, GLuint);
#undef GLC_VEC
// The matrix form has the transpose flag at argument 1, which moves the data to argument 2 and its
// optional offset and length to 3 and 4. Here k is the number of floats in one matrix, so 32
// floats for uniformMatrix4fv set 2 matrices.
#define GLC_MAT(name, k, call)                                                                          \
  GLC_FN(name, undefinedValue, {                                                                        \
    const GLboolean transpose = a.boolean(1);                                                           \
    uniformArray(a, 2, k, [transpose](GLint l, GLsizei n, const uint8_t* p) {                           \
      call(l, n, transpose, reinterpret_cast<const GLfloat*>(p));                                       \
    });                                                                                                 \
    return nullptr;                                                                                     \
  })
  GLC_MAT("uniformMatrix2fv", 4, glUniformMatrix2fv);
  GLC_MAT("uniformMatrix3fv", 9, glUniformMatrix3fv);
  GLC_MAT("uniformMatrix4fv", 16, glUniformMatrix4fv);
  // GL names columns before rows: 2x3 is 2 columns of 3 rows and 3x2 the reverse. Both take 6
  // floats, so the size check cannot tell them apart and only the GL function differs.
  GLC_MAT("uniformMatrix2x3fv", 6, glUniformMatrix2x3fv);
  GLC_MAT("uniformMatrix3x2fv", 6, glUniformMatrix3x2fv);
  GLC_MAT("uniformMatrix2x4fv", 8, glUniformMatrix2x4fv);
  GLC_MAT("uniformMatrix4x2fv", 8, glUniformMatrix4x2fv);
  GLC_MAT("uniformMatrix3x4fv", 12, glUniformMatrix3x4fv);
  GLC_MAT("uniformMatrix4x3fv", 12, glUniformMatrix4x3fv);
#undef GLC_MAT

  // 8. vertex attributes
  GLC_FN("enableVertexAttribArray", undefinedValue, glEnableVertexAttribArray(a.u32(0)); return nullptr;);
  GLC_FN("disableVertexAttribArray", undefinedValue, glDisableVertexAttribArray(a.u32(0)); return nullptr;);
  // Without an array buffer the offset would be taken as a client address,
  // which the draw would then read: such a call is refused.
  GLC_FN("vertexAttribPointer", undefinedValue, {
    GLint buffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    if (!buffer) return nullptr;
    glVertexAttribPointer(a.u32(0), a.i32(1), a.u32(2), a.boolean(3), a.i32(4),
                          reinterpret_cast<const void*>(static_cast<intptr_t>(a.i64(5))));
    return nullptr;
  });
  // Refuses calls without an array buffer for the same reason as vertexAttribPointer. It has no
  // normalized flag, because the integers reach the shader unconverted, so stride and offset sit
  // one argument earlier.
  GLC_FN("vertexAttribIPointer", undefinedValue, {
    GLint buffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    if (!buffer) return nullptr;
    glVertexAttribIPointer(a.u32(0), a.i32(1), a.u32(2), a.i32(3),
                           reinterpret_cast<const void*>(static_cast<intptr_t>(a.i64(4))));
    return nullptr;
  });
  GLC_FN("vertexAttribDivisor", undefinedValue, glVertexAttribDivisor(a.u32(0), a.u32(1)); return nullptr;);
  GLC_FN("vertexAttrib1f", undefinedValue, glVertexAttrib1f(a.u32(0), a.f32(1)); return nullptr;);
  GLC_FN("vertexAttrib2f", undefinedValue, glVertexAttrib2f(a.u32(0), a.f32(1), a.f32(2)); return nullptr;);
  GLC_FN("vertexAttrib3f", undefinedValue, glVertexAttrib3f(a.u32(0), a.f32(1), a.f32(2), a.f32(3)); return nullptr;);
  GLC_FN("vertexAttrib4f", undefinedValue,
         glVertexAttrib4f(a.u32(0), a.f32(1), a.f32(2), a.f32(3), a.f32(4)); return nullptr;);
  GLC_FN("vertexAttribI4i", undefinedValue,
         glVertexAttribI4i(a.u32(0), a.i32(1), a.i32(2), a.i32(3), a.i32(4)); return nullptr;);
  GLC_FN("vertexAttribI4ui", undefinedValue,
         glVertexAttribI4ui(a.u32(0), a.u32(1), a.u32(2), a.u32(3), a.u32(4)); return nullptr;);
  GLC_FN("getVertexAttrib", zero, {
    if (a.u32(1) == GL_CURRENT_VERTEX_ATTRIB) {
      // The current value is four floats, so it goes back as an array instead of a number. As with
      // the uniform block indices, it is put on the heap because the typed array is made over this
      // memory.
      auto* v = static_cast<GLfloat*>(std::calloc(4, sizeof(GLfloat)));
      if (!v) return jsNull(a.ctx);
      glGetVertexAttribfv(a.u32(0), GL_CURRENT_VERTEX_ATTRIB, v);
      // The length is in bytes: 4 floats of 4 bytes each.
      return script::typedArrayOver(a.ctx, kJSTypedArrayTypeFloat32Array, v, 16);
    }
    GLint v[4] = {};
    glGetVertexAttribiv(a.u32(0), a.u32(1), v);
    return jsNumber(a.ctx, v[0]);
  });
  // GL keeps the attribute's byte offset as a pointer, the form in which vertexAttribPointer
  // passed it in. Turning it back into a number reverses that cast, so an attribute set up with
  // offset 12 reports 12.
  GLC_FN("getVertexAttribOffset", zero, {
    void* pointer = nullptr;
    glGetVertexAttribPointerv(a.u32(0), a.u32(1), &pointer);
    return jsNumber(a.ctx, static_cast<double>(reinterpret_cast<uintptr_t>(pointer)));
  });
}

#undef GLC_FN

}  // namespace pellavo::scripthost
