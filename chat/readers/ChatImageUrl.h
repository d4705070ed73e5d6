#pragma once
// Picture addresses that arrive in platform data (avatars, stickers) are only
// kept when they can be fetched safely: https to a named outside host, never
// file:, plain http, or this machine and its private networks.

#include <QUrl>

#include <optional>

namespace pellavo {

std::optional<QUrl> safeChatImageUrl(const QUrl& url);

}  // namespace pellavo
