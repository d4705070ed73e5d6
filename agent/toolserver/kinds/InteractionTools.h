#pragma once
// validate_interaction, preview_interaction and save_interaction: an
// interaction kit played for 14 s against simulated chat (who joined, what
// it said and published, whether it ended), its sheet in Turkish and in
// English (a script that fails in English is refused), and the document
// stored with its store cover into a draft. A 3D item is drawn by its replay,
// which also measures its script and GPU time per frame.

#include "kits/library/KitKindDocument.h"

#include <QJsonObject>
#include <QString>

namespace pellavo {

class KitKinds;
struct KindTools;

class Defaults;
struct KitPreviews;

// The tools of the verbs, drawn with `previews`.
QJsonObject validateInteraction(const QJsonObject& arguments, KitPreviews& previews);
QJsonObject previewInteraction(const QJsonObject& arguments, KitPreviews& previews);
// The item's load tag is in tenths of this computer's speed, kept in `settings`.
QJsonObject saveInteraction(const QJsonObject& arguments, KitPreviews& previews, Defaults& settings,
                            const KitKinds& kinds);

// What a 3D interaction's frame costs the package: script time weighs less,
// as it runs beside the stream's own work.
double interactionPackageCost(double scriptMs, double gpuMs);
// The 3D cost sentence of the interaction line, with the advice when heavy
// (GPU above 6 ms or script above 9 ms).
QString interactionThreeCost(double scriptMs, double gpuMs);

// The kind's row of the tool server: its three tools, its catalogue
// entries and its documents' reading and check.
KindTools interactionKindTools();

// How the kind's documents are read into its item and checked; the check gives its KitSheets::InteractionRun (the 14 s play).
KitKindDocument interactionDocuments();

}  // namespace pellavo
