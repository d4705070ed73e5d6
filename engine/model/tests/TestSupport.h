#pragma once
// Helpers shared by the scene model tests.

#include "engine/model/SceneJson.h"
#include "engine/model/StudioScene.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace pellavo::testing {

// A fixed id per number, so that fixtures and expectations can name layers.
QUuid fixedID(int n);

Layer layer(int n, const QString& name, LayerKind kind, NRect frame);

// One scene per layer kind, as the fixture files hold them (file name without ".json", scene).
std::vector<std::pair<QString, StudioScene>> fixtureScenes();
QString fixturePath(const QString& name);
QByteArray readFile(const QString& path);

// Replaces (or, with no value, removes) the member at a path of keys and array
// indices ("layers/0/crop") inside a JSON tree.
QJsonValue edited(const QJsonValue& root, const QString& path, std::optional<QJsonValue> value);
QJsonValue parseJson(const char* text);

// The ids of a scene's layers in drawing order, and their names joined ("A,B,C").
QString order(const StudioScene& scene);

}  // namespace pellavo::testing

namespace pellavo {
// Readable failure output.
void PrintTo(const NRect& r, std::ostream* os);
void PrintTo(const Layer& l, std::ostream* os);
void PrintTo(const StudioScene& s, std::ostream* os);
}  // namespace pellavo

QT_BEGIN_NAMESPACE
void PrintTo(const QString& s, std::ostream* os);
void PrintTo(const QUuid& id, std::ostream* os);
QT_END_NAMESPACE
