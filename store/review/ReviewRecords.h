#pragma once
// The records the maker's review service describes submissions with: one
// submission, a person on it, one automatic check. Read-only snapshots,
// decoded strictly and compared whole.

#include "store/client/StoreWire.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::review {

struct Person {
  QString id;
  QString name;
  std::optional<QString> email;
  std::optional<QString> trust;
  bool operator==(const Person&) const = default;
};
struct Check {
  QString id;
  QString level;  // "pass", "warn", anything else informational
  QString title;
  std::optional<QString> detail;
  bool operator==(const Check&) const = default;
};
struct Submission {
  QString id;
  QString itemId;
  QString itemSlug;
  QString itemStatus;
  std::optional<QString> liveVersion;
  QString version;
  QString kind;
  QString title;
  QString summary;
  QStringList tags;
  QStringList features;
  std::vector<store::Content> contents;
  QString cover;
  std::optional<QString> video;
  QString sha256;
  int64_t bytes = 0;
  QString releaseNotes;
  std::vector<Check> checks;
  QString status;  // "waiting", "in_review", "approved", "rejected", …
  bool automatic = false;  // "auto" on the wire
  std::optional<QString> reviewReason;
  QString submittedAt;
  std::optional<Person> developer;
  std::optional<Person> reviewer;
  std::optional<int64_t> queue;
  bool operator==(const Submission&) const = default;
};
// Strict readers of the review replies: any broken rule anywhere fails the whole reply.
std::optional<Submission> readSubmission(const QJsonValue& json);
std::optional<std::vector<Submission>> readList(const QByteArray& body);
std::optional<Submission> readDetail(const QByteArray& body);

}  // namespace pellavo::review
