// Offline renders of a transition item: one frame into RGBA bytes for the
// quality check and the cost of one full-size frame. Both follow the same
// argument contract as the compositor's program pass.

#include "kits/transition/KitTransitionItem.h"

#include "kits/transition/KitTransitionCompiler.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include "support/Localized.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pellavo {

namespace {

PictureColor color(const std::array<double, 3>& c) { return {c[0], c[1], c[2], 1}; }

// Six vectors a set, so two calls give the twelve the kernel expects. The kernel reads them by
// position alone: reordering a line here would silently feed, say, the mouth into the eyes.
void appendMore(std::vector<KitArgument>& args, const KitMore& m) {
  args.push_back(std::vector<float>{m.eyeL.x, m.eyeL.y, m.eyeR.x, m.eyeR.y});
  args.push_back(std::vector<float>{m.mouth.x, m.mouth.y, m.mouthOpen, m.faceOn});
  args.push_back(std::vector<float>{m.face.x, m.face.y, m.faceSize.x, m.faceSize.y});
  args.push_back(std::vector<float>{m.hand1.x, m.hand1.y, m.hand2.x, m.hand2.y});
  args.push_back(std::vector<float>{m.tip1.x, m.tip1.y, m.tip2.x, m.tip2.y});
  args.push_back(std::vector<float>{m.hand1On, m.hand2On, m.pinch1, m.pinch2});
}

// A dark pair for FROM and a light one for TO.
const std::array<double, 3> kFromA{0.16, 0.10, 0.08}, kFromB{0.42, 0.30, 0.22};
const std::array<double, 3> kToA{0.50, 0.62, 0.78}, kToB{0.80, 0.84, 0.88};

}  // namespace

Picture gradientPicture(const std::array<double, 3>& a, const std::array<double, 3>& b, PointF end, const RectF& rect) {
  return Picture::linearGradient({0, 0}, color(a), end, color(b)).cropped(rect);
}

// A size of zero or less gives an empty array, but a failed render gives a full-size array of zero
// bytes, so the length alone doesn't tell whether drawing worked.
QByteArray renderRGBA(const Picture& picture, int width, int height, const RectF& rect) {
  if (width <= 0 || height <= 0) return {};
  QByteArray out(static_cast<qsizetype>(width) * height * 4, '\0');
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  auto buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  if (!renderer || !buffer || !renderer->render(picture, *buffer, {rect.minX(), rect.minY()})) return out;
  auto* to = reinterpret_cast<uint8_t*>(out.data());
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = buffer->row(y);
    for (int x = 0; x < width; ++x, to += 4, row += 4) {
      // The buffer holds blue first, the result red first: bytes 0 and 2 change places.
      to[0] = row[2];
      to[1] = row[1];
      to[2] = row[0];
      to[3] = row[3];
    }
  }
  return out;
}

// Compares only the pixels both arrays have and ignores alpha; with no whole pixel in common the
// result is 0, the same as for equal pictures. One pixel that differs by 255 in red alone gives
// 255 / 765, about 0.33.
double pictureDifference(const QByteArray& a, const QByteArray& b) {
  const qsizetype n = std::min(a.size(), b.size()) / 4;
  if (n == 0) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(a.constData());
  const auto* q = reinterpret_cast<const uint8_t*>(b.constData());
  uint64_t sum = 0;
  for (qsizetype i = 0; i < n; ++i, p += 4, q += 4) {
    sum += static_cast<uint64_t>(std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]));
  }
  return static_cast<double>(sum) / (static_cast<double>(n) * 3 * 255);
}

// The order of the pushes is the contract with runTransitionKernel: pictures, then size, progress,
// time and `p`, then tracking, settings and text, each optional part only under its flag.
KitKernelCall transitionCall(const KitTransition& shader, const Picture& from, const Picture& to,
                             const std::optional<Picture>& prev, const std::optional<Picture>& video, const RectF& rect,
                             double progress, double time, const std::array<float, 4>& p, const KitMore& a,
                             const KitMore& b, const std::vector<float>& settingsVector,
                             const std::optional<KitTextAtlas::Atlas>& text) {
  KitKernelCall call;
  auto& args = call.arguments;
  args.push_back(from);
  args.push_back(to);
  args.push_back(prev.value_or(from));
  if (shader.extended) {
    // An absent past picture is filled with FROM, so an extended shader gets its three in any case
    // and the later positions don't shift.
    for (size_t i = 0; i < 3; ++i) args.push_back(i < a.past.size() && a.past[i] ? *a.past[i] : from);
  }
  // Without a frame the video is left out rather than replaced, so callers test for it before they
  // build the call.
  if (shader.usesVideo && video) args.push_back(*video);
  args.push_back(std::vector<float>{static_cast<float>(rect.width()), static_cast<float>(rect.height())});
  args.push_back(static_cast<float>(progress));
  args.push_back(static_cast<float>(time));
  args.push_back(std::vector<float>(p.begin(), p.end()));
  if (shader.extended) {
    appendMore(args, a);
    appendMore(args, b);
  }
  if (shader.takesSet) {
    // Always four vectors, padded with zeros: six settings become {s0, s1, s2, s3}, {s4, s5, 0, 0}
    // and two zero vectors. Values after the sixteenth are not passed.
    for (size_t k = 0; k < 4; ++k) {
      std::vector<float> v(4, 0.f);
      for (size_t j = 0; j < 4 && k * 4 + j < settingsVector.size(); ++j) v[j] = settingsVector[k * 4 + j];
      args.push_back(v);
    }
  }
  if (shader.usesText) {
    const KitTextAtlas::Atlas atlas = text.value_or(KitTextAtlas::Atlas{});
    args.push_back(atlas.glyphs);
    args.push_back(atlas.soft);
    // Pushed even when empty, so that the kernel finds three text vectors and doesn't take the
    // info for the layout.
    args.push_back(atlas.layout);
    args.push_back(std::vector<float>(atlas.info.begin(), atlas.info.end()));
    args.push_back(std::vector<float>(atlas.more.begin(), atlas.more.end()));
  }
  const int videoIndex = shader.usesVideo ? (shader.extended ? 6 : 3) : -1;
  // Extended with video and text, the scenes take 0 to 5, the video 6, the glyphs 7 and the soft
  // atlas 8. Unused kinds get −1 or a huge index, which no picture reaches.
  const int textIndex = shader.usesText ? 3 + (shader.extended ? 3 : 0) + (shader.usesVideo ? 1 : 0) : 1 << 30;
  const RectF videoExtent = video ? video->extent() : RectF();
  const RectF textExtent = text ? text->glyphs.extent() : RectF();
  call.extent = rect;
  // Tells which area of an input is read: the scenes over the frame, the video and text over their
  // own extents. Everything is captured by value, because the call outlives this function's
  // locals.
  call.region = [=](int index, const RectF&) {
    if (index == videoIndex) return videoExtent;
    if (index < textIndex) return rect;
    return textExtent;
  };
  return call;
}

// A missing track still yields a 0, so position k in the result stays track k.
std::vector<double> KitTransitionItem::pastValues(double time) const {
  std::vector<double> out;
  out.reserve(past.size());
  for (const auto& track : past) out.push_back(track ? kit::trackValue(*track, time) : 0.0);
  return out;
}

const QString& KitTransitionItem::takesVideoSignature() {
  static const QString s = QStringLiteral(
      "float4 transition(sampler from, sampler to, sampler video, float2 size, float2 uv, float progress, float "
      "time, float4 p)");
  return s;
}

QByteArray KitTransitionItem::renderFrame(const Picture& from, const Picture& to,
                                          const std::vector<float>& settingsVector,
                                          const std::optional<KitTextAtlas::Request>& text, double progress, int width,
                                          int height, const RectF& rect) const {
  // The shader gets both clocks: at 0.8 seconds and progress 0.5 the time is 0.4.
  const double time = seconds * progress;
  Picture picture;
  if (progress <= 0 || !shader) {
    picture = from;
  } else if (progress >= 1) {
    picture = to;
  } else {
    std::optional<Picture> frame;
    // Uses the exact side of the video file, which decodes forward. Rendering frames in rising
    // progress is therefore cheap, while a step back reopens the clip.
    if (video && shader->usesVideo) frame = video->frame(progress);
    if (shader->usesVideo && !frame) {
      picture = from;
    } else {
      std::optional<KitTextAtlas::Atlas> atlas;
      // Sized by the rectangle's height, not the output's pixel height.
      if (shader->usesText) atlas = KitTextAtlas::make(text, rect.height());
      const KitMore neutral;
      const Picture out =
          shader->kernel ? shader->kernel(transitionCall(*shader, from, to, std::nullopt, frame, rect, progress, time,
                                                         p, neutral, neutral, settingsVector, atlas))
                         : Picture();
      picture = out.isEmpty() ? to : out.cropped(rect);
    }
  }
  return renderRGBA(picture, width, height, rect);
}

// Without a shader, a renderer or a bitmap the result is 0, which reads like a very fast frame.
// Settings and text that aren't handed in come from the item's defaults.
double KitTransitionItem::renderCost(const std::optional<std::vector<float>>& settingsVector,
                                     const std::optional<KitTextAtlas::Request>& text) const {
  if (!shader) return 0;
  std::vector<float> values;
  if (settingsVector) {
    values = *settingsVector;
  } else {
    const KitSet set = KitSetting::shaderValues(settings, {});
    values.assign(set.begin(), set.end());
  }
  std::optional<KitTextAtlas::Request> request = text;
  if (!request) {
    if (const auto value = KitSetting::textValue(settings, {})) {
      request = KitTextAtlas::Request{value->resolvedText(localized("Sahne")),
                                      value->font, value->size};
    }
  }
  const RectF frame(0, 0, 1920, 1080);
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  auto bitmap = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  if (!renderer || !bitmap) return 0;
  // The scenes arrive drawn, as on air: what is timed is the transition.
  auto drawnScene = [&](const Picture& picture) {
    // If drawing into a buffer fails, the gradient itself is used, and its drawing then counts
    // into the time.
    auto buffer = renderer->renderBuffer(picture, frame);
    return buffer ? Picture::fromBuffer(buffer) : picture;
  };
  const Picture from = drawnScene(gradientPicture(kFromA, kFromB, {1920, 1080}, frame));
  const Picture to = drawnScene(gradientPicture(kToA, kToB, {1920, 1080}, frame));
  std::optional<KitTextAtlas::Atlas> atlas;
  if (shader->usesText) atlas = KitTextAtlas::make(request, 1080);
  const KitMore neutral;
  double best = 1e9;
  // Pass 0 is the warm-up; passes 1 to 3 compete for the shortest time, which is least disturbed
  // by other work on the computer.
  for (int pass = 0; pass < 4; ++pass) {
    const double start = MediaClock::now();
    std::optional<Picture> videoFrame;
    // Lies inside the timed span. The warm-up decodes up to the middle frame, and later passes
    // find it still held by the exact reader, unless the middle index is also the last one, after
    // which the reader closes.
    if (video) videoFrame = video->frame(0.5);
    Picture picture;
    if (!shader->usesVideo || videoFrame) {
      const Picture out = shader->kernel ? shader->kernel(transitionCall(*shader, from, to, std::nullopt, videoFrame,
                                                                         frame, 0.5, 0.4, p, neutral, neutral, values,
                                                                         atlas))
                                         : Picture();
      picture = out.isEmpty() ? to : out.cropped(frame);
    } else {
      picture = from;
    }
    // Drawing the result belongs to the measured time, so the clock is read only after it.
    renderer->render(picture, *bitmap, {0, 0});
    if (pass > 0) best = std::min(best, MediaClock::now() - start);
  }
  // The clock counts seconds, the result milliseconds: 0.004 becomes 4.
  return best * 1000;
}

}  // namespace pellavo
