#include "agent/toolserver/ToolArgs.h"

#include "kits/library/KitLibrary.h"
#include "studio/model/values/Graphemes.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace pellavo {

QJsonObject toolText(const QString& text, bool isError) {
  const QJsonObject item{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
  return QJsonObject{{QStringLiteral("content"), QJsonArray{item}}, {QStringLiteral("isError"), isError}};
}

std::optional<QJsonObject> documentArgument(const QJsonObject& arguments, const QString& key) {
  const QJsonValue value = arguments.value(key);
  if (value.isObject()) return value.toObject();
  if (!value.isString()) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
  if (!document.isObject()) return std::nullopt;
  return document.object();
}

DraftArgument draftArgument(const QJsonObject& arguments, bool required) {
  const QJsonValue value = arguments.value(QLatin1String("draft_id"));
  const QString id = value.isString() ? value.toString() : QString();
  if (id.isEmpty()) {
    if (!required) return {};
    return {std::nullopt,
            QStringLiteral("draft_id is required. Create one with create_draft, or find it with list_drafts.")};
  }
  if (const auto folder = KitLibrary::draftURL(id)) return {*folder, std::nullopt};
  return {std::nullopt, QStringLiteral("No draft with id \"") + id +
                            QStringLiteral("\". Use list_drafts to see the drafts on this computer.")};
}

std::optional<BilingualText> bilingualPair(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  const QJsonValue tr = object.value(QLatin1String("tr"));
  const QJsonValue en = object.value(QLatin1String("en"));
  if (!tr.isString() || !en.isString()) return std::nullopt;
  BilingualText pair{tr.toString().trimmed(), en.toString().trimmed()};
  if (pair.tr.isEmpty() || pair.en.isEmpty()) return std::nullopt;
  return pair;
}

QStringList bilingualWords(const QString& language, const QJsonValue& tags) {
  if (!tags.isObject()) return {};
  const QJsonValue list = tags.toObject().value(language);
  if (!list.isArray()) return {};
  QStringList words;
  for (const QJsonValue& word : list.toArray()) {
    if (!word.isString()) return {};
    if (words.size() < 8) words << graphemeLeft(word.toString().toLower(), 24);
  }
  return words;
}

QString textArgument(const QJsonObject& arguments, const QString& key) {
  const QJsonValue value = arguments.value(key);
  return value.isString() ? value.toString() : QString();
}

}  // namespace pellavo
