#pragma once
// validate_chat, preview_chat and save_chat: a chat look's script asked for
// the card of every sample message (every failure named), its slowest card
// and a busy chat's frame cost measured, its sheet drawn in Turkish and in
// English, and the document stored with its cover into a draft.

#include "kits/library/KitKindDocument.h"

#include <QJsonObject>

namespace pellavo {

class KitKinds;
struct KindTools;

class Defaults;
struct KitPreviews;

// The tools of the verbs, drawn with `previews`.
QJsonObject validateChat(const QJsonObject& arguments, KitPreviews& previews);
QJsonObject previewChat(const QJsonObject& arguments, KitPreviews& previews);
// The item's load tag is in tenths of this computer's speed, kept in `settings`.
QJsonObject saveChat(const QJsonObject& arguments, KitPreviews& previews, Defaults& settings, const KitKinds& kinds);

// The kind's row of the tool server: its three tools, its catalogue
// entries and its documents' reading and check.
KindTools chatKindTools();

// How the kind's documents are read into its item and checked, for its row.
KitKindDocument chatLookDocuments();

// What the chat look's check hands back.
struct KitChatFindings {
  double slowestCard = 0;  // milliseconds
  double busyCost = 0;     // milliseconds a 1080p frame of a busy chat
};

}  // namespace pellavo
