#pragma once
// What the chat layer's settings panel does to the box it edits, apart from
// drawing: the platform chips, the look tiles, the look's own values (with
// the older background and icons settings folded in) and the kit value
// controls, which store only what differs from a setting's default.

#include "kits/overlays/chatlooks/ChatLook.h"
#include "platforms/account/Platform.h"
#include "engine/model/LiveBoxes.h"

#include <QColor>

#include <optional>

namespace pellavo {

// Toggles one of YouTube, Twitch, Kick and X; all four (or none) is every
// platform, kept as the empty list; other identifiers are dropped.
void togglePlatform(ChatBox& box, Platform platform);
// A built-in tile sets `look` and clears `pack`; a kit look sets `pack`.
void chooseLook(ChatBox& box, const QString& lookID);
// The values the look's controls show.
KitValues lookValues(const ChatBox& box, const ChatLookItem& look);
// The controls' whole map back into the box.
void setLookValues(ChatBox& box, const KitValues& values);
// "Varsayılana Dön": the look's own defaults again.
void resetLookValues(ChatBox& box);

// One control's reading of its stored value and its write back; a write of
// none removes the entry.
namespace kitcontrol {
double sliderValue(const std::optional<KitValue>& stored, const ChatLookSetting& setting);
std::optional<KitValue> sliderWrite(double value, const ChatLookSetting& setting);
// None when the position lies beyond the options.
std::optional<int> choicePosition(const std::optional<KitValue>& stored, const ChatLookSetting& setting);
std::optional<KitValue> choiceWrite(int position, const ChatLookSetting& setting);
QString textValue(const std::optional<KitValue>& stored, const ChatLookSetting& setting);
std::optional<KitValue> textWrite(const QString& typed, const ChatLookSetting& setting);
QColor colorValue(const std::optional<KitValue>& stored, const ChatLookSetting& setting);
std::optional<KitValue> colorWrite(const QColor& color, const ChatLookSetting& setting);
bool toggleValue(const std::optional<KitValue>& stored, const ChatLookSetting& setting);
std::optional<KitValue> toggleWrite(bool on, const ChatLookSetting& setting);
// The stored value under the setting's id, if any.
std::optional<KitValue> stored(const KitValues& values, const ChatLookSetting& setting);
void write(KitValues& values, const ChatLookSetting& setting, const std::optional<KitValue>& value);
}  // namespace kitcontrol

}  // namespace pellavo
