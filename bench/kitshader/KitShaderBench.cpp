// Kit shaders on the GL device: compile time of new effects, and one frame of
// three reference effects (plain, an 8-step loop with noise, text) at 1080p
// and 480×270 including upload and read-back. llvmpipe's thread count is
// LP_NUM_THREADS, read when the device is made:
//   kit_shader_bench [threads]   (0 or absent: llvmpipe's default, every core)

#include "bench/BenchFigures.h"
#include "kits/shader/KitShader.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string>

using namespace pellavo;

namespace {

// Each program here is kHead plus a body, and compiledOrExit ends the process when one does not
// compile, so the code after it can count on a shader. main first times compiling alone, then
// applies the reference effects at two output sizes through one shared PictureRenderer. Both parts
// need the kit's GL device, which main asks for before anything else. kHead leaves its parameter
// list open, so that an effect can either close it or append a further parameter, as the text
// effect does with KitSet.
const QString kHead = QStringLiteral(
    "float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, float sound");

std::shared_ptr<const KitShader> compiledOrExit(const QString& source) {
  auto result = KitShader::compile(source);
  if (auto* failure = std::get_if<QString>(&result)) {
    std::fprintf(stderr, "does not compile:\n%s\n", qPrintable(*failure));
    std::exit(1);
  }
  return std::get<std::shared_ptr<const KitShader>>(result);
}

}  // namespace

int main(int argc, char** argv) {
  // This has to come before kitShaderDevice(), or the device would be made with the old thread
  // count. atoi gives 0 for text that is not a number, and then a value already in the environment
  // stays in force.
  if (argc > 1 && std::atoi(argv[1]) > 0) setenv("LP_NUM_THREADS", argv[1], 1);
  QGuiApplication app(argc, argv);
  if (!kitShaderDevice()) {
    std::fprintf(stderr, "no GL device\n");
    return 1;
  }
  std::printf("llvmpipe threads: %s\n", getenv("LP_NUM_THREADS") ? getenv("LP_NUM_THREADS") : "default");

  std::vector<double> compiles;
  for (int k = 0; k < 8; ++k) {
    const double start = MediaClock::now();
    // The number k + 2 goes into the noise scale, from 2.0 in the first round to 9.0 in the last,
    // so no two rounds compile the same text.
    compiledOrExit(kHead + QStringLiteral(") {\n float n = 0.0;\n for (int i = 0; i < 8; i++) n += kitNoise(uv * %1.0 + float(i));\n return float4(kitHSV(n / 8.0, 0.8, 1.0), 1.0);\n}\n").arg(k + 2));
    compiles.push_back((MediaClock::now() - start) * 1000);
  }
  printFigures("compile", compiles);

  const struct {
    const char* name;
    QString source;
  } effects[] = {
      {"plain", kHead + QStringLiteral(") { float3 c = PIC(uv).rgb; return float4(mix(c, float3(kitLuma(c)), amount), 1.0); }")},
      {"loop8-noise", kHead + QStringLiteral(") {\n float n = 0.0;\n for (int i = 0; i < 8; i++) n += kitNoise(uv * 9.0 + float(i) + time);\n return float4(PIC(uv).rgb * (n / 8.0), 1.0);\n}")},
      {"text", kHead + QStringLiteral(", KitSet s) { float t = TEXTLINE(s, (uv - 0.5) * 10.0 + float2(TEXTW(s) * 0.5, 0.5)); return float4(mix(PIC(uv).rgb, float3(1.0), t), 1.0); }")},
  };
  PictureRenderer renderer(WorkingSpace::srgb, 0);
  const Picture input = Picture::linearGradient({0, 0}, {1, 0, 0, 1}, {1920, 1080}, {0, 0, 1, 1}).cropped(RectF(0, 0, 1920, 1080));
  const KitTextAtlas::Request text{QStringLiteral("PELLAVO"), QStringLiteral("Inter"), 0.06};
  for (const auto& e : effects) {
    auto shader = compiledOrExit(e.source);
    for (const RectF& rect : {RectF(0, 0, 1920, 1080), RectF(0, 0, 480, 270)}) {
      std::vector<double> ms;
      for (int k = 0; k < 30; ++k) {
        const double start = MediaClock::now();
        const Picture out = shader->apply(input, nullptr, {}, text, rect, k * 0.04, 1, {0, 0, 0, 0}, 0.5, renderer);
        if (!out.buffer() && k == 0) std::fprintf(stderr, "%s gave no picture\n", e.name);
        // The first ten of the 30 rounds only warm up, which leaves 20 figures for each effect and
        // size.
        if (k >= 10) ms.push_back((MediaClock::now() - start) * 1000);
      }
      const std::string what = std::string(e.name) + " " + std::to_string(static_cast<int>(rect.width())) + "x" +
                               std::to_string(static_cast<int>(rect.height()));
      printFigures(what.c_str(), ms);
    }
  }
  return 0;
}
