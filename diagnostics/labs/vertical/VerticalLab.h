#pragma once
// The headless labs of the 9:16 output. The layout lab turns eight sample
// wide scenes into tall ones on two camera pictures and a drawn code screen,
// and writes both shapes of each as PNG with one line per case; before that it
// checks that hand placements in the tall layout survive the derivation. The
// video lab plays a folder of frames as a camera and measures how the
// face-following crop moves over it. Report lines are Turkish, on standard
// output; main thread only.

#include "platform/picture/Picture.h"
#include "engine/model/StudioScene.h"
#include "engine/renderer/RendererServices.h"
#include "engine/vertical/AutoFramer.h"
#include "support/CommandLine.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {
class ChatFeed;
class ChatLibrary;
class Defaults;
class FrameStore;
}

namespace pellavo::VerticalLab {

using Say = std::function<void(const QString& line)>;
// Carries an edited tall scene back into a wide one (the scene editor's path).
using Sync = std::function<void(const StudioScene& tall, StudioScene& wide)>;

// "--verticalvideo OUT FRAMES" first, then "--verticallab OUT CAMERA [CAMERA2]"
// over `settings` (runLayoutLab); 0 when one ran, none when neither is complete.
std::optional<int> runIfRequested(const CommandLine& line, Defaults& settings);

// The placement check on `scene`; says one line and answers whether it passed.
// `sync` unset: syncVerticalPlacement with the vertical output's style stored in `settings`.
bool checkPlacement(const StudioScene& scene, Defaults& settings, const Say& say, const Sync& sync = {});

// The eight sample scenes rendered wide and tall into `folder`.
void runLayoutLab(const QString& folder, const QString& camera, const std::optional<QString>& camera2,
                  Defaults& settings, const Say& say);

// `finder` unset: the on-device face detector the studio's framer uses.
void runVideoLab(const QString& folder, const QString& frames, const Say& say,
                 std::shared_ptr<FaceFinder> finder = nullptr);

// `picture` scaled to cover width × height, centred, the overflow cut off.
Picture fill(const Picture& picture, double width, double height);

// A 2560 × 1600 picture of a code editor; none when it cannot be drawn.
std::optional<Picture> codeScreenPicture();

// The studio's drawing services, with chat layers drawn from the lab's `chat`
// feed (the studio installs its own only after the command-line modes) in the
// looks of `chatLooks`, and the sources' pictures read from `frames`; all three outlive the services.
RendererServices labRendererServices(ChatFeed& chat, const ChatLibrary& chatLooks, FrameStore& frames);

// One sample case of the layout lab.
struct Case {
  QString name;
  StudioScene scene;
  VerticalLayout::Style style = VerticalLayout::Style::automatic;
};
std::vector<Case> sampleCases();

// "<name>: <n> öğe · <layer> x,y w×h | …" in pixels of the 1080 × 1920 picture.
QString caseLine(const QString& name, const StudioScene& tall);

}  // namespace pellavo::VerticalLab
