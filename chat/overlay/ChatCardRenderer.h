#pragma once
// The picture of one featured chat message for the on-air overlay: a dark
// translucent rounded card with the platform's round badge in a thin ring,
// the author in the author's colour, a Super Chat's amount in an orange pill
// and the message text below. Lengths are points of a 1080-line frame times
// the scale.

#include "platforms/chatmessage/ChatMessage.h"
#include "platform/picture/PictureTexts.h"

#include <QColor>
#include <QImage>

#include <optional>
#include <vector>

namespace pellavo {

// The card in pixels (premultiplied ARGB); none when it has no area or no
// bitmap could be made. With `texts`, the card's words as the picture made of
// the image has them (y up), for the look check.
std::optional<QImage> renderChatCard(const ChatMessage& message, double scale,
                                     std::vector<PictureText>* texts = nullptr);

// "#RRGGBB" blended 35 % towards white; anything else white at 78 %.
QColor chatNameColor(const ChatMessage& message);

}  // namespace pellavo
