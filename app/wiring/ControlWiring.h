#pragma once
// The local control API's services over the studio.

namespace pellavo {

// `guests`: the maker's guest service is configured.
void wireControl(bool guests);

}  // namespace pellavo
