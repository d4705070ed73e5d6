#pragma once
// Decisions of the inspector's panes and the settings popover that do not
// depend on how they are drawn: the details pane's tag notes, language order,
// category entries and Kick ids; the health rows' texts; the quality rows;
// the recording folder's free-space text; the chat marks' dots.

#include "platforms/account/Platform.h"
#include "live/golive/LiveTypes.h"
#include "platforms/webapi/CategoryItem.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace pellavo {

class LiveCenter;

// The 29 languages offered for a stream.
const QStringList& streamLanguages();
// The codes ordered by their names in the interface language, compared as the
// application locale compares text (the names and the locale can be given).
QStringList languageOrder();
QStringList languageOrder(const QLocale& locale, const std::function<QString(const QString&)>& name);
QStringList tagHints(const LiveCenter& lc);

// One entry of a category menu: none stands for "Seçilmedi".
struct CategoryEntry {
  std::optional<QString> id;
  QString name;
  bool operator==(const CategoryEntry&) const = default;
};
// "Seçilmedi", the catalogue in order, and a stored id the catalogue lacks last.
QList<CategoryEntry> categoryEntries(const QList<CategoryItem>& catalog, const std::optional<QString>& stored);
// A Kick category id is a decimal integer; anything else stores none.
std::optional<int64_t> kickCategoryID(const std::optional<QString>& id);

// A chat reader's status as a platform mark's dot: connected ("Bağlı…"),
// in progress ("…"), or a problem.
enum class MarkDot { connected, connecting, problem };
MarkDot markDot(const QString& status);

// Health rows.
QString healthTitle(Platform platform);
QString healthStatusText(const LiveStatus& status);
// The chat line of a platform whose chat reader has a problem; none while it
// is connected ("Bağlı…") or connecting ("…").
std::optional<QString> healthChatLine(const std::optional<QString>& chatStatus);
QString compactCount(int64_t count);
QString compactCount(int64_t count, const QLocale& locale);

// Quality rows: the label and the quality text of each planned rendition.
struct QualityRow {
  QString label;
  QString quality;
  bool operator==(const QualityRow&) const = default;
};
QList<QualityRow> qualityRows(const RenditionPlan& plan);

// "512 GB boş · yaklaşık 183 saat".
QString freeSpaceText(const RecordingSpace& space);
QString freeSpaceText(const RecordingSpace& space, const QLocale& locale);
bool freeSpaceIsShort(const RecordingSpace& space);

}  // namespace pellavo
