#include "live/window/WindowChat.h"
