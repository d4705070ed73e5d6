#pragma once
// What the cameras page and its cards ask of the switcher: the header's
// words, a card's status words and dot, whether a camera is on air, and the
// operations behind the cards' buttons and menus. Main thread only.

#include "engine/switcher/CameraInfo.h"

#include <QColor>
#include <QString>
#include <QUuid>

namespace pellavo {

class Switcher;

namespace cameras {

int liveCameraCount(const Switcher& sw);
// "Kameralar kapalı", "Bağlı kamera yok" or "%lld kamera bağlı".
QString pageSubtitle(const Switcher& sw);
QString statusLine(const CameraInfo& cam);
enum class Dot { off, waiting, simulated, live };
Dot statusDot(const CameraInfo& cam);
QColor dotColor(Dot dot, const QColor& primary);

bool isOnAir(const Switcher& sw, const CameraInfo& cam);
// The camera's own scene is the one on program.
bool ownSceneOnProgram(const Switcher& sw, const CameraInfo& cam);
bool hiddenOnStage(const Switcher& sw, const CameraInfo& cam);
// Puts the camera's own scene on preview in studio mode, else on program.
void bringToScreen(Switcher& sw, const CameraInfo& cam);
// A new scene of the camera alone, opened in the editor; its id.
QUuid makeScene(Switcher& sw, const CameraInfo& cam);
void toggleStagePin(Switcher& sw, const CameraInfo& cam);

}  // namespace cameras
}  // namespace pellavo
