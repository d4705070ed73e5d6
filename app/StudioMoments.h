#pragma once
// Installed moment kits joined to the studio: the live moment engine draws on
// the wide and the tall program picture, and every take records each moment
// request and the moment configuration. Main thread, at start-up, after the
// captions (whose take feeds this extends) and before the engine is made.

namespace pellavo {

void installStudioMoments();

}  // namespace pellavo
