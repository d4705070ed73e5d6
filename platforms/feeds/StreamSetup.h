#pragma once
// The details of one broadcast, sent to several platforms, and the rules that
// adapt them to each platform (chat audiences, tags, language names).

#include "platforms/webapi/XAPI.h"
#include "support/Result.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace pellavo {

// Who may chat on an X broadcast (the platform layer's type, with its labels).
// A stream setup stores it as a number that differs from the order of the cases.
inline constexpr std::array<XChatAudience, 6> kXChatAudiences = {
    XChatAudience::standard, XChatAudience::everyone,    XChatAudience::verified,
    XChatAudience::following, XChatAudience::subscribers, XChatAudience::off};
int64_t storedNumber(XChatAudience audience);
std::optional<XChatAudience> xChatAudienceFromInt(int64_t raw);

// The chat restriction set on Twitch when going live.
enum class TwitchChatAudience { unchanged, everyone, followers, subscribers };
inline constexpr std::array<TwitchChatAudience, 4> kTwitchChatAudiences = {
    TwitchChatAudience::unchanged, TwitchChatAudience::everyone, TwitchChatAudience::followers,
    TwitchChatAudience::subscribers};
QString toString(TwitchChatAudience audience);
std::optional<TwitchChatAudience> twitchChatAudienceFromString(const QString& text);
QString label(TwitchChatAudience audience);

struct StreamSetup {
  QString title;
  QString details;
  QStringList platforms;  // Platform identifiers
  QString privacy = QStringLiteral("public");
  QStringList tags;
  std::optional<QString> language;
  std::optional<QString> youtubeCategory;
  std::optional<QString> xCategory;
  XChatAudience xChat = XChatAudience::standard;
  TwitchChatAudience twitchChat = TwitchChatAudience::unchanged;
  QString twitchCategory;
  std::optional<QString> twitchCategoryID;
  QString kickCategory;
  std::optional<int64_t> kickCategoryID;
  bool announceOnX = true;
  std::optional<QString> thumbnail;  // a file path
  QString format = QStringLiteral("wide");

  QJsonObject toJson() const;
  // Every required key present with its type, or the whole record fails.
  static Result<StreamSetup> fromJson(const QJsonValue& value);

  bool operator==(const StreamSetup&) const = default;
};

// Tag rules.
QString tidyTag(const QString& tag);
QStringList uniqueTags(const QStringList& tags);
QStringList cleanTags(const QStringList& tags);  // Twitch
QStringList kickTags(const QStringList& tags);
QStringList youtubeTags(const QStringList& tags);
// "<3" as a heart, angle brackets as single guillemets, as YouTube accepts text.
QString youtubeSafeText(const QString& text);

// The language's name in the interface language with a capital first letter;
// a code no language has, each word capitalised.
QString languageName(const QString& code);

}  // namespace pellavo
