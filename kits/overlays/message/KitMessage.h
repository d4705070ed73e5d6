#pragma once
// How alert and chat-look scripts see one chat message: a plain dictionary
// built fresh for each call, with viewer text cleaned of control and
// direction-override characters and cut to a bounded length.

#include "platforms/chatmessage/ChatMessage.h"

#include <QSet>
#include <QString>
#include <QVariantMap>

namespace pellavo {

// The script's view of `message`. An https avatar address is added to
// `allowed` (the calling script's set; hold its lock), so the script may draw it.
QVariantMap kitMessageObject(const ChatMessage& message, QSet<QString>& allowed);

// Drops control characters and the bidirectional embedding, override and
// isolate controls; every other character stays.
QString cleanScriptText(const QString& text);

// The first `count` user-perceived characters of `text`.
QString kitFirstCharacters(const QString& text, int count);

// "#RRGGBB" to draw the author's name in.
QString kitNameColor(const ChatMessage& message);

}  // namespace pellavo
