#pragma once
// What "tools/list" tells the agent: one definition per tool in a fixed order,
// and the shared schema pieces the definitions are made of. All texts are the
// agent's English working instructions, never translated.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace pellavo {

// {"type": "object", properties, required, "additionalProperties": false}.
QJsonObject objectSchema(const QJsonObject& properties, const QStringList& required);
// A {"tr", "en"} text argument; the description gains the two-language rule.
QJsonObject bilingualTextSchema(const QString& description);
QJsonObject draftIdSchema();
// {"type": "object", the kind's description, "additionalProperties": true}
// for the ten kit kinds ("scene" … "alert"); an empty object for any other.
const QJsonObject& documentSchema(const QString& kind);
// The guide's topics in the guide's order.
const QStringList& guideTopics();
// The "resources/list" entry of one guide topic; the topic is not checked.
QJsonObject guideResource(const QString& topic);
// Built on first use, the same array for the rest of the process.
const QJsonArray& toolCatalogue();

}  // namespace pellavo
