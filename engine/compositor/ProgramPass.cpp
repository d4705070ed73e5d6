/*
 * Draws the program scene of a frame and, while a fade with a previous scene runs, mixes it with
 * that scene by a smoothstep dissolve or by a kit kernel. Outside a mix the scene's picture and
 * plan pass through untouched. render() stores the scene name that the text kits and finish()
 * read, so it comes before finish() in a frame. Two more things last from frame to frame, the
 * feedback picture and the take already handed to the trackers; both are matched by the take's
 * start time, so a new take starts afresh.
 */
#include "engine/compositor/ProgramPass.h"

#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/model/values/KitTrack.h"
#include "support/Localized.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace pellavo {

namespace {

std::vector<float> point(KitMore::Point p) { return {p.x, p.y}; }

}  // namespace

// The order is the kernel's parameter order, fifteen values for one record. kitTransition appends
// two such blocks, so a change here shifts every argument after them.
std::vector<KitArgument> kit::trackingArguments(const KitMore& r) {
  return {point(r.eyeL),  point(r.eyeR), point(r.mouth), r.mouthOpen, point(r.face),   point(r.faceSize),
          r.faceOn,        point(r.hand1), point(r.hand2), point(r.tip1), point(r.tip2), r.hand1On,
          r.hand2On,       r.pinch1,      r.pinch2};
}

// Needs keys sorted by time and holds the end values outside them. The later key's ease shapes the
// segment: with keys (0 s, 0) and (2 s, 10), e = 1 gives u = 0.5 and, if the ease maps that to
// 0.5, a value of 5.
double kit::trackValue(const KitPastTrack& track, double e) {
  const auto& keys = track.keys;
  if (keys.empty()) return 0;
  if (e <= keys.front().t) return keys.front().v;
  if (e >= keys.back().t || keys.size() == 1) return keys.back().v;
  // The returns above leave e strictly between the first and last key times, so b is neither the
  // first key nor the end, and b - 1 exists.
  const auto b = std::find_if(keys.begin(), keys.end(), [e](const KitPastTrack::Key& k) { return k.t > e; });
  const auto a = b - 1;
  const double u = (e - a->t) / std::max(b->t - a->t, 1e-6);
  return a->v + KitTrack::apply(b->ease, u) * (b->v - a->v);
}

// The result has four vectors whatever the length of `set`: five values fill the first vector and
// one lane of the second, and values past the sixteenth are dropped.
std::vector<KitArgument> kit::shaderVectors(const std::vector<float>& set) {
  std::vector<KitArgument> out;
  for (size_t v = 0; v < 4; ++v) {
    std::vector<float> vec(4, 0.f);
    for (size_t i = 0; i < 4; ++i)
      if (v * 4 + i < set.size()) vec[i] = set[v * 4 + i];
    out.push_back(std::move(vec));
  }
  return out;
}

ProgramPass::ProgramPass(CompositorRenderer& renderer, std::shared_ptr<PictureRenderer> pictures, Services neighbours)
    : renderer_(renderer), pictures_(std::move(pictures)), neighbours_(std::move(neighbours)) {}

double ProgramPass::fadeWeight(double p) {
  // The frame grid can put a frame just before the take started; an
  // unclamped p < 0 would give a value outside the mix range.
  const double c = std::clamp(p, 0.0, 1.0);
  // Flat at both ends, so the mix starts and stops gently: p = 0.25 gives 0.0625 × 2.5 = 0.156.
  return c * c * (3 - 2 * c);
}

ProgramPass::Result ProgramPass::render(const CompositorState& state, CompositorRenderer::Setup setup,
                                        PixelBufferPool* pool, double time, int width, int height) {
  sceneName_ = state.program ? std::optional<QString>(state.program->name) : std::nullopt;
  const RectF rect(0, 0, width, height);
  const double elapsed = time - state.takeStarted;
  // A take lacking any of these counts as finished, and the new scene shows at once.
  const bool fading = state.transition == TransitionKind::fade && state.duration > 0 && state.previous;
  // Both pictures of a take must exist as pictures, not as plans.
  if (fading && elapsed < state.duration) {
    setup.lazy = false;
    setup.wantsPlan = false;
  }

  Result result;
  if (state.program) {
    result.scene = renderer_.render(*state.program, false, width, height, time, setup);
    if (setup.trackSources) {
      result.sources = renderer_.sourcesUsed();
      result.clips = renderer_.clipsShown();
    }
  } else {
    result.scene.picture = Picture::color(PictureColor::black()).cropped(rect);
  }
  const std::optional<QuadPlan> plan = state.program ? result.scene.plan : std::nullopt;

  // Asked for before the early return below, so a state with a shader requests tracking on unmixed
  // frames too. Each frame renews the request for half a second ahead; once frames stop asking, it
  // runs out.
  const KitTransition* shader = state.shader.get();
  if (liveTracking && shader && neighbours_.tracking && (shader->needsFace || shader->needsHands))
    neighbours_.tracking->want(ProgramTracking::Tracker::program,
                               shader->needsFace ? std::optional(time + 0.5) : std::nullopt,
                               shader->needsHands ? std::optional(time + 0.5) : std::nullopt);

  // A zero duration counts as complete, which also avoids the division.
  const double p = state.duration > 0 ? elapsed / state.duration : 1;
  if (!fading || p >= 1) {
    result.image = result.scene.picture;
    result.plan = plan;
    return result;
  }

  const Picture scene = result.scene.built();
  CompositorRenderer::Setup still = setup;
  // The sources and clips in the result describe the program scene, so the outgoing scene is drawn
  // without tracking its own.
  still.trackSources = false;
  const Picture outgoing = renderer_.render(*state.previous, false, width, height, time, still).built();
  result.mixed = true;
  if (!shader) {
    const Picture mixed = outgoing.dissolved(scene, static_cast<float>(fadeWeight(p))).cropped(rect);
    // An empty dissolve falls back to the new scene rather than showing nothing.
    result.image = mixed.isEmpty() ? scene : mixed;
    return result;
  }
  result.outgoing = outgoing;
  result.image = kitTransition(state, scene, outgoing, pool, time, p, width, height);
  return result;
}

Picture ProgramPass::kitTransition(const CompositorState& state, const Picture& scene, const Picture& outgoing,
                                   PixelBufferPool* pool, double time, double p, int width, int height) {
  const KitTransition& shader = *state.shader;
  const RectF rect(0, 0, width, height);
  const double e = time - state.takeStarted;
  // A picture kept from another take is ignored; the first frame of a take feeds the outgoing
  // scene back instead.
  const std::optional<Picture> feedbackIn =
      feedback_ && feedback_->first == state.takeStarted ? std::optional(feedback_->second) : std::nullopt;

  ProgramTracking* tracking = liveTracking ? neighbours_.tracking.get() : nullptr;
  std::optional<KitMore> outRecord, inRecord;
  if (shader.extended && tracking && (shader.needsFace || shader.needsHands)) {
    // Once per take, and before the outgoing tracker gets its first picture, so that it starts
    // from what the program tracker already knew.
    if (trackedTake_ != state.takeStarted) {
      trackedTake_ = state.takeStarted;
      tracking->handOver();
    }
    tracking->want(ProgramTracking::Tracker::outgoing, shader.needsFace ? std::optional(time + 0.5) : std::nullopt,
                   shader.needsHands ? std::optional(time + 0.5) : std::nullopt);
    // Fed before it is read, so the record below can take this frame into account.
    tracking->feedOutgoing(outgoing, rect, time);
    outRecord = tracking->current(ProgramTracking::Tracker::outgoing, time);
    inRecord = tracking->current(ProgramTracking::Tracker::program, time);
  }
  if (shader.extended && shader.needsPast && tracking) {
    // The past frames travel in the outgoing record, which is created here if no face or hand
    // tracking made one. An entry without a track asks for a delay of 0.
    KitMore record = outRecord.value_or(KitMore{});
    record.past.clear();
    for (const auto& entry : state.shaderPast) {
      const double delay = entry ? kit::trackValue(*entry, e) : 0;
      record.past.push_back(tracking->pastFrame(delay, time, rect));
    }
    outRecord = std::move(record);
  }

  std::optional<Picture> video;
  if (shader.usesVideo && state.shaderVideo)
    video = realTimeVideo ? state.shaderVideo->liveFrame(p, state.takeStarted) : state.shaderVideo->frame(p);

  std::optional<TextAtlas> text;
  if (state.shaderText) {
    const QString resolved = kit::resolvedText(*state.shaderText, sceneName_);
    text = neighbours_.textAtlas ? neighbours_.textAtlas(resolved, state.shaderText->font, state.shaderText->size, height)
                                 : TextAtlas{};
  }

  Picture result;
  // Frames at or before the take's start, and those whose video has no picture yet, keep showing
  // the outgoing scene.
  if (p <= 0 || (shader.usesVideo && !video)) {
    result = outgoing;
  } else if (p >= 1) {
    result = scene;
  } else {
    KitKernelCall call;
    // The order below is fixed by the kernel's signature: pictures first, then size, progress,
    // elapsed time and parameters, then the optional blocks. The image indices worked out further
    // down depend on it.
    auto& args = call.arguments;
    args.push_back(outgoing);
    args.push_back(scene);
    args.push_back(feedbackIn.value_or(outgoing));
    if (shader.extended) {
      const std::vector<std::optional<Picture>>& past = (outRecord ? *outRecord : KitMore{}).past;
      // The kernel takes three past pictures in any case; the outgoing scene fills the gaps.
      for (size_t i = 0; i < 3; ++i) args.push_back(i < past.size() && past[i] ? *past[i] : outgoing);
    }
    if (shader.usesVideo) args.push_back(*video);
    args.push_back(std::vector<float>{float(width), float(height)});
    args.push_back(static_cast<float>(p));
    args.push_back(static_cast<float>(e));
    args.push_back(std::vector<float>(state.shaderP.begin(), state.shaderP.end()));
    if (shader.extended) {
      // Outgoing record first, then incoming; a neutral record stands in for one that was not
      // tracked.
      for (const KitMore& r : {outRecord.value_or(KitMore{}), inRecord.value_or(KitMore{})}) {
        auto more = kit::trackingArguments(r);
        args.insert(args.end(), more.begin(), more.end());
      }
    }
    if (shader.takesSet) {
      auto vectors = kit::shaderVectors(state.shaderSet);
      args.insert(args.end(), vectors.begin(), vectors.end());
    }
    if (shader.usesText) {
      const TextAtlas atlas = text.value_or(TextAtlas{});
      args.push_back(atlas.glyphs);
      args.push_back(atlas.soft);
      args.push_back(atlas.layout);
      args.push_back(atlas.info);
      args.push_back(atlas.more);
    }

    // Images 0 to 2 are outgoing, scene and feedback, and an extended kernel adds 3 to 5, so the
    // video is 3 or 6. Text follows: with both extras it starts at 3 + 3 + 1 = 7. Without text the
    // limit is the largest int, so no index reaches the text branch.
    const int videoIndex = shader.usesVideo ? (shader.extended ? 6 : 3) : -1;
    const int textIndex = shader.usesText ? 3 + (shader.extended ? 3 : 0) + (shader.usesVideo ? 1 : 0)
                                          : std::numeric_limits<int>::max();
    const RectF videoExtent = video ? video->extent() : RectF();
    const RectF textExtent = text ? text->glyphs.extent().united(text->soft.extent()) : RectF();
    call.extent = rect;
    // Video and text pictures have sizes of their own, so their whole extent is offered; the
    // others cover the frame. Captured by value, so it does not lean on this function's locals.
    call.region = [=](int index, const RectF&) {
      if (index == videoIndex) return videoExtent;
      if (index < textIndex) return rect;
      return textExtent;
    };
    const Picture out = shader.kernel ? shader.kernel(call) : Picture();
    result = out.isEmpty() ? scene : out.cropped(rect);
  }

  // Drawing into a buffer turns the result into plain pixels; otherwise the next frame's feedback
  // would nest this picture, and that one the frame before. If no buffer comes or drawing fails,
  // the unfrozen result is returned and the stored feedback stays as it was.
  if (shader.feedback && pool && pictures_) {
    if (PixelBufferRef buffer = pool->make(); buffer && pictures_->render(result, *buffer)) {
      const Picture frozen = Picture::fromBuffer(buffer);
      feedback_ = std::make_pair(state.takeStarted, frozen);
      return frozen;
    }
  }
  return result;
}

// The moments apply even with liveOverlays off. The other layers run in the order listed, each
// receiving the previous one's output, so the page comes last.
Picture ProgramPass::finish(const Picture& image, double time, int width, int height) const {
  Picture out = neighbours_.moments ? neighbours_.moments(image, sceneName_, time, width, height) : image;
  if (!liveOverlays) return out;
  for (const Layer* layer : {&neighbours_.interactions, &neighbours_.liveOverlay, &neighbours_.page})
    if (*layer) out = (*layer)(out, time, width, height);
  return out;
}

}  // namespace pellavo
