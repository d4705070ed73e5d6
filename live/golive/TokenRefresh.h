#pragma once
// One token refresh in flight for one account. The caller that starts it
// stores it on the account before its first wait, so callers arriving
// meanwhile wait for finished() instead of asking the platform again.

#include "live/account/OAuth.h"
#include "support/Result.h"

#include <QObject>

#include <optional>

namespace pellavo {

class TokenRefresh : public QObject {
  Q_OBJECT
 public:
  std::optional<Result<OAuthToken>> outcome;  // set just before finished()

  void finish(Result<OAuthToken> result) {
    outcome = std::move(result);
    emit finished();
  }

 signals:
  void finished();
};

}  // namespace pellavo
