/*
 * Lab runs that print how much resident memory, and in places time, the picture, quad and video
 * paths take. Memory figures are differences between two readings of the process footprint, so the
 * order of allocations, scopes and pauses decides what each figure contains. Variants are sorted
 * by name into those measured here and those passed on to the GL experiments. The scene runs share
 * one pattern: render, draw the plan or picture into a pool buffer, then end the frame.
 */
#include "engine/compositor/GlQuadRenderer.h"
#include "engine/compositor/QuadRenderer.h"
#include "engine/compositor/lab/GlExperiments.h"
#include "engine/compositor/lab/LabMeasures.h"
#include "engine/compositor/lab/LabModes.h"
#include "engine/compositor/lab/Probes.h"

#include "platform/gpu/GlDevice.h"
#include "platform/media/FrameReader.h"
#include "platform/media/PictureScaler.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"
#include "engine/renderer/SceneRenderer.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include <QSet>

#include <chrono>
#include <cmath>
#include <thread>

namespace pellavo::lab {

namespace {

using Clock = std::chrono::steady_clock;

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Each name needs a branch in variantMemory(): one without it would fall through the chain and
// still print a figure and return 0.
const QStringList kMeasured = {"ci-pb",     "ci-soft",  "ci-soft-blur", "ci-recreate", "ci-two",  "ci-two-default",
                               "keep-pbimage", "keep-none", "keep-shared", "poster", "vt-scale", "vt-decode",
                               "vt-encode"};
const QStringList kNeedsGL = {"ci-tex-write", "ci-tex-rt",  "ci-blur-write", "ci-release", "ci-release-ownq",
                              "keep-texture-image", "surf-write", "surf-read", "cv-write", "priv-write",
                              "queues",       "rp-small",   "rp-big"};

Picture red(double w, double h) { return Picture::color({1, 0, 0, 1}).cropped(RectF(0, 0, w, h)); }

// Null when either the pool or the buffer cannot be made, so callers test the result before
// drawing.
PixelBufferRef bufferOf(int w, int h) {
  auto pool = PixelBufferPool::create(w, h, PixelFormat::bgra);
  return pool ? pool->make() : nullptr;
}

// The memory line of one step: label, footprint and change since the last.
struct MemorySteps {
  const Out& out;
  // Read when the struct is built, so the first step's change counts from construction.
  double last = probes::residentMB();
  void step(const QString& label) {
    const double now = probes::residentMB();
    out(label.leftJustified(48) + QString::asprintf(" %6.0f MB (%+.0f)", now, now - last));
    last = now;
  }
};

// Empty without a bench folder. Whether the file exists is not checked here; the reader's failure
// tells that.
std::optional<QString> sampleVideo() {
  if (!benchFolder()) return std::nullopt;
  return *benchFolder() + QStringLiteral("/../assets/kamera.mp4");
}

}  // namespace

// Accepts a finite number above zero: "45" gives 45, while no word, "abc", "0", "-3" or "inf" give
// 20. The finite test matters because quadMemory() loops until this time has passed, and an
// infinite one would never end.
double quadMemorySeconds(const std::optional<QString>& word) {
  bool ok = false;
  const double s = word ? word->toDouble(&ok) : 0;
  return ok && std::isfinite(s) && s > 0 ? s : 20;
}

VariantKind variantKind(const QString& variant) {
  if (kMeasured.contains(variant)) return VariantKind::measured;
  if (kNeedsGL.contains(variant)) return VariantKind::needsGL;
  return VariantKind::unknown;
}

int submit(const Out& out) { return glSubmit(out); }

// Takes three buffers a round for 40 rounds, up to 120 checkouts, and counts distinct base
// addresses. A pool that reuses memory keeps the count near three; one that does not lets it grow
// with the rounds.
int poolReuse(const Out& out) {
  auto pool = PixelBufferPool::create(1920, 1080, PixelFormat::bgra);
  if (!pool) return 1;
  // The memory behind a buffer is what the pool may hand back; serials are
  // new on every checkout, so they cannot tell reuse.
  QSet<quintptr> seen;
  for (int round = 1; round <= 40; ++round) {
    {
      // Held together, so the three buffers of a round must have different memory. The scope ends
      // before the report, so this round's buffers are already released when the outstanding and
      // idle counts are read.
      std::vector<PixelBufferRef> held;
      for (int i = 0; i < 3; ++i)
        if (auto b = pool->make()) {
          seen.insert(reinterpret_cast<quintptr>(b->plane(0)));
          held.push_back(std::move(b));
        }
    }
    if (round % 10 == 0)
      out(localized("tur %d: farklı bellek %d, kalıcı doku yok, kullanımda %d, boşta %d", int64_t(round),
                    int64_t(seen.size()), int64_t(pool->outstanding()), int64_t(pool->idle())));
    pause(0.03);
  }
  return 0;
}

// Prints one line per stage, each with the change since the previous printed line, so moving a
// stage moves its cost to another line. `scenes` must not be empty, as the first one is drawn.
int pictureMemory(const RendererServices& services, const std::vector<StudioScene>& scenes, const Out& out) {
  MemorySteps m{out};
  m.step(localized("başlangıç"));
  // The lab's GL device, as `submit` and `rpmem` make it; without one the
  // picture path is still measured and the GL steps say why they are missing.
  const std::shared_ptr<GlDevice> device = labDevice(out);
  if (device) m.step(localized("GL cihazı ve kuyruğu"));
  // Shared with the scene renderer below but also held here, so it outlives that renderer and is
  // still counted in the last step.
  auto context = std::make_shared<PictureRenderer>(WorkingSpace::srgb);
  m.step(localized("resim bağlamı"));
  auto pool = PixelBufferPool::create(1920, 1080, PixelFormat::bgra);
  PixelBufferRef buffer = pool ? pool->make() : nullptr;
  if (!buffer) return 1;
  m.step(localized("1080p tampon"));
  context->render(red(1920, 1080), *buffer);
  m.step(localized("ilk çizim (düz renk)"));
  context->render(red(1920, 1080).gaussianBlurred(10).cropped(RectF(0, 0, 1920, 1080)), *buffer);
  m.step(localized("bulanıklık"));
  {
    SceneRenderer renderer(services);
    renderer.ownContext = context;
    renderer.wantsPlan = true;
    for (int t = 10; t <= 13; ++t) {
      renderer.render(scenes.front(), false, 1920, 1080, t);
      renderer.endFrame();
      pause(0.05);
    }
    m.step(localized("sahne çizici: parçalar (4 kare)"));
    // The plan is drawn before endFrame() on both branches. When there is no plan or the draw
    // fails, no line is printed, and the memory this frame took shows up in the next printed step.
    renderer.render(scenes.front(), false, 1920, 1080, 20);
    if (renderer.lastPlan && QuadRenderer::draw(*renderer.lastPlan, *buffer, 1920, 1080, BandWorkers::shared())) {
      renderer.endFrame();
      m.step(localized("dörtgen çizici (bir kare)"));
    } else {
      renderer.endFrame();
    }
    // The same frame's plan through the quad renderer of the GL device.
    if (device) {
      // Rendered again because the previous frame has been ended; the same time of 20 keeps the
      // two quad renderers' work comparable.
      renderer.render(scenes.front(), false, 1920, 1080, 20);
      if (renderer.lastPlan &&
          GlQuadRenderer::draw(*device, *renderer.lastPlan, *buffer, 1920, 1080, std::chrono::milliseconds(60000))) {
        renderer.endFrame();
        m.step(localized("GL dörtgen çizici (bir kare)"));
      } else {
        renderer.endFrame();
      }
    }
  }
  // The scene renderer and its pieces are gone with the scope above.
  pause(1);
  m.step(localized("önbellekler boşaltıldı"));
  if (!device)
    out(localized("ekran kartı (bizim cihaz): GL yok"));
  else if (const auto freeMiB = deviceFreeMiB(*device))
    out(localized("ekran kartı (bizim cihaz): boş %d MB", *freeMiB));
  else
    out(localized("ekran kartı (bizim cihaz): sürücü belleğini bildirmiyor (%@)", device->info().renderer));
  return 0;
}

// Measures one variant against a baseline taken before its first allocation. Locals of a branch
// are gone by the final reading, so that line shows what stays behind, while the lines printed
// inside a branch include the live objects. A buffer or video that fails may still end in a figure
// and 0.
int variantMemory(const QString& variant, const Out& out) {
  switch (variantKind(variant)) {
    case VariantKind::needsGL:
      return glVariantMemory(variant, out);
    case VariantKind::unknown:
      // A mistyped variant measures nothing; saying so with success would hide it.
      out(localized("kip?"));
      return 1;
    case VariantKind::measured:
      break;
  }
  const double baseline = probes::residentMB();
  auto change = [&] { return probes::residentMB() - baseline; };
  // Type-erased so it can keep any object alive until the function returns; keep-pbimage puts its
  // picture here so that the final reading includes it.
  std::shared_ptr<void> holder;
  if (variant == QStringLiteral("ci-pb")) {
    PictureRenderer context;
    if (auto b = bufferOf(1920, 1080)) context.render(red(1920, 1080), *b);
  } else if (variant == QStringLiteral("ci-soft") || variant == QStringLiteral("ci-soft-blur")) {
    PictureRenderer context;
    // Started before the buffer is made, so the printed time covers the allocation as well as the
    // drawing.
    const auto start = Clock::now();
    Picture p = red(1920, 1080);
    if (variant.endsWith(QStringLiteral("blur"))) p = p.gaussianBlurred(10).cropped(RectF(0, 0, 1920, 1080));
    if (auto b = bufferOf(1920, 1080)) context.render(p, *b);
    out(QString::asprintf("süre %.0f ms", millisSince(start)));
  } else if (variant == QStringLiteral("ci-recreate")) {
    PixelBufferRef b = bufferOf(1920, 1080);
    const RectF r(0, 0, 1920, 1080);
    const Picture probe = red(1920, 1080)
                              .gaussianBlurred(12)
                              .colorControls(0.3, 0, 1)
                              .vignetted(PointF{960, 540}, 800, 0.8, 0.5)
                              .cropped(r);
    // A new context each round over the same buffer: draw 1 against draws 2 and 3 shows what a
    // context's first use costs, and comparing rounds shows whether a later context pays it again.
    // A null buffer skips the loop.
    for (int round = 1; round <= 3 && b; ++round) {
      PictureRenderer context;
      for (int draw = 1; draw <= 3; ++draw) {
        const auto start = Clock::now();
        context.render(probe, *b);
        out(QString::asprintf("bağlam %d, çizim %d: %.1f ms", round, draw, millisSince(start)));
      }
      pause(0.5);
    }
  } else if (variant.startsWith(QStringLiteral("ci-two"))) {
    // Earlier contexts stay alive while later ones are made, and each line counts from the
    // baseline. With +40 after one and +65 after two, the second added 25 MB.
    PixelBufferRef b = bufferOf(1920, 1080);
    if (!b) return 1;
    PictureRenderer first;
    first.render(red(1920, 1080), *b);
    out(QString::asprintf("bir bağlam %+.0f MB", change()));
    PictureRenderer second;
    second.render(Picture::color({0, 0, 1, 1}).cropped(RectF(0, 0, 1920, 1080)), *b);
    out(QString::asprintf("iki bağlam %+.0f MB", change()));
    PictureRenderer third(WorkingSpace::linear);
    if (auto small = bufferOf(64, 64)) third.render(Picture::color({0, 1, 0, 1}).cropped(RectF(0, 0, 64, 64)), *small);
    out(QString::asprintf("üç bağlam (küçük çizim) %+.0f MB", change()));
  } else if (variant.startsWith(QStringLiteral("keep-"))) {
    // Declared outside the inner scope so it is still alive at the final reading, whereas the
    // source buffer and the context handle are let go first.
    PixelBufferRef destination = bufferOf(1920, 1080);
    {
      auto context = variant == QStringLiteral("keep-shared") ? SharedCI::shared().context(SharedCI::Space::srgb)
                                                              : std::make_shared<PictureRenderer>();
      PixelBufferRef source = bufferOf(1280, 720);
      if (!destination || !source) return 1;
      // Scaling by 1.5 takes the 1280×720 source to exactly 1920×1080, so it covers the whole blue
      // backdrop.
      const Picture composite = Picture::fromBuffer(source)
                                    .transformed(AffineTransform::scale(1.5, 1.5))
                                    .compositedOver(Picture::color({0, 0, 1, 1}).cropped(RectF(0, 0, 1920, 1080)));
      context->render(composite, *destination);
      if (variant == QStringLiteral("keep-pbimage")) holder = std::make_shared<Picture>(composite);
      out(QString::asprintf("çizimden sonra %+.0f MB", change()));
    }
    if (variant == QStringLiteral("keep-shared")) pause(1);
  } else if (variant == QStringLiteral("poster") || variant == QStringLiteral("vt-decode")) {
    // A missing path is turned into a failure too, so both cases are reported by the one message
    // below.
    const auto path = sampleVideo();
    // The poster is one still; decoding to the end reads every picture.
    const auto still = path ? FrameReader::read(*path, variant == QStringLiteral("poster") ? 0 : 1e9,
                                                variant == QStringLiteral("poster") ? 1280 : 0)
                            : Result<PixelBufferRef>(makeFailure(localized("örnek video yok")));
    if (!still) out(localized("örnek video okunamadı: %@", still.failure().message));
  } else if (variant == QStringLiteral("vt-scale")) {
    // Both sizes are 16:9 (2560/48 = 1440/27 ≈ 53.3), so stretching does not distort the picture.
    PixelBufferRef big = bufferOf(2560, 1440), small = bufferOf(48, 27);
    if (big && small) PictureScaler().scale(*big, *small, PictureScaler::Fit::stretch);
  } else if (variant == QStringLiteral("vt-encode")) {
    PixelBufferRef b = bufferOf(1920, 1080);
    if (b) PictureRenderer().render(red(1920, 1080), *b);
    const auto back = h264RoundTrip(b);
    if (!back) out(localized("H.264 gidiş dönüş olmadı: %@", back.failure().message));
  }
  pause(0.5);
  out(variant + QString::asprintf(": %+.0f MB", change()));
  return 0;
}

// Plays the first scene at up to 30 frames a second for `seconds` and reports whether the
// footprint grows. `scenes` must not be empty.
int quadMemory(const RendererServices& services, const std::vector<StudioScene>& scenes, double seconds,
               const Out& out) {
  auto context = std::make_shared<PictureRenderer>(WorkingSpace::srgb);
  SceneRenderer renderer(services);
  renderer.ownContext = context;
  renderer.wantsPlan = QuadRenderer::enabled();
  auto pool = PixelBufferPool::create(1920, 1080, PixelFormat::bgra);
  if (!pool) return 1;
  const auto start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  int64_t frames = 0, planned = 0;
  std::optional<double> firstMB;
  while (elapsed() < seconds) {
    // Scene time follows the clock, not the frame count, so a slow machine skips ahead in the
    // scene instead of playing it slowly.
    const double t = elapsed();
    const Picture picture = renderer.render(scenes.front(), false, 1920, 1080, t);
    if (PixelBufferRef buffer = pool->make()) {
      // A frame counts as planned when its plan was really drawn. Otherwise the context draws the
      // deferred picture if there is one, else the one render() returned. Without a buffer nothing
      // is drawn, yet the frame still counts.
      if (renderer.lastPlan && QuadRenderer::draw(*renderer.lastPlan, *buffer, 1920, 1080, BandWorkers::shared()))
        planned += 1;
      else
        context->render(renderer.lastMaterialize ? renderer.lastMaterialize() : picture, *buffer);
    }
    renderer.endFrame();
    // Dropped after drawing so that a later frame cannot pick up this frame's plan.
    renderer.lastPlan.reset();
    frames += 1;
    if (frames == 30) firstMB = probes::residentMB();  // after the first second's pieces are made
    if (frames % 150 == 0)
      out(QString::asprintf("%.0f sn: ayak izi %.0f MB, ekran kartı yok, planlı %lld/%lld", elapsed(),
                            probes::residentMB(), static_cast<long long>(planned), static_cast<long long>(frames)));
    // The deadline is counted from the start, not from the last frame: after frame 45 it is 1.5 s.
    // Small delays therefore do not add up, and a run that is behind does not sleep until it has
    // caught up.
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(double(frames) / 30)));
  }
  const double now = probes::residentMB();
  // A run that ends before frame 30 has no first reading and prints a change of +0.
  out(QString::asprintf("quadmem: %lld kare, planlı %lld, ayak izi %.0f MB (ilk saniyeden beri %+.0f MB)",
                        static_cast<long long>(frames), static_cast<long long>(planned), now,
                        firstMB ? now - *firstMB : 0.0));
  return 0;
}

}  // namespace pellavo::lab
