/*
 * Renders an animated background item at fixed moments and turns the frames into captioned
 * pictures, a contact sheet or one JPEG. The public drawing methods take the preview lock first;
 * the sheet then calls the captioned list, which takes it again, so the lock has to allow re-entry
 * by the same thread. Captioned frames go through a fresh player each. One that fails is left out
 * of the list, while the single picture returns none.
 */
#include "kits/background/KitBackgroundCheck.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/background/KitBackgroundPlayer.h"
#include "kits/library/KitSetting.h"
#include "kits/previews/KitSheets.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr RectF kBackgroundSheetFrame{0, 0, 1920, 1080};

// Light colours a user may pick, to show that the drawing follows them.
constexpr RGBA kLightBase{242.0 / 255, 241.0 / 255, 238.0 / 255, 1};
constexpr RGBA kLightAccent{30.0 / 255, 107.0 / 255, 1, 1};

// One frame on a player of its own, so no beat clock carries over between frames.
std::optional<Picture> renderBackground(const KitPreviews& previews, const KitBackgroundItem& item, double t,
                                        bool playing, const RGBA& base, const RGBA& accent) {
  std::vector<float> settings;
  if (!item.settings.empty()) {
    // The values an author tries in a preview; empty everywhere else.
    const KitSet set = KitSetting::shaderValues(item.settings, previews.settings);
    // The player takes plain floats, in the set's own iteration order. An item without settings
    // passes an empty list.
    settings.assign(set.begin(), set.end());
  }
  KitBackgroundPlayer player;
  const auto picture = player.render(item, simulatedRequest(item, t, playing, std::move(settings), base, accent));
  if (!picture) return std::nullopt;
  // Kept as pixels: the player's textures are not the sheet's to hold.
  const QImage image = KitPreview::bitmap(picture->cropped(kBackgroundSheetFrame), kBackgroundSheetFrame);
  if (image.isNull()) return std::nullopt;
  return Picture::fromImage(image);
}

}  // namespace

// Built once and shared by reference. Three rows sit at 6 s and differ only in sound or colours,
// so they can be compared directly; 1806 s is 30 × 60 + 6, the same 6 s half an hour later.
const std::vector<KitSheets::BackgroundFrame>& KitSheets::backgroundFrames() {
  static const std::vector<BackgroundFrame> frames{
      {QStringLiteral("t = 2 s · sound playing"), 2, true, false},
      {QStringLiteral("t = 6 s · sound playing"), 6, true, false},
      // Captioned with the whole second; the beat falls at 11.6 s.
      {QStringLiteral("t = 11 s · a beat"), 11.6, true, false},
      {QStringLiteral("t = 6 s · silence"), 6, false, false},
      {QStringLiteral("half an hour in (t = 1806 s)"), 1806, true, false},
      {QStringLiteral("the user picked a light base"), 6, true, true},
  };
  return frames;
}

std::vector<CaptionedPicture> KitSheets::backgroundPictures(const KitPreviews& previews, const KitBackgroundItem& item) {
  std::lock_guard guard(previewLock());
  std::vector<CaptionedPicture> pictures;
  for (const BackgroundFrame& frame : backgroundFrames()) {
    // Base and accent are swapped together, never one alone.
    const auto picture = renderBackground(previews, item, frame.time, frame.playing, frame.lightBase ? kLightBase : item.base,
                                          frame.lightBase ? kLightAccent : item.accent);
    if (picture) pictures.push_back({frame.caption, *picture});
  }
  return pictures;
}

std::optional<QByteArray> KitSheets::backgroundSheet(const KitPreviews& previews, const KitBackgroundItem& item) {
  std::lock_guard guard(previewLock());
  return KitPreview::contactSheet(backgroundPictures(previews, item));
}

std::optional<QByteArray> KitSheets::backgroundPicture(const KitPreviews& previews, const KitBackgroundItem& item) {
  std::lock_guard guard(previewLock());
  // A three source takes precedence over the player. If it gives an empty picture the result is
  // none; the player is not tried as a fallback.
  if (const auto source = threeBackgroundSource(item, 1920, 1080)) {
    const Picture picture = (*source)(4);
    if (picture.isEmpty()) return std::nullopt;
    return KitPreview::encodeJPEG(picture);
  }
  const auto picture = renderBackground(previews, item, 6.4, true, item.base, item.accent);
  if (!picture) return std::nullopt;
  return KitPreview::encodeJPEG(*picture, 0.9);
}

QString KitSheets::hexColor(double red, double green, double blue) {
  auto part = [](double v) {
    // The clamp comes before the cast because converting an out-of-range double to int is
    // undefined. NaN and both infinities give 0. For example 0.5 becomes 127.5, then 127, written
    // "7F".
    const int n = std::isfinite(v) ? static_cast<int>(std::clamp(v, 0.0, 1.0) * 255) : 0;  // cut toward zero
    // Padded to two digits so the string keeps its #RRGGBB length: 10 gives "0A".
    return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
  };
  return u'#' + part(red) + part(green) + part(blue);
}

}  // namespace pellavo
