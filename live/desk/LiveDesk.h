#pragma once
// The live desk under the go-live window's stage: a banner for every
// destination that stopped while the others carry on, with its retry, and
// the scene strip with its header. The sync suggestion and the guest deck
// take their places when their subsystems exist.

#include "platforms/account/Platform.h"

#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QVBoxLayout;

namespace pellavo {

class FilmStrip;
class LiveCenter;
class Switcher;

class LiveDesk : public QWidget {
  Q_OBJECT
 public:
  // Makes the guest deck over the banners and scenes when the guests exist;
  // `tileWidth` gives its tile width for a number of tiles.
  using GuestDeckMaker = std::function<QWidget*(std::function<int(int)> tileWidth, QWidget* parent)>;

  // `retry` restarts one destination (the engine's addDestination by default);
  // `guestDeck`, when given, makes the guest strip.
  LiveDesk(Switcher& sw, LiveCenter& lc, double cardWidth, std::function<void(Platform)> retry = {},
           QWidget* parent = nullptr, GuestDeckMaker guestDeck = {});

  // The destinations that failed and are not being retried, in platform order.
  std::vector<Platform> failedPlatforms() const;
  // The banner texts: title and detail per failed destination.
  QList<QPair<QString, QString>> bannerTexts() const;
  void pressRetry(Platform platform);
  FilmStrip* strip() const { return strip_; }
  int sceneTopPadding() const;
  // The banner of a failed destination while it is listed (also while it springs in).
  QWidget* banner(Platform platform) const;
  // Banners that spring away after their destination recovered; deleted at the end.
  int leavingBanners() const;

  // The width of one guest tile for `count` guests and knocks.
  static int guestTileWidth(int count, double width, double cardWidth);

 private:
  void refresh();
  // A banner fades in and opens its room, pushing the scenes down, or the reverse.
  void springBanner(QWidget* banner, bool in);

  LiveCenter& lc_;
  std::function<void(Platform)> retry_;
  QVBoxLayout* banners_ = nullptr;
  std::map<Platform, QWidget*> bannerViews_;
  QWidget* scenes_ = nullptr;
  FilmStrip* strip_ = nullptr;
};

}  // namespace pellavo
