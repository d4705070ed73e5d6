#pragma once
// validate_background, preview_background and save_background: a shader or
// mesh background rendered over simulated sound and put through its quality
// check by every tool, drawn on its six-frame sheet and stored with its still
// into a draft. A 3D background's script is replayed instead, timed, and its
// frames laid out on a contact sheet.

#include <QJsonObject>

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

}  // namespace pellavo
