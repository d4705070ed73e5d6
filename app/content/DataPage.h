#pragma once
// The settings' "Canlı Veri" pane: the data sources panel of the studio's store.

namespace pellavo {

class DataSources;
struct SettingsServices;

// The pane goes among `settings`' pages.
void installDataSourcesPage(SettingsServices& settings, DataSources& data);

}  // namespace pellavo
