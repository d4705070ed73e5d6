#pragma once
// The settings' "Canlı Veri" pane: the data sources panel of the shared store.

namespace pellavo {

void installDataSourcesPage();

}  // namespace pellavo
