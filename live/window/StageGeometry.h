#pragma once
// Sizes of the go-live window's stage column: the stage's height in each
// layout, the live desk's card width and height, the monitors' height on the
// stage, and the resolution line over it.

#include "live/golive/LiveTypes.h"
#include "output/settings/OutputSettings.h"

#include <QString>

#include <optional>

namespace pellavo {

class LiveCenter;

// What the desk's height depends on besides the card width and the stage width.
struct DeskContents {
  int guests = 0;          // guests in the room plus those knocking
  int failedRows = 0;      // destinations shown as failed
  bool syncSuggestion = false;
};

double deskHeight(double cardWidth, double width, const DeskContents& contents);
double deskCardWidth(double width, double height, const DeskContents& contents);
// The stage's height: with the desk below it while live, above the strips otherwise.
double liveStageHeight(double width, double height, double desk);
double idleStageHeight(double width, double height);

// The monitors' height on a stage of `width` × `height`.
double monitorHeight(OutputFormat format, double width, double height);

// "1080p · 30 kare/sn", or "Dikey 1080 × 1920"; none without a planned rendition.
std::optional<QString> resolutionLine(const RenditionPlan& plan);
std::optional<QString> resolutionLine(const LiveCenter& lc);
// The platforms of the switched-on destinations, in platform order.
QList<Platform> enabledPlatforms(const LiveCenter& lc);

}  // namespace pellavo
