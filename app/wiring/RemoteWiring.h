#pragma once
// The phone remote's services over the studio, the settings' remote pane and
// the side rail's remote cell.

namespace pellavo {

void wireRemote();

}  // namespace pellavo
