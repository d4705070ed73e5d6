#pragma once
// Whether kit scene checks put the "sample" of each kit data source into the
// process's live data, so that pictures rendered right after show it. Off in
// the studio; the headless kit modes that render turn it on at their start.

namespace pellavo {

bool publishKitSamples();
void setPublishKitSamples(bool on);

}  // namespace pellavo
