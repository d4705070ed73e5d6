#pragma once
// The texts of the go-live window's bar, header and end confirmation.

#include "live/golive/LiveTypes.h"

#include <QColor>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pellavo {

class LiveCenter;

// The readiness row of the bottom bar.
QStringList openDestinationNames(const LiveCenter& lc);
QString summaryText(const QStringList& names, bool ready, bool longForm);
QString renditionText(const LiveEncoderSettings& settings);
QString recordText(bool record, const std::optional<QString>& folder);
// The folder name under the recording badge while live.
QString recordingBadgeFolder(const std::optional<QString>& folder);
QString goLiveHelp(const QStringList& names, bool ready);
// A count with digit grouping in the application's locale.
QString countText(int64_t count);
QString countText(int64_t count, const QLocale& locale);
QString newFollowersLabel();
// YouTube's private visibility.
QString privateText();

// The header's health button.
enum class HealthTone { good, warning, bad };
struct HealthSummary {
  QString text;
  HealthTone tone = HealthTone::good;
  bool operator==(const HealthSummary&) const = default;
};
HealthSummary healthSummary(const LiveCenter& lc);

// The end confirmation's message: the destinations that close, then the notes.
QString endMessage(const LiveCenter& lc);

}  // namespace pellavo
