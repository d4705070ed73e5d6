#pragma once
// The streaming destinations the studio can publish to, and the rules that
// depend only on which one it is. Stored and coded as the identifier text.

#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>

namespace pellavo {

enum class Platform { youtube, twitch, kick, x, tiktok, instagram, facebook, linkedin, telegram, rumble, custom };

inline constexpr std::array<Platform, 11> kAllPlatforms = {
    Platform::youtube,   Platform::twitch,   Platform::kick,     Platform::x,      Platform::tiktok, Platform::instagram,
    Platform::facebook,  Platform::linkedin, Platform::telegram, Platform::rumble, Platform::custom};

QString toString(Platform platform);
// Exact, case-sensitive; none for anything else.
std::optional<Platform> platformFromString(const QString& text);
// Only a JSON string naming one of the identifiers.
std::optional<Platform> platformFromJson(const QJsonValue& value);
inline QJsonValue toJson(Platform platform) { return toString(platform); }

// Brand names as they are; the custom server's name follows the interface language.
QString displayName(Platform platform);
bool isKeyOnly(Platform platform);
int maxHeight(Platform platform);
bool allowsVertical(Platform platform);
bool verticalByDefault(Platform platform);

}  // namespace pellavo
