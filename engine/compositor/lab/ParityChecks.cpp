/*
 * Draws the same content by two paths, measures how far the pictures differ and writes them as
 * PNGs. The parity run sets the CPU picture and quad renderers against their GL counterparts; the
 * quadParity run sets the picture path against the quad path on the CPU, over the variants that
 * cases builds from the scenes, and for one picture also checks the engine's colour conversions.
 * Each run shares one PictureRenderer with its scene renderers and draws a scene's picture between
 * render and endFrame. Differences gather in counters that give the closing line and the exit
 * status.
 */
#include "engine/compositor/ColorKernels.h"
#include "engine/compositor/GlQuadRenderer.h"
#include "engine/compositor/QuadParityCases.h"
#include "engine/compositor/QuadRenderer.h"
#include "engine/compositor/lab/LabMeasures.h"
#include "engine/compositor/lab/LabModes.h"

#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlPictureEvaluator.h"
#include "platform/gpu/PictureParityCases.h"
#include "platform/media/PictureScaler.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/vertical/VerticalLayout.h"
#include "support/Localized.h"

#include <QDir>

#include <cmath>

namespace pellavo::lab {

namespace {

QString glAbsent() { return localized("parite: GL bağlamı kurulamadı, karşılaştırılan bir şey yok"); }

// The largest per-channel difference the two paths may show.
constexpr int kParityTolerance = 2;

// One GL device for the comparison, whatever the start-up choice would be
// (the comparison is what is asked for, also on a software rasteriser).
std::shared_ptr<GlDevice> parityDevice() {
  // A failed creation becomes a null pointer, not an early exit: parity goes on, writes the CPU
  // pictures and counts each one without a GL partner as failed.
  auto made = GlDevice::create();
  return made ? std::move(*made) : nullptr;
}

constexpr std::chrono::milliseconds kParityTimeout{60000};

// Gives an index, not a pointer, because cases changes the layer at that place in copies of the
// scene.
std::optional<size_t> firstPictureLayer(const std::vector<Layer>& layers) {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].kind.is<LayerKind::Source>() || layers[i].kind.is<LayerKind::Image>()) return i;
  return std::nullopt;
}

std::optional<size_t> firstStillLayer(const std::vector<Layer>& layers) {
  for (size_t i = 0; i < layers.size(); ++i)
    if (const auto* image = layers[i].kind.as<LayerKind::Image>()) {
      // The suffix is compared in lower case, so clip.MP4 is passed over like clip.mp4. A path
      // without a suffix counts as a still.
      const QString ext = QFileInfo(image->path).suffix().toLower();
      if (ext != QStringLiteral("mp4") && ext != QStringLiteral("mov") && ext != QStringLiteral("m4v") &&
          ext != QStringLiteral("gif"))
        return i;
    }
  return std::nullopt;
}

// The name is printed and also becomes the PNGs' file name, so two cases must not share one. In
// quadParity, placeholders also picks the renderer.
struct Case {
  QString name;
  StudioScene scene;
  bool placeholders = false;
};

// Every scene, and for its first picture or still layer the changes the
// quad path must draw like the picture path: corners, border, shadow,
// opacity, rotation, fit, crop, a small frame and motion.
std::vector<Case> cases(const std::vector<StudioScene>& scenes) {
  // Kept apart so that the result runs in three groups: scenes with their layer changes, then
  // motion, then placeholders. A scene with a picture layer and a still layer gives 9 + 2 + 1 = 12
  // cases; one with neither gives 2.
  std::vector<Case> first, second, third;
  for (size_t n = 0; n < scenes.size(); ++n) {
    const QString id = QString::number(n);
    const StudioScene& s = scenes[n];
    first.push_back({id, s});
    if (const auto l = firstPictureLayer(s.layers)) {
      auto with = [&](const char* suffix, auto change) {
        // Each change starts from a fresh copy of the scene, so the changes do not add up and a
        // difference points to one case.
        StudioScene copy = s;
        change(copy.layers[*l]);
        first.push_back({id + QLatin1String(suffix), copy});
      };
      with("-kose", [](Layer& x) { x.cornerRadius = 48; });
      with("-kenar", [](Layer& x) {
        x.cornerRadius = 32;
        x.borderWidth = 8;
        x.borderColor = {1, 0.8, 0.2, 1};
      });
      with("-golge", [](Layer& x) {
        x.cornerRadius = 24;
        x.shadow = true;
      });
      with("-saydam", [](Layer& x) { x.opacity = 0.6; });
      with("-donuk", [](Layer& x) { x.rotation = 7; });
      with("-sigdir", [](Layer& x) {
        x.fit = Layer::Fit::fit;
        x.cornerRadius = 20;
      });
      with("-kirp", [](Layer& x) { x.crop = {0.2, 0.1, 0.5, 0.6}; });
      with("-kucuk", [](Layer& x) {
        x.frame = {0.7, 0.65, 0.22, 0.22};
        x.cornerRadius = 30;
      });
    }
    if (const auto m = firstStillLayer(s.layers)) {
      StudioScene entering = s;
      LayerMotion enter;
      // Both tracks have their keys at 0 and 20, so shift and opacity change together; the clock
      // value 10 that quadParity pins lies between the two.
      enter.x = std::vector<LayerMotion::Key>{{0, -0.2, std::nullopt}, {20, 0, std::nullopt}};
      enter.opacity = std::vector<LayerMotion::Key>{{0, 0.2, std::nullopt}, {20, 1, std::nullopt}};
      entering.layers[*m].enter = enter;
      second.push_back({id + QStringLiteral("-gorsel-giris"), entering});
      StudioScene looping = s;
      LayerMotion loop;
      loop.loop = 4;
      loop.rotate = std::vector<LayerMotion::Key>{{0, 0, std::nullopt}, {4, 12, std::nullopt}};
      looping.layers[*m].motion = loop;
      looping.layers[*m].cornerRadius = 16;
      second.push_back({id + QStringLiteral("-gorsel-dongu"), looping});
    }
    third.push_back({id + QStringLiteral("-afis"), s, true});
  }
  first.insert(first.end(), second.begin(), second.end());
  first.insert(first.end(), third.begin(), third.end());
  return first;
}

// The engine's conversions of one picture against the libraries' and the
// formulas they stand for, and its round trip through H.264.
void conversionChecks(const PixelBufferRef& picture, PictureRenderer& context, const Out& out) {
  BandWorkers& workers = BandWorkers::shared();
  const ColorTags bt709{ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709};

  // The history picture is half of 1920 by 1080, so the input must be that size. If a step here
  // fails, this check is left out and the ones below still run.
  PixelBufferRef history = PixelBuffer::make(960, 540, PixelFormat::nv12Full);
  PixelBufferRef half = PixelBuffer::make(960, 540, PixelFormat::bgra);
  if (history && half && colorkernels::historyNV12(*picture, *history, workers) &&
      context.render(Picture::fromBuffer(picture).transformed(AffineTransform::scale(0.5, 0.5)), *half)) {
    int largest = 0;
    double sum = 0;
    for (int y = 0; y < 540; ++y) {
      const uint8_t* luma = history->plane(0) + static_cast<ptrdiff_t>(y) * history->bytesPerRow(0);
      const uint8_t* bgra = half->row(y);
      for (int x = 0; x < 960; ++x) {
        // The expected luma applies the BT.709 weights in the buffer's blue, green, red order and
        // adds no offset, because the history picture is full range. White gives 255; pure red
        // gives 0.2126 × 255 = 54.2, rounded to 54.
        const int expected =
            int(std::round(0.0722 * bgra[4 * x] + 0.7152 * bgra[4 * x + 1] + 0.2126 * bgra[4 * x + 2]));
        const int d = std::abs(expected - int(luma[x]));
        largest = std::max(largest, d);
        sum += d;
      }
    }
    out(QString::asprintf("geçmiş kare (Y): en çok %d, ortalama %.1f", largest, sum / (960.0 * 540)));
  }

  PixelBufferRef library = PixelBuffer::make(1920, 1080, PixelFormat::nv12Video, bt709);
  PixelBufferRef ours = PixelBuffer::make(1920, 1080, PixelFormat::nv12Video, bt709);
  // One NV12 picture comes from the scaler, the other from the engine's kernel. Without both, the
  // H.264 trips are skipped too, because the second one encodes the kernel's picture.
  if (!library || !ours || !PictureScaler().scale(*picture, *library, PictureScaler::Fit::stretch) ||
      !colorkernels::programNV12(*picture, *ours, workers))
    return;
  for (int plane = 0; plane < 2; ++plane)
    if (const auto d = comparePlane(*library, *ours, plane))
      out(QString::asprintf("kodlayıcı karesi düzlem %d: en çok %d, ortalama %.1f", plane, d->largest, d->mean));

  const std::pair<QString, PixelBufferRef> inputs[] = {{QStringLiteral("BGRA girdi"), picture},
                                                       {QStringLiteral("YUV girdi"), ours}};
  for (const auto& [label, input] : inputs) {
    // Both trips are measured against the BGRA picture, so the YUV line also carries what the
    // engine's own conversion lost before encoding. A failed trip prints its message and the loop
    // goes on.
    const auto back = h264RoundTrip(input);
    if (back)
      out(QStringLiteral("H.264 ") + label + QStringLiteral(": ") + psnrLine(*picture, **back));
    else
      out(QStringLiteral("H.264 ") + label + QStringLiteral(": ") + back.failure().message);
  }
}

}  // namespace

int parity(const RendererServices& services, const std::vector<StudioScene>& scenes, const QString& folder,
           const Out& out) {
  QDir().mkpath(folder);
  auto device = parityDevice();
  auto context = std::make_shared<PictureRenderer>(WorkingSpace::srgb);
  SceneRenderer renderer(services);
  renderer.ownContext = context;
  // Pinned to the same value that is passed as the time below, so both passes over a scene show
  // its motion at one moment.
  renderer.motionClock = 10;
  int worst = 0, compared = 0, failed = 0;
  // Each pair: the CPU picture and the GL one, both written.
  auto compare = [&](const QString& name, const PixelBuffer& cpu, const PixelBufferRef& gl) {
    writeLabPng(cpu, folder + QLatin1Char('/') + name + QStringLiteral("-cpu.png"));
    if (!gl) {
      failed += 1;
      out(name + QStringLiteral(": GL çizemedi"));
      return;
    }
    writeLabPng(*gl, folder + QLatin1Char('/') + name + QStringLiteral("-gl.png"));
    const int d = maxChannelDifference(cpu, *gl);
    compared += 1;
    worst = std::max(worst, d);
    out(name + QString::asprintf(": en çok %d", d));
  };
  auto glPicture = [&](const Picture& picture, int w, int h, PointF origin) -> PixelBufferRef {
    auto b = PixelBuffer::make(w, h, PixelFormat::bgra);
    if (!device || !b || !GlPictureEvaluator::render(*device, picture, *b, origin, WorkingSpace::srgb, kParityTimeout))
      return nullptr;
    return b;
  };

  // Every operation and filter of the picture graph.
  for (const auto& c : pictureParityCases(320, 180)) {
    // The GL buffer takes its size from this one and its origin from the corner of the bounds, so
    // both cover the same part of the picture. A case the CPU path cannot draw is skipped, not
    // counted as failed.
    auto cpu = context->renderBuffer(c.picture, c.bounds);
    if (!cpu) continue;
    compare(QStringLiteral("resim-") + c.name, *cpu,
            glPicture(c.picture, cpu->width(), cpu->height(), {c.bounds.minX(), c.bounds.minY()}));
  }
  // Every case of the quad renderer.
  for (const auto& c : quadParityCases(640, 360)) {
    auto cpu = PixelBuffer::make(640, 360, PixelFormat::bgra);
    auto gl = PixelBuffer::make(640, 360, PixelFormat::bgra);
    if (!cpu || !gl || !QuadRenderer::draw(c.plan, *cpu, 640, 360, BandWorkers::shared())) continue;
    // Dropping the buffer makes compare report a failure; if it were kept after a failed draw, it
    // would be measured as if it had been drawn.
    if (!device || !GlQuadRenderer::draw(*device, c.plan, *gl, 640, 360, kParityTimeout)) gl.reset();
    compare(QStringLiteral("dortgen-") + c.name, *cpu, gl);
  }
  // Every scene at every output size.
  struct Output {
    const char* name;
    int width, height;
    bool placeholders, tall;
  };
  const Output outputs[] = {{"program", 2560, 1440, false, false},
                            {"onizleme", 1920, 1080, true, false},
                            {"dikey", 1080, 1920, false, true},
                            {"kucuk", 384, 216, true, false}};
  for (size_t n = 0; n < scenes.size(); ++n)
    for (const Output& o : outputs) {
      // The tall output draws a vertical layout derived from the scene. The callback answers with
      // a centred crop that takes the source as 16:9, whichever source is asked about.
      const StudioScene scene =
          o.tall ? VerticalLayout::derive(
                       scenes[n], VerticalLayout::Style::automatic,
                       [](const QString&, double aspect, double) { return centredCrop(16.0 / 9, aspect); }, 10)
                 : scenes[n];
      auto pool = PixelBufferPool::create(o.width, o.height, PixelFormat::bgra);
      PixelBufferRef drawn, glDrawn;
      // The second pass draws from the pieces the first one made.
      for (int pass = 0; pass < 2 && pool; ++pass) {
        PixelBufferRef buffer = pool->make();
        if (!buffer) continue;
        const Picture picture = renderer.render(scene, o.placeholders, o.width, o.height, 10);
        context->render(picture, *buffer);
        // Both paths draw the same Picture before endFrame, so a difference comes from the drawing
        // and not from the scene's state. If the second pass gets no buffer, the first pass's CPU
        // picture has no partner and counts as failed.
        if (pass == 1) glDrawn = glPicture(picture, o.width, o.height, {0, 0});
        renderer.endFrame();
        drawn = buffer;
      }
      if (drawn) compare(QStringLiteral("%1-%2").arg(n).arg(QLatin1String(o.name)), *drawn, glDrawn);
    }
  out(localized("yazıldı: %@", folder));
  if (!device) {
    out(glAbsent());
    return 1;
  }
  out(localized("CPU ile GL: %d karşılaştırma, en büyük fark %d, çizilemeyen %d", int64_t(compared), int64_t(worst),
                int64_t(failed)));
  // One GL picture that could not be drawn fails the run even if the rest match. A largest
  // difference of 2 still passes, 3 does not.
  return failed == 0 && worst <= kParityTolerance ? 0 : 1;
}

int quadParity(const RendererServices& services, const std::vector<StudioScene>& scenes, const QString& folder,
               const Out& out) {
  QDir().mkpath(folder);
  auto context = std::make_shared<PictureRenderer>(WorkingSpace::srgb);
  // Two renderers, so that the placeholder cases, whose motion clock is not pinned here, share no
  // renderer state with the others.
  SceneRenderer still(services), running(services);
  for (SceneRenderer* r : {&still, &running}) {
    r->ownContext = context;
    r->wantsPlan = true;
  }
  still.motionClock = 10;
  int worst = 0, compared = 0;
  for (const Case& c : cases(scenes)) {
    SceneRenderer& renderer = c.placeholders ? running : still;
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{2560, 1440}}) {
      // Three frames at 10, 11 and 12 come before the measured one, which goes back to 10. Each
      // render is closed by its endFrame before the next begins.
      for (int i = 0; i < 3; ++i) {
        renderer.render(c.scene, c.placeholders, w, h, 10 + i);
        renderer.endFrame();
      }
      const Picture image = renderer.render(c.scene, c.placeholders, w, h, 10);
      // Taken from the same render call that gave the picture, so that both paths describe one
      // frame.
      const std::optional<QuadPlan> plan = renderer.lastPlan;
      auto pool = PixelBufferPool::create(w, h, PixelFormat::bgra);
      PixelBufferRef picturePath = pool ? pool->make() : nullptr, quadPath = pool ? pool->make() : nullptr;
      if (!picturePath || !quadPath) {
        renderer.endFrame();
        continue;
      }
      context->render(image, *picturePath);
      renderer.endFrame();
      // A frame without a plan is named in the output but enters neither the count nor the largest
      // difference.
      if (!plan) {
        out(c.name + QString::asprintf(" %dp: plan yok", h));
        continue;
      }
      if (!QuadRenderer::draw(*plan, *quadPath, w, h, BandWorkers::shared())) {
        out(c.name + QStringLiteral(": çizilemedi"));
        continue;
      }
      const auto d = compareBytes(*picturePath, *quadPath);
      if (!d) continue;
      compared += 1;
      worst = std::max(worst, d->largest);
      out(c.name + QString::asprintf(" %dp: %d dörtgen · en çok %d, ortalama %.3f, >2 %.1f%%, >8 %.3f%%", h,
                                     int(plan->quads.size()), d->largest, d->mean, d->over2, d->over8));
      // One height is saved, since the file names carry no size and a second would overwrite the
      // first. It is also the height that fits the fixed sizes in conversionChecks.
      if (h == 1080) {
        if (c.name == QStringLiteral("0")) conversionChecks(picturePath, *context, out);
        writeLabPng(*picturePath, folder + QLatin1Char('/') + c.name + QStringLiteral("-resim.png"));
        writeLabPng(*quadPath, folder + QLatin1Char('/') + c.name + QStringLiteral("-dortgen.png"));
      }
    }
  }
  if (compared > 0)
    out(localized("resim yolu ile dörtgen yolu: en büyük fark %d", int64_t(worst)));
  else
    out(localized("resim yolu ile dörtgen yolu: karşılaştırılan bir şey yok"));
  // The status says that something was compared; how large the difference was is left to the
  // printed lines.
  return compared > 0 ? 0 : 1;
}

}  // namespace pellavo::lab
