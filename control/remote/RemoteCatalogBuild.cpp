// The catalogue and the snapshot: reads only, main thread, in-memory values.

#include "control/remote/RemoteServer.h"

#include "engine/model/StudioScene.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QSet>
#include <QSysInfo>
#include <QTextBoundaryFinder>

#include <cmath>

namespace pellavo {

namespace {

// The tint of entries that name none, and of the knobs.
const QString kTint = QStringLiteral("#E7E9EA");
// Marks the guest seats, the mute buttons and the live button.
const QString kRed = QStringLiteral("#FF453A");


// Builds a catalogue entry from its parts. The sustain mark is not among them; buildCatalog() sets
// it afterwards on the moments that need it.
RemoteCatalog::Entry entry(RemoteAction action, QString title, QString symbol, QString tint = kTint,
                           std::optional<QString> note = std::nullopt) {
  RemoteCatalog::Entry e;
  e.action = std::move(action);
  e.title = std::move(title);
  e.symbol = std::move(symbol);
  e.tint = std::move(tint);
  e.note = std::move(note);
  return e;
}

// `kind` must be one of the words perform() compares with, since an unknown kind does nothing
// there.
RemoteAction act(const char* kind, std::optional<QString> target = std::nullopt,
                 std::optional<QString> value = std::nullopt) {
  return RemoteAction{QString::fromLatin1(kind), std::move(target), std::move(value)};
}

// Picks the symbol by layer kind. A source whose id starts with "screen:" is a screen, any other
// source counts as a camera, and a kind not tested here gets the cube.
QString layerSymbol(const Layer& layer) {
  if (const auto* source = layer.kind.as<LayerKind::Source>())
    return source->id.startsWith(QLatin1String("screen:")) ? QStringLiteral("display") : QStringLiteral("video.fill");
  if (layer.kind.is<LayerKind::Image>()) return QStringLiteral("photo");
  if (layer.kind.is<LayerKind::Text>()) return QStringLiteral("textformat");
  if (layer.kind.is<LayerKind::Shape>()) return QStringLiteral("rectangle.fill");
  if (layer.kind.is<LayerKind::Ticker>()) return QStringLiteral("text.line.first.and.arrowtriangle.forward");
  if (layer.kind.is<LayerKind::Clock>()) return QStringLiteral("clock");
  if (layer.kind.is<LayerKind::List>()) return QStringLiteral("list.bullet.rectangle");
  if (const auto* metric = layer.kind.as<LayerKind::Metric>()) {
    // There is no default case: a display value not listed leaves the switch, fails the two tests
    // after it and ends at the cube.
    switch (metric->metric.display) {
      case Metric::Display::number: return QStringLiteral("number.square");
      case Metric::Display::bar: return QStringLiteral("chart.bar.fill");
      case Metric::Display::ring: return QStringLiteral("circle.dashed");
    }
  }
  if (layer.kind.is<LayerKind::Chat>()) return QStringLiteral("bubble.left.and.bubble.right.fill");
  if (layer.kind.is<LayerKind::Caption>()) return QStringLiteral("captions.bubble.fill");
  return QStringLiteral("cube.fill");
}

// The only, camera, layer of a one-layer scene is the scene itself: no entry.
bool offeredAsLayer(const StudioScene& scene, const Layer& layer) {
  const auto* source = layer.kind.as<LayerKind::Source>();
  return !(source && !source->id.startsWith(QLatin1String("screen:")) && scene.layers.size() < 2);
}

}  // namespace

QString RemoteServer::hostName() {
  const QString name = QSysInfo::machineHostName();
  return name.isEmpty() ? QStringLiteral("Linux") : name;
}

// Returns the first `count` visible characters. Cutting at grapheme boundaries keeps a joined
// emoji or an accented letter whole, where a cut by code units could split it.
QString RemoteServer::graphemePrefix(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int seen = 0;
  // The finder starts at 0, so the first boundary ends the first character. For "abc" and 2 the
  // boundaries are 1 and 2, which gives "ab". Text with fewer characters runs out of boundaries
  // and is returned whole.
  while (finder.toNextBoundary() >= 0) {
    if (++seen == count) return text.left(finder.position());
  }
  return text;
}

// Formats 0 to 1 as a whole percentage, with the sign in front for Turkish and behind for other
// languages: 0.125 is 12.5, rounds to 13 and reads %13 or 13%.
QString RemoteServer::percentText(double fraction) {
  const double rounded = std::round(fraction * 100);  // halves away from zero
  // The cast to an integer selects the overload that prints no decimals.
  const QString number = appLocale().toString(static_cast<qlonglong>(rounded));
  return appLocale().language() == QLocale::Turkish ? QStringLiteral("%") + number : number + QStringLiteral("%");
}

QString RemoteServer::decibelText(double db) {
  // printf's "%+.1f" with the language's decimal sign.
  QString text = QString::asprintf("%+.1f dB", db);
  text.replace(QLatin1Char('.'), appLocale().decimalPoint());
  return text;
}

// Lists what a phone can press or turn. Each entry carries the action that perform() will receive,
// so kinds, targets and values here must match the branches there. Without a switcher the
// catalogue stays empty, host name included.
RemoteCatalog RemoteServer::buildCatalog() const {
  RemoteCatalog catalog;
  Switcher* sw = services_ ? services_->switcher() : nullptr;
  if (!sw) return catalog;
  catalog.mac = hostName();
  // The reference points into catalog.actions, and the next group() call may move its elements.
  // Finish filling one group before opening another.
  auto group = [&](const char* id, const char* title, const char* symbol) -> RemoteCatalog::Group& {
    catalog.actions.push_back({QString::fromLatin1(id), localized(title), QString::fromLatin1(symbol), {}});
    return catalog.actions.back();
  };

  // The scene of a camera has an id derived from the camera's own id. Collecting those ids lets
  // the loop below tell camera scenes from the others and give them the camera symbol.
  QSet<QUuid> cameraScenes;
  for (const CameraInfo& camera : sw->cameraList().cameras()) cameraScenes.insert(stableUUID(camera.id));
  auto& scenes = group("scene", "Sahneler", "rectangle.on.rectangle");
  for (const auto& strip : sw->stageEntries())
    scenes.items.push_back(entry(act("scene", uuidText(strip.id)), strip.name,
                                 cameraScenes.contains(strip.id) ? QStringLiteral("video.fill")
                                                                 : QStringLiteral("rectangle.on.rectangle")));

  auto& moments = group("moment", "Anlar", "sparkles");
  for (const RemoteServices::Moment& moment : services_->installedMoments()) {
    RemoteCatalog::Entry e = entry(act("moment", moment.id), moment.title, moment.symbol, kTint, moment.note);
    // Set only when true, so other moments keep the field's default.
    if (moment.sustain) e.sustain = true;
    moments.items.push_back(std::move(e));
  }
  const auto interactions = services_->interactions();
  // An empty list yields no group at all, unlike moments, pages or lenses, whose groups appear
  // even when empty.
  if (!interactions.empty()) {
    auto& runs = group("interaction", "Etkileşimler", "chart.bar.xaxis.ascending");
    for (const RemoteServices::Interaction& item : interactions) {
      // This entry has no value, while the ones below add the action's id as value; perform()
      // hands both forms to pressInteraction().
      runs.items.push_back(entry(act("interaction", item.id), item.title, item.symbol, kTint,
                                 localized("Başlatır; yeniden basınca bitirir")));
      for (const auto& action : item.actions)
        runs.items.push_back(entry(act("interaction", item.id, action.id),
                                   item.title + QStringLiteral(" · ") + action.title, action.symbol));
    }
  }
  auto& pages = group("page", "Sayfa Görünümü", "macwindow");
  for (const RemoteServices::Page& page : services_->pages())
    pages.items.push_back(entry(act("page", page.id), page.title, page.symbol, kTint,
                                localized("Yayını %@ sayfasına çek", page.title)));

  const QStringList presets = services_->presets();
  if (!presets.isEmpty()) {
    auto& say = group("say", "Hazır Mesajlar", "text.bubble");
    // The target is the whole message, because perform() sends the target to the chat; the
    // button's title shows just the first 28 characters.
    for (const QString& text : presets)
      say.items.push_back(entry(act("say", text), graphemePrefix(text, 28), QStringLiteral("text.bubble.fill"), kTint,
                                localized("Sohbete yazılır: %@", text)));
  }

  auto& screen = group("screen", "Ekran ve Gizlilik", "eye.slash");
  // These four carry neither target nor value: perform() flips the present state, and the snapshot
  // reports it under the same word.
  screen.items.push_back(entry(act("blur"), localized("Ekranı Bulanıklaştır"), QStringLiteral("eye.slash.fill"), kTint,
                               localized("Ekran paylaşımlarının tamamı anında bulanıklaşır")));
  screen.items.push_back(entry(act("guard"), localized("Gizli Bilgi Koruması"), QStringLiteral("lock.shield.fill"),
                               kTint, localized("Anahtar ve parolaları maskeler")));
  screen.items.push_back(entry(act("captions"), localized("Canlı Altyazı"), QStringLiteral("captions.bubble.fill")));
  screen.items.push_back(entry(act("cameras"), localized("Kameraları Kapat"), QStringLiteral("video.slash.fill"), kTint,
                               localized("Bütün kameralar kapanır, bilgisayarın kamera ışığı söner")));

  // No guest service is installed yet: the four seats are offered empty.
  auto& guests = group("guest", "Konuklar", "person.2.fill");
  // Seats are numbered from 1, and the number as text is the target. The cast gives the argument
  // the width that %lld expects.
  for (int slot = 1; slot <= 4; ++slot)
    guests.items.push_back(entry(act("guest", QString::number(slot)), localized("Konuk %lld", qlonglong(slot)),
                                 QStringLiteral("person.crop.square.fill"), kRed,
                                 localized("Konuk %lld: yayına çıkarır, yeniden basınca indirir", qlonglong(slot))));
  guests.items.push_back(entry(act("guest", QStringLiteral("all")), localized("Konukları Yayından Al"),
                               QStringLiteral("person.2.slash.fill"), kTint,
                               localized("Hepsi aynı anda iner, sahne eskisine döner")));

  auto& camera = group("camera", "Kamera Arka Planı", "person.crop.rectangle");
  // One entry for each backdrop, since perform() sets the backdrop named by the target instead of
  // toggling it.
  camera.items.push_back(entry(act("backdrop", QStringLiteral("keep")), localized("Arka Plan: Olduğu Gibi"),
                               QStringLiteral("person.crop.rectangle")));
  camera.items.push_back(entry(act("backdrop", QStringLiteral("blur")), localized("Arka Plan: Bulanık"),
                               QStringLiteral("person.crop.rectangle.fill")));
  camera.items.push_back(entry(act("backdrop", QStringLiteral("remove")), localized("Arka Plan: Kaldır"),
                               QStringLiteral("person.fill.viewfinder")));

  auto& lenses = group("lens", "Mercekler", "camera.aperture");
  // The mask keeps the low 24 bits and the padding fills up to six digits: 0x0A84FF becomes
  // "#0A84FF", where without padding the leading zero would be lost.
  for (const RemoteServices::Lens& lens : services_->lenses())
    lenses.items.push_back(entry(act("lens", lens.id), lens.title, lens.symbol,
                                 QStringLiteral("#%1").arg(lens.tint & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper(),
                                 localized("Yayındaki kameraya takar; yeniden basınca çıkarır")));
  auto& looks = group("look", "Filtreler", "camera.filters");
  for (const RemoteServices::Look& look : services_->looks())
    looks.items.push_back(entry(act("look", look.id), look.title, QStringLiteral("camera.filters"), kTint, look.note));

  auto& layers = group("layer", "Öğeyi Göster / Gizle", "square.2.layers.3d");
  // Covers all scenes, not just the one on air, so the target needs both ids, joined by the slash
  // at which perform() splits. The scene's name goes in the note, to tell apart layers that share
  // a name.
  for (const StudioScene& scene : sw->sceneList().scenes())
    for (const Layer& layer : scene.layers)
      if (offeredAsLayer(scene, layer))
        layers.items.push_back(entry(act("layer", uuidText(scene.id) + QLatin1Char('/') + uuidText(layer.id)),
                                     layer.name, layerSymbol(layer), kTint, scene.name));

  // Read once and used for both the mute buttons and the volume knobs, so the two lists cover the
  // same channels.
  const auto channels = services_->channels();
  auto& mute = group("mute", "Ses", "speaker.slash.fill");
  mute.items.push_back(entry(act("mute", QStringLiteral("master")), localized("Tüm Sesi Kapat"),
                             QStringLiteral("speaker.slash.fill"), kRed));
  for (const auto& channel : channels)
    if (channel.enabled)
      mute.items.push_back(entry(act("mute", channel.id), localized("%@ Sessiz", channel.name),
                                 QStringLiteral("mic.slash.fill"), kRed));

  auto& live = group("live", "Yayın", "dot.radiowaves.left.and.right");
  // Without a value, this is the toggling form of "live" in perform().
  live.items.push_back(entry(act("live"), localized("Canlı Yayın"), QStringLiteral("dot.radiowaves.left.and.right"),
                             kRed,
                             localized("Yayını başlatır ya da bitirir; yanlışlıkla basılmasın diye basılı tutarak "
                                       "çalışır")));
  live.items.push_back(entry(act("chat", std::nullopt, QStringLiteral("hide")), localized("Ekrandaki Mesajı Kaldır"),
                             QStringLiteral("text.bubble")));

  // Adds a knob. Its kind and target are what turnDial() receives, and snapshotState() files the
  // knob's value under the kind, followed by a colon and the target if there is one.
  auto knob = [&](RemoteDial dial, QString title, const char* symbol) {
    catalog.dials.push_back({std::move(dial), std::move(title), QString::fromLatin1(symbol), kTint});
  };
  knob({QStringLiteral("volume"), QStringLiteral("master")}, localized("Ana Ses"), "speaker.wave.3.fill");
  for (const auto& channel : channels)
    if (channel.enabled)
      knob({QStringLiteral("volume"), channel.id}, channel.name,
           channel.id == QLatin1String("system") ? "desktopcomputer" : "mic.fill");
  knob({QStringLiteral("moments"), std::nullopt}, localized("An Sesleri"), "sparkles");
  // Offered even when no lens is worn; turnDial() then has nothing to turn, and the snapshot holds
  // no value for it.
  knob({QStringLiteral("lens"), std::nullopt}, localized("Mercek"), "camera.aperture");
  knob({QStringLiteral("look"), std::nullopt}, localized("Filtre"), "camera.filters");
  return catalog;
}

// Finds the camera that lens, look and backdrop apply to, as a scene index and a layer index. The
// indices hold only until the scene list changes, so callers use them at once.
std::optional<std::pair<int, int>> RemoteServer::programCameraLayer() const {
  Switcher* sw = services_ ? services_->switcher() : nullptr;
  if (!sw || !sw->program().programSceneID()) return std::nullopt;
  const auto& scenes = sw->sceneList().scenes();
  for (size_t s = 0; s < scenes.size(); ++s) {
    if (scenes[s].id != *sw->program().programSceneID()) continue;
    const auto& layers = scenes[s].layers;
    for (size_t l = 0; l < layers.size(); ++l) {
      const auto* source = layers[l].kind.as<LayerKind::Source>();
      // The first match in layer order wins: a source that is not a screen and is visible. Hidden
      // cameras are passed over, so hiding the first one moves the lens controls to the next.
      if (source && !source->id.startsWith(QLatin1String("screen:")) && layers[l].visible)
        return std::pair{int(s), int(l)};
    }
    // The scene on air was found but has no visible camera; other scenes are not searched.
    return std::nullopt;
  }
  return std::nullopt;
}

// Gathers the present state for the phones. Entries in `active` are spelled like the catalogue's
// actions, the kind and then a colon and the target where there is one, so a lit button can be
// matched by its text.
RemoteState RemoteServer::snapshotState() const {
  RemoteState state;
  Switcher* sw = services_ ? services_->switcher() : nullptr;
  if (!sw) return state;

  const RemoteServices::Live live = services_->live();
  state.phase = live.phase;
  state.phaseNote = live.phaseNote;
  state.since = live.since;
  state.viewers = live.viewers;
  // Both conditions are needed, as in perform(), so the phone offers a start only when one would
  // be accepted.
  state.canStart = live.phase == QLatin1String("idle") && live.canStart;
  state.title = live.title;
  state.details = live.details;
  state.privacy = live.privacy;
  state.format = live.format;
  state.record = live.record;
  state.announceX = live.announceX;
  state.error = live.error;
  state.platforms = live.platforms;

  // Stays null when nothing is on air or the id is not in the scene list; the layer entries
  // further down are then left out.
  const StudioScene* program = nullptr;
  if (const auto id = sw->program().programSceneID()) {
    for (const StudioScene& scene : sw->sceneList().scenes())
      if (scene.id == *id) program = &scene;
    state.active.append(QStringLiteral("scene:") + uuidText(*id));
  }
  // The preview is reported in studio mode alone, where perform() sends a chosen scene to it.
  if (sw->program().studioMode()) {
    state.active.append(QStringLiteral("studio"));
    if (const auto preview = sw->program().previewSceneID()) state.preview = uuidText(*preview);
  }
  for (const RemoteServices::Page& page : services_->pages())
    if (page.open) state.active.append(QStringLiteral("page:") + page.id);
  for (const QString& id : services_->runningInteractions()) state.active.append(QStringLiteral("interaction:") + id);
  if (services_->blurAll()) state.active.append(QStringLiteral("blur"));
  if (sw->cameraList().camerasOff()) state.active.append(QStringLiteral("cameras"));
  if (services_->guardOn()) state.active.append(QStringLiteral("guard"));
  if (services_->captionsOn()) state.active.append(QStringLiteral("captions"));
  // Lit in every phase but idle, so it already shows while a stream is starting and until it has
  // ended.
  if (live.phase != QLatin1String("idle")) state.active.append(QStringLiteral("live"));
  if (const auto playing = services_->playingMoment()) state.active.append(QStringLiteral("moment:") + *playing);
  for (const QString& id : services_->heldMoments()) state.active.append(QStringLiteral("moment:") + id);
  const auto channels = services_->channels();
  if (services_->masterMuted()) state.active.append(QStringLiteral("mute:master"));
  // A disabled channel is left out even if muted, because the catalogue has no button for it.
  for (const auto& channel : channels)
    if (channel.enabled && channel.muted) state.active.append(QStringLiteral("mute:") + channel.id);
  // Layers of the scene on air alone are reported, though the catalogue offers those of all
  // scenes; a layer elsewhere is never marked active.
  if (program) {
    for (const Layer& layer : program->layers)
      if (program->isLayerShown(layer))
        state.active.append(QStringLiteral("layer:") + uuidText(program->id) + QLatin1Char('/') + uuidText(layer.id));
  }
  if (const auto cam = programCameraLayer()) {
    const Layer& layer = sw->sceneList().scenes()[cam->first].layers[cam->second];
    // The amount is reported only while a lens is worn, so a missing "lens" key means that there
    // is nothing to turn. The look below works the same way.
    if (layer.lens) {
      state.active.append(QStringLiteral("lens:") + layer.lens->id);
      state.dials[QStringLiteral("lens")] = {layer.lens->amount, percentText(layer.lens->amount), false};
    }
    if (layer.look) {
      state.active.append(QStringLiteral("look:") + layer.look->id);
      state.dials[QStringLiteral("look")] = {layer.look->amount, percentText(layer.look->amount), false};
    }
    // An unset backdrop counts as keep, so with a camera on air exactly one of the three backdrop
    // entries is active.
    const auto backdrop = layer.backdrop.value_or(Layer::Backdrop::keep);
    state.active.append(backdrop == Layer::Backdrop::blur     ? QStringLiteral("backdrop:blur")
                        : backdrop == Layer::Backdrop::remove ? QStringLiteral("backdrop:remove")
                                                              : QStringLiteral("backdrop:keep"));
  }

  // Maps -60 dB to 0 and +12 dB to 1 across the 72 dB between them; 0 dB sits at 60/72, about
  // 0.83.
  const auto gainValue = [](float db) { return double((db + 60.0f) / 72.0f); };
  const float master = services_->masterGainDb();
  // A dial value holds the knob's position, the text to show and whether it is silent.
  state.dials[QStringLiteral("volume:master")] = {gainValue(master), decibelText(master), services_->masterMuted()};
  for (const auto& channel : channels)
    if (channel.enabled)
      state.dials[QStringLiteral("volume:") + channel.id] = {gainValue(channel.gainDb), decibelText(channel.gainDb),
                                                            channel.muted};
  state.masks = services_->maskCount();
  // Silent until a moment centre is installed.
  const double moments = services_->momentsVolume();
  // Counts as silent below 0.005, the point under which percentText() rounds to zero: 0.004 reads
  // as 0 and 0.005 as 1.
  state.dials[QStringLiteral("moments")] = {moments, percentText(moments), moments < 0.005};

  state.highlighted = services_->highlighted();
  const RemoteServices::Moderation mod = services_->moderation();
  state.mod = mod.readiness;
  state.modNotice = mod.notice;
  // The failure flag and the undo id belong to a notice, so without one they keep their defaults.
  // A notice that does not say whether it failed counts as not failed.
  if (mod.notice) {
    state.modFailed = mod.failed.value_or(false);
    state.modUndo = mod.undo;
  }
  state.pinned = mod.pinned;
  state.say = mod.say;
  state.sayBlocked = mod.sayBlocked;
  state.sayMax = mod.sayMax;
  return state;
}

}  // namespace pellavo
