/*
 * Draws single frames of an edit into pixel buffers, working from a shared snapshot of the edit
 * and, where there is one, the recorded take. drawFrame turns edit time into a clip and a source
 * time, gathers the media pictures, builds a scene for the clip and for its transition partner,
 * applies looks and passes the resulting compositor state to composeFrame. wholePicture tells
 * beforehand whether a frame is just one media picture with titles or captions over it, and
 * drawWholePicture then enlarges that picture's planes directly. resetPlayback rebuilds the pass
 * and the moment engine, while setSnapshot swaps the edit under them. Scenes, stills, streams and
 * buffer pools are kept between frames, but the media pictures are gathered anew for each one.
 */
#include "editor/render/EditorRenderer.h"

#include "onair/moments/engine/MomentEngine.h"
#include "output/takes/SeekableSource.h"
#include "output/takes/TakeReader.h"
#include "kits/shader/KitShader.h"
#include "vision/tracking/BodyTracker.h"
#include "vision/tracking/FrameHistory.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/animated/AnimatedVideo.h"
#include "engine/compositor/ProgramPass.h"
#include "engine/compositor/SceneRendererSource.h"
#include "engine/recording/TakeCapture.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/vertical/VerticalLayout.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// The snapshot's face keys (source identifier to keys in time order), read by
// the short's own reader.
QMap<QString, std::vector<ShortInfo::FaceKey>> recordedFaceKeys(const EditorSnapshot& snapshot) {
  if (snapshot.faces.isEmpty()) return {};
  auto keys = ShortInfo::fromJson(QJsonObject{{QStringLiteral("faces"), snapshot.faces}}).faceKeys;
  // Between two keys means between two times; a file need not keep them sorted.
  for (auto& list : keys)
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
  return keys;
}

}  // namespace

const EditorRendererServices& EditorRendererServices::none() {
  static const EditorRendererServices empty;
  return empty;
}

// Does not return null: without a factory, or when the factory declines, the plain EditorRuns
// stands in. The constructor can therefore pass the result on as the source of 3D layers without a
// test.
std::unique_ptr<EditorRuns> EditorRuns::make(const Factory& factory, const Lines& runs, bool exact, double clockStart) {
  if (factory) {
    if (auto made = factory(runs, exact, clockStart)) return made;
  }
  return std::make_unique<EditorRuns>();
}

// The picture context comes first because the scene renderer, the pass, the tracker and the
// history share it. resetPlayback comes last, as it needs source_, renderer_ and isolation_ in
// place.
EditorRenderer::EditorRenderer(const TakeReader* reader, std::shared_ptr<const EditorSnapshot> snapshot, bool preview)
    : reader_(reader), snap_(std::move(snapshot)), preview_(preview) {
  if (snap_) faceKeys_ = recordedFaceKeys(*snap_);
  ctx_ = std::make_shared<PictureRenderer>(WorkingSpace::srgb);
  const EditorRendererServices& studio = snap_ ? EditorRendererServices::of(*snap_) : EditorRendererServices::none();
  RendererServices services = studio.scenes ? *studio.scenes : RendererServices{};
  // Without a reader there are no runs, chat log or frame times; lineAt and sceneForClip then give
  // nothing for clips of the take.
  if (reader_) {
    runs_ = EditorRuns::make(studio.runs, reader_->runs(), !preview_, reader_->manifest().clockStart);
    // 3D layers of recorded scenes take their pictures from the recorded runs.
    services.three = runs_;
    chatLog_ = std::make_shared<EditorChatLog>(reader_->chats(), reader_->chatGone(), reader_->captions());
    times_ = reader_->frameTimes();
  }
  auto scenes = std::make_unique<SceneRenderer>(services);
  scenes->ownContext = ctx_;
  if (chatLog_) {
    // Chat and caption layers of recorded scenes show what the take had on air, not the studio's live chat.
    std::shared_ptr<EditorChatLog> log = chatLog_;
    scenes->recordedChat = [log](double t) -> std::optional<std::vector<TakeFormat::Chat>> { return log->entries(t); };
    scenes->recordedCaption = [log](double t) -> std::optional<CaptionSnapshot> { return log->caption(t); };
  }
  // Every picture of an edit is a replay: videos are read frame-exact.
  scenes->replayedClips.emplace();
  // The viewer and the export draw a moment the same way however fast they are asked.
  scenes->bakeAtOnce = true;
  // A bare pointer to what source_ is about to own; it has to be taken before the move and is
  // valid as long as source_ keeps the renderer.
  renderer_ = scenes.get();
  source_ = std::make_unique<SceneRendererSource>(std::move(scenes));
  isolation_ = QStringLiteral("editor-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
  resetPlayback();
}

EditorRenderer::~EditorRenderer() = default;

// Face keys are derived from the snapshot and must change with it. The moment engine stays as
// resetPlayback built it from the earlier events.
void EditorRenderer::setSnapshot(std::shared_ptr<const EditorSnapshot> snapshot) {
  snap_ = std::move(snapshot);
  faceKeys_ = snap_ ? recordedFaceKeys(*snap_) : decltype(faceKeys_){};
  // Minus infinity is below every real clock, so no frame counts as drawn before the next one.
  lastClock_ = -std::numeric_limits<double>::infinity();
}

// Begins playback anew with a fresh pass and, if the edit has events and a moment lookup exists, a
// fresh moment engine. Isolation name, caches and body tracker carry over.
void EditorRenderer::resetPlayback() {
  ++resets_;
  pass_ = std::make_unique<ProgramPass>(*source_, ctx_);
  pass_->liveOverlays = false;
  pass_->liveTracking = false;
  pass_->realTimeVideo = false;
  renderer_->isolation = isolation_;
  renderer_->fastMatte = preview_;
  // Capturing this is sound because source_, a member, owns the renderer and so the callback ends
  // with this object.
  renderer_->sourceFrames = [this](const QString& id) { return sourceFrame(id); };
  lastClock_ = -std::numeric_limits<double>::infinity();
  nextEvent_ = 0;
  // The engine goes before the history, since it holds a bare pointer to it.
  moments_.reset();
  history_.reset();
  if (const auto& lookup = EditorRendererServices::of(*snap_).moment; lookup && !snap_->events.empty()) {
    // Offline: no sound and no voice effect; faces come from the edit's own
    // frames, never from the live camera tracker.
    moments_ = std::make_unique<MomentEngine::Engine>(true, lookup);
    if (snap_->momentConfig) moments_->setConfig(*snap_->momentConfig);
    if (!tracker_) tracker_ = std::make_unique<BodyTracker>(BodyTracker::Analyzer{}, ctx_);
    // Frames are drawn one at a time and in order, so the positions a moment
    // asks for must be ready within the same frame.
    tracker_->synchronous = true;
    tracker_->longSide = 960;
    // The tracker outlives a reset, so what it saw in the earlier playback has to be dropped by
    // hand.
    tracker_->forgetSeen();
    moments_->tracker = tracker_.get();
    // Keeping past frames costs a copy per frame: only for an edit whose
    // moments look back.
    QSet<QString> looked;
    // One moment that needs past frames is enough to arm the history, so the search stops there;
    // looked spares repeated events a second lookup.
    for (const auto& e : snap_->events) {
      if (looked.contains(e.id)) continue;
      looked.insert(e.id);
      const auto moment = lookup(e.id);
      if (moment && moment->shader && moment->shader->needsPast()) {
        history_ = std::make_unique<FrameHistory>(std::nullopt, ctx_);
        history_->armed = true;
        break;
      }
    }
    // Stays null when no moment looks back.
    moments_->history = history_.get();
  }
}

// Width and height count only when the pool is first made, so the key must contain the size. A
// failed creation leaves a null entry and is tried again on the next call.
std::shared_ptr<PixelBufferPool> EditorRenderer::pool(const QString& key, int width, int height) {
  auto& entry = pools_[key];
  if (!entry) entry = PixelBufferPool::create(width, height, PixelFormat::bgra);
  return entry;
}

// Passes no media frames, so clips of imported media fall back to the stills that
// ensureClipMediaFrame decodes. Null stands for any failure, an empty size included.
PixelBufferRef EditorRenderer::renderFrame(double t, double width, double height) {
  const int w = int(width), h = int(height);
  if (w <= 0 || h <= 0) return nullptr;
  auto p = pool(QStringLiteral("%1x%2").arg(w).arg(h), w, h);
  if (!p) return nullptr;
  PixelBufferRef buffer = p->make();
  if (!buffer) return nullptr;
  return drawFrame(*buffer, {}, t) ? buffer : nullptr;
}

// Maps edit time to the clip's source time, held within a and b. With ds 10, a 4, b 9 and rate 2,
// t = 11 gives 6, while t = 13 would give 10 and is held at 9.
double EditorRenderer::sourceTime(const EditorSnapshot::Clip& clip, double t) {
  return std::min(std::max(clip.a, (t - clip.ds) * clip.rate + clip.a), clip.b);
}

std::optional<EditorRenderer::TransitionPartner> EditorRenderer::partnerAt(size_t i, double t) const {
  return partnerIn(*snap_, i, t);
}

// A transition is centred on its cut: 1 s at a cut at 10 covers 9.5 to 10.5. Before the cut the
// partner is the next clip (incoming true), after it the previous one. Where both windows of a
// short clip overlap, its own opening transition wins. The index must be valid.
std::optional<EditorRenderer::TransitionPartner> EditorRenderer::partnerIn(const EditorSnapshot& snap, size_t i,
                                                                          double t) {
  const auto& clips = snap.clips;
  const EditorSnapshot::Clip& c = clips[i];
  // Length of one frame in seconds; a rate below 1 fps falls back to a whole second.
  const double frame = snap.fps >= 1 ? 1.0 / snap.fps : 1.0;
  if (i > 0 && c.transition && c.transition->duration > 0 && t - c.ds < c.transition->duration / 2) {
    const EditorSnapshot::Clip& p = clips[i - 1];
    // If the clip continues the previous one, the partner holds its last frame. Otherwise it runs
    // on past its end: with b = 9 and rate 1, 0.2 s after the cut gives 9.1995. The 0.0005 keeps
    // the cut itself just short of b.
    double source = snap.continuesPrevious(i) ? p.b - frame : p.b + (t - c.ds) * p.rate - 0.0005;
    // A previous clip shorter than one frame would otherwise be read from before its start.
    source = std::max(source, p.a);
    return TransitionPartner{i - 1, source, false, *c.transition, c.ds - c.transition->duration / 2};
  }
  if (i + 1 < clips.size()) {
    const EditorSnapshot::Clip& n = clips[i + 1];
    if (n.transition && n.transition->duration > 0 && c.de - t < n.transition->duration / 2) {
      // Ahead of the cut this runs before the clip's start: a = 5 at rate 1, 0.3 s early, gives
      // 4.7. It can fall below zero, which ensureClipMediaFrame evens out.
      const double source = snap.continuesPrevious(i + 1) ? n.a : n.a + (t - c.de) * n.rate;
      return TransitionPartner{i + 1, source, true, *n.transition, c.de - n.transition->duration / 2};
    }
  }
  return std::nullopt;
}

// An empty result sends the frame to drawFrame and is no error. Anything new that drawFrame or
// composeFrame learns to draw needs its own test here, or it would be missing from the frames
// taken this way.
std::optional<WholePicture> EditorRenderer::wholePicture(const EditorSnapshot& snap, double t, QSize frame) {
  // Anything drawFrame and composeFrame would draw beyond the clip's own
  // picture and its captions rules the frame out.
  if (snap.clips.empty() || !(snap.duration > 0) || t >= snap.storyEnd - 0.0005) return std::nullopt;
  // Moments replay over the whole edit and may draw on any frame.
  if (!snap.events.empty()) return std::nullopt;
  const size_t index = snap.clipIndexAt(t);
  const EditorSnapshot::Clip& clip = snap.clips[index];
  if (!clip.media || partnerIn(snap, index, t)) return std::nullopt;
  const auto item = snap.mediaItem(*clip.media);
  if (!item || !item->hasVideo || item->image.value_or(false)) return std::nullopt;
  // The planes are enlarged as they lie, so a picture that still has to be turned upright cannot
  // go this way.
  if (const auto& m = item->transform; m && *m != std::vector<double>{1, 0, 0, 1, 0, 0}) return std::nullopt;
  WholePicture whole;
  whole.key = QStringLiteral("clip:%1").arg(index);
  whole.picture = QSize(int(item->width), int(item->height));
  whole.frame = frame;
  if (const auto& placed = clip.item) {
    if (placed->scene || placed->keys || (placed->frame && *placed->frame != kWholeCanvas) ||
        (placed->opacity && *placed->opacity != 1))
      return std::nullopt;
    if (placed->crop) whole.crop = *placed->crop;
  }
  // Tested against the size the item declares; drawWholePicture tests again with the size of the
  // picture it really gets.
  if (!wholeArea(whole.picture, whole.crop, frame)) return std::nullopt;
  const double source = sourceTime(clip, t);
  for (const auto& look : snap.looks)
    if (lookApplies(look, EditorEdit::LookItem::Kind::look, clip, source) ||
        lookApplies(look, EditorEdit::LookItem::Kind::lens, clip, source))
      return std::nullopt;
  for (const auto& show : snap.overlays)
    if (show.ds <= t && t < show.de) return std::nullopt;
  // A plain title (text, its box, its enter motion) is drawn alone on a
  // clear picture and laid over the frame, so it goes over the planes as the
  // captions do. Cards, adjustments and pages change or read the picture
  // under them; a page stays 0.8 s past its item's end.
  for (const auto& show : snap.titles) {
    if (show.item.isSpecialItem()) {
      if (show.ds <= t && t < show.de + (show.item.page ? 0.8 : 0.0)) return std::nullopt;
    } else if (show.ds <= t && t < show.de) {
      // Titles run on edit time, whereas captionTime below is in the clip's source time.
      whole.titleTime = t;
    }
  }
  // The captions as drawFrame draws them.
  if (clip.media == snap.captionMedia && clip.rate <= 1.5 && !snap.captions.empty() && !snap.captionStyle.hidden)
    whole.captionTime = source;
  return whole;
}

// Turns the crop, given in fractions, into picture pixels and accepts it if it lies inside the
// picture and fills the frame at its own size or larger. 1280x720 in 1920x1080 fits at 1.5;
// 3840x2160 would need 0.5 and is refused.
std::optional<Nv12Area> EditorRenderer::wholeArea(QSize picture, const NRect& crop, QSize frame) {
  if (picture.isEmpty() || frame.isEmpty()) return std::nullopt;
  const Nv12Area area{crop.x * picture.width(), crop.y * picture.height(), crop.w * picture.width(),
                      crop.h * picture.height()};
  // Written as a negated test so that a width or height that is not a number is refused as well.
  // The 1e-6 absorbs rounding in the products above.
  if (!(area.width > 0 && area.height > 0) || area.x < 0 || area.y < 0 ||
      area.x + area.width > picture.width() + 1e-6 || area.y + area.height > picture.height() + 1e-6)
    return std::nullopt;
  // A fitted layer scales by the smaller factor and centres: bars under half a pixel show nowhere.
  const double s = std::min(frame.width() / area.width, frame.height() / area.height);
  // For 1280x718 in 1920x1080 the factor is 1.5 and the height comes to 1077, short of 1079.5, so
  // the bars would show and the area is refused.
  if (s < 1 - 1e-9 || area.width * s < frame.width() - 0.5 || area.height * s < frame.height() - 0.5)
    return std::nullopt;
  return area;
}

// Works on the picture's own planes, which a BGRA buffer does not have. Null means no usable
// frame, even if the picture was already enlarged and only the titles or captions failed.
PixelBufferRef EditorRenderer::drawWholePicture(const PixelBuffer& picture, const WholePicture& whole) {
  const std::optional<Nv12Area> area = wholeArea(QSize(picture.width(), picture.height()), whole.crop, whole.frame);
  if (!area || picture.format() == PixelFormat::bgra) return nullptr;
  // The output keeps the picture's format and tags, so a change in either, as between two clips,
  // needs a new pool just as a change of size does.
  if (!wholePool_ || wholePool_->width() != whole.frame.width() || wholePool_->height() != whole.frame.height() ||
      wholePool_->format() != picture.format() || wholePool_->tags() != picture.tags())
    wholePool_ = PixelBufferPool::create(whole.frame.width(), whole.frame.height(), picture.format(), picture.tags());
  PixelBufferRef frame = wholePool_ ? wholePool_->make() : nullptr;
  if (!frame || !enlargeNv12(picture, *area, *frame, BandWorkers::shared())) return nullptr;
  // In composeFrame's order: the titles, then the captions over them.
  if (whole.titleTime && !drawTitlesOver(*frame, *whole.titleTime)) return nullptr;
  if (whole.captionTime && !drawCaptionsOver(*frame, *whole.captionTime)) return nullptr;
  // Frames composed in BGRA (a card's, say) come in stretches: once the
  // whole pictures are back, the stills and idle buffers of that road need
  // not last the export. A later stretch opens and allocates them again.
  stillCache_.clear();
  stills_.clear();
  // pool() can leave a null entry behind, hence the test.
  for (const auto& [key, composed] : pools_)
    if (composed) composed->trim();
  return frame;
}

// Finds the last frame time at or before the clock: with times 0, 0.5 and 1, a clock of 0.7 gives
// 1. A clock past the end gives the last index. The early return also guarantees that the
// subtraction cannot go below zero.
size_t EditorRenderer::frameIndex(double clock) const {
  if (times_.size() < 2 || clock <= times_.front()) return 0;
  const auto it = std::upper_bound(times_.begin(), times_.end(), clock);
  return size_t(it - times_.begin()) - 1;
}

// The index comes from times_ but is used on the reader's lines, so it is checked against their
// count as well.
std::optional<TakeFormat::Line> EditorRenderer::lineAt(double source) const {
  if (!reader_) return std::nullopt;
  const auto& lines = reader_->waitForFrames();
  if (lines.empty()) return std::nullopt;
  const size_t index = frameIndex(snap_->clockStart + source);
  if (index >= lines.size()) return std::nullopt;
  return lines[index];
}

// Returns false when there is nothing to draw or composing fails. It uses up per-frame state as it
// goes (mediaFrames_, shortFill_, partnerSources_, frameFill_), so the order of the steps below
// matters.
bool EditorRenderer::drawFrame(PixelBuffer& buffer, const std::map<QString, PixelBufferRef>& mediaFrames, double t) {
  const double W = buffer.width(), H = buffer.height();
  const EditorSnapshot& snap = *snap_;
  // Past the last clip the edit may still have length, for instance under a title, so an empty
  // scene is composed there. wholePicture uses the same 0.0005 margin.
  if (snap.clips.empty() || t >= snap.storyEnd - 0.0005) {
    if (!(snap.duration > 0)) return false;
    takeMediaFrames(mediaFrames);
    // Clears what the last clip frame left, as the empty scene has no fill of its own.
    frameFill_.reset();
    CompositorState state;
    state.program = emptyScene();
    state.renderPreview = false;
    return composeFrame(state, std::nullopt, buffer, {}, false, std::nullopt, snap.clockStart + t, t, W, H);
  }
  const size_t index = snap.clipIndexAt(t);
  const EditorSnapshot::Clip& clip = snap.clips[index];
  const double source = sourceTime(clip, t);
  double takeClock = snap.clockStart + t;
  const std::optional<TransitionPartner> partner = partnerAt(index, t);
  const EditorSnapshot::Clip* partnerClip = partner ? &snap.clips[partner->index] : nullptr;
  // The recorded partner's state is read at the edge of its clip that meets the cut. An outgoing
  // clip ends before b, so its edge lies 0.0005 short of it, though not before a.
  auto boundary = [](const EditorSnapshot::Clip& c, bool incoming) {
    return incoming ? c.a : std::max(c.a, c.b - 0.0005);
  };

  // One recorded line serves both scenes. The clip's own comes first; the partner's is read when
  // the clip itself is imported media.
  std::optional<TakeFormat::Line> line;
  if (!clip.media) line = lineAt(source);
  else if (partnerClip && !partnerClip->media) line = lineAt(boundary(*partnerClip, partner->incoming));

  // Must precede both ensureClipMediaFrame calls, since it empties the map they fill.
  takeMediaFrames(mediaFrames);
  ensureClipMediaFrame(index, clip.media, source, W, H);
  if (partner) ensureClipMediaFrame(partner->index, partnerClip->media, partner->source, W, H);

  CompositorState state;
  state.program = applyClipLooks(sceneForClip(clip, index, line, t), clip, source);
  // Taken out before the partner's scene is built below, so that frameFill_ gets the value
  // belonging to this clip and not one left by the partner.
  const std::optional<ShortFill> fill = std::exchange(shortFill_, std::nullopt);
  state.renderPreview = false;
  // A recorded clip runs on the take's clock at its source time; imported media stays on edit
  // time.
  if (!clip.media) takeClock = snap.clockStart + source;

  // With two recorded clips the shared line carries this clip's sources, so the partner's are read
  // from its own moment. An incoming partner's time lies before its start and is held at a.
  if (partner && !clip.media && !partnerClip->media) {
    const std::optional<TakeFormat::Line> own = lineAt(std::max(partner->source, partnerClip->a));
    if (own && own->src) partnerSources_ = *own->src;
  }
  if (partner) {
    std::optional<StudioScene> other = applyClipLooks(sceneForClip(*partnerClip, partner->index, line, t),
                                                      *partnerClip, boundary(*partnerClip, partner->incoming));
    // Up to the cut the clip on screen is the one being left, so it moves to previous and the
    // partner becomes the program. After the cut the clip is already the program.
    if (partner->incoming) {
      state.previous = state.program;
      state.program = other;
    } else {
      state.previous = other;
    }
    // The plain fade stays in force if the transition has no id or no kit is found for it.
    state.transition = TransitionKind::fade;
    // Start time counted back from the clock in use. The clock can jump at a cut between recorded
    // clips, but the elapsed part does not: with a start of 9.5, t = 9.7 gives 0.2 and t = 10.2
    // gives 0.7.
    state.takeStarted = takeClock - (t - partner->start);
    state.duration = partner->transition.duration;
    const auto& kits = EditorRendererServices::of(*snap_).transition;
    if (partner->transition.id && kits) {
      if (auto kit = kits(*partner->transition.id)) {
        state.shader = kit->shader;
        state.transitionID = partner->transition.id;
        state.shaderP = kit->p;
        state.shaderPast = kit->past;
        state.shaderSet = kit->settings;
        state.shaderText = kit->text;
        // The kit's values are the defaults; the edit's own replace them if there are exactly
        // four.
        if (partner->transition.p && partner->transition.p->size() == 4)
          std::copy_n(partner->transition.p->begin(), 4, state.shaderP.begin());
        if (partner->transition.settings) state.shaderSet = *partner->transition.settings;
      }
    }
  }
  frameFill_ = fill;
  // The layer itself carries one look, set by applyClipLooks; further ones are handed to
  // composeFrame separately.
  const Looks extra = extraClipLooks(clip, source);
  std::optional<double> captionTime;
  if (clip.media == snap.captionMedia && clip.rate <= 1.5) captionTime = source;
  return composeFrame(state, line, buffer, extra, !clip.media, captionTime, takeClock, t, W, H);
}

std::optional<StudioScene> EditorRenderer::sceneForClip(const EditorSnapshot::Clip& clip, size_t index,
                                                        const std::optional<TakeFormat::Line>& line, double t) {
  if (clip.media) return mediaClipScene(index, *clip.media, clip, t);
  if (!reader_) return std::nullopt;
  const auto& states = reader_->states();
  // Not held within a and b as sourceTime is, so a transition partner keeps moving on either side
  // of its clip.
  const double takeTime = (t - clip.ds) * clip.rate + snap_->clockStart + clip.a;
  // Keeps the scene the clip was cut from. With states 5 to 9, a line at 7 showing that scene
  // gives 7, a line at 3 showing another gives 5, and a line at 12 showing another gives 9.
  int64_t chosen = clip.lastState;
  if (line && line->s && *line->s >= 0 && *line->s < int64_t(states.size())) {
    const auto& program = stateProgram(*line->s);
    if (program && program->id == clip.sceneID) chosen = *line->s;
    else if (*line->s < clip.firstState) chosen = clip.firstState;
  }
  if (chosen < 0 || chosen >= int64_t(states.size())) return std::nullopt;
  return shortScene(stateProgram(chosen), takeTime);
}

// Each state is parsed once and then kept. The index is not checked here; sceneForClip makes sure
// it is in range and that there is a reader.
const std::optional<StudioScene>& EditorRenderer::stateProgram(int64_t index) {
  auto found = statePrograms_.find(index);
  if (found == statePrograms_.end())
    found = statePrograms_.emplace(index, compositorStateOf(reader_->states()[size_t(index)]).program).first;
  return found->second;
}

namespace {

Layer mediaLayer(const QString& source, const QString& name) {
  Layer layer;
  layer.id = QUuid::createUuid();
  layer.name = name;
  layer.kind = LayerKind::Source{source};
  layer.frame = NRect{0, 0, 1, 1};
  return layer;
}

bool isScreen(const QString& id) { return id.startsWith(QLatin1String("screen:")); }

}  // namespace

// Gives the scene for a clip of imported media: either the scene chosen for the clip, with the
// media put into its sources, or a single layer placed by the clip's own frame, crop, opacity and
// motion keys.
StudioScene EditorRenderer::mediaClipScene(size_t index, const QUuid& media, const EditorSnapshot::Clip& clip,
                                           double t) {
  const QString key = QStringLiteral("clip:%1").arg(index);
  if (clip.item && clip.item->scene) {
    StudioScene scene = *clip.item->scene;
    bool changed = false;
    for (Layer& layer : scene.layers) {
      auto* source = layer.kind.as<LayerKind::Source>();
      // Screen layers keep their source; the other source layers take the clip's picture.
      if (!source || isScreen(source->id)) continue;
      source->id = key;
      if (clip.item->crop) layer.crop = *clip.item->crop;
      changed = true;
    }
    // The chosen scene had no place for the picture, so a full-frame layer is appended; otherwise
    // the clip would not show at all.
    if (!changed) scene.layers.push_back(mediaLayer(key, QString()));
    return scene;
  }
  // The bare scene is kept so that its scene and layer ids stay the same from frame to frame.
  const QString cacheKey = QStringLiteral("%1|%2").arg(index).arg(media.toString(QUuid::WithoutBraces));
  auto found = mediaScenes_.find(cacheKey);
  if (found == mediaScenes_.end()) {
    const auto item = snap_->mediaItem(media);
    StudioScene scene;
    scene.id = QUuid::createUuid();
    scene.name = item ? item->name : QString();
    scene.layers.push_back(mediaLayer(key, scene.name));
    // Emptied before the insert, because clearing afterwards would leave found pointing at
    // nothing.
    if (mediaScenes_.size() > 400) mediaScenes_.clear();
    found = mediaScenes_.insert(cacheKey, scene);
  }
  // Background and placement go onto this copy, so the kept scene stays bare and later changes to
  // them take effect at once.
  StudioScene scene = *found;
  if (snap_->background) scene.background = *snap_->background;
  if (clip.item && (clip.item->frame || clip.item->crop || clip.item->opacity || clip.item->keys) &&
      !scene.layers.empty()) {
    Layer& layer = scene.layers.front();
    layer.frame = clip.item->frame.value_or(NRect{0, 0, 1, 1});
    layer.opacity = clip.item->opacity.value_or(1);
    if (clip.item->keys) {
      // Keys count from the clip's start and are held within its length, so a partner drawn before
      // its start shows the first moment and one drawn after its end the last. They override the
      // fixed frame and opacity.
      if (auto sample = sampleMotionKeys(*clip.item->keys, std::min(clip.de - clip.ds, std::max(0.0, t - clip.ds)))) {
        layer.frame = sample->frame;
        layer.opacity = sample->opacity;
      }
    }
    layer.crop = clip.item->crop.value_or(NRect{0, 0, 1, 1});
    // What is left of a cropped picture keeps its proportions inside the
    // frame: filling it would cut away more than the crop asked for.
    if (clip.item->crop) layer.fit = Layer::Fit::fit;
  }
  return scene;
}

// Width over height of the source's first segment, which stands for the whole source. Unknown
// sources, and those without a segment or height, give nothing, and verticalCrop then assumes
// 16:9.
std::optional<double> EditorRenderer::sourceAspect(const QString& source) const {
  if (!reader_) return std::nullopt;
  for (const auto& s : reader_->manifest().sources) {
    if (s.id != source) continue;
    if (s.segments.empty() || !(s.segments.front().height > 0)) return std::nullopt;
    return double(s.segments.front().width) / double(s.segments.front().height);
  }
  return std::nullopt;
}

std::optional<StudioScene> EditorRenderer::verticalScene(const std::optional<StudioScene>& scene,
                                                         double takeTime) const {
  if (!scene || !snap_->vertical) return scene;
  // Layers are removed from a copy, so the scene passed in keeps its chat and captions.
  StudioScene tall = *scene;
  if (snap_->hideChat)
    std::erase_if(tall.layers, [](const Layer& l) { return l.kind.is<LayerKind::Chat>(); });
  if (snap_->ownCaptions)
    std::erase_if(tall.layers, [](const Layer& l) { return l.kind.is<LayerKind::Caption>(); });
  const auto style = *snap_->vertical == EditorSnapshot::Vertical::camera ? VerticalLayout::Style::camera
                                                                         : VerticalLayout::Style::automatic;
  return VerticalLayout::deriveForEditor(
      tall, style, [this](const QString& id, double aspect, double t) { return verticalCrop(id, aspect, t); }, takeTime,
      [this](const QString& id) { return sourceAspect(id); },
      [this](const QString& id, double t) { return recordedFace(id, t); }, takeTime);
}

// Interpolates between the keys around t, which relies on recordedFaceKeys having sorted them by
// time.
std::optional<VerticalLayout::Face> EditorRenderer::recordedFace(const QString& source, double t) const {
  const auto keys = faceKeys_.constFind(source);
  if (keys == faceKeys_.constEnd() || keys->empty()) return std::nullopt;
  const ShortInfo::FaceKey f = interpolatedFaceBox(*keys, t);
  return VerticalLayout::Face{f.x, f.y, f.w, f.h};
}

NRect EditorRenderer::verticalCrop(const QString& source, double aspect, double t) const {
  const double p = sourceAspect(source).value_or(16.0 / 9.0);
  const auto face = recordedFace(source, t);
  if (!face || !(aspect > 0)) return centredCrop(p, aspect);
  // The largest crop of the wanted shape, in fractions of the picture: 9:16 out of 16:9 gives a
  // width of 0.316 and the full height. Without a face, or with an aspect that is not positive,
  // centredCrop has already answered.
  const double cw = std::min(1.0, aspect / p), ch = std::min(1.0, p / aspect);
  // The face sits at 40 % of the visible height, as the live framer puts it.
  const double cx = std::clamp(face->x, cw / 2, 1 - cw / 2);
  // With a crop height of 0.5 and a face at 0.5 the centre is 0.55, so the crop spans 0.3 to 0.8
  // and the face lies 0.2 into it, which is 40 %. The clamp keeps the crop inside the picture and
  // gives way on the face's position near an edge.
  const double cy = std::clamp(face->y + (0.5 - 0.4) * ch, ch / 2, 1 - ch / 2);
  return {cx - cw / 2, cy - ch / 2, cw, ch};
}

// An item tied to a clip covers all of it, whatever the source time. Otherwise the media must
// match and the time lie in a up to but not including b, so two items that meet do not both apply.
bool EditorRenderer::lookApplies(const EditorEdit::LookItem& item, EditorEdit::LookItem::Kind kind,
                                 const EditorSnapshot::Clip& clip, double source) {
  if (item.kind != kind || item.overlay) return false;
  if (item.clip) return *item.clip == clip.id;
  return item.media == clip.media && item.a <= source && source < item.b;
}

std::optional<StudioScene> EditorRenderer::applyClipLooks(std::optional<StudioScene> scene,
                                                          const EditorSnapshot::Clip& clip, double source) const {
  if (!scene) return scene;
  const EditorEdit::LookItem* look = nullptr;
  const EditorEdit::LookItem* lens = nullptr;
  for (const auto& item : snap_->looks) {
    if (!look && lookApplies(item, EditorEdit::LookItem::Kind::look, clip, source)) look = &item;
    if (!lens && lookApplies(item, EditorEdit::LookItem::Kind::lens, clip, source)) lens = &item;
  }
  // Source layers other than screens have their look and lens replaced even when no item applies,
  // so one stored in the scene does not show through.
  for (Layer& layer : scene->layers) {
    const auto* src = layer.kind.as<LayerKind::Source>();
    if (!src || isScreen(src->id)) continue;
    layer.look = look && !look->effect.isEmpty() ? std::optional(LookSettings{look->effect, look->amount}) : std::nullopt;
    layer.lens = lens && !lens->effect.isEmpty() ? std::optional(LensSettings{lens->effect, lens->amount}) : std::nullopt;
  }
  return scene;
}

EditorRenderer::Looks EditorRenderer::extraClipLooks(const EditorSnapshot::Clip& clip, double source) const {
  Looks looks;
  for (const auto& item : snap_->looks)
    if (!item.effect.isEmpty() && lookApplies(item, EditorEdit::LookItem::Kind::look, clip, source))
      looks.emplace_back(item.effect, item.amount);
  if (looks.size() < 2) return {};
  // The first look is left to applyClipLooks, which puts it on the layer; keeping it here would
  // apply it twice. Three matching looks therefore leave the last two, in their order.
  looks.erase(looks.begin());
  return looks;
}

// Made once and kept, so the scene id stays the same over all the frames after the last clip.
const StudioScene& EditorRenderer::emptyScene() {
  if (!emptyScene_) {
    StudioScene scene;
    scene.id = QUuid::createUuid();
    emptyScene_ = scene;
  }
  return *emptyScene_;
}

}  // namespace pellavo
