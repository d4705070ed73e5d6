#pragma once
// The remote-control model and the phone server joined to the studio's landed
// services, the start task and the settings.

#include <memory>

namespace pellavo {

class ServerModel;
class StudioModels;

// Makes the studio's remote model and phone server (`models.remote`) with its
// services over the engine and the guests (none without the maker's guest
// service), and gives the settings their remote pane and the side rail its
// remote cell; called once the studio has started.
void wireRemote(StudioModels& models);

// The start task's remote server, `models.remote` once wireRemote made it: it
// hands over the studio and starts listening when the user allowed the phone.
std::unique_ptr<ServerModel> makeStudioRemoteStart(StudioModels& models);

}  // namespace pellavo
