#pragma once
// The context menu of one chat line: delete, time out, ban, make or unmake a
// moderator, pin or unpin, copy. Built afresh from the line and the model
// each time it opens; every entry is one call on the model.

#include "chat/moderation/ChatModeration.h"

#include <functional>

class QMenu;
class QWidget;

namespace pellavo {

namespace ChatModMenu {

// The timeout lengths offered, in minutes.
inline constexpr int64_t kTimeouts[] = {1, 10, 60, 1440};

// Adds the entries to `menu`. With `ask`, the permanent ban calls it instead
// of opening the host's ban confirmation.
void fill(QMenu* menu, const ChatMessage& m, ChatModeration& mod,
          std::function<void(const ChatMessage&)> ask = nullptr);
// A menu of its own, deleted when it closes.
QMenu* make(const ChatMessage& m, ChatModeration& mod, QWidget* parent,
            std::function<void(const ChatMessage&)> ask = nullptr);
// What "Mesajı Kopyala" puts on the clipboard.
QString copiedText(const ChatMessage& m);

}  // namespace ChatModMenu

}  // namespace pellavo
