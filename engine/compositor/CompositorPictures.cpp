// The pictures a tick makes besides the program: the separate virtual-camera
// picture at outputs above full HD, the preview, the scene editor's picture
// and one scene thumbnail, all written through one target render; on the CPU
// backend the preview and thumbnail plans are drawn in the program's pass.

#include "platform/MediaClock.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PictureTexts.h"
#include "engine/compositor/ColorKernels.h"
#include "engine/compositor/GlQuadRenderer.h"
#include "engine/compositor/Compositor.h"
#include "engine/compositor/QuadRenderer.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "engine/vertical/AutoFramer.h"
#include "engine/vertical/VerticalLayout.h"
#include "support/WorkCounters.h"

#include <atomic>
#include <chrono>
#include <utility>

namespace pellavo {

// Builds a new framer on each call, and renderVertical calls it for each scene it has to fall back
// on, so no framing state passes from one tall frame to the next.
std::function<std::optional<StudioScene>(const StudioScene&, double)> leastVerticalLayout(FrameStore& store) {
  // A framer of its own with no face finder: crops stay centred.
  return framedVerticalLayout(std::make_shared<AutoFramer>(store), {});
}

namespace {
// A fifth of 1920 by 1080 on each side, which keeps the 16:9 shape of the full pictures.
constexpr int kThumbWidth = 384;
constexpr int kThumbHeight = 216;
// The key map is emptied when a store finds more than 64 entries in it: it can grow to 65, and the
// next store clears it before adding its own. A forgotten key costs one redraw at most, as the
// scene then no longer counts as unchanged.
constexpr int kThumbKeysLimit = 64;
}  // namespace

// Tries the quad plan, or the convert path for frame-history copies, and falls back to the picture
// path for whatever those could not draw. `delivery` runs only once the buffer is written, so
// callers put their store updates there and a failed render leaves the stored picture alone.
bool Compositor::renderTarget(const CompositorRenderer::Output& out, PixelBuffer& buffer,
                              const std::function<void()>& delivery) {
  bool written = false;
  if (buffer.format() == PixelFormat::nv12Full) {
    // Frame-history copies: draw in BGRA, then convert; odd sizes go straight through the picture path.
    if (buffer.width() % 2 == 0 && buffer.height() % 2 == 0) {
      // If the scratch buffer cannot be made, or the draw or the conversion fails, `written` stays
      // false and the picture path below draws straight into the target.
      if (PixelBufferRef scratch = PixelBuffer::make(buffer.width(), buffer.height(), PixelFormat::bgra))
        written = pictures_->render(out.built(), *scratch) && colorkernels::toNV12(*scratch, buffer, *workers_);
    }
  } else if (out.plan && GlQuadRenderer::drawChosen(*out.plan, buffer, buffer.width(), buffer.height(), *workers_)) {
    perf_.planned += 1;
    written = true;
  }
  if (!written) written = pictures_->render(out.built(), buffer);
  // Texts are filed under the buffer's serial before delivery, so whoever receives the buffer can
  // already look them up.
  if (written) store_.pictureTexts().keep(buffer.serial(), out.texts);
  if (written && delivery) delivery();
  return written;
}

// Stores the program scaled to the virtual camera's size on every `step`th tick, and far less
// often when nobody needs it. `step` must be positive, since the tick is divided by it.
void Compositor::renderVcam(const CompositorState& state, const CompositorDemand& demand, const PixelBufferRef& program,
                            int step) {
  // Without a separate picture the last one is dropped, so it cannot be re-stamped later when the
  // output changes back.
  if (state.output == OutputResolution::hd || !program) {
    lastVcam_.reset();
    return;
  }
  const int64_t phase = tick_ % step;
  // An editor open on the program scene shows this picture instead of drawing its own (see
  // renderEditor), so that counts as demand too.
  const bool editingProgram = state.editing && state.program && *state.editing == *state.program && !state.editVertical;
  // With step 2 and demand this passes ticks 0, 2, 4 and so on; without demand only 0, 30, 60,
  // which keeps a slow trickle of pictures going.
  if (phase != 0 || !(editingProgram || demand.vcam || tick_ % (15 * step) == 0)) return;
  // An unchanged program scales to the same picture: the last one is re-stamped.
  if (lastVcam_ && lastVcamFrom_ == program->serial()) {
    store_.put(lastVcam_, sourceid::vcam);
    return;
  }
  // Forgotten before the attempt: if no buffer is free or the scaling fails, the next due tick
  // finds nothing to re-stamp and tries again.
  lastVcam_.reset();
  PixelBufferRef buffer = vcamPool_ ? vcamPool_->make() : nullptr;
  if (!buffer) return;
  static work::Part& scaled = work::part(QStringLiteral("virtual camera"));
  const work::Timed timed(scaled);
  if (colorkernels::scaleLinear(*program, *buffer, *workers_)) {
    // The scaled copy has a serial of its own, so the program's texts must be filed again under
    // it.
    store_.pictureTexts().keep(buffer->serial(), store_.pictureTexts().of(program->serial()));
    store_.put(buffer, sourceid::vcam);
    lastVcam_ = buffer;
    lastVcamFrom_ = program->serial();
  }
}

// Draws the program and, with `sides`, the preview and one thumbnail in a single pass over the
// workers. Returns whether the program was drawn; the side results wait in sidePreview_ and
// sideThumbnail_ until renderPreview and renderThumbnail take them, so those must run after this.
bool Compositor::drawProgramPass(const CompositorState& state, const QuadPlan& plan, PixelBuffer& program, int w,
                                 int h, double now, bool sides, PixelBuffer* nv12, bool* converted,
                                 std::optional<uint32_t> changedOnly,
                                 std::vector<std::vector<RectF>> changedParts) {
  // The program stays job 0: the return value, the conversion and the loop over the side jobs all
  // count on that place.
  std::vector<QuadRenderer::Job> jobs{{&plan, &program, w, h}};
  jobs.front().changedOnly = changedOnly;
  jobs.front().changedParts = std::move(changedParts);
  // The encoders' copy row pair by row pair, its time summed over the threads.
  std::atomic<int64_t> convertNs{0};
  // Rows can be converted as they are drawn only if the pass fills the whole buffer, hence the
  // exact size match.
  const bool converts = nv12 && program.width() == w && program.height() == h &&
                        colorkernels::programNV12Fits(program, *nv12);
  // The callback holds references to locals of this call, so it may run only until drawAll
  // returns. Relaxed adds are enough for a plain sum that is read after the pass.
  if (converts)
    jobs.front().pairDrawn = [&program, nv12, &convertNs](int pair) {
      const auto start = std::chrono::steady_clock::now();
      colorkernels::programRowPair(program, *nv12, pair);
      convertNs.fetch_add(
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count(),
          std::memory_order_relaxed);
    };
  // The outputs keep the side plans alive until the pass has drawn them.
  CompositorRenderer::Output previewOut, thumbnailOut;
  // The jobs carry bare target pointers; these references keep the buffers alive through the pass.
  PixelBufferRef previewBuffer, thumbnailBuffer;
  // A preview equal to the program is left out, because renderPreview can hand on the program's
  // own picture.
  if (sides && state.renderPreview && state.preview && !(state.program && *state.preview == *state.program)) {
    previewOut = options_.renderer->render(*state.preview, true, 1920, 1080, now, setup(true));
    if (previewOut.staticKey && previewLast_ && previewLast_->first == *previewOut.staticKey) {
      sidePreview_ = SidePicture{SidePicture::Outcome::unchanged, nullptr, previewOut.staticKey};
    } else if (previewPool_ && (previewBuffer = previewPool_->make())) {
      // Only a render that produced a plan can join the pass; anything else is drawn here at once
      // and its result noted right away.
      if (previewOut.plan)
        jobs.push_back({&*previewOut.plan, previewBuffer.get(), 1920, 1080});
      else if (pictures_->render(previewOut.built(), *previewBuffer)) {  // built while this render is the last
        sidePreview_ = SidePicture{SidePicture::Outcome::drawn, previewBuffer, previewOut.staticKey};
        store_.pictureTexts().keep(previewBuffer->serial(), previewOut.texts);
      }
    }
  }
  if (sides && !state.thumbnails.empty()) {
    // The choice is kept even if nothing gets drawn, so renderThumbnail retries this same scene
    // and does not move the rotation on a second time.
    thumbnailChosen_ = thumbnailDue(state, now);
    if (thumbnailChosen_) {
      thumbnailOut = options_.renderer->render(*thumbnailChosen_, true, kThumbWidth, kThumbHeight, now, setup(true));
      const QString id = sourceid::scene(thumbnailChosen_->id);
      // A matching key is not enough: the store must still hold the picture, or skipping the draw
      // would leave the scene without one.
      if (thumbnailOut.staticKey && thumbKeys_.value(thumbnailChosen_->id) == *thumbnailOut.staticKey &&
          store_.latest(id)) {
        sideThumbnail_ = SidePicture{SidePicture::Outcome::unchanged, nullptr, thumbnailOut.staticKey};
      } else if (thumbPool_ && (thumbnailBuffer = thumbPool_->make())) {
        if (thumbnailOut.plan)
          jobs.push_back({&*thumbnailOut.plan, thumbnailBuffer.get(), kThumbWidth, kThumbHeight});
        else if (pictures_->render(thumbnailOut.built(), *thumbnailBuffer)) {
          sideThumbnail_ = SidePicture{SidePicture::Outcome::drawn, thumbnailBuffer, thumbnailOut.staticKey};
          store_.pictureTexts().keep(thumbnailBuffer->serial(), thumbnailOut.texts);
        }
      }
    }
  }
  QuadRenderer::drawAll(jobs, *workers_);
  // The caller may use the 4:2:0 copy only when the conversion was hooked in and the program job
  // succeeded.
  if (converted) *converted = converts && jobs.front().drawn;
  if (converts && jobs.front().drawn) {
    static work::Part& inPass = work::part(QStringLiteral("program to 4:2:0 for the encoders"));
    inPass.add(convertNs.load(std::memory_order_relaxed));
  }
  for (size_t i = 1; i < jobs.size(); ++i) {
    // A side job that failed leaves its result empty, and renderPreview or renderThumbnail then
    // renders that picture by itself.
    if (!jobs[i].drawn) continue;
    perf_.planned += 1;
    // Booked with zero time, since the drawing is shared with the program's pass and not measured
    // apart.
    static work::Part& preview = work::part(QStringLiteral("preview (in the program's pass)"));
    static work::Part& thumbnail = work::part(QStringLiteral("thumbnail (in the program's pass)"));
    (jobs[i].target == previewBuffer.get() ? preview : thumbnail).add(0);
    // Told apart by target and not by position: when the preview was unchanged, for instance, the
    // thumbnail is job 1.
    if (jobs[i].target == previewBuffer.get()) {
      sidePreview_ = SidePicture{SidePicture::Outcome::drawn, previewBuffer, previewOut.staticKey};
      store_.pictureTexts().keep(previewBuffer->serial(), previewOut.texts);
    } else {
      sideThumbnail_ = SidePicture{SidePicture::Outcome::drawn, thumbnailBuffer, thumbnailOut.staticKey};
      store_.pictureTexts().keep(thumbnailBuffer->serial(), thumbnailOut.texts);
    }
  }
  return jobs.front().drawn;
}

// Takes the cheapest source that fits: the program's picture, the result of the program's pass,
// the last picture if its static key still matches, and only then a render of its own.
void Compositor::renderPreview(const CompositorState& state, double now) {
  // The same scene as the program, drawn this tick: its picture, not a second render.
  if (state.preview && state.program && bareProgram_ && *state.preview == *state.program) {
    store_.put(bareProgram_, sourceid::preview);
    // With the remembered picture gone, the preview is drawn anew once its scene differs from the
    // program again.
    previewLast_.reset();
    return;
  }
  // Drawn, or found unchanged, in the program's pass.
  if (std::optional<SidePicture> side = std::exchange(sidePreview_, std::nullopt)) {
    // This outcome is set only after a match against previewLast_, so previewLast_ must not be
    // reset between the pass and this call.
    if (side->outcome == SidePicture::Outcome::unchanged) {
      store_.put(previewLast_->second, sourceid::preview);  // re-stamped, not redrawn
      return;
    }
    store_.put(side->buffer, sourceid::preview);
    // Only a picture with a static key can be recognised as unchanged later; without one the old
    // entry has to go, as it no longer shows what is stored.
    if (side->staticKey)
      previewLast_.emplace(*side->staticKey, side->buffer);
    else
      previewLast_.reset();
    return;
  }
  CompositorRenderer::Output out;
  if (state.preview) {
    out = options_.renderer->render(*state.preview, true, 1920, 1080, now, setup(true));
  } else {
    // No preview scene gives a black picture. It has neither plan nor static key, so it takes the
    // picture path and is drawn on each call.
    out.picture = Picture::color(PictureColor::black()).cropped(RectF(0, 0, 1920, 1080));
  }
  if (out.staticKey && previewLast_ && previewLast_->first == *out.staticKey) {
    store_.put(previewLast_->second, sourceid::preview);  // re-stamped, not redrawn
    return;
  }
  PixelBufferRef buffer = previewPool_ ? previewPool_->make() : nullptr;
  if (!buffer) return;
  static work::Part& drawn = work::part(QStringLiteral("preview"));
  const work::Timed timed(drawn);
  const auto key = out.staticKey;
  // Picture and key change together and only after a successful write; a failed render keeps the
  // previous pair.
  renderTarget(out, *buffer, [&] {
    store_.put(buffer, sourceid::preview);
    if (key)
      previewLast_.emplace(*key, buffer);
    else
      previewLast_.reset();
  });
}

// Expects `state.editing` to be set. Makes either the tall or the wide editor picture in a call,
// never both.
void Compositor::renderEditor(const CompositorState& state, double now) {
  const StudioScene& editing = *state.editing;
  CompositorRenderer::Setup s = setup(true);
  s.still = true;
  // Seconds since playing began: started at 9.5 and now 10 gives 0.5. A start later than `now`
  // counts as 0.
  if (state.editPlay) s.playSince = std::max(0.0, now - *state.editPlay);
  if (state.editVertical) {
    // The tall layout needs the vertical output's 9:16 layout; without it there is no tall picture.
    if (!options_.neighbours.verticalLayout) return;
    const auto tall = options_.neighbours.verticalLayout(editing, now);
    if (!tall) return;
    PixelBufferRef buffer = verticalPool_ ? verticalPool_->make() : nullptr;
    if (!buffer) return;
    const auto out = options_.renderer->render(*tall, false, 1080, 1920, now, s);
    renderTarget(out, *buffer, [&] { store_.put(buffer, sourceid::editVertical); });
    return;
  }
  // True once no transition is running: with a take at 10 and a duration of 0.5, from 10.5 on.
  // Before that the program picture may still mix in the previous scene and cannot stand for the
  // edited one.
  const bool takeOver = !state.previous || state.duration <= now - state.takeStarted;
  if (state.program && editing == *state.program && takeOver) {
    // If the store has no fresh enough virtual-camera picture, the editor's own render below takes
    // over.
    if (PixelBufferRef vcam = store_.fresh(sourceid::vcam, 0.2)) {
      store_.put(vcam, sourceid::edit);
      return;
    }
  }
  PixelBufferRef buffer = editPool_ ? editPool_->make() : nullptr;
  if (!buffer) return;
  static work::Part& drawn = work::part(QStringLiteral("editor"));
  const work::Timed timed(drawn);
  const auto out = options_.renderer->render(editing, false, 1920, 1080, now, s);
  renderTarget(out, *buffer, [&] { store_.put(buffer, sourceid::edit); });
}

// Goes by list order, so with several pictures absent the first scene in the list is served first.
std::optional<StudioScene> Compositor::missingThumbnailScene(const CompositorState& state) const {
  for (const StudioScene& scene : state.thumbnails)
    if (!store_.latest(sourceid::scene(scene.id))) return scene;  // none stored, or withheld while blocked
  return std::nullopt;
}

// Picks the scene whose thumbnail to make now. Scenes without a picture go first and touch neither
// the clock nor the cursor; the others take turns. Expects at least one thumbnail scene, as their
// number is a divisor here.
std::optional<StudioScene> Compositor::thumbnailDue(const CompositorState& state, double now) {
  std::optional<StudioScene> scene = missingThumbnailScene(state);
  if (!scene) {
    if (now < nextThumb_) return std::nullopt;
    const int64_t n = static_cast<int64_t>(state.thumbnails.size());
    const double d = effectiveLowPower_ ? 1.5 : 0.5;
    // Spreads one round over `d` seconds: five scenes at 0.5 get one thumbnail every 0.1. After a
    // long gap the maximum stops a burst of catching up: due at 3.0 but called at 8.0, the next is
    // due at 8.0, not 3.1.
    nextThumb_ = std::max(now, nextThumb_ + d / n);
    // The remainder keeps the index valid when the list has shrunk: cursor 4 with three scenes
    // gives index 1.
    const int64_t index = thumbCursor_ % n;
    scene = state.thumbnails[static_cast<size_t>(index)];
    thumbCursor_ = index + 1;
  }
  return scene;
}

// Stores at most one scene thumbnail per call, taken from the program's pass or rendered here when
// the pass left none.
void Compositor::renderThumbnail(const CompositorState& state, double now) {
  // The program's pass chose this tick's thumbnail, and drew it or found it unchanged.
  const bool chosen = thumbnailChosen_.has_value() || sideThumbnail_.has_value();
  std::optional<StudioScene> scene = chosen ? std::exchange(thumbnailChosen_, std::nullopt) : thumbnailDue(state, now);
  if (!scene) return;
  const QString id = sourceid::scene(scene->id);
  if (std::optional<SidePicture> side = std::exchange(sideThumbnail_, std::nullopt)) {
    // The stored picture stays as it is; unlike the preview, it is not put again.
    if (side->outcome == SidePicture::Outcome::unchanged) return;
    store_.put(side->buffer, id);
    if (thumbKeys_.size() > kThumbKeysLimit) thumbKeys_.clear();
    // A picture without a static key must also clear the scene's old key, which would otherwise
    // vouch for a picture that has been replaced.
    if (side->staticKey)
      thumbKeys_.insert(scene->id, *side->staticKey);
    else
      thumbKeys_.remove(scene->id);
    return;
  }
  const auto out = options_.renderer->render(*scene, true, kThumbWidth, kThumbHeight, now, setup(true));
  if (out.staticKey && thumbKeys_.value(scene->id) == *out.staticKey && store_.latest(id)) return;
  PixelBufferRef buffer = thumbPool_ ? thumbPool_->make() : nullptr;
  if (!buffer) return;
  static work::Part& drawn = work::part(QStringLiteral("thumbnail"));
  const work::Timed timed(drawn);
  renderTarget(out, *buffer, [&] { store_.put(buffer, id); });
  if (thumbKeys_.size() > kThumbKeysLimit) thumbKeys_.clear();
  if (out.staticKey)
    thumbKeys_.insert(scene->id, *out.staticKey);
  else
    thumbKeys_.remove(scene->id);
}

}  // namespace pellavo

namespace pellavo {

// A portrait program needs the tall picture on every tick; otherwise the rate is cut to about 30 a
// second and then divided by the cadence. At 60 fps the step is 2, so cadence 3 gives ticks 0, 6,
// 12.
bool Compositor::verticalDue(bool portrait, double now) const {
  if (portrait) return true;
  const int step = std::max(1, fps_ / 30);
  if (tick_ % step != 0) return false;
  const int cadence = options_.neighbours.verticalCadence ? options_.neighbours.verticalCadence(now) : 0;
  if (cadence <= 0) return false;
  // Low power halves only the full rate; a cadence of 2 or more is slow enough already and stays.
  const int every = cadence == 1 && effectiveLowPower_ ? 2 : cadence;
  return (tick_ / step) % every == 0;
}

// Derives tall versions of the scenes, runs them through a program pass of their own, then stores
// the result and offers it to the encoders and the face callback. Any failed draw returns early,
// with nothing stored or sent.
void Compositor::renderVertical(const CompositorState& state, const ProgramEncoders& encoders, double now) {
  constexpr int W = 1080, H = 1920;
  static work::Part& tallWork = work::part(QStringLiteral("vertical"));
  const work::Timed timed(tallWork);
  PixelBufferRef buffer = verticalPool_ ? verticalPool_->make() : nullptr;
  if (!buffer) return;
  // The tall layout; without the vertical output's own, the least one.
  const auto tall = [&](const StudioScene& scene) {
    // Both an absent layout function and one that returns no scene lead to the least layout,
    // whereas the editor gives up in these cases.
    if (options_.neighbours.verticalLayout)
      if (auto derived = options_.neighbours.verticalLayout(scene, now)) return *derived;
    return *leastVerticalLayout(store_)(scene, now);
  };
  // Works on a copy, with both scenes replaced, so a transition runs between two tall layouts and
  // the caller's state stays wide.
  CompositorState tallState = state;
  if (state.program) tallState.program = tall(*state.program);
  if (state.previous) tallState.previous = tall(*state.previous);
  // Made once and kept, so the pass lives on from one tall frame to the next.
  if (!tallPass_) {
    tallPass_ = std::make_unique<ProgramPass>(*options_.renderer, pictures_, options_.verticalPass);
    tallPass_->liveTracking = false;
  }
  const ProgramPass::Result r = tallPass_->render(tallState, setup(true), verticalPool_.get(), now, W, H);

  bool drawn = false;
  if (r.plan && GlQuadRenderer::drawChosen(*r.plan, *buffer, W, H, *workers_)) {
    perf_.planned += 1;
    const Picture base = Picture::fromBuffer(buffer);
    const Picture aired = tallPass_->finish(base, now, W, H);
    drawn = true;
    // A different id means finish() added something to the picture. That picture reads from
    // `buffer`, so it needs a second buffer to be drawn into.
    if (aired.id() != base.id()) {
      PixelBufferRef over = verticalPool_->make();
      if (!over || !pictures_->render(aired, *over)) return;
      buffer = over;
    }
  }
  if (!drawn) {
    // A mixed result, or one without a program scene, is already in `image`; otherwise the picture
    // is built from the rendered scene.
    const Picture image = r.mixed || !state.program ? r.image : r.scene.built();
    if (!pictures_->render(tallPass_->finish(image, now, W, H), *buffer)) return;
  }
  buffer->setOpaque(false);
  store_.put(buffer, sourceid::vertical);
  if (encoders.portrait && encoders.live) encoders.live(buffer, now);
  if (options_.neighbours.verticalFace) options_.neighbours.verticalFace(buffer, now);
}

}  // namespace pellavo
