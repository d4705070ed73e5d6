#pragma once
// A release of the studio as the maker's service announces it, and the two
// rules every part of the updater reads it by: its label and which of two
// releases is newer. The account service carries the same value; until the two
// share one header, the updater keeps its own in its namespace.

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::updater {

struct Release {
  QString version;
  std::optional<QString> build;
  std::optional<QString> notes;
  std::optional<QString> url;
  std::optional<QString> sha256;
  std::optional<int64_t> bytes;  // size of the release archive
  std::optional<QString> minimumSystem;
  std::optional<QString> date;  // internet date and time
  bool operator==(const Release&) const = default;
};

// The version, then " (" + build + ")" when the build is there and not empty.
QString label(const Release& release);

// Dotted versions compared part by part as numbers; with equal versions, true
// only when both builds are decimal integers and the first one's is greater.
bool isNewerVersion(const Release& first, const Release& second);

// The running program as a release: only its version and build.
Release runningRelease(const QString& version, const QString& build);

}  // namespace pellavo::updater
