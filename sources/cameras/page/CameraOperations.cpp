/*
 * Turns a switcher and a CameraInfo into what the cameras page shows and does. The read functions
 * hold no state and ask the switcher again on each call, so a caller must call them again after a
 * change. The scene functions rest on stableUUID(cam.id), which gives a camera's own scene the
 * same id wherever it is asked for. The stage functions share the key "cam:" plus the camera id.
 */
#include "sources/cameras/page/CameraOperations.h"

#include "studio/widgets/Palette.h"
#include "engine/model/StudioScene.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <algorithm>

namespace pellavo::cameras {

// Only live cameras count; one that is connecting or on standby is left out.
int liveCameraCount(const Switcher& sw) {
  return static_cast<int>(std::count_if(sw.cameraList().cameras().begin(), sw.cameraList().cameras().end(),
                                        [](const CameraInfo& c) { return c.status.isLive(); }));
}

// The studio-wide off state wins over the count, so no number shows while it is set.
QString pageSubtitle(const Switcher& sw) {
  if (sw.cameraList().camerasOff()) return localized("Kameralar kapalı");
  const int live = liveCameraCount(sw);
  if (live < 1) return localized("Bağlı kamera yok");
  return localized("%lld kamera bağlı", live);
}

// The order of the tests is the priority: a standby text hides the detail, and a detail replaces
// the standard words. A connecting camera with detail "Wi-Fi aranıyor" shows that, not
// "Bağlanıyor…".
QString statusLine(const CameraInfo& cam) {
  if (cam.isSimulated) return localized("Örnek görüntü");
  if (const auto* standby = std::get_if<CameraInfo::Status::Standby>(&cam.status.value)) return standby->text;
  if (!cam.detail.isEmpty()) return cam.detail;
  if (cam.status.isLive()) return localized("Bağlı · görüntü geliyor");
  if (std::holds_alternative<CameraInfo::Status::Connecting>(cam.status.value)) return localized("Bağlanıyor…");
  return localized("Kapalı");
}

// Simulated matters only once the camera is live; a simulated camera still connecting gets the
// waiting dot.
Dot statusDot(const CameraInfo& cam) {
  if (std::holds_alternative<CameraInfo::Status::Offline>(cam.status.value)) return Dot::off;
  if (!cam.status.isLive()) return Dot::waiting;
  return cam.isSimulated ? Dot::simulated : Dot::live;
}

QColor dotColor(Dot dot, const QColor& primary) {
  switch (dot) {
    case Dot::off: return withOpacity(primary, 0.28);
    case Dot::waiting: return QColor::fromRgbF(1.0f, 0.72f, 0.2f);
    case Dot::simulated: return QColor::fromRgbF(0.56f, 0.56f, 0.58f);
    case Dot::live: return Palette::on();
  }
  return primary;
}

bool ownSceneOnProgram(const Switcher& sw, const CameraInfo& cam) {
  return sw.program().programSceneID() == stableUUID(cam.id);
}

// A camera is also on air when the list finds it on program outside its own scene.
bool isOnAir(const Switcher& sw, const CameraInfo& cam) {
  return ownSceneOnProgram(sw, cam) || sw.cameraList().isCameraOnProgram(cam.id);
}

bool hiddenOnStage(const Switcher& sw, const CameraInfo& cam) {
  return sw.stageHidden().contains(QStringLiteral("cam:") + cam.id);
}

// In studio mode the program stays untouched; only the preview changes.
void bringToScreen(Switcher& sw, const CameraInfo& cam) {
  const QUuid id = stableUUID(cam.id);
  if (sw.program().studioMode())
    sw.program().setPreviewScene(id);
  else
    sw.program().goToScene(id);
}

QUuid makeScene(Switcher& sw, const CameraInfo& cam) {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = cam.name;
  scene.background.kind = Background::Kind::color;
  scene.background.color = kOpaqueBlack;
  scene.background.color2 = RGBA{28.0 / 255, 28.0 / 255, 40.0 / 255, 1};
  scene.background.angle = 90;
  scene.layers.push_back(Layer::make(cam.name, LayerKind::Source{cam.id}, kWholeCanvas));
  // The scene is moved away here, so the id for the editor and the caller is the one addScene
  // returns.
  const QUuid id = sw.sceneList().addScene(std::move(scene));
  Navigation::of(sw).editScene(id);
  return id;
}

void toggleStagePin(Switcher& sw, const CameraInfo& cam) {
  const QString key = QStringLiteral("cam:") + cam.id;
  // The second argument means shown, so passing the current hidden state flips it: a hidden camera
  // gives true and comes back.
  sw.setStageHidden(key, sw.stageHidden().contains(key));
}

}  // namespace pellavo::cameras
