#include "app/content/DataPage.h"

#include "app/settings/AppSettingsView.h"
#include "engine/livedata/DataSources.h"
#include "studio/dataviews/DataSourcesPanel.h"

namespace pellavo {

void installDataSourcesPage(SettingsServices& settings, DataSources& data) {
  // The settings page already scrolls; the panel keeps its natural height.
  registerSettingsPage(settings, SettingsPane::data, [&data](Switcher&, SettingsServices&, QWidget* parent) -> QWidget* {
    return new DataSourcesPanel(data, parent);
  });
}

}  // namespace pellavo
