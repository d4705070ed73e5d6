#pragma once
// The studio's ways out joined to its one quit sequence: the broadcast asks
// before a user's quit ends it and is ended first, then the recording
// finishes its take; the last window's close and the session's end start the
// sequence as the menu does, and the process cannot outlast its watchdog.

class QWidget;

namespace pellavo {

class StudioModels;

// Once the main window exists; `window` holds the questions' sheets.
void wireQuit(StudioModels& models, QWidget& window);

}  // namespace pellavo
