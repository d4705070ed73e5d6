/*
 * Turns HTTP error replies into the program's general failure and back, and finds the user text in
 * their JSON. failureMessage() picks the text, toFailure() packs it with status and reason, and
 * from() unpacks the same values. The raw text and reason travel in the `reply` member, because
 * the displayed message already has the status added.
 */
#include "net/api/Api.h"

#include "net/api/JsonPath.h"

#include <QJsonArray>
#include <QJsonObject>

namespace pellavo::API {

namespace {

// Used when the reply gave no reason. from() does not read the code, so a missing reason stays
// missing on the way back.
const QString kHttpCode = QStringLiteral("http");

std::optional<QString> textMember(const QJsonObject& object, QLatin1StringView name) {
  const QJsonValue v = object.value(name);
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

std::optional<QString> nonEmptyTextMember(const QJsonObject& object, QLatin1StringView name) {
  auto text = textMember(object, name);
  if (text && text->isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

QString Failure::errorDescription() const {
  return message + QStringLiteral(" (") + QString::number(status) + QLatin1Char(')');
}

// Status 403, message "Limit" and reason "quota" give the user text "Limit (403)", the code
// "quota" and the detail "HTTP 403 quota: Limit".
pellavo::Failure Failure::toFailure() const {
  QString detail = QStringLiteral("HTTP %1").arg(status);
  if (reason) detail += QLatin1Char(' ') + *reason;
  if (!message.isEmpty()) detail += QStringLiteral(": ") + message;
  pellavo::Failure failure = makeFailure(errorDescription(), reason.value_or(kHttpCode), detail, status);
  failure.reply = pellavo::Failure::Reply{message, reason};
  return failure;
}

std::optional<Failure> Failure::from(const pellavo::Failure& failure) {
  if (!failure.reply) return std::nullopt;
  return Failure{failure.status, failure.reply->text, failure.reply->reason};
}

std::optional<QString> failureMessage(const std::optional<QJsonValue>& value) {
  if (!value || !value->isObject()) return std::nullopt;
  const QJsonObject object = value->toObject();

  const QJsonValue error = object.value(QLatin1StringView("error"));
  // An error object settles the matter: without a text `message` in it the result is none, even if
  // the outer object has one.
  if (error.isObject()) return textMember(error.toObject(), QLatin1StringView("message"));
  if (error.isString()) {
    // Here `error` is often just a code, so a description is preferred. An empty description still
    // wins, whereas an empty `message` is passed over.
    if (auto description = textMember(object, QLatin1StringView("error_description"))) return description;
    if (auto message = nonEmptyTextMember(object, QLatin1StringView("message"))) return message;
    return error.toString();
  }

  if (auto message = nonEmptyTextMember(object, QLatin1StringView("message"))) return message;

  const QJsonValue errors = object.value(QLatin1StringView("errors"));
  if (errors.isArray()) {
    const QJsonArray list = errors.toArray();
    // The empty check matters twice: all_of is true for an empty list, and first() needs an
    // element. One entry that is not an object rules out the whole list.
    const bool allObjects =
        !list.isEmpty() && std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return v.isObject(); });
    if (allObjects) {
      const QJsonObject first = list.first().toObject();
      if (auto message = textMember(first, QLatin1StringView("message"))) return message;
      if (auto detail = textMember(first, QLatin1StringView("detail"))) return detail;
    }
  }

  // `detail` counts only beside a `title`; alone it gives none.
  if (auto title = textMember(object, QLatin1StringView("title"))) {
    if (auto detail = textMember(object, QLatin1StringView("detail"))) return detail;
    return title;
  }
  return std::nullopt;
}

}  // namespace pellavo::API
