#pragma once
// Carries an edit made on a derived 9:16 copy of a scene back into the 16:9
// scene: the layers the user moved or resized there keep their new frame as
// a hand placement; everything else stays derived.

#include "engine/vertical/VerticalLayout.h"

namespace pellavo {

// `tall` is a derived 9:16 scene as the user left it; `wide` is changed in
// place. The reference layout is derived once from `wide` with `style`, whole
// pictures and time 0, so automatic face framing plays no part.
void syncVerticalPlacement(const StudioScene& tall, StudioScene& wide, VerticalLayout::Style style);

}  // namespace pellavo
