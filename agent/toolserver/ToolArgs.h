#pragma once
// Argument readers and result builders every tool handler shares. A tool
// answers every problem with a refusal: one text item and "isError" true.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace pellavo {

// {"content": [{"type": "text", "text": text}], "isError": isError}.
QJsonObject toolText(const QString& text, bool isError);
// The object under the key, or the object a text under the key holds as JSON;
// nothing for anything else.
std::optional<QJsonObject> documentArgument(const QJsonObject& arguments, const QString& key);

// The "draft_id" argument: the draft's folder, or the refusal text; neither
// when the draft is optional and no id was given.
struct DraftArgument {
  std::optional<QString> folder;
  std::optional<QString> refusal;
};
DraftArgument draftArgument(const QJsonObject& arguments, bool required);

}  // namespace pellavo
