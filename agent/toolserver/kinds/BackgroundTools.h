#pragma once
// validate_background, preview_background and save_background: a shader or
// mesh background rendered over simulated sound and put through its quality
// check by every tool, drawn on its six-frame sheet and stored with its still
// into a draft. A 3D background's script is replayed instead, timed, and its
// frames laid out on a contact sheet.

#include "kits/library/KitKindDocument.h"
#include "kits/previews/KitSheets.h"

#include <QJsonObject>

#include <optional>

namespace pellavo {

class KitKinds;
struct KindTools;

class Defaults;
struct KitPreviews;

// The tools of the verbs, drawn with `previews`.
QJsonObject validateBackground(const QJsonObject& arguments, KitPreviews& previews);
QJsonObject previewBackground(const QJsonObject& arguments, KitPreviews& previews);
// The item's load tag is in tenths of this computer's speed, kept in `settings`.
QJsonObject saveBackground(const QJsonObject& arguments, KitPreviews& previews, Defaults& settings,
                           const KitKinds& kinds);

// The kind's row of the tool server: its three tools, its catalogue
// entries and its documents' reading and check.
KindTools backgroundKindTools();

// How the kind's documents are read into its item and checked, for its row.
KitKindDocument backgroundDocuments();

// What the background's check hands back.
struct KitBackgroundFindings {
  double cost = 0;
  // A 3D background: its replayed frames and their contact sheet (none when nothing was drawn).
  std::optional<KitSheets::ThreePreview> three;
  std::optional<QByteArray> threeSheet;
};

}  // namespace pellavo
