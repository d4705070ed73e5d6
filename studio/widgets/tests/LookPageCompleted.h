#pragma once
// The look page's sections for the full palette, the card, keycap and chip
// looks, the slider and switch row, the camera chips and the set-up guide.

namespace pellavo::test {

class LookPage;
void addCompletedLookSections(LookPage& page);

}  // namespace pellavo::test
