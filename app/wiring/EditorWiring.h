#pragma once
// The video editor's and the scene editor's seams filled from the studio's
// services: the kit libraries that name and time the editor's items, the
// kit transitions, replayed moments, burned-in captions and page segments of
// its frames, and the scene editor's pickers, libraries, camera matte, canvas
// hooks and tall layout style. Main thread, before the first editor opens.

#include <memory>

namespace pellavo {

class ChatDemo;
class ChatHub;
class GuestCenter;
class MomentCenter;

// `moments`: installed kit items raise its revision, which the scene editor
// follows. `guests`: the guest centre once made (it stays empty without the
// maker's guest service).
void wireEditor(MomentCenter& moments, const std::unique_ptr<GuestCenter>& guests);
// The layer inspector's chat, 3D and caption panels, and whether the canvas's
// chat layers have messages of `hub` to show.
void wireEditorPanels(ChatHub& hub, ChatDemo& demo);

}  // namespace pellavo
