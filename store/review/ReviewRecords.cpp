// The review service's records, read strictly: a required member missing,
// null or of another kind, an optional one of another kind, or one bad list
// element, and the whole reply is unreadable.

#include "store/review/ReviewRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace pellavo::review {

namespace {

class Reader {
 public:
  explicit Reader(const QJsonValue& v) : ok_(v.isObject()), o_(v.toObject()) {}
  bool ok() const { return ok_; }

  QString text(const char* key) { return req<QString>(key, asText); }
  std::optional<QString> optText(const char* key) { return opt<QString>(key, asText); }
  int64_t integer(const char* key) { return req<int64_t>(key, asInteger); }
  std::optional<int64_t> optInteger(const char* key) { return opt<int64_t>(key, asInteger); }
  bool flag(const char* key) { return req<bool>(key, asFlag); }
  QStringList texts(const char* key) { return req<QStringList>(key, asTexts); }
  template <class T>
  std::vector<T> list(const char* key, std::optional<T> (*read)(const QJsonValue&)) {
    return req<std::vector<T>>(key, [read](const QJsonValue& v) -> std::optional<std::vector<T>> {
      if (!v.isArray()) return std::nullopt;
      std::vector<T> out;
      for (const QJsonValue& e : v.toArray()) {
        auto value = read(e);
        if (!value) return std::nullopt;
        out.push_back(std::move(*value));
      }
      return out;
    });
  }
  template <class T>
  T object(const char* key, std::optional<T> (*read)(const QJsonValue&)) {
    return req<T>(key, read);
  }
  template <class T>
  std::optional<T> optObject(const char* key, std::optional<T> (*read)(const QJsonValue&)) {
    return opt<T>(key, read);
  }

 private:
  static std::optional<QString> asText(const QJsonValue& v) {
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
  }
  static std::optional<int64_t> asInteger(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
      return std::nullopt;
    return static_cast<int64_t>(v.toInteger(static_cast<qint64>(d)));
  }
  static std::optional<bool> asFlag(const QJsonValue& v) {
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
  }
  static std::optional<QStringList> asTexts(const QJsonValue& v) {
    if (!v.isArray()) return std::nullopt;
    QStringList out;
    for (const QJsonValue& e : v.toArray()) {
      if (!e.isString()) return std::nullopt;
      out << e.toString();
    }
    return out;
  }
  template <class T, class Read>
  T req(const char* key, Read read) {
    if (!ok_) return T{};
    const QJsonValue v = o_.value(QLatin1String(key));
    std::optional<T> value;
    if (!v.isUndefined() && !v.isNull())
      if (auto r = read(v)) value = T(std::move(*r));
    if (!value) {
      ok_ = false;
      return T{};
    }
    return std::move(*value);
  }
  template <class T, class Read>
  std::optional<T> opt(const char* key, Read read) {
    if (!ok_) return std::nullopt;
    const QJsonValue v = o_.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    auto r = read(v);
    if (!r) {
      ok_ = false;
      return std::nullopt;
    }
    return T(std::move(*r));
  }

  bool ok_;
  QJsonObject o_;
};

template <class T>
std::optional<T> done(const Reader& r, T value) {
  if (!r.ok()) return std::nullopt;
  return value;
}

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
