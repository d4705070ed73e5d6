// The notices' signals, which moc writes, belong to the sheets library.
#include "editor/window/EditorNotices.h"
