#pragma once
// A stand-in of the X API v2 paths the studio uses: streaming sources and the
// suggested region, broadcasts and their chat option, users/me with its
// fields, followers (data with meta.result_count), categories, and the OAuth
// 2.0 token and revocation endpoints. Errors come as X's problem documents
// (title, detail, type, and errors[] for invalid requests).

#include "platforms/webapi/testing/PlatformStandIn.h"

#include <QJsonArray>
#include <QMap>
#include <QStringList>

namespace pellavo::testing {

class XStandIn : public PlatformStandIn {
 public:
  struct Source {
    QString id;
    QString key;
    bool rtmps = true;
    bool active = false;
  };
  QList<Source> sources;
  QJsonValue regionData = QJsonObject{{QStringLiteral("region"), QStringLiteral("eu-central-1")}};
  bool regionFails = false;
  QStringList categories{QStringLiteral("sohbet"), QStringLiteral("oyun")};  // known category ids
  QStringList locales{QStringLiteral("tr"), QStringLiteral("en")};
  QMap<QString, int> chatOptions;  // broadcast id → chat_option
  QJsonArray followers;
  // The client the token and revocation endpoints accept.
  QString clientID = QStringLiteral("XISTEMCI");
  QString clientSecret;

  static StandInReply invalidRequest(const QString& message);

 protected:
  std::optional<StandInReply> answer(const StandInRequest& request) override;
  StandInReply notFound(const StandInRequest& request) const override;
  StandInReply unauthorized() const override;
  bool needsToken(const StandInRequest& request) const override;

 private:
  QJsonObject sourceObject(const Source& s) const;
  int made_ = 0;
};

}  // namespace pellavo::testing
