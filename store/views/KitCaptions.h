#pragma once
// One line that says what a kit item is and what it does or needs, and the
// shown name of the outside agent that made a draft.

#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo {

class KitKinds;

struct KitCaptionInput {
  QString type;  // the item's manifest type
  // False where the caller passes the item's kind without its type: a kind
  // whose line is said by its type only is then captioned as a scene.
  bool typeNamed = true;
  // Stream event names that fire a moment, in order; unknown names are skipped.
  QStringList events;
  std::optional<int64_t> cameras, screens;
  static KitCaptionInput ofType(const QString& type);
};

// The line of the item's kind among `kinds`; scenes and unknown types get the
// scene's line with its cameras and screen shares.
QString kitKindCaption(const KitKinds& kinds, const KitCaptionInput& input);
// Known agents by the first word of the client text; anything else unchanged.
QString clientDisplayName(const QString& client);

}  // namespace pellavo
