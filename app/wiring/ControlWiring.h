#pragma once
// The local control API joined to the studio: its services and the start task.

namespace pellavo {

class ServerModel;
class StudioModels;

// Gives the control server the chat window and, when the maker's guest
// service is configured (`models.guestsOn()`), the guest seats; called once the studio has started.
void wireControl(StudioModels& models);

// The start task's control server: it hands over the studio and starts
// listening when the user allowed local tools.
ServerModel* studioControlStart();

}  // namespace pellavo
