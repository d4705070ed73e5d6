// What a three.js stage costs at 1920 x 1080 on the software GL driver: a lit
// cube and a 50,000-triangle glTF mesh, frames per second with the driver on
// 2 threads and on every thread the process may run on (each in a child
// process, because the driver reads its thread count once); and the time to
// load three.js in a fresh context group and in one reused from an earlier
// context. Printed against the figures measured on this platform.
//
//   three_bench              all of it
//   three_bench scene NAME   one scene in this process (cube or gltf)

#include "kits/scripthost/gl/GLHost.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "platform/script/ScriptVM.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace pellavo;
using namespace pellavo::three;

namespace {

using Clock = std::chrono::steady_clock;
// Without arguments the program is a parent that starts itself once for each scene and thread
// count, and prints the line the child leaves on its standard output. The child builds a script VM
// and a Three layer, runs a scene script, waits for the script's `ready` variable to become yes,
// and times 60 frames. After the children, the parent times the three.js source in bare JavaScript
// contexts, five times in a new group and then again in that same group.
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Nothing here loads later, so `ready` is yes from the start and the wait loop of runScene draws
// no frame for it.
const char* const kCube = R"JS(
  var cube = new THREE.Mesh(new THREE.BoxGeometry(2.2, 2.2, 2.2), new THREE.MeshStandardMaterial({ color: 0xd02020 }));
  S.scene.add(cube);
  S.scene.add(new THREE.AmbientLight(0xffffff, 0.6));
  var sun = new THREE.DirectionalLight(0xffffff, 2.0);
  sun.position.set(3, 4, 5);
  S.scene.add(sun);
  var ready = 'yes';
  function frame(t, dt) { cube.rotation.x = t * 1.3; cube.rotation.y = t * 0.9; }
)JS";

// `ready` goes from waiting to yes, or to the error text if the load fails; runScene tells the
// three apart by comparing strings. The model stays null until the load succeeds, hence the test
// in frame(). The name mesh.glb must match the key runScene puts into setup.files.
const char* const kGltf = R"JS(
  var model = null, ready = 'waiting';
  S.scene.add(new THREE.AmbientLight(0xffffff, 0.6));
  var sun = new THREE.DirectionalLight(0xffffff, 2.0);
  sun.position.set(3, 4, 5);
  S.scene.add(sun);
  S.gltf('mesh.glb').then(function (g) { model = g.scene; model.scale.setScalar(1.6); S.scene.add(model); ready = 'yes'; },
                          function (e) { ready = String(e); });
  function frame(t, dt) { if (model) { model.rotation.y = t * 0.9; model.rotation.x = t * 0.4; } }
)JS";

// A sphere of 125 x 200 quads (50,000 triangles) with normals, as a binary glTF.
QByteArray sphereGlb() {
  // 125 × 200 quads of two triangles each give the 50,000 triangles named in the printed results.
  const int rows = 125, cols = 200;
  QByteArray positions, normals, indices;
  // Both loops include their upper end, which makes 126 × 201 vertices. The last column repeats
  // the place of the first, so a quad can use column c + 1 without wrapping round.
  for (int r = 0; r <= rows; ++r) {
    const double v = M_PI * r / rows;
    for (int c = 0; c <= cols; ++c) {
      const double u = 2 * M_PI * c / cols;
      // The sphere has radius 1 and its centre at the origin, so each position is also its unit
      // normal and the same three floats go into both arrays.
      const float p[3] = {float(std::sin(v) * std::cos(u)), float(std::cos(v)), float(std::sin(v) * std::sin(u))};
      positions.append(reinterpret_cast<const char*>(p), sizeof p);
      normals.append(reinterpret_cast<const char*>(p), sizeof p);
    }
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // A row holds cols + 1 vertices, so one row further is 201 indices on: the quad at r = 0, c
      // = 0 uses vertices 0, 1, 201 and 202.
      const uint32_t a = uint32_t(r * (cols + 1) + c), b = a + 1, d = a + uint32_t(cols + 1), e = d + 1;
      const uint32_t quad[6] = {a, d, b, b, d, e};
      indices.append(reinterpret_cast<const char*>(quad), sizeof quad);
    }
  const int vertices = (rows + 1) * (cols + 1);
  // The buffer views below repeat this order in their offsets. With 25,326 vertices, positions and
  // normals take 303,912 bytes each and the indices 600,000, so the indices begin at byte 607,824.
  QByteArray bin = positions + normals + indices;
  auto view = [](qsizetype offset, qsizetype length, int target) {
    return QJsonObject{{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}, {"target", target}};
  };
  // The parts refer to each other by array position: the primitive's 0, 1 and 2 are accessors, and
  // each accessor names the buffer view of the same number. Reordering one list means changing the
  // numbers in the others. The index count is the byte size over 4, 600,000 / 4 = 150,000, three
  // for each triangle.
  const QJsonObject gltf{
      {"asset", QJsonObject{{"version", "2.0"}}},
      {"scene", 0},
      {"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0}}}}},
      {"nodes", QJsonArray{QJsonObject{{"mesh", 0}}}},
      {"meshes", QJsonArray{QJsonObject{{"primitives", QJsonArray{QJsonObject{
                     {"attributes", QJsonObject{{"POSITION", 0}, {"NORMAL", 1}}}, {"indices", 2}, {"material", 0}}}}}}},
      {"materials", QJsonArray{QJsonObject{{"pbrMetallicRoughness",
                                            QJsonObject{{"baseColorFactor", QJsonArray{0.8, 0.5, 0.2, 1}},
                                                        {"metallicFactor", 0}, {"roughnessFactor", 0.6}}}}}},
      {"buffers", QJsonArray{QJsonObject{{"byteLength", bin.size()}}}},
      {"bufferViews", QJsonArray{view(0, positions.size(), 34962), view(positions.size(), normals.size(), 34962),
                                 view(positions.size() + normals.size(), indices.size(), 34963)}},
      {"accessors", QJsonArray{QJsonObject{{"bufferView", 0}, {"componentType", 5126}, {"count", vertices}, {"type", "VEC3"},
                                           {"min", QJsonArray{-1, -1, -1}}, {"max", QJsonArray{1, 1, 1}}},
                               QJsonObject{{"bufferView", 1}, {"componentType", 5126}, {"count", vertices}, {"type", "VEC3"}},
                               QJsonObject{{"bufferView", 2}, {"componentType", 5125}, {"count", indices.size() / 4},
                                           {"type", "SCALAR"}}}}};
  // Chunks of a binary glTF have lengths divisible by four. Spaces keep the JSON parseable, zeros
  // fill the binary part, and both must be added before the lengths are written below.
  QByteArray json = QJsonDocument(gltf).toJson(QJsonDocument::Compact);
  while (json.size() % 4) json.append(' ');
  while (bin.size() % 4) bin.append('\0');
  QByteArray out;
  // Copies the number in the machine's own byte order; the format is little-endian, so this counts
  // on a little-endian machine.
  auto word = [&out](uint32_t w) { out.append(reinterpret_cast<const char*>(&w), 4); };
  word(0x46546C67);
  word(2);
  // The total covers the 12-byte file header and, for each of the two chunks, 8 bytes of length
  // and type before its data.
  word(uint32_t(12 + 8 + json.size() + 8 + bin.size()));
  word(uint32_t(json.size()));
  word(0x4E4F534A);
  out.append(json);
  word(uint32_t(bin.size()));
  word(0x004E4942);
  out.append(bin);
  return out;
}

// One scene in this process: frames per second over 60 frames after a warm-up.
int runScene(const QString& name) {
  // Declared before the layer and so destroyed after it, which keeps the mesh file on disk for as
  // long as the layer exists.
  QTemporaryDir dir;
  ThreeLayer::Setup setup;
  if (name == QLatin1String("gltf")) {
    QFile file(dir.path() + "/mesh.glb");
    if (!file.open(QIODevice::WriteOnly) || file.write(sphereGlb()) < 0) return 1;
    // Closing flushes what QFile still buffers, so the file is complete before anything opens it
    // by path.
    file.close();
    setup.files.insert("mesh.glb", file.fileName());
  }
  auto vm = script::ScriptVM::create(30, QStringLiteral("bench"));
  if (!vm || !loadThreeScripts()) {
    std::fprintf(stderr, "no script engine or no Three resources (scripts/setup-three.sh)\n");
    return 1;
  }
  QStringList errors;
  // An exception in a script does not stop this function by itself; it is collected here, and the
  // check after the wait loop turns it into a failure.
  vm->onException = [&](JSValueRef e) { errors << script::describeException(vm->context(), e); };
  // S starts with only a time. The scene scripts also need S.scene and THREE, so they are
  // evaluated after the layer has been created.
  vm->evaluate(QStringLiteral("var S = { time: 0 };"));
  JSObjectRef n = JSObjectMake(vm->context(), nullptr, nullptr);
  script::setProperty(vm->context(), vm->global(), "__n", n);
  auto layer = ThreeLayer::create(*vm, n, std::move(setup));
  if (!layer || !layer->hasStage()) {
    std::fprintf(stderr, "no GL context or stage: %s\n", qPrintable(errors.join('\n')));
    return 1;
  }
  vm->evaluate(QString::fromUtf8(name == QLatin1String("gltf") ? kGltf : kCube));
  layer->resize(1920, 1080, 1);
  // Reads the script's variable afresh at each call, so a change made by a finished load is seen
  // on the next turn of the loop.
  const auto ready = [&] { return script::toQString(vm->context(), vm->evaluate(QStringLiteral("ready"))); };
  // Gives the mesh up to 50 frames to load. The loop ends early on yes or on an error text, and a
  // scene still waiting after the last frame is reported as not loaded.
  for (int i = 0; i < 50 && ready() == QLatin1String("waiting"); ++i) layer->renderFrame(0, i / 30.0, 1.0 / 30);
  if (ready() != QLatin1String("yes") || !errors.isEmpty()) {
    std::fprintf(stderr, "the scene did not load: %s %s\n", qPrintable(ready()), qPrintable(errors.join('\n')));
    layer->detach();
    return 1;
  }
  // Warm-up frames use the times 0 to 9/30 s, and the timed ones go on from 10/30 s, so the
  // animation runs without a jump.
  for (int i = 0; i < 10; ++i) layer->renderFrame(1000000, i / 30.0, 1.0 / 30);
  const int frames = 60;
  int drawn = 0;
  const auto start = Clock::now();
  // Only frames for which renderFrame reports success count towards the rate, while the clock
  // covers all 60 calls.
  for (int i = 0; i < frames; ++i) drawn += layer->renderFrame(1000000, (10 + i) / 30.0, 1.0 / 30) ? 1 : 0;
  const double ms = msSince(start);
  QString renderer;
  // Asked through a GL host of its own once the clock has stopped, so the query adds nothing to
  // the measured time.
  if (scripthost::GLHost* probe = scripthost::glHostCreate()) {
    renderer = scripthost::glHostRendererText(probe);
    scripthost::glHostRelease(probe);
  }
  // 60 drawn frames in 3000 ms print as 20.0. The parent shows this line as it comes, so nothing
  // else should go to standard output.
  std::printf("%.1f frames/s (%s)\n", drawn * 1000.0 / ms, qPrintable(renderer));
  layer->detach();
  // A single frame that was not drawn makes the exit code 1, and the parent then prints failed in
  // place of the rate.
  return drawn == frames ? 0 : 1;
}

// Counts the processors in the affinity mask, not those of the machine: pinned to two cores it
// returns 2. If the mask cannot be read it falls back to 1.
int processThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

// three.js alone, after the shims its wrapper needs, in a context of `group`.
double loadThree(JSContextGroupRef group, const QString& source, QString* error) {
  // The context is new in each call, so only the group can carry something over from an earlier
  // load.
  JSGlobalContextRef ctx = JSGlobalContextCreateInGroup(group, nullptr);
  // Creating the context is left out of the time; the shims and the conversion of the source text
  // are in it.
  const auto start = Clock::now();
  JSStringRef shims = JSStringCreateWithUTF8CString("var self = this, window = this;"
                                                      " function AbortController() { this.signal = {}; this.abort = function () {}; }");
  JSEvaluateScript(ctx, shims, nullptr, nullptr, 0, nullptr);
  JSStringRelease(shims);
  // Handed over as the studio's layers hand it (ScriptVM::evaluate): the
  // text as it is held, under its source name.
  const script::JsString text(source);
  const script::JsString name(QStringLiteral("pellavo:three.js"));
  JSValueRef exception = nullptr;
  JSEvaluateScript(ctx, text.get(), nullptr, name.get(), 1, &exception);
  const double ms = msSince(start);
  // A script error does not cut the measurement short: the time is still returned, and a later
  // error replaces an earlier one.
  if (exception && error) *error = script::describeException(ctx, exception);
  JSGlobalContextRelease(ctx);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  // This branch has to come before the loop below, or each child would start children of its own.
  if (args.size() >= 3 && args.at(1) == QLatin1String("scene")) return runScene(args.at(2));

  const int all = processThreads();
  std::printf("3D stage at 1920 x 1080 on the software GL driver (reference: a 30 fps engine has 33.3 ms a frame)\n");
  for (const char* scene : {"cube", "gltf"}) {
    // Where the process may use just two processors both values are 2, and each scene is measured
    // twice alike.
    for (const int threads : {2, all}) {
      QProcess child;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("LP_NUM_THREADS"), QString::number(threads));
      child.setProcessEnvironment(env);
      // Error messages of the child pass straight to this program's error stream, so the output
      // read below holds just the result line.
      child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("scene"), QString::fromLatin1(scene)});
      child.waitForFinished(300000);
      const QByteArray out = child.readAllStandardOutput().trimmed();
      if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::printf("%-34s %2d threads: failed\n", scene == std::string("cube") ? "three.js cube" : "glTF, 50,000 triangles",
                    threads);
        continue;
      }
      std::printf("%-34s %2d threads: %s\n",
                  scene == std::string("cube") ? "three.js cube" : "glTF, 50,000 triangles", threads, out.constData());
    }
  }

  const auto& scripts = loadThreeScripts();
  if (!scripts) {
    std::fprintf(stderr, "no Three resources (scripts/setup-three.sh)\n");
    return 1;
  }
  QString error;
  std::vector<double> fresh, reused;
  for (int i = 0; i < 5; ++i) {
    // The order of the two loads matters: the first meets a new group, the second the same group
    // after the first context was released. The group must outlive both.
    JSContextGroupRef group = JSContextGroupCreate();
    fresh.push_back(loadThree(group, scripts->three, &error));
    reused.push_back(loadThree(group, scripts->three, &error));
    JSContextGroupRelease(group);
  }
  if (!error.isEmpty()) std::printf("three.js reported: %s\n", qPrintable(error));
  // Takes the times by value, so sorting does not touch the caller's list. With five rounds the
  // median is index 2.
  auto line = [](const char* what, std::vector<double> ms, const char* reference) {
    std::sort(ms.begin(), ms.end());
    std::printf("three.js load, %-22s min %.1f ms, median %.1f ms, max %.1f ms (measured on this platform: %s)\n", what,
                ms.front(), ms[ms.size() / 2], ms.back(), reference);
  };
  line("fresh context group:", fresh, "56-76 ms");
  line("reused context group:", reused, "10-15 ms");
  return 0;
}
