#pragma once
// The studio's frame engine and switcher as the product makes them; the
// application and the tests of its wiring both go through here. The engine's
// neighbours are filled here and nowhere else, each from its running service:
// the sound heard (the engine's own analyser over the mix's scope), the
// program's and the tall picture's face trackers, the body trackers and frame history of kit effects, the glows' feed, the forced low power of the launch
// options, the frames the network dropped in a broadcast and the least tall
// layout (no face following yet). A neighbour without a service keeps its
// quiet default (the page view, the vertical output's cadence).

#include "support/UnsetNames.h"
#include "sources/cameras/CameraBackend.h"
#include "engine/compositor/Compositor.h"
#include "engine/switcher/Switcher.h"

#include <memory>

namespace pellavo {

class AmbientFeed;
class AudioCenter;
class AudioScope;
class AutoFramer;
class CameraFormatNotices;
class Defaults;
class FaceTracker;
class LiveCenter;
class PageScene;
class StudioTracking;
class VerticalOutput;
namespace MomentEngine {
class Engine;
}
namespace interaction {
struct InteractionExchange;
}

// Null members: the application's own (no go-live model: no dropped-frame figures).
struct StudioEngineServices {
  LiveCenter* live = nullptr;
  // The mix's channels' taps, which the engine's analyser hears; held by the engine's
  // thread while it runs, so it may outlive the mix. None: the engine hears nothing.
  std::shared_ptr<AudioScope> scope;
  FaceTracker* faces = nullptr;
  FaceTracker* tallFaces = nullptr;  // the face in the tall picture
  AmbientFeed* ambient = nullptr;
  // The page on air, the last layer of the wide program picture; none: a page view of its own, which shows nothing.
  PageScene* page = nullptr;
  // The body trackers and frame history of kit effects; none: the program
  // pass tracks nothing and kit effects that need a body get none.
  std::shared_ptr<StudioTracking> tracking;
  // The tall picture's format, style and watchers; none: the engine keeps one
  // of its own, read from the settings it is made with, which nothing watches.
  VerticalOutput* vertical = nullptr;
  // The face-following crops of the tall picture, over the store the engine
  // renders from; none: the engine keeps a framer of its own over its store.
  AutoFramer* framer = nullptr;
  // The studio's moments; none: an engine of its own, which has no moments to play.
  MomentEngine::Engine* moments = nullptr;
  // The on-air cards over the wide and the tall picture; none: no cards.
  ProgramPass::Layer liveOverlay;
  // The running interactions' placed boxes, drawn on the wide and the tall picture; none: none drawn.
  std::shared_ptr<interaction::InteractionExchange> interactions;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"live", bool(live)},
                       {"scope", bool(scope)},
                       {"faces", bool(faces)},
                       {"ambient", bool(ambient)},
                       {"page", bool(page)},
                       {"tracking", bool(tracking)},
                       {"vertical", bool(vertical)},
                       {"framer", bool(framer)},
                       {"moments", bool(moments)},
                       {"liveOverlay", bool(liveOverlay)},
                       {"interactions", bool(interactions)}});
  }
};

// An engine with the studio's neighbours. What `options` sets besides its
// neighbours (a store, the frame rate, a log) is kept; its neighbours are
// replaced. An engine without the studio's vertical output reads the tall
// picture's style from `defaults`.
std::unique_ptr<Compositor> makeStudioEngine(Defaults& defaults, Compositor::Options options = {},
                                             StudioEngineServices services = {});
// What makeStudioEngine hands its engine: `options` with those neighbours and
// the on-air layers filled (for the wiring check, which starts no engine).
Compositor::Options studioEngineOptions(Defaults& defaults, Compositor::Options options = {},
                                        StudioEngineServices services = {});

struct StudioSwitcherSetup {
  // Its compositor and cameras are made here when it names none.
  SwitcherSetup switcher;
  std::unique_ptr<CameraBackend> cameraBackend;  // null: V4L2
  AudioCenter* cameraSound = nullptr;            // the mix the cameras' own microphones join; none, no sound
  Compositor::Options engine;                    // handed to makeStudioEngine
  StudioEngineServices services;
};

// The studio's switcher: the system cameras behind its camera list, which
// hear of changed format choices through `cameraNotices`, the engine of
// makeStudioEngine behind its compositor link.
std::unique_ptr<Switcher> makeStudioSwitcher(Defaults& defaults, CameraFormatNotices& cameraNotices,
                                             StudioSwitcherSetup setup = {});

}  // namespace pellavo
