#pragma once
// validate_chat, preview_chat and save_chat: a chat look's script asked for
// the card of every sample message (every failure named), its slowest card
// and a busy chat's frame cost measured, its sheet drawn in Turkish and in
// English, and the document stored with its cover into a draft.

#include <QJsonObject>

namespace pellavo {

struct KitPreviews;

// The tools of the verbs, drawn with `previews`.
QJsonObject validateChat(const QJsonObject& arguments, KitPreviews& previews);
QJsonObject previewChat(const QJsonObject& arguments, KitPreviews& previews);
QJsonObject saveChat(const QJsonObject& arguments, KitPreviews& previews);

}  // namespace pellavo
