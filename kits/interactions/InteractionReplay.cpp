/*
 * Runs an item's script on a time the caller supplies. create builds the script, a seeded
 * simulator and a renderer each for the wide and the tall canvas, then calls start; advance moves
 * time in fixed ticks, feeding events, tick and view in turn. For 3D items drawThree then brings
 * the layer to that time. composite puts the 3D image and the nodes over a picture, using the
 * place and shown time that placeLock guards.
 */
#include "kits/interactions/InteractionReplay.h"

#include "kits/interactions/CleanText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace pellavo::interaction {

namespace {

// Converted once in create, and the result is given to both renderers.
QHash<QString, Picture> pictures(const QHash<QString, QImage>& images) {
  QHash<QString, Picture> out;
  for (auto it = images.constBegin(); it != images.constEnd(); ++it) out.insert(it.key(), Picture::fromImage(it.value()));
  return out;
}

}  // namespace

std::unique_ptr<InteractionReplay> InteractionReplay::create(const InteractionItem& item, const QString& source,
                                                             const QString& language, uint64_t seed,
                                                             const QVariantMap& settings, bool simulate,
                                                             std::optional<uint64_t> simulatorState,
                                                             std::optional<QHash<QString, QString>> store) {
  std::unique_ptr<InteractionReplay> r(new InteractionReplay);
  r->item = item;
  r->simulate = simulate;
  std::optional<three::ThreeLayer::Setup> setup;
  if (item.three) {
    setup = three::ThreeLayer::Setup::withFiles(item.files);
    setup->storeSnapshot = std::move(store);
  }
  r->script = InteractionScript::create(source, language, seed, item.three, std::move(setup));
  // Without a script there is no replay. A script that exists but reports an error still gives
  // one, with error set and start never called.
  if (!r->script) return nullptr;
  r->script->clean = cleanText;
  r->sim = std::make_unique<InteractionSimulator>(SeededRandom::withState(simulatorState.value_or(kSimulatorState)),
                                                  item.sim);
  const QHash<QString, Picture> assets = pictures(item.assets);
  r->wide = std::make_unique<InteractionRenderer>(assets);
  r->tall = std::make_unique<InteractionRenderer>(assets);
  r->place = item.place;
  // The layer's clock is set to 0 before start is called; from then on drawThree moves it.
  if (r->script->three) r->script->three->virtualTime = 0;
  if (auto e = r->script->takeError()) {
    r->error = e;
  } else {
    // What start asked for is taken with the first tick.
    r->script->call(QStringLiteral("start"), {settings});
    r->takeError();
  }
  return r;
}

// The first error is the one kept. Later ones are still taken out of the script but dropped.
void InteractionReplay::takeError() {
  auto e = script->takeError();
  if (e && !error) error = e;
}

void InteractionReplay::collect() {
  // The outputs are copied before resetOutputs empties them. Sounds get the time of the current
  // tick, and ended stays true once set.
  const QStringList lines = script->said;
  const bool end = script->ended;
  const auto sounds = script->sounds;
  script->resetOutputs();
  said << lines;
  for (const auto& s : sounds) soundLog.push_back(SoundRequest{time, s.kind, s.name});
  if (end) ended = true;
  takeError();
}

void InteractionReplay::deliver(const ViewerEvent& event) {
  participants.insert(event.userID);
  script->call(toString(event.kind), {event.scriptObject()});
}

void InteractionReplay::viewAt(double at, QSize wideSize, std::optional<QSize> tallSize) {
  InteractionPlace p;
  {
    std::lock_guard guard(placeLock);
    p = place;
  }
  // A view never starts its animations before the script's own time, even if asked for an earlier
  // moment.
  at = std::max(at, time);
  viewed = true;
  const QRect wideRect = p.rect(wideSize.width(), wideSize.height());
  // Box units make the shorter canvas side 1080: at 1280 by 720 a rectangle 400 pixels wide is 600
  // units to the script.
  const double wideScale = std::min(wideSize.width(), wideSize.height()) / 1080.0;
  // If the script returns no view, the renderer keeps its previous nodes. Only the wide view's
  // data is stored, and the simulator draws its next events from it.
  if (auto v = script->view(wideRect.width() / wideScale, wideRect.height() / wideScale, p.at)) {
    wide->update(v->nodes, at);
    data = v->data;
  }
  if (tallSize) {
    const QRect tallRect = p.rect(tallSize->width(), tallSize->height());
    const double tallScale = std::min(tallSize->width(), tallSize->height()) / 1080.0;
    if (auto v = script->view(tallRect.width() / tallScale, tallRect.height() / tallScale, tallAnchor(p)))
      tall->update(v->nodes, at);
  }
  takeError();
}

void InteractionReplay::advance(double t, QSize wideSize, std::optional<QSize> tallSize, double from) {
  // Kept apart from time, which moves in whole ticks, so that drawThree can reach the exact moment
  // asked for.
  frameTime = std::max(frameTime, t);
  // The live run lays its view out as its script starts.
  if (!viewed && !ended && from <= time) viewAt(time, wideSize, tallSize);
  // Adding kTick repeatedly leaves small rounding errors. The 1e-9 keeps a tick that falls exactly
  // on t from slipping to the next call.
  while (t + 1e-9 >= time + kTick && !ended) {
    time += kTick;
    // Time is set first, so the events and the tick that follow run at the new time.
    script->setTime(time);
    if (simulate && time >= simNext) {
      // simNext moves only when an event is delivered, so what the limit holds back is still due
      // at the next tick. The limit also ends the loop if the delays are zero.
      for (int i = 0; i < kMaxEventsPerTick && time >= simNext; ++i) {
        deliver(sim->next(data));
        simNext += sim->nextDelay();
      }
    }
    script->call(QStringLiteral("tick"), {kTick});
    collect();
    // True when no further tick fits before t. Ticks earlier than from skip the layout, but this
    // one still gets it, so the renderers end on the latest view.
    const bool last = t + 1e-9 < time + kTick;
    if (from <= time || last) viewAt(time, wideSize, tallSize);
  }
  if (script->three) return;  // 3D items show their nodes at the 3D frame's time
  // The nodes move on between ticks: they are shown at the time asked for, as
  // a live run's are at the frame's time.
  std::lock_guard guard(placeLock);
  shownStore = std::max(time, t);
}

void InteractionReplay::hearAt(double t) {
  if (!audio) return;
  const AudioAnalyzer::Bands b = audio(t);
  script->setAudio(b.level, b.onset, std::vector<double>(b.b.begin(), b.b.end()),
                   std::vector<double>(b.spectrum.begin(), b.spectrum.end()));
}

// Adds one rendered frame to the cost totals. The caller must have checked that the script has a
// 3D layer.
void InteractionReplay::measure() {
  three::ThreeLayer& layer = *script->three;
  // Start-up work (loading, first shader builds) stays out of the mean.
  if (layer.virtualTime.value_or(0) <= 2) return;
  costSum.cpu += layer.cpuMs();
  costSum.gpu += layer.gpuMs();
  costSum.n += 1;
}

void InteractionReplay::drawThree(int waitMicros, double width, double height, double pixelScale, double maxCatchUp,
                                  double renderWindow) {
  if (!script->three) return;
  three::ThreeLayer& layer = *script->three;
  InteractionPlace p;
  {
    std::lock_guard guard(placeLock);
    p = place;
  }
  const QRect rect = p.rect(width, height);
  const double target = std::max(time, frameTime);
  // A second call for the same moment renders nothing and keeps the image already there.
  if (rendered == target) return;
  const double k = std::min(width, height) / 1080.0;
  // The layer is sized in box units, with the pixels per unit passed beside them. An empty canvas
  // is left out, since k would be 0 and is divided by.
  if (k > 0) layer.resize(rect.width() / k, rect.height() / k, pixelScale * k);
  constexpr double kFrame = 1.0 / 30;
  double at = rendered < 0 ? 0 : rendered;
  double gap = target - at;
  // After a long pause the oldest part is skipped: from 2 to 10 with a limit of 3, work resumes at
  // 7.
  if (gap > maxCatchUp) {
    at = target - maxCatchUp;
    gap = maxCatchUp;
  }
  // Leaves at most one frame's length for the final render below. A gap of 0.1 takes two steps
  // here, and the last thirtieth is drawn after the loop.
  while (gap > kFrame + 1e-6) {
    at += kFrame;
    layer.virtualTime = at;
    hearAt(at);
    gap = target - at;
    // Frames further back than renderWindow are only stepped, which moves the scene on without
    // rendering it.
    if (gap > renderWindow) {
      layer.stepFrame(at, kFrame);
    } else {
      layer.renderFrame(0, at, kFrame);
      measure();
    }
  }
  rendered = target;
  layer.virtualTime = target;
  hearAt(target);
  // The step is at least 1/120 second; the very first frame at time 0 would otherwise have a step
  // of 0.
  layer.renderFrame(waitMicros, target, std::max(gap, 1.0 / 120));
  measure();
  collect();
  std::lock_guard guard(placeLock);
  // Set after rendering, so composite samples the nodes at the time of the finished 3D image.
  shownStore = target;
}

std::optional<InteractionReplay::Cost> InteractionReplay::averageCost() const {
  if (!script->three || costSum.n <= 0) return std::nullopt;
  return Cost{costSum.cpu / costSum.n, costSum.gpu / costSum.n};
}

void InteractionReplay::input(const QString& name, const std::optional<QString>& argsJSON) {
  QVariantList args;
  if (argsJSON) {
    const QJsonDocument doc = QJsonDocument::fromJson(argsJSON->toUtf8());
    // Arguments that are not a JSON array leave the list empty, and the function is still called.
    if (doc.isArray()) args = doc.array().toVariantList();
  }
  // A viewer event sent this way counts its user as a participant, as deliver does, provided the
  // id is a string.
  if (viewerEventKindFromString(name) && !args.isEmpty()) {
    const QVariantMap e = args.first().toMap();
    const QVariant user = e.value(QStringLiteral("user"));
    if (user.typeId() == QMetaType::QVariantMap) {
      const QVariant id = user.toMap().value(QStringLiteral("id"));
      if (id.typeId() == QMetaType::QString) participants.insert(id.toString());
    }
  }
  script->call(name, args);
  collect();
}

Picture InteractionReplay::composite(const Picture& image, bool useTall, double width, double height) {
  InteractionPlace p;
  double shown = 0;
  {
    // Place and time are copied together under the lock, then drawing goes on without it.
    std::lock_guard guard(placeLock);
    p = place;
    shown = shownStore;
  }
  const QRect r = p.rect(width, height);
  Picture result = image;
  if (script->three && !r.isEmpty()) {
    if (const auto picture = script->three->currentImage(); picture && !picture->isEmpty()) {
      const RectF e = picture->extent();
      // The 3D image covers the rectangle and is centred: 200 by 100 in a square of 100 keeps
      // scale 1 and starts 50 pixels left of it. The crop below removes the overhang.
      const double s = std::max(r.width() / e.width(), r.height() / e.height());
      const double x = r.left() + (r.width() - e.width() * s) / 2;
      const double y = height - (r.top() + r.height()) + (r.height() - e.height() * s) / 2;
      result = picture->translated(-e.x(), -e.y())
                   .transformed(AffineTransform::scale(s, s))
                   .translated(x, y)
                   .cropped(RectF(r.left(), height - (r.top() + r.height()), r.width(), r.height()))
                   .compositedOver(result);
    }
  }
  InteractionRenderer& renderer = useTall ? *tall : *wide;
  // The nodes go over the 3D image, at the same pixels per unit that viewAt used for the layout.
  return renderer.composite(result, r, std::min(width, height) / 1080.0, height, shown);
}

}  // namespace pellavo::interaction
