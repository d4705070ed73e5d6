#pragma once
// The pieces the catalogue's definitions are built from, shared by the files
// that build them, and the kind families kept in their own file.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace pellavo {

QJsonObject readOnlyHints();
QJsonObject addingHints();
QJsonObject replacingHints();
QJsonObject textSchema(const QString& description);
QJsonObject tool(const QString& name, const QString& title, const QString& description,
                 const QJsonObject& inputSchema, const QJsonObject& annotations);
// The publishing note every save description ends with, after one space.
QString publishingNote();
QJsonObject pointListSchema(const QString& description);
QJsonObject openObjectSchema(const QString& description);

// validate_, preview_ and save_ of each kind, in that order.
QJsonArray momentEntries();
QJsonArray transitionEntries();
QJsonArray lookEntries();
QJsonArray lensEntries();
QJsonArray backgroundEntries();
QJsonArray pageEntries();
QJsonArray interactionEntries();
QJsonArray chatEntries();
QJsonArray alertEntries();
// The same after the kind's script tool.
QJsonArray pageTools();
QJsonArray interactionTools();
QJsonArray chatTools();
QJsonArray alertTools();

}  // namespace pellavo
