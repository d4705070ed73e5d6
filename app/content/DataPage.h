#pragma once
// The settings' "Canlı Veri" pane: the data sources panel of the studio's store.

namespace pellavo {

class DataSources;

void installDataSourcesPage(DataSources& data);

}  // namespace pellavo
