#pragma once
// validate_alert, preview_alert and save_alert: an alert look's script asked
// for its plan of a sample event and, when it draws every frame, timed; its
// card for every sample event on a sheet in Turkish and in English; and the
// document stored with its cover into a draft.

#include "kits/library/KitKindDocument.h"

#include <QJsonObject>

namespace pellavo {

class KitKinds;
struct KindTools;

class Defaults;
struct KitPreviews;

// The tools of the verbs, drawn with `previews`.
QJsonObject validateAlert(const QJsonObject& arguments, KitPreviews& previews);
QJsonObject previewAlert(const QJsonObject& arguments, KitPreviews& previews);
// The item's load tag is in tenths of this computer's speed, kept in `settings`.
QJsonObject saveAlert(const QJsonObject& arguments, KitPreviews& previews, Defaults& settings, const KitKinds& kinds);

// The kind's row of the tool server: its three tools, its catalogue
// entries and its documents' reading and check.
KindTools alertKindTools();

// How the kind's documents are read into its item and checked, for its row.
KitKindDocument alertDocuments();

// What the alert look's check hands back.
struct KitAlertFindings {
  double cost = 0;  // milliseconds a frame of a free drawing; 0 for a card
};

}  // namespace pellavo
