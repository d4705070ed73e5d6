#pragma once
// The picture of one featured chat message for the on-air overlay: a dark
// translucent rounded card with the platform's round badge in a thin ring,
// the author in the author's colour, a Super Chat's amount in an orange pill
// and the message text below. Lengths are points of a 1080-line frame times
// the scale.

#include "platforms/chatmessage/ChatMessage.h"

#include <QColor>
#include <QImage>

#include <optional>

namespace pellavo {

// The card in pixels (premultiplied ARGB); none when it has no area or no
// bitmap could be made.
std::optional<QImage> renderChatCard(const ChatMessage& message, double scale);

// "#RRGGBB" blended 35 % towards white; anything else white at 78 %.
QColor chatNameColor(const ChatMessage& message);

}  // namespace pellavo
