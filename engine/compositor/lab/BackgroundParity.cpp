// `--perflab bgparity <folder> [--time]`: every installed pixel background
// kit drawn by the CPU path (the kit's plain drawing, the picture put
// together by the CPU picture renderer) and by the GL path (the kit's fast
// drawing, put together on a GL device of the lab's own), at 720p and 1080p,
// compared byte by byte. Pictures that differ by 3 or more are written as
// PNGs for the eye.

#include "engine/compositor/lab/LabBackgrounds.h"
#include "engine/compositor/lab/LabMeasures.h"
#include "engine/compositor/lab/LabModes.h"
#include "engine/compositor/lab/Probes.h"

#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlPictureEvaluator.h"
#include "platform/picture/PictureRenderer.h"
#include "support/Localized.h"

#include <QDir>

#include <chrono>
#include <cmath>
#include <thread>

namespace pellavo {

namespace lab {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kGlTimeout{60000};
// The fast path hands a frame out once its read-back has landed; a loaded
// software rasteriser may take a while.
constexpr std::chrono::seconds kFastFrameWait{20};
// Bytes that differ by more than this count as a difference between the paths.
constexpr int kTolerance = 2;

std::vector<float> syntheticSpectrum(int start, int end) {
  std::vector<float> out;
  for (int i = start; i < end; ++i)
    out.push_back(static_cast<float>((1 - i / 60.0) * (0.5 + 0.45 * std::sin(0.37 * i))));
  return out;
}

AudioBands syntheticSound() {
  AudioBands bands;
  bands.b = {0.62f, 0.41f, 0.33f, 0.18f};
  bands.level = 0.47f;
  bands.onset = 0.21f;
  bands.spectrum = syntheticSpectrum(0, 48);
  return bands;
}

// One kit at one size on one path: its runtime, the item it resolved to,
// and the frame's inputs; `owner` stands for the scene renderer asking.
struct Drawing {
  std::shared_ptr<KitBackgroundItems> runtime;
  KitBackgroundItems::Item item;
  KitBackgroundItems::Inputs inputs;
  char owner = 0;
};

std::optional<Drawing> drawingOf(const LabBackgroundServices& kits, const LabBackgroundServices::Kit& kit, int w,
                                 int h) {
  Drawing d;
  d.runtime = kits.makeRuntime();
  if (!d.runtime) return std::nullopt;
  Background background;
  background.kind = Background::Kind::animated;
  background.itemID = kit.id;
  background.color = kit.base;
  background.color2 = kit.accent;
  const auto item = d.runtime->resolve(background);
  if (!item) return std::nullopt;
  d.item = *item;
  d.inputs.rect = RectF(0, 0, w, h);
  d.inputs.time = 10;
  d.inputs.speed = item->speed;
  d.inputs.frameExact = true;
  d.inputs.color = kit.base;
  d.inputs.color2 = kit.accent;
  d.inputs.audio = syntheticSound();
  return d;
}

// The fast path answers with the newest frame whose read-back has landed,
// none before the first; the same inputs are asked again until it has one.
std::optional<Picture> fastFrame(Drawing& d) {
  d.inputs.owner = &d.owner;
  const auto until = Clock::now() + kFastFrameWait;
  while (true) {
    if (auto picture = d.runtime->renderCompute(d.item, d.inputs)) return picture;
    if (Clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

struct Timing {
  double wallMs = 0, cpuMs = 0;
};

// Up to n frames at 30 a second from 10 s on, each put together with the
// overlay into a pool buffer on its path, and no more after `seconds`: on a
// software GL driver a 1080p frame takes a third of a second, and 90 of them
// would time one path for half a minute where three seconds give its mean.
// Frames without a picture or a buffer count as drawn.
Timing timeBackground(bool gl, int n, double seconds, Drawing& d, GlDevice& device, const PictureRenderer& cpu,
                      PixelBufferPool& pool, const Picture& overlay) {
  const probes::Sample start = probes::sample();
  int i = 0;
  for (; probes::anotherFrame(start, i, n, seconds); ++i) {
    d.inputs.time = 10 + i / 30.0;
    d.inputs.owner = gl ? &d.owner : nullptr;
    const auto picture = gl ? d.runtime->renderCompute(d.item, d.inputs) : d.runtime->render(d.item, d.inputs);
    if (picture) {
      if (PixelBufferRef buffer = pool.make()) {
        const Picture frame = overlay.compositedOver(*picture);
        if (gl)
          GlPictureEvaluator::render(device, frame, *buffer, {0, 0}, WorkingSpace::srgb, kGlTimeout);
        else
          cpu.render(frame, *buffer);
      }
    }
    if (gl) d.runtime->sweep(&d.owner);
  }
  const probes::Sample end = probes::sample();
  return {(end.wall - start.wall) * 1000 / i, (end.cpu - start.cpu) * 1000 / i};
}

QString fileStem(const QString& folder, const QString& id, int h) {
  QString name = id;
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  return folder + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(h);
}

}  // namespace

int backgroundParity(const LabBackgroundServices& kits, const QString& folder, bool timed, const Out& out) {
  if (!kits.unset().isEmpty()) {
    out(localized("arka plan: arka plan paketlerine bu yapıda ulaşılamıyor"));
    return 1;
  }
  auto made = GlDevice::create();
  if (!made) {
    out(localized("GL yok: %@", made.failure().message));
    return 1;
  }
  const std::shared_ptr<GlDevice> device = std::move(*made);
  QDir().mkpath(folder);
  const PictureRenderer cpu(WorkingSpace::srgb);
  const std::vector<LabBackgroundServices::Kit> list = kits.plainShaderKits();
  // GLSL on Mesa has no fast-math switch: both settings build the same programs.
  out(localized("arka plan: %d (GL, tek matematik kipi)", int64_t(list.size())));

  int worst = 0, compared = 0, failed = 0;
  for (const LabBackgroundServices::Kit& kit : list) {
    const bool ready = kits.waitReady(kit.id);
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
      const QString head = kit.id + QString::asprintf(" %dp: ", h);
      auto first = drawingOf(kits, kit, w, h), second = drawingOf(kits, kit, w, h);
      const auto a = first ? first->runtime->render(first->item, first->inputs) : std::nullopt;
      if (!a) {
        out(head + localized("CPU yolu çizmedi"));
        failed += 1;
        continue;
      }
      const auto b = ready && second ? fastFrame(*second) : std::nullopt;
      if (!b) {
        out(head + localized("GL yolu yok (CPU yolunda kalır)"));
        failed += 1;
        continue;
      }
      PixelBufferRef cpuPixels = cpu.renderBuffer(*a, first->inputs.rect);
      PixelBufferRef glPixels = PixelBuffer::make(w, h, PixelFormat::bgra);
      const bool glDrawn =
          glPixels && GlPictureEvaluator::render(*device, *b, *glPixels, {0, 0}, WorkingSpace::srgb, kGlTimeout);
      second->runtime->sweep(&second->owner);
      const auto d = cpuPixels && glDrawn ? compareBytes(*cpuPixels, *glPixels) : std::nullopt;
      if (!d) {
        out(head + localized("GL resim çizici çizmedi"));
        failed += 1;
        continue;
      }
      compared += 1;
      QString line = head + QString::asprintf("en çok %d, ortalama %.3f, >2 olan %.1f%%", d->largest, d->mean, d->over2);
      if (timed) {
        auto pool = PixelBufferPool::create(w, h, PixelFormat::bgra);
        const RectF inner(0.2 * w, 0.2 * h, 0.6 * w, 0.6 * h);
        const Picture overlay = Picture::color({1, 1, 1, 0.5}).cropped(inner);
        if (pool) {
          timeBackground(false, 90, 1, *first, *device, cpu, *pool, overlay);
          timeBackground(true, 90, 1, *second, *device, cpu, *pool, overlay);
          const Timing c = timeBackground(false, 90, 3, *first, *device, cpu, *pool, overlay);
          const Timing g = timeBackground(true, 90, 3, *second, *device, cpu, *pool, overlay);
          line += QString::asprintf(" · kare: CPU %.2f ms (işlemci %.2f), GL %.2f ms (işlemci %.2f)", c.wallMs,
                                    c.cpuMs, g.wallMs, g.cpuMs);
        }
      }
      out(line);
      worst = std::max(worst, d->largest);
      if (d->largest > kTolerance) {
        writeLabPng(*cpuPixels, fileStem(folder, kit.id, h) + QStringLiteral("-cpu.png"));
        writeLabPng(*glPixels, fileStem(folder, kit.id, h) + QStringLiteral("-gl.png"));
      }
    }
  }
  out(localized("en büyük fark: %d", int64_t(worst)));
  // A kit one path cannot draw, or a difference past the tolerance, fails the
  // check, as does a run that compared nothing.
  if (compared == 0) out(localized("parite: karşılaştırılan bir arka plan yok"));
  return compared > 0 && failed == 0 && worst <= kTolerance ? 0 : 1;
}

}  // namespace lab
}  // namespace pellavo
