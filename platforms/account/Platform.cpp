#include "platforms/account/Platform.h"

#include "support/Localized.h"

namespace pellavo {

namespace {

struct Row {
  Platform platform;
  const char* id;
  const char* name;
  bool keyOnly;
  int maxHeight;
  bool vertical;
  bool verticalDefault;
};

constexpr Row kRows[] = {
    {Platform::youtube, "youtube", "YouTube", false, 2160, true, false},
    {Platform::twitch, "twitch", "Twitch", false, 1080, false, false},
    {Platform::kick, "kick", "Kick", false, 1080, true, false},
    {Platform::x, "x", "X", false, 1080, true, false},
    {Platform::tiktok, "tiktok", "TikTok", true, 1080, true, true},
    {Platform::instagram, "instagram", "Instagram", true, 1080, true, true},
    {Platform::facebook, "facebook", "Facebook", true, 1080, true, false},
    {Platform::linkedin, "linkedin", "LinkedIn", true, 1080, false, false},
    {Platform::telegram, "telegram", "Telegram", true, 1080, true, false},
    {Platform::rumble, "rumble", "Rumble", true, 1080, true, false},
    {Platform::custom, "custom", nullptr, true, 2160, true, false},
};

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
  if (platform == Platform::custom) return localized("Özel sunucu");
  return QString::fromLatin1(row(platform).name);
}

bool isKeyOnly(Platform platform) { return row(platform).keyOnly; }
int maxHeight(Platform platform) { return row(platform).maxHeight; }
bool allowsVertical(Platform platform) { return row(platform).vertical; }
bool verticalByDefault(Platform platform) { return row(platform).verticalDefault; }

}  // namespace pellavo
