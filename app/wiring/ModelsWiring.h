#pragma once
// The makers of the studio's state-holding models, each with the neighbours
// it gets from the services that already run. StudioModels calls them in the
// order one needs the other; nothing else makes these models in the studio.

#include "app/engine/StudioModels.h"

#include <memory>

namespace pellavo {

class AlertLibrary;
class AudioCenter;
class AVSyncCenter;
class CaptionDemo;
class Captions;
class ChatDemo;
class ChatHub;
class DataSources;
class FrameStore;
class ItemSettings;
class LiveOutput;
class LiveOverlay;
class LookLibrary;
class MomentCenter;
class MomentLibrary;
class MomentTriggers;
namespace MomentEngine {
class Engine;
}
class RecordCenter;
class SecretGuard;
class VirtualCamera;
namespace interaction {
class InteractionCenter;
class InteractionLibrary;
}

std::unique_ptr<AudioCenter> makeAudioCenter(Defaults& defaults);
std::unique_ptr<AVSyncCenter> makeSyncCenter(Defaults& defaults, AudioCenter& audio, FrameStore& frames);
// Hides the platforms' keys, secrets and tokens always; on X11 it also finds password managers' windows.
std::unique_ptr<SecretGuard> makeSecretGuard(Defaults& defaults, FrameStore& frames);
std::unique_ptr<ChatHub> makeChatHub(Defaults& defaults, ChatFeed& feed);
std::unique_ptr<ChatDemo> makeChatDemo(ChatHub& hub, ChatFeed& feed);
std::unique_ptr<CaptionDemo> makeCaptionDemo(CaptionFeed& feed);
// Alert sounds play as `settings` switch and level them.
std::unique_ptr<LiveOverlay> makeLiveOverlay(const AlertLibrary& alerts, const ItemSettings& settings, SFX& effects);
std::unique_ptr<RecordCenter> makeRecordCenter(Defaults& defaults, AudioCenter& audio, LiveOutput& output,
                                               FrameStore& frames);
// The live engine over the moment library, playing into the mix's effects and switching its voice effect. Its
// kit effects read the face and hands `bodies` finds in the program picture, and past frames from `history`;
// its stamps' tokens the values `data` publishes.
std::unique_ptr<MomentEngine::Engine> makeMomentEngine(const MomentLibrary& library, BodyTracker& bodies,
                                                       FrameHistory& history, SFX& effects, VoiceFX& voice,
                                                       const DataSources& data);
// Over the moment library, loaded from the settings; the moment centre's
// fire, the chat hub's setting and the on-air alerts are joined by the wiring.
std::unique_ptr<MomentTriggers> makeMomentTriggers(Defaults& defaults, const MomentLibrary& library);
// A change of `looks` raises the centre's revision; one of `settings` also applies them. Moments that
// show past frames arm `history`.
std::unique_ptr<MomentCenter> makeMomentCenter(Defaults& defaults, LiveOverlay& overlay, AudioCenter& audio,
                                               Captions& captions, MomentEngine::Engine& engine, MomentTriggers& triggers,
                                               LookLibrary& looks, MomentLibrary& library, ItemSettings& settings,
                                               FrameHistory& history);
// The hooks makeMomentCenter and makeInteractionCenter left on the kit
// libraries go; the models take their item settings' hook off themselves.
void unhookMomentCenter(LookLibrary& looks, interaction::InteractionLibrary& interactions);
// The interactions' published values become `data`'s "etkilesim." values;
// their stored values, sound switches and levels come from `settings`; a
// change of `library` raises the moment centre's revision, which the runs follow.
std::unique_ptr<interaction::InteractionCenter> makeInteractionCenter(MomentCenter& moments, DataSources& data,
                                                                      ItemSettings& settings,
                                                                      interaction::InteractionLibrary& library,
                                                                      std::shared_ptr<SFX> effects);
std::unique_ptr<VirtualCamera> makeVirtualCamera(Defaults& defaults, FrameStore& frames);

// The makers above, the kit libraries' and the shell's neighbours', as the models' constructor takes them:
// `StudioModels models(store, studioModelMakers());`.
StudioModels::Makers studioModelMakers();

}  // namespace pellavo
