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

std::optional<Person> readPerson(const QJsonValue& json) {
  Reader r(json);
  Person p;
  p.id = r.text("id");
  p.name = r.text("name");
  p.email = r.optText("email");
  p.trust = r.optText("trust");
  return done(r, p);
}

std::optional<Check> readCheck(const QJsonValue& json) {
  Reader r(json);
  Check c;
  c.id = r.text("id");
  c.level = r.text("level");
  c.title = r.text("title");
  c.detail = r.optText("detail");
  return done(r, c);
}

std::optional<QJsonValue> bodyJson(const QByteArray& body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return QJsonValue(doc.object());
}

}  // namespace

std::optional<Submission> readSubmission(const QJsonValue& json) {
  Reader r(json);
  Submission s;
  s.id = r.text("id");
  s.itemId = r.text("itemId");
  s.itemSlug = r.text("itemSlug");
  s.itemStatus = r.text("itemStatus");
  s.liveVersion = r.optText("liveVersion");
  s.version = r.text("version");
  s.kind = r.text("kind");
  s.title = r.text("title");
  s.summary = r.text("summary");
  s.tags = r.texts("tags");
  s.features = r.texts("features");
  s.contents = r.list<store::Content>("contents", store::readContentOf);
  s.cover = r.text("cover");
  s.video = r.optText("video");
  s.sha256 = r.text("sha256");
  s.bytes = r.integer("bytes");
  s.releaseNotes = r.text("releaseNotes");
  s.checks = r.list<Check>("checks", readCheck);
  s.status = r.text("status");
  s.automatic = r.flag("auto");
  s.reviewReason = r.optText("reviewReason");
  s.submittedAt = r.text("submittedAt");
  s.developer = r.optObject<Person>("developer", readPerson);
  s.reviewer = r.optObject<Person>("reviewer", readPerson);
  s.queue = r.optInteger("queue");
  return done(r, s);
}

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
  auto submission = r.object<Submission>("submission", readSubmission);
  return done(r, std::move(submission));
}

}  // namespace pellavo::review
