#pragma once
// The JSON form of scenes and of everything in them, as the scene file, takes,
// the layer clipboard and kit packages store it. Reading is strict: required
// members present and not null, optional ones may be missing or null, unknown
// members ignored; only the caption box and the background motion fill in
// defaults. Writing leaves absent optionals out and writes ids upper-case.

#include "engine/model/StudioScene.h"
#include "support/Result.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <vector>

namespace pellavo {

// The JSON object of each record. These never fail; a non-finite number is
// written as it is and refused by the encoders below.
QJsonObject toJson(const NRect& value);
QJsonObject toJson(const RGBA& value);
QJsonObject toJson(const TextStyle& value);
QJsonObject toJson(const ShapeStyle& value);
QJsonObject toJson(const TickerContent& value);
QJsonObject toJson(const DataList& value);
QJsonObject toJson(const Metric& value);
QJsonObject toJson(const PartStyle& value);
QJsonObject toJson(const ChatBox& value);
QJsonObject toJson(const CaptionBox& value);
QJsonObject toJson(const ThreeBox& value);
QJsonObject toJson(const LayerKind& value);
QJsonObject toJson(const LookSettings& value);
QJsonObject toJson(const LensSettings& value);
QJsonObject toJson(const LayerShader& value);
QJsonObject toJson(const VerticalPlacement& value);
QJsonObject toJson(const LayerMotion::Key& value);
QJsonObject toJson(const LayerMotion& value);
QJsonObject toJson(const Layer& value);
QJsonObject toJson(const BackgroundMotion& value);
QJsonObject toJson(const Background& value);
QJsonObject toJson(const LayerGroup& value);
QJsonObject toJson(const SceneOrigin& value);
QJsonObject toJson(const StudioScene& value);
QJsonArray toJson(const std::vector<StudioScene>& scenes);

// Reads one record; the failure's code is "keyNotFound", "valueNotFound",
// "typeMismatch" or "dataCorrupted" and its detail names the member path.
// Defined for every record type above.
template <class T>
Result<T> fromJson(const QJsonValue& json);

Result<std::vector<StudioScene>> scenesFromJson(const QJsonValue& json);

// The scene file's bytes: keys sorted, pretty-printed. A non-finite number is
// an error and gives no bytes (JSON has no form for it, and a file with a null
// in its place would not read back, losing every scene in it).
Result<QByteArray> encodeScenes(const std::vector<StudioScene>& scenes);
Result<std::vector<StudioScene>> decodeScenes(const QByteArray& bytes);

}  // namespace pellavo
