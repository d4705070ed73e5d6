// Transition kits: renderCost of three reference transitions (a plain mix,
// an 8-step noise dissolve, a video matte) at 1080p on the kit GL device, and
// the live side's frame hand-out while a 1080p H.264 matte decodes.
//   kit_transition_bench [threads]   (llvmpipe's LP_NUM_THREADS; 0: every core)
// The matte is made with the ffmpeg tool in a temporary folder.

#include "bench/BenchFigures.h"
#include "kits/shader/KitShader.h"
#include "kits/transition/KitTransitionCompiler.h"
#include "kits/transition/KitTransitionItem.h"
#include "platform/MediaClock.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <thread>

using namespace pellavo;

namespace {

const QString kBase =
    QStringLiteral("sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p");

std::shared_ptr<const KitTransition> compiledOrExit(const QString& params, const QString& body) {
  auto result = KitTransitionCompiler::compile("float4 transition(" + params + ") {\n" + body + "\n}\n");
  if (auto* failure = std::get_if<QString>(&result)) {
    std::fprintf(stderr, "does not compile:\n%s\n", qPrintable(*failure));
    std::exit(1);
  }
  return std::get<std::shared_ptr<const KitTransition>>(result);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::atoi(argv[1]) > 0) setenv("LP_NUM_THREADS", argv[1], 1);
  QGuiApplication app(argc, argv);
  if (!kitShaderDevice()) {
    std::fprintf(stderr, "no GL device\n");
    return 1;
  }
  std::printf("llvmpipe threads: %s\n", getenv("LP_NUM_THREADS") ? getenv("LP_NUM_THREADS") : "default");
  QTemporaryDir dir;
  const QString matte = dir.filePath("matte.mp4");
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30,trim=end_frame=45",
                          "-c:v", "libx264", "-pix_fmt", "yuv420p", matte});
  if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
    std::fprintf(stderr, "ffmpeg could not make the matte\n");
    return 1;
  }

  KitTransitionItem plain, noise, video;
  plain.shader = compiledOrExit(kBase, "return mix(FROM(uv), TO(uv), progress);");
  noise.shader = compiledOrExit(kBase,
                                "float n = 0.0;\nfor (int i = 0; i < 8; i++) n += kitNoise(uv * 9.0 + float(i)) / 8.0;\n"
                                "return mix(FROM(uv), TO(uv), smoothstep(n - 0.1, n + 0.1, progress));");
  video.shader = compiledOrExit(
      "sampler from, sampler to, sampler video, float2 size, float2 uv, float progress, float time, float4 p",
      "float m = VIDEO(uv).g;\nreturn mix(FROM(uv), TO(uv), clamp(m + progress * 2.0 - 1.0, 0.0, 1.0));");
  video.video = KitTransitionVideoFile::open(matte);
  if (!video.video) {
    std::fprintf(stderr, "the matte does not open\n");
    return 1;
  }
  for (auto [name, item] : {std::pair{"plain", &plain}, {"loop8-noise", &noise}, {"video-matte", &video}}) {
    std::vector<double> ms;
    for (int k = 0; k < 5; ++k) ms.push_back(item->renderCost(std::vector<float>(16, 0.f), std::nullopt));
    printFigures((std::string("renderCost 1080p ") + name).c_str(), ms);
  }

  // The live side as the compositor drives it: 30 calls a second over a
  // 1.5 s take, timing each hand-out (which must never wait for a decode).
  std::vector<double> handOut;
  int shown = 0;
  for (int take = 1; take <= 3; ++take) {
    const double start = MediaClock::now();
    for (int i = 0; i <= 45; ++i) {
      const double deadline = start + i / 30.0;
      while (MediaClock::now() < deadline) std::this_thread::yield();
      const double before = MediaClock::now();
      const auto frame = video.video->liveFrame(i / 45.0, take);
      handOut.push_back((MediaClock::now() - before) * 1000);
      if (frame) ++shown;
    }
  }
  printFigures("liveFrame hand-out 1080p H.264", handOut);
  std::printf("frames shown: %d of %zu calls\n", shown, handOut.size());
  return 0;
}
