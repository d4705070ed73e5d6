#pragma once
// The caches a moving preview reads its video files and frame strips from.
// The studio's views read the process's own; a bench or a test hands caches
// on a folder of its own, so it needs neither a server nor the user's cache.

namespace pellavo {

class StoreVideos;
class StoreFrames;

struct StorePreviewCaches {
  StoreVideos& videos;
  StoreFrames& frames;
  // StoreVideos::shared() and the strips made from it.
  static StorePreviewCaches process();
};

}  // namespace pellavo
