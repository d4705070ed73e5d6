// What the stage offers, notices over an empty picture, caption layers, and
// the once-a-second upkeep.

#include "engine/switcher/Switcher.h"

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "support/Localized.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace pellavo {

std::vector<CameraInfo> Switcher::stageCameras() const {
  std::vector<CameraInfo> shown;
  for (const CameraInfo& camera : cameras_->cameras()) {
    // Cameras share the hidden set with scenes, told apart by the "cam:" prefix; scenes use their
    // bare UUID text. The camera on program is listed even when it is hidden or not live, so the
    // stage can still show what is on.
    const bool offered = camera.status.isLive() && !stageHidden_.contains(QStringLiteral("cam:") + camera.id);
    if (offered || stableUUID(camera.id) == program_->programSceneID()) shown.push_back(camera);
  }
  return shown;
}

std::vector<StudioScene> Switcher::stageScenes() const {
  std::vector<StudioScene> shown;
  for (const StudioScene& scene : sceneList_->scenes())
    if (!stageHidden_.contains(uuidText(scene.id)) || scene.id == program_->programSceneID()) shown.push_back(scene);
  return shown;
}

std::vector<Switcher::StageEntry> Switcher::stageEntries() const {
  std::vector<StageEntry> entries;
  // A camera's entry carries the UUID derived from its id, the same one that names its own scene
  // as program scene, so both kinds of entry compare directly with programSceneID().
  for (const CameraInfo& camera : stageCameras()) entries.push_back({stableUUID(camera.id), camera.name});
  for (const StudioScene& scene : stageScenes()) entries.push_back({scene.id, scene.name});
  return entries;
}

bool Switcher::layerPictureMissing(const Layer& layer) const {
  const std::optional<QString> source = layer.sourceID();
  // A layer without a source, such as text, needs no picture and so cannot miss one.
  if (!source) return false;
  for (const CameraInfo& camera : cameras_->cameras()) {
    if (camera.id != *source) continue;
    // A live camera counts as having a picture even before its first frame arrives. One that is
    // not live falls through to the frame age check, as do sources that are no camera.
    if (camera.status.isLive()) return false;
    break;
  }
  const std::optional<FrameStore::Frame> frame = frames_.latest(*source);
  // The last frame holds for under 1.5 seconds: at 1.4 s of age the picture is still there, at 1.5
  // s it is missing.
  return !frame || !frame->buffer || MediaClock::now() - frame->time >= 1.5;
}

std::optional<QString> Switcher::cameraMessage(const std::optional<QUuid>& id) const {
  // With all cameras switched off there is no message here; sceneDarkWithCamerasOff answers for
  // that state.
  if (!id || cameras_->camerasOff()) return std::nullopt;
  for (const CameraInfo& camera : cameras_->cameras()) {
    if (stableUUID(camera.id) != *id) continue;
    if (!camera.status.isLive()) return localized("%@ şu an kapalı", camera.name);
    break;
  }
  const int index = sceneList_->listedIndex(*id);
  if (index < 0) return std::nullopt;
  bool any = false;
  for (const Layer& layer : sceneList_->scenes()[size_t(index)].layers) {
    if (!layer.visible) continue;
    any = true;
    // One visible layer with a picture is enough to drop the message; it appears only if every
    // visible layer lacks its picture.
    if (!layerPictureMissing(layer)) return std::nullopt;
  }
  // A scene with no visible layers is empty by choice, not for want of a camera.
  if (!any) return std::nullopt;
  return localized("Kameranı açman yeterli");
}

bool Switcher::sceneDarkWithCamerasOff(const std::optional<QUuid>& id) const {
  if (!cameras_->camerasOff() || !id) return false;
  // A camera's own scene is dark whenever the cameras are off, without looking at layers.
  for (const CameraInfo& camera : cameras_->cameras())
    if (stableUUID(camera.id) == *id) return true;
  const int index = sceneList_->listedIndex(*id);
  if (index < 0) return false;
  const StudioScene& scene = sceneList_->scenes()[size_t(index)];
  bool any = false;
  for (const Layer& layer : scene.layers) {
    if (!layer.visible) continue;
    const LayerGroup* group = scene.groupWithID(layer.group);
    // A layer inside a hidden group is not drawn, so it can neither light the scene nor count as a
    // visible layer.
    if (group && !group->visible) continue;
    any = true;
    // Layers without a source and screen captures show without any camera, so a single one of them
    // means the scene is not dark.
    if (!layer.sourceID() || layer.isScreenCapture()) return false;
  }
  return any;
}

void Switcher::syncCaptionLayers() {
  // Looks only at the layer's kind, so a hidden caption layer counts too, in the guest scenes as
  // well as the listed ones.
  auto hasCaption = [](const std::vector<StudioScene>& list) {
    for (const StudioScene& scene : list)
      for (const Layer& layer : scene.layers)
        if (layer.kind.is<LayerKind::Caption>()) return true;
    return false;
  };
  services_.setCaptionLayers(hasCaption(sceneList_->scenes()) || hasCaption(sceneList_->guestScenes()));
}

// ---- Upkeep

void Switcher::secondTick() {
  // Each step may run arbitrary follow-ups; the weak check guards against a
  // switcher that went away meanwhile.
  std::weak_ptr<int> alive = alive_;
  fitScreenLayers();
  if (!alive.lock()) return;
  fitTextLayers();
  if (!alive.lock()) return;
  cameras_->updateCameraSleep();
  if (!alive.lock()) return;
  cameras_->refreshCameras();
  if (!alive.lock()) return;
  cameras_->updateDemand();
}

void Switcher::fitScreenLayers() {
  // Edits a copy and writes it back once at the end, only if a layer changed; otherwise the scene
  // list would be replaced every second.
  std::vector<StudioScene> list = sceneList_->scenes();
  bool changed = false;
  for (StudioScene& scene : list)
    for (Layer& layer : scene.layers) {
      if (!layer.isScreenCapture()) continue;
      // Stays empty until the source has delivered a frame with a buffer.
      std::optional<QSize> size;
      if (auto frame = frames_.latest(*layer.sourceID()); frame && frame->buffer)
        size = QSize(frame->buffer->width(), frame->buffer->height());
      // The call stands left of the || on purpose: the other way round, the first change would
      // short-circuit it and later layers would not be fitted.
      changed = layer.fitScreenAspect(size) || changed;
    }
  if (changed) sceneList_->setScenes(std::move(list));
}

void Switcher::fitTextLayers() {
  std::vector<StudioScene> list = sceneList_->scenes();
  bool changed = false;
  // Read once, so all clock layers are measured for the same moment.
  const QDateTime now = QDateTime::currentDateTime();
  for (StudioScene& scene : list)
    for (Layer& layer : scene.layers) {
      QString text;
      const TextStyle* style = nullptr;
      if (const auto* t = layer.kind.as<LayerKind::Text>()) {
        text = services_.fillDataTemplate(t->text);
        style = &t->style;
      } else if (const auto* c = layer.kind.as<LayerKind::Clock>()) {
        text = services_.formatClock(c->pattern, now);
        style = &c->style;
      } else {
        continue;
      }
      const bool fixed = style->fixedWidth.value_or(false);
      const double pad = style->size * 0.06;
      // A fixed-width text wraps inside its own frame less the padding on both sides, but never
      // below 8 pixels: a width of 0.5 at size 100 gives 960 - 12 = 948. Other text wraps at 1728,
      // which is 90% of the 1920 canvas.
      const double maxWidth = fixed ? std::max(layer.frame.w * 1920 - 2 * pad, 8.0) : 1728;
      const std::array<double, 4> m = services_.measureText(text, *style, maxWidth);
      // A measure that is not finite would spread into the frame and be stored in the scene, so
      // the layer keeps its old frame.
      if (!std::isfinite(m[0]) || !std::isfinite(m[1]) || !std::isfinite(m[2]) || !std::isfinite(m[3])) continue;
      const NRect old = layer.frame;
      NRect frame = old;
      // Canvas pixels become fractions of 1920 by 1080. At size 100, a measured width of 500.3
      // gives 12 + 501 + 2 = 515, or about 0.268.
      frame.w = fixed ? old.w : (2 * pad + std::ceil(m[0]) + 2) / 1920;
      // The descent is counted twice to leave equal room above and below. One line with cap height
      // 70 and descent 20 gives 0 + 70 + 40 = 110 pixels, about 0.102.
      frame.h = std::ceil(m[1] + m[2] + 2 * m[3]) / 1080;
      // The side the text is aligned to stays put while the width changes. From x 0.4 and width
      // 0.2 to width 0.3, centred text keeps its middle at 0.5 and moves to x 0.35; trailing text
      // keeps its right edge at 0.6 and moves to 0.3.
      if (style->align == TextStyle::Align::center)
        frame.x = old.x + old.w / 2 - frame.w / 2;
      else if (style->align == TextStyle::Align::trailing)
        frame.x = old.x + old.w - frame.w;
      // The edge `vertical` names stays too: the text is drawn centred in its
      // frame, and a name centred in its bar must not rise to the bar's top
      // edge when the frame takes the text's height.
      if (style->vertical == TextStyle::Align::center)
        frame.y = old.y + old.h / 2 - frame.h / 2;
      else if (style->vertical == TextStyle::Align::trailing)
        frame.y = old.y + old.h - frame.h;
      // The summed change must exceed 0.0005, about one pixel of width, so that rounding alone
      // does not rewrite the scenes every second.
      const double moved =
          std::abs(frame.x - old.x) + std::abs(frame.y - old.y) + std::abs(frame.w - old.w) + std::abs(frame.h - old.h);
      if (moved > 0.0005) {
        layer.frame = frame;
        changed = true;
      }
    }
  if (changed) sceneList_->setScenes(std::move(list));
}

}  // namespace pellavo
