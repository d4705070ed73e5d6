#pragma once
// The makers of the studio's state-holding models, each with the neighbours
// it gets from the services that already run. StudioModels calls them in the
// order one needs the other; nothing else makes these models in the studio.

namespace pellavo {

class AudioCenter;
class ChatHub;
class LiveOverlay;
class MomentCenter;
class RecordCenter;
namespace interaction {
class InteractionCenter;
}

AudioCenter& makeAudioCenter();
ChatHub& makeChatHub();
LiveOverlay& makeLiveOverlay();
RecordCenter& makeRecordCenter(AudioCenter& audio);
MomentCenter& makeMomentCenter(LiveOverlay& overlay, AudioCenter& audio);
interaction::InteractionCenter& makeInteractionCenter(MomentCenter& moments);

}  // namespace pellavo
