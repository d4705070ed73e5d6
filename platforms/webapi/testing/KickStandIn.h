#pragma once
// A stand-in of Kick's public API (replies wrapped as {"data": …, "message":
// "OK"}), its OAuth service (token and revocation) and the website's channel
// pages (/api/v2/channels/<slug>, which need a browser's user agent and carry
// "verified" as null or a badge object).

#include "platforms/webapi/testing/PlatformStandIn.h"

#include <QJsonArray>
#include <QMap>

namespace pellavo::testing {

class KickStandIn : public PlatformStandIn {
 public:
  KickStandIn();

  QJsonObject channel;              // the signed-in channel, as /public/v1/channels lists it
  QMap<QString, QByteArray> pages;  // slug → channel page body
  QString scope = QStringLiteral("user:read channel:read channel:write chat:write streamkey:read");
  // The OAuth client the token endpoint accepts.
  QString clientID = QStringLiteral("KICKISTEMCI");
  QString clientSecret;
  QString refreshToken = QStringLiteral("yenileme-1");

  static QByteArray channelPage(int id, const QString& slug, int chatroom, int followers);

 protected:
  std::optional<StandInReply> answer(const StandInRequest& request) override;
  StandInReply notFound(const StandInRequest& request) const override;
  StandInReply unauthorized() const override;
  bool needsToken(const StandInRequest& request) const override;
};

}  // namespace pellavo::testing
