#include "kits/interactions/InteractionReplay.h"

#include "kits/interactions/CleanText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace pellavo::interaction {

namespace {

QHash<QString, Picture> pictures(const QHash<QString, QImage>& images) {
  QHash<QString, Picture> out;
  for (auto it = images.constBegin(); it != images.constEnd(); ++it) out.insert(it.key(), Picture::fromImage(it.value()));
  return out;
}

}  // namespace

std::unique_ptr<InteractionReplay> InteractionReplay::create(const InteractionItem& item, const QString& source,
                                                             const QString& language, uint64_t seed,
                                                             const QVariantMap& settings, bool simulate,
                                                             std::optional<uint64_t> simulatorState) {
  std::unique_ptr<InteractionReplay> r(new InteractionReplay);
  r->item = item;
  r->simulate = simulate;
  std::optional<three::ThreeLayer::Setup> setup;
  if (item.three) setup = three::ThreeLayer::Setup::withFiles(item.files);
  r->script = InteractionScript::create(source, language, seed, item.three, std::move(setup));
  if (!r->script) return nullptr;
  r->script->clean = cleanText;
  r->sim = std::make_unique<InteractionSimulator>(SeededRandom::withState(simulatorState.value_or(kSimulatorState)),
                                                  item.sim);
  const QHash<QString, Picture> assets = pictures(item.assets);
  r->wide = std::make_unique<InteractionRenderer>(assets);
  r->tall = std::make_unique<InteractionRenderer>(assets);
  r->place = item.place;
  if (auto e = r->script->takeError()) {
    r->error = e;
  } else {
    // What start asked for is taken with the first tick.
    r->script->call(QStringLiteral("start"), {settings});
    r->takeError();
  }
  return r;
}

void InteractionReplay::takeError() {
  auto e = script->takeError();
  if (e && !error) error = e;
}

void InteractionReplay::collect() {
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

void InteractionReplay::advance(double t, QSize wideSize, std::optional<QSize> tallSize, double from) {
  frameTime = std::max(frameTime, t);
  InteractionPlace p;
  {
    std::lock_guard guard(placeLock);
    p = place;
  }
  const QRect wideRect = p.rect(wideSize.width(), wideSize.height());
  const double wideScale = std::min(wideSize.width(), wideSize.height()) / 1080.0;
  QRect tallRect;
  double tallScale = 1;
  if (tallSize) {
    tallRect = p.rect(tallSize->width(), tallSize->height());
    tallScale = std::min(tallSize->width(), tallSize->height()) / 1080.0;
  }
  while (t + 1e-9 >= time + kTick && !ended) {
    time += kTick;
    script->setTime(time);
    if (simulate && time >= simNext) {
      for (int i = 0; i < kMaxEventsPerTick && time >= simNext; ++i) {
        deliver(sim->next(data));
        simNext += sim->nextDelay();
      }
    }
    script->call(QStringLiteral("tick"), {kTick});
    collect();
    const bool last = t + 1e-9 < time + kTick;
    if (from <= time || last) {
      if (auto v = script->view(wideRect.width() / wideScale, wideRect.height() / wideScale, p.at)) {
        wide->update(v->nodes, time);
        data = v->data;
      }
      if (tallSize) {
        if (auto v = script->view(tallRect.width() / tallScale, tallRect.height() / tallScale, tallAnchor(p)))
          tall->update(v->nodes, time);
      }
      takeError();
    }
  }
  std::lock_guard guard(placeLock);
  shownStore = time;
}

void InteractionReplay::input(const QString& name, const std::optional<QString>& argsJSON) {
  QVariantList args;
  if (argsJSON) {
    const QJsonDocument doc = QJsonDocument::fromJson(argsJSON->toUtf8());
    if (doc.isArray()) args = doc.array().toVariantList();
  }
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
    std::lock_guard guard(placeLock);
    p = place;
    shown = shownStore;
  }
  const QRect r = p.rect(width, height);
  InteractionRenderer& renderer = useTall ? *tall : *wide;
  return renderer.composite(image, r, std::min(width, height) / 1080.0, height, shown);
}

}  // namespace pellavo::interaction
