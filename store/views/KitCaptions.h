#pragma once
// One line that says what a kit item is and what it does or needs, and the
// shown name of the outside agent that made a draft.

#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo {

struct KitCaptionInput {
  bool moment = false, transition = false, look = false, lens = false;
  // Stream event names that fire a moment, in order; unknown names are skipped.
  QStringList events;
  std::optional<int64_t> cameras, screens;
  // Without a type the flags alone decide.
  std::optional<QString> type;
  // The flags worked out from a manifest type, with that type passed on.
  static KitCaptionInput ofType(const QString& type);
};

QString kitKindCaption(const KitCaptionInput& input);
// Known agents by the first word of the client text; anything else unchanged.
QString clientDisplayName(const QString& client);

}  // namespace pellavo
