#pragma once
// The merged chat's seams: where its messages, events, rewards and polls go.

namespace pellavo {

class StudioModels;

// Before the command-line modes: the moment triggers and the running interactions.
void wireChat(StudioModels& models);
// Once the studio shows: the broadcast report and the on-air alert queue.
void wireChatOnAir(StudioModels& models);

}  // namespace pellavo
