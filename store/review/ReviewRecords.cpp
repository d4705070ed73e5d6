// The review service's records, read strictly: a required member missing,
// null or of another kind, an optional one of another kind, or one bad list
// element, and the whole reply is unreadable.

#include "store/review/ReviewRecords.h"

#include "store/client/StoreFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>


namespace pellavo::review {

namespace {

using Reader = store::Fields;
using store::done;
using store::field;
using store::readRecord;

// Whether a key may be absent follows from the member's type: `email` and `trust` are optional, so
// {"id": "u", "name": ""} still reads, with both empty. Without `name` the person fails, and with
// it the submission that holds it.
std::optional<Person> readPerson(const QJsonValue& json) {
  return readRecord<Person>(json, field("id", &Person::id), field("name", &Person::name),
                            field("email", &Person::email), field("trust", &Person::trust));
}

// The level is taken as any text: an unknown word such as "odd" reads, and the view gives it the
// plain information icon.
std::optional<Check> readCheck(const QJsonValue& json) {
  return readRecord<Check>(json, field("id", &Check::id), field("level", &Check::level), field("title", &Check::title),
                           field("detail", &Check::detail));
}

// Only an object is accepted at the top. A reply that is a bare array or cut off gives nullopt,
// and both callers then stop before looking up a member.
std::optional<QJsonValue> bodyJson(const QByteArray& body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return QJsonValue(doc.object());
}

}  // namespace

// Keys the record does not list are ignored, so the service can add some later. The nested readers
// pass their failure up: one check without a level fails `checks`, and so the submission.
std::optional<Submission> readSubmission(const QJsonValue& json) {
  using S = Submission;
  return readRecord<S>(
      json, field("id", &S::id), field("itemId", &S::itemId), field("itemSlug", &S::itemSlug),
      field("itemStatus", &S::itemStatus), field("liveVersion", &S::liveVersion), field("version", &S::version),
      field("kind", &S::kind), field("title", &S::title), field("summary", &S::summary), field("tags", &S::tags),
      field("features", &S::features), field("contents", &S::contents, store::readContentOf),
      field("cover", &S::cover), field("video", &S::video), field("sha256", &S::sha256), field("bytes", &S::bytes),
      field("releaseNotes", &S::releaseNotes), field("checks", &S::checks, readCheck), field("status", &S::status),
      field("auto", &S::automatic), field("reviewReason", &S::reviewReason), field("submittedAt", &S::submittedAt),
      field("developer", &S::developer, readPerson), field("reviewer", &S::reviewer, readPerson),
      field("queue", &S::queue));
}

// An empty queue and an unreadable reply differ: {"submissions": []} gives an empty vector, a
// missing or broken list gives nullopt.
std::optional<std::vector<Submission>> readList(const QByteArray& body) {
  const auto json = bodyJson(body);
  if (!json) return std::nullopt;
  Reader r(*json);
  auto list = r.list<Submission>("submissions", readSubmission);
  return done(r, std::move(list));
}

std::optional<Submission> readDetail(const QByteArray& body) {
  const auto json = bodyJson(body);
  if (!json) return std::nullopt;
  Reader r(*json);
  // The submission itself is required, so a null under this key fails the reply.
  auto submission = r.object<Submission>("submission", readSubmission);
  return done(r, std::move(submission));
}

}  // namespace pellavo::review
