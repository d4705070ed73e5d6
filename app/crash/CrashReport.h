#pragma once
// One crash report of an earlier run as it is offered and sent, and the
// reading of report files: a JSON header line, a line feed, a JSON body.
// Files come from disk and may be anything, so reading never trusts them.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo {

struct CrashReport {
  QString id;  // the file's name
  QString process;
  QString version;
  QString build;
  QString os;
  QString model;
  QDateTime occurred;  // the file's modification time
  QByteArray text;     // header line, line feed, cleaned body: what is sent

  bool operator==(const CrashReport&) const = default;
};

namespace CrashReportFiles {

constexpr int64_t kMaxFileBytes = 8 * 1024 * 1024;  // this size or more is refused
constexpr int64_t kMaxTextBytes = 480 * 1024;       // longer reports are trimmed, else dropped
constexpr int kOtherThreadFrames = 12;
inline const QString kSampleId = QStringLiteral("örnek");

// The report only shown in UI snapshots; never sent.
CrashReport sample();

// The report of one file's bytes, or none. Without `any` it must come from a
// studio run (no command-line mode) of an installed build.
std::optional<CrashReport> parse(const QByteArray& bytes, const QString& id, const QDateTime& occurred, bool any,
                                 const QString& appId);
// Reads the file (refusing one of kMaxFileBytes or more) and parses it.
std::optional<CrashReport> read(const QString& path, const QDateTime& occurred, bool any, const QString& appId);

// Reports in `folders` modified strictly after `since`, newest first, at most
// `limit`. Folders that cannot be listed are skipped.
std::vector<CrashReport> find(const QStringList& folders, const QDateTime& since, bool any, int limit,
                              const QString& appId);

}  // namespace CrashReportFiles

}  // namespace pellavo
