#pragma once
// The request shape shared by the YouTube calls (internal to the platform calls).

#include "platforms/webapi/PlatformEndpoints.h"
#include "platforms/webapi/PlatformRequest.h"

namespace pellavo::youtube {

// The Data API address of `path` ("/youtube/v3/…") with the query items of `query`.
Result<QUrl> dataURL(const PlatformEndpoints& endpoints, const QString& path, const QMap<QString, QString>& query);

// One request with the bearer token; the decoded reply or the failure.
QCoro::Task<Result<QJsonValue>> call(PlatformEndpoints endpoints, QString method, QString path, QMap<QString, QString> query, QString token,
                                     std::optional<QJsonValue> body = std::nullopt);

}  // namespace pellavo::youtube
