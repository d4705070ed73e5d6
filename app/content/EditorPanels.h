#pragma once
// What the scene editor shows of subsystems above it: a chat layer's settings
// panel and a 3D layer's inspector in the inspector column.

#include <QUuid>

class QWidget;

namespace pellavo {

class ChatDemo;
class ChatLibrary;
class Switcher;
struct MarketRoute;
namespace three {
class ThreeHost;
}

// The chat layer's settings panel for that layer of the edited scene, writing
// its box back through the switcher, with the studio's sample chat `demo`
// behind it and `looks` on its tiles, its store link writing into `market`;
// null for any other kind of layer.
QWidget* makeChatLayerPanel(Switcher& sw, const QUuid& layerID, ChatDemo& demo, const ChatLibrary& looks,
                           MarketRoute& market, QWidget* parent);
// The inspector of a 3D layer (kind `three`), writing its box and name back in
// one step; null for any other kind of layer. It shows what `host` runs of the
// layer; its store button opens the store on the page `market` leads to.
QWidget* makeThreeLayerPanel(Switcher& sw, const QUuid& layerID, three::ThreeHost& host, MarketRoute& market,
                             QWidget* parent);
// The store on its list of interactions, where 3D packages are sold.
void openThreeStore(Switcher& sw, MarketRoute& market);
// Leaves editing for the store section, which opens on that category when it shows.
void openMarketCategory(Switcher& sw, MarketRoute& market, const QString& category);

}  // namespace pellavo
