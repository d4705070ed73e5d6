#include "editor/timeline/TimelineViewport.h"

// The viewport is all in its header; this file gives its meta-object a home.
