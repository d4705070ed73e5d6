#pragma once
// Picture addresses that arrive in platform data (avatars, stickers) are only
// kept when they can be fetched safely: https to a named outside host, never
// file:, plain http, or this machine and its private networks.

#include "support/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

#include <optional>

namespace pellavo {

std::optional<QUrl> safeChatImageUrl(const QUrl& url);

struct ChatImageLimits {
  qsizetype maxBytes = 2 * 1024 * 1024;
  int timeoutMs = 10'000;  // the whole transfer, not only a silence
};

// A picture named in platform data: refused unless safeChatImageUrl keeps
// it; status 200 only; at most maxBytes within timeoutMs.
QCoro::Task<Result<QByteArray>> fetchChatImage(QUrl url, ChatImageLimits limits = {});
// The capped transfer alone, for any address (tests reach a local server with it).
QCoro::Task<Result<QByteArray>> fetchCapped(QUrl url, ChatImageLimits limits);

}  // namespace pellavo
