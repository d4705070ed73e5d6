#pragma once
// validate_look, preview_look and save_look: a colour look checked and timed
// on this computer, drawn over stand-in people and a test chart, and stored
// with its store picture into a draft.

#include "agent/toolserver/ToolState.h"
#include "kits/library/KitKindDocument.h"
#include "kits/previews/KitKindDocuments.h"  // kLookCostLimit, the cost a look is warned about past

#include <QJsonObject>

namespace pellavo {

struct KindTools;

QJsonObject validateLook(const QJsonObject& arguments, ToolState& state);
QJsonObject previewLook(const QJsonObject& arguments, ToolState& state);
QJsonObject saveLook(const QJsonObject& arguments, ToolState& state);

// "Look \"T\" (cinema): color + grain, vignette · one 1080p frame costs about 3.2 ms on this computer.\n" + facts
QString lookDescription(const Look& look, double cost, const QString& facts);

// The kind's row of the tool server: its three tools, its catalogue
// entries and its documents' reading and check.
KindTools lookKindTools();

// How the kind's documents are read into its item and checked, for its row.
KitKindDocument lookDocuments();

// What the look's check hands back.
struct KitLookFindings {
  double cost = 0;  // milliseconds a 1080p frame
};

}  // namespace pellavo
