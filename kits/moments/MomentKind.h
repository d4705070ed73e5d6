#pragma once
// The moment kind's row: its package folder, index file and texts. Moments'
// library lives with the moment centre (onair), their documents here.

#include "kits/library/KitKind.h"

namespace pellavo {

KitKind momentKitKind();

}  // namespace pellavo
