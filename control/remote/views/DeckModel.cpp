/*
 * Turns plain values into what the sheet displays, without touching widgets or the server. The row
 * builder merges connected and remembered devices, the key functions reduce one DeckView to short
 * strings, and the phrase function leaves wording and plurals to ICU. Nothing is kept between
 * calls, so results depend on the arguments and, for phrases, on the app's locale.
 */
#include "control/remote/views/DeckModel.h"

#include "support/Localized.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace pellavo {

std::vector<DeckRow> deckRows(const QStringList& devices, const std::vector<DeckKnown>& known) {
  constexpr size_t kMostRows = 3;
  std::vector<DeckRow> rows;
  for (const QString& name : devices) rows.push_back({name, true, std::nullopt});
  for (const DeckKnown& entry : known) {
    // Compares with the rows built so far, so a name repeated in `known` is also added once. With
    // A connected and A, B, C, D remembered, the rows are A online, then B and C offline; D is
    // cut.
    bool listed = false;
    for (const DeckRow& row : rows) listed = listed || row.name == entry.name;
    if (!listed) rows.push_back({entry.name, false, entry.seen});
  }
  if (rows.size() > kMostRows) rows.resize(kMostRows);
  return rows;
}

bool deckShowsList(const DeckView& view) {
  return view.place == DeckPlace::settings && !view.adding && view.phase.kind == DeckPhase::Kind::idle && view.hasRows;
}

QString deckTextKey(const DeckView& view) {
  switch (view.phase.kind) {
    case DeckPhase::Kind::connecting: return QStringLiteral("connecting");
    case DeckPhase::Kind::failed: return QStringLiteral("failed");
    case DeckPhase::Kind::done: return QStringLiteral("done");
    case DeckPhase::Kind::idle: break;
  }
  if (view.step == DeckFlowStep::get) return QStringLiteral("get");
  return view.serverEnabled ? QStringLiteral("pair") : QStringLiteral("off");
}

QString deckActionKey(const DeckView& view) {
  const bool open = view.phase.kind == DeckPhase::Kind::idle || view.phase.kind == DeckPhase::Kind::failed;
  // A failure on the get step has no actions, while on the pair step it keeps those of the idle
  // phase.
  if (view.step == DeckFlowStep::get) return view.phase.kind == DeckPhase::Kind::idle ? QStringLiteral("get") : QStringLiteral("none");
  if (!open) return QStringLiteral("none");
  return view.serverEnabled ? QStringLiteral("pair") : QStringLiteral("off");
}

QString seenText(const std::optional<QDateTime>& date, const QDateTime& now) {
  if (!date || !date->isValid()) return {};
  const double seconds = double(date->msecsTo(now)) / 1000.0;
  // A date later than `now` gives negative seconds and ends here too.
  if (seconds < 60) return localized("az önce");
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale(appLocale().name().toUtf8().constData());
  icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
  if (U_FAILURE(status)) return {};
  struct Step {
    double seconds;
    URelativeDateTimeUnit unit;
  };
  static constexpr Step steps[] = {{365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH},
                                   {7.0 * 86400, UDAT_REL_UNIT_WEEK},   {86400, UDAT_REL_UNIT_DAY},
                                   {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE}};
  for (const Step& step : steps) {
    // The largest unit that fits wins: 5400 seconds skip day and longer, 5400 / 3600 truncates to
    // 1, and the minus sign makes it one hour ago.
    if (seconds < step.seconds) continue;
    icu::UnicodeString text;
    formatter.formatNumeric(-double(qint64(seconds / step.seconds)), step.unit, text, status);
    if (U_FAILURE(status)) return {};
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
  }
  return {};
}

}  // namespace pellavo
