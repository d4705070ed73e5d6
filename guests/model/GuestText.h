#pragma once
// Cleaning of texts that come from guests (names, browser descriptions,
// handles) before the studio shows them or puts them on air.

#include <QJsonValue>
#include <QString>

namespace pellavo {

inline constexpr int kGuestTextLimit = 40;

// Control characters become single spaces, "{{"/"}}" become "("/")" so that no
// guest text can form a text-layer token, trimmed, at most 40 characters.
QString cleanGuestText(const QString& text);
// A non-text value counts as empty.
QString cleanGuestText(const QJsonValue& value);
// As guest text, then without spaces and leading "@" characters.
QString cleanGuestHandle(const QJsonValue& value);
QString cleanGuestHandle(const QString& text);

}  // namespace pellavo
