#pragma once
// The 3D host in the studio: the scene renderer's 3D frames, the interaction
// centre's events, still pictures in the tool-server and kit-render modes,
// and the scene editor's 3D picker.

namespace pellavo {

class CommandLine;
class StudioModels;
struct MarketRoute;
class Switcher;
namespace three {
struct ThreeStoreLink;
}

void wireThreeHost(const CommandLine& commandLine, StudioModels& models);
// The 3D picker's store button (through `store`) opens the store section of
// this switcher, on the page `market` leads to.
void attachThreeStore(Switcher& sw, three::ThreeStoreLink& store, MarketRoute& market);

}  // namespace pellavo
