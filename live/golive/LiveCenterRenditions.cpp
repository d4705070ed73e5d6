/*
 * Decides the shape, size and bitrate for each platform, then folds platforms with equal settings
 * into one planned rendition. The output format settles tall or wide, and that choice leads to the
 * encoder settings.
 */
#include "live/golive/LiveCenter.h"

#include "live/golive/LiveFormatting.h"

#include <algorithm>

namespace pellavo {

// When this holds, isTall() answers false, so YouTube's own rendition stays wide in the "both"
// format.
bool LiveCenter::youtubeDual(Platform platform) const {
  if (platform != Platform::youtube || format_ != OutputFormat::both) return false;
  const PlatformAccount& youtube = destinations_.account(Platform::youtube);
  return youtube.dual() && youtube.useAccount();
}

bool LiveCenter::isTall(Platform platform) const {
  switch (format_) {
    case OutputFormat::wide:
      return false;
    case OutputFormat::tall:
      return true;
    case OutputFormat::both:
      return allowsVertical(platform) && destinations_.account(platform).vertical() && !youtubeDual(platform);
  }
  return false;
}

LiveEncoderSettings LiveCenter::rendition(Platform platform) const {
  const int fps = OutputRate::fps();
  LiveEncoderSettings s;
  if (isTall(platform)) {
    if (platform == Platform::instagram) return LiveEncoderSettings{720, 1280, 30, 4000, 128};
    return standardTallRendition(fps);
  }
  // The platform's limit caps the studio's output height. A 1440 output at 60 fps on a platform
  // that allows it gives 2560x1440 at 18000 kbps; Twitch is then held to 6000.
  const int h = std::min(maxHeight(platform), height(currentOutputResolution(environment_.settings())));
  const bool sixty = fps >= 60;
  int video = h > 2159 ? (sixty ? 30000 : 20000) : h > 1439 ? (sixty ? 18000 : 12000) : (sixty ? 9000 : 6000);
  if (platform == Platform::twitch) video = std::min(video, 6000);
  // Multiplied before dividing, since 16 / 9 alone is 1 in integers: 1080 * 16 / 9 is 1920.
  s.width = h * 16 / 9;
  s.height = h;
  s.fps = fps;
  s.videoKbps = video;
  s.audioKbps = 160;
  return s;
}

RenditionPlan LiveCenter::planRenditions(const QList<Platform>& platforms) const {
  RenditionPlan plan;
  for (Platform p : platforms) {
    const LiveEncoderSettings s = rendition(p);
    auto it = std::find_if(plan.begin(), plan.end(), [&](const PlannedRendition& e) { return e.settings == s; });
    if (it != plan.end()) {
      it->platforms.append(p);
    } else {
      plan.append(PlannedRendition{s, {p}});
    }
  }
  // Stable, so renditions that rank equal keep the order in which their platforms were given.
  std::stable_sort(plan.begin(), plan.end(),
                   [](const PlannedRendition& a, const PlannedRendition& b) { return renditionComesBefore(a, b); });
  return plan;
}

}  // namespace pellavo
