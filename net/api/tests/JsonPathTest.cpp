/*
 * Checks the JSON helpers with tables of small documents: jsonValue's dotted paths, jsonInt's
 * conversions, and how API::failureMessage picks a message and API::Failure maps to the general
 * Failure and back. The helper parse turns JSON text into a value first. For paths and messages an
 * empty optional means that nothing was found, and it is kept apart from a JSON null or an empty
 * string, which are values.
 */
#include "net/api/Api.h"
#include "net/api/JsonPath.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace pellavo;

namespace {

QJsonValue parse(const char* json) {
  QJsonParseError error{};
  // The brackets make any JSON value an array element, so that bare strings, numbers and null can
  // be parsed too. Malformed text fails the check below and leaves an Undefined value.
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + json + "]", &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
  return doc.array().at(0);
}

}  // namespace

TEST(JsonValue, PathsTable) {
  const QJsonValue reply = parse(R"({"data":[{"id":"abc","n":{"7":"yedi"}}],"x":null})");
  struct Case {
    const char* path;
    std::optional<QJsonValue> expected;
  };
  // Empty segments are skipped, so stray dots change nothing. An array index is plain decimal with
  // an optional plus sign; negative numbers, hex, blanks, names and numbers too large to hold give
  // nothing, as does a step into a string or null.
  const Case cases[] = {
      {"data.0.id", QJsonValue("abc")},
      {"data..0..id", QJsonValue("abc")},
      {".data.0.id.", QJsonValue("abc")},
      {"data.+0.id", QJsonValue("abc")},
      {"data.1.id", std::nullopt},
      {"data.-1.id", std::nullopt},
      {"data.first.id", std::nullopt},
      {"data.0x0.id", std::nullopt},
      {"data. 0.id", std::nullopt},
      {"data.99999999999999999999.id", std::nullopt},
      {"data.0.n.7", QJsonValue("yedi")},  // objects are indexed by name even for a number
      {"data.0.id.more", std::nullopt},
      {"x", QJsonValue(QJsonValue::Null)},
      {"x.y", std::nullopt},
      {"missing", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(jsonValue(reply, QString::fromUtf8(c.path)), c.expected) << c.path;

  // A path with no segments left gives the value itself, but an absent start stays absent.
  EXPECT_EQ(jsonValue(reply, QString()), reply);
  EXPECT_EQ(jsonValue(reply, QStringLiteral("...")), reply);
  EXPECT_EQ(jsonValue(std::nullopt, QString()), std::nullopt);
  EXPECT_EQ(jsonValue(QJsonValue(QJsonValue::Undefined), QStringLiteral("a")), std::nullopt);
  EXPECT_EQ(jsonValue(QJsonValue(5), QStringLiteral("0")), std::nullopt);
}

TEST(JsonInt, ValuesTable) {
  struct Case {
    const char* json;
    std::optional<int64_t> expected;
  };
  // Fractions are cut toward zero, so -3.9 gives -3, but only for JSON numbers: the string "4.2"
  // gives nothing. A string must be a whole ASCII decimal with an optional sign, and a value
  // outside int64_t is refused, not clamped.
  const Case cases[] = {
      {"42", 42},
      {"\"42\"", 42},
      {"\"+42\"", 42},
      {"\"-7\"", -7},
      {"3.9", 3},
      {"-3.9", -3},
      {"true", 1},
      {"false", 0},
      {"9223372036854775807", INT64_MAX},  // kept exact beyond 2^53
      {"\"9223372036854775807\"", INT64_MAX},
      {"\"-9223372036854775808\"", INT64_MIN},
      {"\"9223372036854775808\"", std::nullopt},
      {"\"-9223372036854775809\"", std::nullopt},
      {"1e300", std::nullopt},
      {"\"4 2\"", std::nullopt},
      {"\" 42\"", std::nullopt},
      {"\"\"", std::nullopt},
      {"\"+\"", std::nullopt},
      {"\"4.2\"", std::nullopt},
      {"\"\\u0664\\u0662\"", std::nullopt},  // Arabic-Indic digits are not decimal ASCII
      {"null", std::nullopt},
      {"[1]", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(jsonInt(parse(c.json)), c.expected) << c.json;
  EXPECT_EQ(jsonInt(std::nullopt), std::nullopt);
}

TEST(FailureMessage, ReplyShapesTable) {
  struct Case {
    const char* json;
    std::optional<QString> expected;
  };
  // The order of choice is: an `error` object alone; for an `error` string, its description if
  // that is a string, even an empty one, then a non-empty `message`, then the `error` string
  // itself; otherwise a non-empty `message`, then the first `errors` entry, and last the title,
  // whose place `detail` takes when both are there.
  const Case cases[] = {
      {R"("metin")", std::nullopt},
      {R"([{"message":"m"}])", std::nullopt},
      {R"({"error":{"message":"Kota aşıldı"},"message":"üst"})", QStringLiteral("Kota aşıldı")},
      {R"({"error":{"code":403},"message":"üst"})", std::nullopt},  // an error object decides alone
      {R"({"error":{"message":7}})", std::nullopt},
      {R"({"error":"invalid_grant","error_description":"","message":"m"})", QString("")},
      {R"({"error":"invalid_grant","error_description":"Kod geçersiz"})", QStringLiteral("Kod geçersiz")},
      {R"({"error":"invalid_grant","error_description":5,"message":"Süresi doldu"})", QStringLiteral("Süresi doldu")},
      {R"({"error":"invalid_grant","message":""})", QStringLiteral("invalid_grant")},
      {R"({"error":"invalid_grant"})", QStringLiteral("invalid_grant")},
      {R"({"error":7,"message":"sayılı hata"})", QStringLiteral("sayılı hata")},
      {R"({"message":"","errors":[{"message":"ilk"}]})", QStringLiteral("ilk")},
      {R"({"errors":[{"detail":"Başlık çok uzun"}]})", QStringLiteral("Başlık çok uzun")},
      {R"({"errors":[{"message":5,"detail":"ayrıntı"}]})", QStringLiteral("ayrıntı")},
      {R"({"errors":[{"code":1}],"title":"Başlık"})", QStringLiteral("Başlık")},
      {R"({"errors":["x",{"message":"m"}]})", std::nullopt},  // not all objects
      {R"({"errors":[]})", std::nullopt},
      {R"({"title":"Çakışma","detail":"Yayın zaten var"})", QStringLiteral("Yayın zaten var")},
      {R"({"title":"Çakışma"})", QStringLiteral("Çakışma")},
      {R"({"detail":"yalnız ayrıntı"})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(API::failureMessage(parse(c.json)), c.expected) << c.json;
  EXPECT_EQ(API::failureMessage(std::nullopt), std::nullopt);
}

TEST(ApiFailure, OneErrorStyleAndBack) {
  const API::Failure withReason{400, QStringLiteral("Kota aşıldı"), QStringLiteral("quotaExceeded")};
  const Failure mapped = withReason.toFailure();
  EXPECT_EQ(mapped.message, QStringLiteral("Kota aşıldı (400)"));
  EXPECT_EQ(mapped.code, QStringLiteral("quotaExceeded"));
  EXPECT_EQ(mapped.status, 400);
  EXPECT_EQ(mapped.detail, QStringLiteral("HTTP 400 quotaExceeded: Kota aşıldı"));
  EXPECT_EQ(API::Failure::from(mapped), withReason);

  // Without a reason the code is "http", and from() must give back an absent reason, not that
  // filler code.
  const API::Failure plain{404, QString(), std::nullopt};
  EXPECT_EQ(plain.errorDescription(), QStringLiteral(" (404)"));
  EXPECT_EQ(plain.toFailure().code, QStringLiteral("http"));
  EXPECT_EQ(API::Failure::from(plain.toFailure()), plain);

  EXPECT_EQ(API::Failure::from(makeFailure("bağlantı yok", "transport")), std::nullopt);
  EXPECT_EQ(API::Failure::from(makeFailure("büyük", "too-large", {}, 500)), std::nullopt);
  // Only a reply is a reply: a code and status that look like one are not enough.
  EXPECT_EQ(API::Failure::from(makeFailure("çıkış kodu", "http", {}, 404)), std::nullopt);
}
