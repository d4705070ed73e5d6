// One frame of a 10,000-triangle scene drawn through `__gl` at 1920 x 1080:
// the script's draw, the blit into a frame slot, the read-back and the
// publishing of the finished picture. Printed against the frame budget of a
// 30 fps engine (33.3 ms), which a 3D layer shares with everything else.

#include "bench/BenchFigures.h"
#include "kits/scripthost/gl/GLHost.h"
#include "platform/script/ScriptVM.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>

using namespace pellavo;
using namespace pellavo::scripthost;

namespace {

// Evaluating this text builds the scene once and leaves frame(i) as a global for later calls. The
// generator starts from a fixed seed, so each run draws the same triangles, and its products stay
// below 2^53, where script numbers are exact. A vertex is six floats, 24 bytes, with the normal at
// byte 12; 10,000 triangles make 180,000 floats. The program is linked a second time because
// attribute locations take effect only at a link, and the uniform is looked up after it. Each
// frame shifts the picture sideways through mvp[12].
const char* kScene = R"JS(
  var gl = __gl;
  function sh(type, src) { var x = gl.createShader(type); gl.shaderSource(x, src); gl.compileShader(x); return x; }
  var p = gl.createProgram();
  gl.attachShader(p, sh(0x8B31, "#version 300 es\nin vec3 pos; in vec3 nrm; uniform mat4 mvp; out float l;\n"
    + "void main() { l = 0.3 + 0.7 * max(dot(normalize(nrm), normalize(vec3(0.4, 0.8, 0.5))), 0.0); gl_Position = mvp * vec4(pos, 1.0); }"));
  gl.attachShader(p, sh(0x8B30, "#version 300 es\nprecision highp float; in float l; out vec4 o; void main() { o = vec4(vec3(0.9, 0.6, 0.3) * l, 1.0); }"));
  gl.linkProgram(p);
  var n = 10000, data = new Float32Array(n * 3 * 6), seed = 1;
  function rnd() { seed = (seed * 16807) % 2147483647; return seed / 2147483647 - 0.5; }
  for (var t = 0; t < n; ++t) {
    var cx = rnd() * 3, cy = rnd() * 2, cz = rnd() * 2, nx = rnd(), ny = rnd(), nz = 0.5;
    for (var v = 0; v < 3; ++v) {
      var k = (t * 3 + v) * 6;
      data[k] = cx + rnd() * 0.15; data[k + 1] = cy + rnd() * 0.15; data[k + 2] = cz + rnd() * 0.15;
      data[k + 3] = nx; data[k + 4] = ny; data[k + 5] = nz;
    }
  }
  var vao = gl.createVertexArray(); gl.bindVertexArray(vao);
  var b = gl.createBuffer(); gl.bindBuffer(0x8892, b); gl.bufferData(0x8892, data, 0x88E4);
  gl.enableVertexAttribArray(0); gl.bindAttribLocation(p, 0, "pos");
  gl.enableVertexAttribArray(1); gl.bindAttribLocation(p, 1, "nrm");
  gl.linkProgram(p);
  gl.vertexAttribPointer(0, 3, 0x1406, false, 24, 0);
  gl.vertexAttribPointer(1, 3, 0x1406, false, 24, 12);
  var mvp = new Float32Array([0.5,0,0,0, 0,0.8,0,0, 0,0,0.3,0, 0,0,0,1]);
  var loc = gl.getUniformLocation(p, "mvp");
  gl.enable(0x0B71);
  function frame(i) {
    gl.viewport(0, 0, 1920, 1080);
    gl.clearColor(0.05, 0.05, 0.08, 1); gl.clear(0x4000 | 0x0100);
    gl.useProgram(p);
    mvp[12] = Math.sin(i * 0.1) * 0.1;
    gl.uniformMatrix4fv(loc, false, mvp);
    gl.drawArrays(4, 0, n * 3);
  }
)JS";

}  // namespace

// Sets up one GL host and one script engine, then measures the same scene without multisampling
// and with four samples.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  GLHost* host = glHostCreate();
  auto vm = script::ScriptVM::create(30, QStringLiteral("bench"));
  if (!host || !vm) {
    std::fprintf(stderr, "no GL host or script engine\n");
    return 1;
  }
  // GL calls act on the context current on this thread, so this comes before the renderer query
  // and before the scene creates its shaders and buffers.
  glHostMakeCurrent(host);
  glHostInstallAPI(host, vm->context());
  std::printf("renderer: %s\n", qPrintable(glHostRendererText(host)));
  for (int samples : {0, 4}) {
    // The size and sample count are set before the scene is evaluated. The second pass runs the
    // whole text again in the same engine, which its var and function declarations permit, and
    // frame then uses the newly created objects.
    glHostResize(host, 1920, 1080, samples);
    vm->evaluate(QString::fromUtf8(kScene));
    std::vector<double> ms;
    for (int i = 0; i < 40; ++i) {
      const auto start = std::chrono::steady_clock::now();
      glHostBeginFrame(host);
      vm->evaluate(QStringLiteral("frame(%1)").arg(i));
      const bool published = glHostEndFrame(host, 1'000'000);
      const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      // The first five frames are left out as warm-up, and so is a frame that was not published,
      // so at most 35 of the 40 times count. The time includes evaluating the short call text,
      // such as frame(7).
      if (i >= 5 && published) ms.push_back(took);
    }
    // Kept in a named variable because printFigures receives a bare pointer into it.
    const QByteArray what = QStringLiteral("10k triangles 1920x1080 samples=%1, draw+blit+read-back+publish").arg(samples).toUtf8();
    printFigures(what.constData(), ms);
    // The GPU time is read once after the loop, so it is a single value and not an average over
    // the times above.
    std::printf("  reference: 33.3 ms frame budget at 30 fps; GPU time %.2f ms\n", glHostGPUTime(host));
  }
  // The engine goes first, since its context holds the functions installed for this host. The host
  // is released last, once it is no longer current.
  vm.reset();
  glHostMakeCurrent(nullptr);
  glHostRelease(host);
  return 0;
}
