#pragma once
// The streaming destinations the studio can publish to, and the rules that
// depend only on which one it is: one row each in Platform.cpp. Stored and
// coded as the identifier text. Most destinations take a stream key and
// nothing more; the few with a web API (sign-in, chat, broadcast changes) are
// also a `WebPlatform`, and the places that talk to an API return early for
// the others and switch over that narrower enum without a default. So a new
// key-only destination is its row (and its own texts, where it has some), and
// a new API platform does not build until every such place handles it.

#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>

namespace pellavo {

enum class Platform { youtube, twitch, kick, x, tiktok, instagram, facebook, linkedin, telegram, rumble, custom };
enum class WebPlatform { youtube, twitch, kick, x };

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
// "#9146FF": the tile behind the platform's mark, wherever the studio draws one.
QString brandColour(Platform platform);
// The ingest address a platform with one fixed address streams to unless a
// setting moves it; none where the address comes from its API or the user.
std::optional<QString> builtInIngest(Platform platform);
// None for a platform reached by its stream key alone.
std::optional<WebPlatform> webPlatform(Platform platform);
bool isKeyOnly(Platform platform);
int maxHeight(Platform platform);
bool allowsVertical(Platform platform);
bool verticalByDefault(Platform platform);

}  // namespace pellavo
