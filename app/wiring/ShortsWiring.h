#pragma once
// The editor window's shorts seams filled from the shorts feature: the top
// bar's button condition and the panel laid over the window. Main thread,
// before the first editor opens.

namespace pellavo {

class AgentSetup;
class AIChoiceStore;
class Captions;
class VideoEditorWindows;

// The editor's silence cutter and the shorts hear and caption in the language
// of `captions`; `agents`: the outside agents the shorts find with, with the
// models and efforts of `choices`; `windows`: the studio's editor windows,
// whose shorts hooks are filled here and where made shorts open.
void wireShorts(Captions& captions, AgentSetup& agents, AIChoiceStore& choices, VideoEditorWindows& windows);

}  // namespace pellavo
