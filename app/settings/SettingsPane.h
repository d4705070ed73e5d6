#pragma once
// The eleven settings panes: their stored names, titles, notes, sidebar
// symbols and groups, and the sidebar's search over them.

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace pellavo {

// In this order: the order of search results and of every pass over all panes.
enum class SettingsPane { output, transition, moments, live, page, interactions, remote, api, data, privacy, general };

inline constexpr std::array<SettingsPane, 11> kAllSettingsPanes{
    SettingsPane::output, SettingsPane::transition, SettingsPane::moments, SettingsPane::live,
    SettingsPane::page,   SettingsPane::interactions, SettingsPane::remote, SettingsPane::api,
    SettingsPane::data,   SettingsPane::privacy,    SettingsPane::general};

QString rawValue(SettingsPane pane);
std::optional<SettingsPane> settingsPaneFromRaw(const QString& raw);
// In the running language; the companion app's name stays as it is.
QString title(SettingsPane pane);
QString note(SettingsPane pane);
QString symbolName(SettingsPane pane);

// The sidebar's three groups; they do not follow the case order.
const std::vector<std::vector<SettingsPane>>& settingsPaneGroups();

// The panes whose title, else note, contains the query (trimmed, lower-cased
// with the application's locale); every pane for an empty query.
std::vector<SettingsPane> searchSettingsPanes(const QString& text);

}  // namespace pellavo
