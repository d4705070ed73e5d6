#pragma once
// Argument readers and result builders every tool handler shares. A tool
// answers every problem with a refusal: one text item and "isError" true.

#include "studio/model/values/Graphemes.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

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

// A two-language text: "tr" and "en" both texts, each non-empty once white
// space and line breaks are trimmed from both ends; the trimmed pair.
struct BilingualText {
  QString tr;
  QString en;
};
std::optional<BilingualText> bilingualPair(const QJsonValue& value);
// The texts under the language of a tags object: at most the first eight,
// each lower-cased and cut to 24 characters; empty when the list is missing
// or holds anything but texts.
QStringList bilingualWords(const QString& language, const QJsonValue& tags);

// The text when the argument is one, else empty.
QString textArgument(const QJsonObject& arguments, const QString& key);

}  // namespace pellavo
