#pragma once
// The remote-control model and the phone server joined to the studio's landed
// services, the start task and the settings.

namespace pellavo {

class ServerModel;
class StudioModels;

// Gives the shared remote model its services over the engine and the guests
// (none without the maker's guest service), the settings their remote pane
// and the side rail its remote cell; called once the studio has started.
void wireRemote(StudioModels& models);

// The start task's remote server: it hands over the studio and starts
// listening when the user allowed the phone.
ServerModel* studioRemoteStart();

// Media-clock time of a phone's latest thumbnail request (the cameras stay awake for it).
double phoneLastThumb();

}  // namespace pellavo
