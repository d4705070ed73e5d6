/*
 * Holds the fixed facts about each streaming destination in one constant table and answers the
 * lookups from it. Most functions index the table by the enum value, while text is turned back
 * into a platform by searching the identifiers. The row order must therefore match the enum.
 */
#include "platforms/account/Platform.h"

#include "support/Localized.h"

#include <iterator>

namespace pellavo {

namespace {

// One destination's facts. A null text means there is no fixed value, so readers of name and
// ingest must deal with null before converting.
struct Row {
  Platform platform;
  const char* id;
  const char* name;
  const char* brandColour;
  const char* ingest;  // a fixed ingest address that needs no lookup, or none
  std::optional<WebPlatform> web;  // none: reached by its stream key alone
  int maxHeight;
  bool vertical;
  // Set only in rows that also set vertical; a new row should keep to that.
  bool verticalDefault;
};

// In the enum's order: `row` indexes by it.
constexpr Row kRows[] = {
    {Platform::youtube, "youtube", "YouTube", "#FF0033", "rtmps://a.rtmps.youtube.com/live2", WebPlatform::youtube, 2160, true,
     false},
    {Platform::twitch, "twitch", "Twitch", "#9146FF", "rtmps://live.twitch.tv/app", WebPlatform::twitch, 1080, false, false},
    {Platform::kick, "kick", "Kick", "#53FC18", nullptr, WebPlatform::kick, 1080, true, false},
    {Platform::x, "x", "X", "#000000", nullptr, WebPlatform::x, 1080, true, false},
    {Platform::tiktok, "tiktok", "TikTok", "#000000", nullptr, std::nullopt, 1080, true, true},
    {Platform::instagram, "instagram", "Instagram", "#D62975", nullptr, std::nullopt, 1080, true, true},
    {Platform::facebook, "facebook", "Facebook", "#0866FF", nullptr, std::nullopt, 1080, true, false},
    {Platform::linkedin, "linkedin", "LinkedIn", "#0A66C2", nullptr, std::nullopt, 1080, false, false},
    {Platform::telegram, "telegram", "Telegram", "#26A6E6", nullptr, std::nullopt, 1080, true, false},
    {Platform::rumble, "rumble", "Rumble", "#85C742", nullptr, std::nullopt, 1080, true, false},
    {Platform::custom, "custom", nullptr, "#99999E", nullptr, std::nullopt, 2160, true, false},
};
// Catches a missing or surplus row at build time. It compares counts only, so two swapped rows
// would still compile.
static_assert(std::size(kRows) == kAllPlatforms.size());

// Twitch has the enum value 1 and reads kRows[1]. There is no range check, so the value must be a
// real enumerator.
const Row& row(Platform p) { return kRows[static_cast<int>(p)]; }

}  // namespace

QString toString(Platform platform) { return QString::fromLatin1(row(platform).id); }

std::optional<Platform> platformFromString(const QString& text) {
  for (const Row& r : kRows)
    if (text == QLatin1String(r.id)) return r.platform;
  return std::nullopt;
}

std::optional<Platform> platformFromJson(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  return platformFromString(value.toString());
}

QString displayName(Platform platform) {
  // Handled before the table is read, because the custom row's name is null.
  if (platform == Platform::custom) return localized("Özel sunucu");
  return QString::fromLatin1(row(platform).name);
}

QString brandColour(Platform platform) { return QString::fromLatin1(row(platform).brandColour); }
std::optional<QString> builtInIngest(Platform platform) {
  if (!row(platform).ingest) return std::nullopt;
  return QString::fromLatin1(row(platform).ingest);
}
std::optional<WebPlatform> webPlatform(Platform platform) { return row(platform).web; }
// The exact opposite of webPlatform() having a value, so the two cannot disagree.
bool isKeyOnly(Platform platform) { return !row(platform).web; }
int maxHeight(Platform platform) { return row(platform).maxHeight; }
bool allowsVertical(Platform platform) { return row(platform).vertical; }
bool verticalByDefault(Platform platform) { return row(platform).verticalDefault; }

}  // namespace pellavo
