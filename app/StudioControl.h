#pragma once
// The local control API joined to the studio: its services and the start task.

namespace pellavo {

class ServerModel;

// Gives the control server the chat window and, when guests are set up, the
// guest seats; called once the studio has started.
void installStudioControl(bool guestsOn);

// The start task's control server: it hands over the studio and starts
// listening when the user allowed local tools.
ServerModel* studioControlStart();

}  // namespace pellavo
