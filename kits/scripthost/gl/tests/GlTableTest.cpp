/*
 * Checks the functions on __gl as a script sees them: the values they return, the calls the host
 * changes or drops on the way to GL, and the defaults given when no host is current. Small scripts
 * are run and their last value is brought back as a number, text or flag, and some results are
 * compared with GL's own state. Variables declared by one script stay visible to the next one on
 * the same ScriptHost, so the order of the scripts within a test matters.
 */
#include "kits/scripthost/gl/tests/ScriptHostFixture.h"


using namespace pellavo;
using namespace pellavo::scripthost;
using pellavo::scripthost::gltest::ScriptHost;

namespace {

// A program with uniform arrays of each width, to see what each call set.
const char* kUniformProgram = R"JS(
  var gl = __gl;
  function sh(type, src) { var x = gl.createShader(type); gl.shaderSource(x, src); gl.compileShader(x); return x; }
  var p = gl.createProgram();
  gl.attachShader(p, sh(0x8B31, "#version 300 es\nuniform float u1[2]; uniform vec2 u2[3]; uniform vec3 u3[3]; uniform vec4 u4;\n"
    + "out float k; void main() { k = u1[0] + u1[1] + u2[0].x + u2[1].y + u2[2].x + u3[0].x + u3[1].z + u3[2].y + u4.w; gl_Position = vec4(0.0); }"));
  gl.attachShader(p, sh(0x8B30, "#version 300 es\nprecision mediump float; in float k; out vec4 o; void main() { o = vec4(k); }"));
  gl.linkProgram(p);
  gl.useProgram(p);
  function loc(n) { return gl.getUniformLocation(p, n); }
)JS";

// The count must be at least the number of components in the uniform, since GL writes the whole
// vector: 3 for a vec3. The -1 filling tells a value GL never wrote from a real 0.
std::vector<float> uniformValues(GLuint program, const char* name, int count) {
  std::vector<float> v(static_cast<size_t>(count), -1);
  glGetUniformfv(program, glGetUniformLocation(program, name), v.data());
  return v;
}

}  // namespace

TEST(GlTable, ObjectsBindingsAndTheDrawnFlag) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  const double a = s.number(QStringLiteral("__gl.createBuffer()"));
  const double b = s.number(QStringLiteral("__gl.createBuffer()"));
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_NE(a, b);
  // Zero names no object: it is not a buffer, and deleting it is ignored without an error.
  EXPECT_FALSE(s.flag(QStringLiteral("__gl.isBuffer(0)")));
  s.run(QStringLiteral("__gl.deleteBuffer(0); __gl.deleteFramebuffer(0);"));
  EXPECT_EQ(s.number(QStringLiteral("__gl.getError()")), 0);
  // __gl can be reached by name but does not show up when a script lists the keys of the global
  // object.
  EXPECT_FALSE(s.flag(QStringLiteral("Object.keys(this).indexOf('__gl') >= 0")));
  // 221 WebGL members, 3 picture, 2 text, 13 Canvas 2D and 3 font functions.
  EXPECT_EQ(s.number(QStringLiteral("Object.keys(__gl).length")), 242);
  EXPECT_EQ(s.text(QStringLiteral("typeof __gl.texImage2D")), QStringLiteral("function"));

  // To a script, framebuffer 0 means the canvas. The host draws that into a framebuffer object of
  // its own, so the binding GL reports is that object.
  s.run(QStringLiteral("__gl.bindFramebuffer(0x8D40, 0)"));
  GLint drawBinding = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
  EXPECT_EQ(static_cast<GLuint>(drawBinding), s.host->drawFramebuffer);
  glHostBeginFrame(s.host);
  s.run(QStringLiteral("var fb = __gl.createFramebuffer(); __gl.bindFramebuffer(0x8D40, fb); __gl.clear(0x4000);"));
  EXPECT_EQ(glHostFrameDrawn(s.host), 0);
  // Deleting the bound framebuffer puts the default one back.
  s.run(QStringLiteral("__gl.deleteFramebuffer(fb);"));
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
  EXPECT_EQ(static_cast<GLuint>(drawBinding), s.host->drawFramebuffer);
  // With the default framebuffer back in place, the same clear now counts as drawing the frame.
  s.run(QStringLiteral("__gl.clear(0x4000);"));
  EXPECT_EQ(glHostFrameDrawn(s.host), 1);
  glHostEndFrameNoPublish(s.host);

  // The host's framebuffer is an object with colour attachments, where GL does not accept the back
  // buffer. The name has to be turned into attachment 0.
  s.run(QStringLiteral("__gl.drawBuffers([0x0405]);"));  // GL_BACK
  GLint drawBuffer = 0;
  glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
  EXPECT_EQ(drawBuffer, GL_COLOR_ATTACHMENT0);
  // Older errors are drained first, so that the zero below speaks for hint alone.
  s.run(QStringLiteral("while (__gl.getError()) {} __gl.hint(0x0C52, 0x1102);"));  // not the derivative hint: no call
  EXPECT_EQ(s.number(QStringLiteral("__gl.getError()")), 0);
  // A typed array at a byte offset is read from its own first byte.
  EXPECT_EQ(s.text(QStringLiteral(
                "var raw = new Uint8Array(32); for (var i = 0; i < 32; ++i) raw[i] = i;"
                "var buf = __gl.createBuffer(); __gl.bindBuffer(0x8892, buf);"
                "__gl.bufferData(0x8892, new Uint8Array(raw.buffer, 16, 4), 0x88E4);"
                "var back = new Uint8Array(4); __gl.getBufferSubData(0x8892, 0, back); Array.from(back).join(',')")),
            QStringLiteral("16,17,18,19"));
}

TEST(GlTable, UniformArraysCountValuesAndStayInsideTheArray) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  // The number a script holds for a program is the GL name itself, so the C++ side can query the
  // same program.
  const auto program = static_cast<GLuint>(s.number(QString::fromUtf8(kUniformProgram) + QStringLiteral("p")));
  ASSERT_GT(program, 0u);
  struct Case {
    const char* call;
    const char* name;
    int count;
    std::vector<float> want;
  };
  // The rows share one program and run in order. Uniforms are 0 after linking, so a wanted 0 means
  // that no earlier call got through; u1 stays 0 until the last row writes 8. Offsets and lengths
  // count array elements, not bytes.
  const std::vector<Case> cases = {
      // 7 elements: two vec3, the seventh dropped
      {"__gl.uniform3fv(loc('u3'), new Float32Array([1,2,3,4,5,6,7]))", "u3[0]", 3, {1, 2, 3}},
      {"", "u3[1]", 3, {4, 5, 6}},
      {"", "u3[2]", 3, {0, 0, 0}},
      // 3 elements are no vec4: nothing
      {"__gl.uniform4fv(loc('u4'), new Float32Array([1,2,3]))", "u4", 4, {0, 0, 0, 0}},
      // a plain array is no data range
      {"__gl.uniform1fv(loc('u1'), [5, 6])", "u1[0]", 1, {0}},
      // offset 2, length 0: the rest, two vec2 from element 2
      {"__gl.uniform2fv(loc('u2'), new Float32Array([9,9,1,2,3,4]), 2, 0)", "u2[0]", 2, {1, 2}},
      {"", "u2[1]", 2, {3, 4}},
      // four bytes are not four floats: refused rather than read past the end
      {"__gl.uniform4fv(loc('u4'), new Uint8Array([1,2,3,4]))", "u4", 4, {0, 0, 0, 0}},
      // an offset past the end, or negative: nothing
      {"__gl.uniform1fv(loc('u1'), new Float32Array([7]), 5)", "u1[0]", 1, {0}},
      {"__gl.uniform1fv(loc('u1'), new Float32Array([7]), -1)", "u1[0]", 1, {0}},
      {"__gl.uniform1fv(loc('u1'), new Float32Array([7, 8]), 1, 1)", "u1[0]", 1, {8}},
  };
  for (const Case& c : cases) {
    // An empty call reads one more element after the call above it, so such a row must stay below
    // the row it belongs to.
    if (c.call[0]) s.run(QString::fromUtf8(c.call));
    EXPECT_EQ(uniformValues(program, c.name, c.count), c.want) << c.call << " " << c.name;
  }
  EXPECT_TRUE(s.errors.isEmpty());
}

TEST(GlTable, FencesStateQueriesAndRefusedCalls) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  // Fence handles run from 1 to 511 and 0 means none. The loop asks for 512, so hs[510] is 511 and
  // the last request gets 0. Handle 511 is live, while 512 is out of range.
  EXPECT_EQ(s.text(QStringLiteral("var hs = []; for (var i = 0; i < 512; ++i) hs.push(__gl.fenceSync(0x9117, 0));"
                                  "[hs[0], hs[510], hs[511], __gl.isSync(511), __gl.isSync(512)].join(',')")),
            QStringLiteral("1,511,0,true,false"));
  // With the table full, 7 becomes the only free handle, so the next fence has to get it.
  s.run(QStringLiteral("__gl.deleteSync(7);"));
  EXPECT_EQ(s.number(QStringLiteral("__gl.fenceSync(0x9117, 0)")), 7);
  // Handle 0 is no fence, and waiting on it reports failure.
  EXPECT_EQ(s.number(QStringLiteral("__gl.clientWaitSync(0, 0, 0)")), GL_WAIT_FAILED);
  // How far the GPU has got is not known here, so every outcome except failure is accepted.
  const double status = s.number(QStringLiteral("__gl.clientWaitSync(3, 1, 10000000000)"));
  EXPECT_TRUE(status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED || status == GL_TIMEOUT_EXPIRED);

  struct Count {
    const char* call;
    int length;
  };
  // The second argument says how many values are wanted. It is limited to 16, so 40 gives 16, and
  // leaving it out gives 1.
  for (const Count& c : {Count{"__gl.getInts(0x0BA2, 4)", 4}, Count{"__gl.getInts(0x0BA2, 40)", 16},
                         Count{"__gl.getInts(0x0BA2)", 1}, Count{"__gl.getFloats(0x0C22, 4)", 4},
                         Count{"__gl.getBools(0x0C23, 4)", 4}}) {
    EXPECT_EQ(s.number(QStringLiteral("%1.length").arg(QString::fromUtf8(c.call))), c.length) << c.call;
  }
  // The values are checked too, since the lengths alone would also fit an array of zeros.
  EXPECT_EQ(s.text(QStringLiteral("__gl.viewport(1, 2, 30, 40); __gl.getInts(0x0BA2, 4).join(',')")),
            QStringLiteral("1,2,30,40"));
  // The format lists hold more values than the usual 16.
  s.run(QStringLiteral("__gl.getInt(0x86A3); __gl.getInts(0x86A3, 16);"));
  EXPECT_TRUE(s.flag(QStringLiteral("__gl.hasExtension('GL_ARB_timer_query') || __gl.hasExtension('GL_KHR_debug')")));
  // Nothing has resized this host, so the starting size is reported.
  EXPECT_EQ(s.text(QStringLiteral("__gl.drawingSize().join('x')")), QStringLiteral("300x150"));

  // Offsets that GL would take as client addresses are refused.
  s.run(QStringLiteral("__gl.bindVertexArray(0); __gl.bindBuffer(0x8892, 0); __gl.bindBuffer(0x8893, 0);"
                       "__gl.enableVertexAttribArray(0); __gl.vertexAttribPointer(0, 4, 0x1406, false, 0, 64);"
                       "__gl.drawElements(4, 3, 0x1403, 4096); __gl.texImage2DOffset(0x0DE1, 0, 0x1908, 4, 4, 0, 0x1908, 0x1401, 4096);"
                       "__gl.readPixels(0, 0, 4, 4, 0x1908, 0x1401, 4096);"));
  // The refused calls return quietly and leave no script error behind.
  EXPECT_TRUE(s.errors.isEmpty());
}

TEST(GlTable, WithoutACurrentHostEveryCallGivesItsDefault) {
  ScriptHost s;
  ASSERT_TRUE(s.ok());
  // Only the GL side is taken away. The script context goes on running, so every call below still
  // reaches its function.
  glHostMakeCurrent(nullptr);
  struct Case {
    const char* call;
    const char* want;
  };
  // The defaults keep the type a script expects and, where GL has one, its value for failure.
  // Locations give -1, the block index 4294967295 is the largest 32-bit number, GL's invalid
  // index, and 37149 is GL_WAIT_FAILED. Calls without a result give undefined.
  const Case cases[] = {
      {"__gl.getError()", "0"},
      {"__gl.createBuffer()", "0"},
      {"__gl.isBuffer(1)", "false"},
      {"__gl.getString(0x1F01)", ""},
      {"__gl.getActiveAttrib(1, 0)", "null"},
      {"__gl.getAttribLocation(1, 'a')", "-1"},
      {"__gl.getUniformLocation(1, 'a')", "-1"},
      {"__gl.getFragDataLocation(1, 'a')", "-1"},
      {"__gl.getUniformBlockIndex(1, 'a')", "4294967295"},
      {"__gl.clientWaitSync(1, 0, 0)", "37149"},
      {"__gl.clear(0x4000)", "undefined"},
      {"__gl.noop()", "undefined"},
      {"typeof __gl.c2dNew(4, 4)", "object"},
  };
  for (const Case& c : cases) EXPECT_EQ(s.text(QString::fromUtf8(c.call)), QString::fromUtf8(c.want)) << c.call;
  // The host is made current again before the fixture goes out of scope.
  glHostMakeCurrent(s.host);
}
