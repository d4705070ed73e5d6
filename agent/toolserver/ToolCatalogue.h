#pragma once
// What "tools/list" tells the agent: one definition per tool in a fixed order,
// and the shared schema pieces the definitions are made of. All texts are the
// agent's English working instructions, never translated.

#include "kits/library/KitKind.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace pellavo {

struct KindTools;

// {"type": "object", properties, required, "additionalProperties": false}.
QJsonObject objectSchema(const QJsonObject& properties, const QStringList& required);
// A {"tr", "en"} text argument; the description gains the two-language rule.
QJsonObject bilingualTextSchema(const QString& description);
QJsonObject draftIdSchema();
// {"type": "object", the kind's description, "additionalProperties": true}
// for a kit kind's document or the scene's (kitSceneKind()).
QJsonObject documentSchema(const KitKind& kind);
// The guide's topics in the guide's order.
const QStringList& guideTopics();
// The "resources/list" entry of one guide topic; the topic is not checked.
QJsonObject guideResource(const QString& topic);
// Every tool in its order, the kit kinds' after the scene's in the order of `kinds`.
QJsonArray toolCatalogue(const std::vector<KindTools>& kinds);

}  // namespace pellavo
