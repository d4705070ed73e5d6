#pragma once
// The merged chat's seams: where its messages, events, rewards and polls go.

#include <functional>

namespace pellavo {

class LiveCenter;
class StudioModels;
struct LiveWindowServices;

// Before the command-line modes: the moment triggers and the running interactions.
void wireChat(StudioModels& models);
// Once the studio shows: the broadcast report and the on-air alert queue.
void wireChatOnAir(StudioModels& models);
// The links each go-live window is made with: the standard ones with the
// on-air alert queue and the alert looks.
std::function<LiveWindowServices(LiveCenter&)> studioLiveWindowLinks(StudioModels& models);

}  // namespace pellavo
