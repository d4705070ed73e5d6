#pragma once
// The local control API joined to the studio: its services and the start task.

#include <memory>

namespace pellavo {

class ServerModel;
class StudioModels;

// Makes the control server over the remote model (`models.control`, after
// wireRemote) and its Stream Deck link (`models.streamDeck`), and gives the
// server the chat window and, when the maker's guest service is configured
// (`models.guestsOn()`), the guest seats; called once the studio has started.
void wireControl(StudioModels& models);

// The start task's control server, `models.control` once wireControl made it:
// it hands over the studio and starts listening when the user allowed local tools.
std::unique_ptr<ServerModel> makeStudioControlStart(StudioModels& models);

}  // namespace pellavo
