// Running a compiled kit effect: the inputs are drawn by the caller's renderer
// into pooled buffers covering only the rectangle, uploaded, the program drawn
// into a target of the rectangle's size and read back into a pooled buffer.

#include "kits/shader/KitShader.h"

#include "kits/shader/KitProgram.h"
#include "platform/MediaClock.h"
#include "platform/gpu/GlDevice.h"
#include "platform/picture/PictureRenderer.h"

#include <cmath>
#include <functional>

namespace pellavo {

namespace {

// Everything one draw reads, shared with the GL job (which may outlive its caller).
struct Run {
  int width = 0, height = 0;
  // A past frame may be null and bindRun() then substitutes the source; glyphs and soft are filled
  // only when the effect uses text.
  PixelBufferRef src, past[3], glyphs, soft;
  std::vector<float> layout;
  float time = 0, amount = 0, sound = 0;
  std::array<float, 4> p{};
  bool extended = false, takesSet = false, usesText = false;
  std::array<std::array<float, 4>, 6> more{};
  std::array<std::array<float, 4>, 4> set{};
  std::array<float, 4> textInfo{}, textMore{};
};

// Runs inside the GL job. False abandons the draw, and apply() then hands back its input picture.
bool bindRun(const Run& run, KitProgram::Draw& draw) {
  if (!draw.bind({"kitSrc"}, *run.src)) return false;
  draw.set("kitSize", static_cast<float>(run.width), static_cast<float>(run.height));
  draw.set("kitTime", run.time);
  draw.set("kitAmount", run.amount);
  draw.set("kitSound", run.sound);
  draw.set("kitP", run.p);
  if (run.extended) {
    draw.setTracking("kitMore", run.more.data());
    const char* names[3] = {"kitMore.past1", "kitMore.past2", "kitMore.past3"};
    for (int k = 0; k < 3; ++k) {
      // A missing past frame reads the current source, so the sampler has a picture and an effect
      // comparing the two sees no change.
      if (!draw.bind({names[k]}, run.past[k] ? *run.past[k] : *run.src)) return false;
    }
  }
  if (run.takesSet) {
    draw.setSettings(run.set);
    // Both text buffers can be dereferenced here: apply() gives up before the job when either is
    // missing.
    if (run.usesText && !draw.bindText(*run.glyphs, *run.soft, run.layout, run.textInfo, run.textMore)) return false;
  }
  return true;
}

// NaN is caught first because std::clamp would pass it through; infinities end at 0 or 1.
float clamped01(double v) { return std::isnan(v) ? 0.f : static_cast<float>(std::clamp(v, 0.0, 1.0)); }

}  // namespace

std::array<std::array<float, 4>, 4> KitShader::shaderVectors(const std::vector<float>& settings) {
  std::array<std::array<float, 4>, 4> out{};
  // Four values fill one vector: settings[6] lands in out[1][2], the third component of the second
  // vector.
  for (size_t k = 0; k < 16 && k < settings.size(); ++k) out[k / 4][k % 4] = settings[k];
  return out;
}

std::array<std::array<float, 4>, 6> KitShader::moreArguments(const KitMore& m) {
  // setTracking() takes these six by position, so the order here and there must stay the same.
  return {{{m.eyeL.x, m.eyeL.y, m.eyeR.x, m.eyeR.y},
           {m.mouth.x, m.mouth.y, m.mouthOpen, m.faceOn},
           {m.face.x, m.face.y, m.faceSize.x, m.faceSize.y},
           {m.hand1.x, m.hand1.y, m.hand2.x, m.hand2.y},
           {m.tip1.x, m.tip1.y, m.tip2.x, m.tip2.y},
           {m.hand1On, m.hand2On, m.pinch1, m.pinch2}}};
}

KitShader::Arguments KitShader::arguments(const RectF& rect, double time, double amount, double sound) const {
  Arguments a;
  // The counts follow bindRun(): six basic inputs, nine more for six tracking vectors and three
  // past frames, four setting vectors, five for text. An effect taking everything has 15 + 4 + 5 =
  // 24.
  a.count = (extended_ ? 15 : 6) + (takesSet_ ? 4 : 0) + (usesText_ ? 5 : 0);
  a.size[0] = static_cast<float>(rect.width());
  a.size[1] = static_cast<float>(rect.height());
  // Wrapped as a double before narrowing, so a long timeline keeps fine time steps in a float:
  // 3725 s becomes 125 s.
  a.time = static_cast<float>(std::fmod(time, 3600.0));
  a.amount = clamped01(amount);
  a.sound = clamped01(sound);
  return a;
}

Picture KitShader::apply(const Picture& picture, const KitMore* more, const std::vector<float>& settings,
                         const std::optional<KitTextAtlas::Request>& text, const RectF& rect, double time,
                         double amount, const std::array<float, 4>& p, double sound,
                         const PictureRenderer& renderer) const {
  // Must precede the rounding, since lround has no defined result for an endless size.
  if (!rect.isFinite()) return picture;
  const int width = static_cast<int>(std::lround(rect.width()));
  const int height = static_cast<int>(std::lround(rect.height()));
  if (!PixelBuffer::sizeAllowed(width, height)) return picture;
  const auto device = kitShaderDevice();
  if (!device) return picture;
  const Arguments args = arguments(rect, time, amount, sound);
  auto run = std::make_shared<Run>();
  run->width = width;
  run->height = height;
  run->time = args.time;
  run->amount = args.amount;
  run->sound = args.sound;
  run->p = p;
  run->extended = extended_;
  run->takesSet = takesSet_;
  run->usesText = usesText_;
  // The pictures are drawn here, on the caller's thread, before the job is queued; a past frame
  // identical to the source is not drawn twice.
  KitPixels pixels(renderer, rect, width, height);
  run->src = pixels.framed(picture);
  if (!run->src) return picture;
  if (extended_) {
    // Without tracking data an extended effect still runs, on the default values.
    const KitMore neutral;
    const KitMore& m = more ? *more : neutral;
    run->more = moreArguments(m);
    // The list may hold fewer than three frames or have gaps; those slots stay null.
    for (size_t k = 0; k < 3; ++k) {
      if (k < m.past.size() && m.past[k]) run->past[k] = pixels.framed(*m.past[k]);
    }
  }
  if (takesSet_) run->set = shaderVectors(settings);
  if (usesText_) {
    const auto atlas = KitTextAtlas::make(text, rect.height());
    run->glyphs = pixels.whole(atlas.glyphs);
    run->soft = pixels.whole(atlas.soft);
    if (!run->glyphs || !run->soft) return picture;
    run->layout = atlas.layout;
    run->textInfo = atlas.info;
    run->textMore = atlas.more;
  }
  const auto output = kitPooledBuffer(width, height);
  if (!output) return picture;
  // The GLSL goes along with the name so that a context that has not met this program can compile
  // it.
  if (!KitProgram::run(*device, ("kit:" + digest_).toStdString(), glsl_.toStdString(), width, height, output,
                       [run](KitProgram::Draw& draw) { return bindRun(*run, draw); })) {
    return picture;
  }
  // The buffer starts at the origin, so it is moved back to the rectangle's corner: one at (100,
  // 50) shifts the result by (100, 50).
  return Picture::fromBuffer(output).translated(rect.minX(), rect.minY());
}

double KitShader::measureCost(const Picture& picture, const PictureRenderer& renderer) const {
  const RectF frame(0, 0, 1920, 1080);
  const Picture cropped = picture.cropped(frame);
  auto target = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  if (!target) return 0;
  // Takes the shortest of three timed runs after an untimed warm-up, as the first draw also pays
  // for one-time work. Runs of 40, 9, 8 and 10 ms give 8.
  auto best = [&](const std::function<Picture()>& make) {
    double shortest = 1e9;
    for (int k = 0; k < 4; ++k) {
      const double start = MediaClock::now();
      // make() sits inside the timing because apply() does its drawing while the picture is being
      // made, not when it is rendered.
      renderer.render(make(), *target, {0, 0});
      const double took = MediaClock::now() - start;
      if (k > 0) shortest = std::min(shortest, took);
    }
    return shortest;
  };
  std::optional<KitTextAtlas::Request> text;
  // A text effect needs some characters to draw, or its cost would not be typical.
  if (usesText_) text = KitTextAtlas::Request{QStringLiteral("PELLAVO"), QString::fromLatin1(KitTextAtlas::kDefaultFont), 0.06};
  const auto series = [&] {
    const double base = best([&] { return cropped; });
    const double shaded = best([&] {
      return apply(cropped, nullptr, {}, text, frame, 1.3, 1, {0.5f, 0.5f, 0.5f, 0.5f}, 0.5, renderer);
    });
    // Timing noise can put the shaded run below the plain one, hence the floor at 0. Seconds
    // become milliseconds: 0.019 against 0.004 gives 15.
    return std::max(0.0, shaded - base) * 1000;
  };
  return kitConfirmedCost(series(), series);
}

}  // namespace pellavo
