/*
 * Builds the set of callbacks through which the live settings pane reads and changes the live
 * window's switch, the chat's alert switch and the alert looks. The getters ask their object at
 * the moment the pane calls them, so the answers are current, and the objects behind them must
 * outlive the set.
 */
#include "app/wiring/LiveSettingsLinks.h"

#include "app/settings/ItemSettingsCard.h"
#include "chat/hub/ChatHub.h"
#include "chat/overlay/LiveOverlay.h"
#include "kits/library/ItemSettings.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "live/desk/LiveWidget.h"

#include <QObject>
#include <QWidget>

namespace pellavo {

LiveSettingsServices liveSettingsLinks(LiveWidget& liveWindow, ChatHub& hub, LiveOverlay* overlay, AlertLibrary& alerts,
                                       ItemSettings& itemSettings, Switcher* sw, std::function<void()> openStore,
                                       QWidget* pane) {
  LiveSettingsServices links;
  links.liveWindowAuto = [&liveWindow] { return liveWindow.autoOpen(); };
  links.setLiveWindowAuto = [&liveWindow](bool on) { liveWindow.setAutoOpen(on); };
  links.autoAlerts = [&hub] { return hub.autoAlerts(); };
  links.setAutoAlerts = [&hub](bool on) { hub.setAutoAlerts(on); };
  links.alertLooks = [&alerts] {
    std::vector<std::pair<QString, QString>> looks;
    for (const AlertItem& item : alerts.items()) looks.emplace_back(item.id, item.title);
    return looks;
  };
  links.currentLook = [&alerts]() -> std::optional<LiveSettingsServices::LookInfo> {
    const auto look = alerts.currentLook();
    if (!look) return std::nullopt;
    return LiveSettingsServices::LookInfo{look->id, look->title, !look->settings.empty(), !look->sounds.empty()};
  };
  links.looksChanged = [&alerts] {
    if (alerts.onChange) alerts.onChange();
  };
  links.pushAlert = [overlay](const ChatMessage& message) {
    if (overlay) overlay->pushAlert(message);
  };
  links.openStore = std::move(openStore);
  // The look is searched again by its id, because `info` may name one that has since left the
  // library; a null result then means there is no card to show.
  links.lookSettings = [&alerts, &itemSettings, sw](const LiveSettingsServices::LookInfo& info, QWidget* parent) -> QWidget* {
    const auto look = alerts.find(info.id);
    if (!look) return nullptr;
    ItemSettingsCard::Options options;
    options.hasSound = !look->sounds.empty();
    options.soundLevel = true;
    return new ItemSettingsCard(itemSettings, look->id, look->settings, options, {}, sw, parent);
  };
  // Either signal runs the same `changed`, which is given no value, so the caller reads the new
  // state through the getters above. Each call of `watch` adds another pair of connections.
  links.watch = [&liveWindow, &hub, pane](std::function<void()> changed) {
    QObject::connect(&liveWindow, &LiveWidget::autoOpenChanged, pane, changed);
    QObject::connect(&hub, &ChatHub::autoAlertsChanged, pane, changed);
  };
  return links;
}

}  // namespace pellavo
