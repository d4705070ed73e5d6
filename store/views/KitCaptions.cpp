/*
 * Captions a kit item by letting its kind describe the events, or else by building a scene line
 * from the camera and screen counts, and separately maps an agent's client text to a display name.
 */
#include "store/views/KitCaptions.h"

#include "kits/library/KitKind.h"
#include "support/Localized.h"

namespace pellavo {

KitCaptionInput KitCaptionInput::ofType(const QString& type) {
  KitCaptionInput in;
  in.type = type;
  return in;
}

QString kitKindCaption(const KitKinds& kinds, const KitCaptionInput& in) {
  // An unknown type, a kind without a describing function and a type-only kind whose type was not
  // named all fall through to the scene line.
  if (const KitKind* kind = kinds.find(in.type); kind && kind->describes && (in.typeNamed || !kind->describedByTypeOnly))
    return kind->describes(in.events);
  QStringList parts{localized("Sahne")};
  if (in.cameras && *in.cameras >= 1) parts << localized("%lld kamera", qlonglong(*in.cameras));
  if (in.screens && *in.screens >= 1) parts << localized("%lld ekran paylaşımı", qlonglong(*in.screens));
  return parts.join(QStringLiteral(" · "));
}

QString clientDisplayName(const QString& client) {
  const QStringList pieces = client.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // Only the first word counts, so "Claude Code" gives "Claude"; blank text has no pieces and
  // comes back unchanged.
  const QString key = pieces.isEmpty() ? client : pieces.front().toLower();
  if (key.contains(QLatin1String("codex"))) return QStringLiteral("Codex");
  // Must precede the "claude" test, which would match this text too.
  if (key.contains(QLatin1String("claude-code"))) return QStringLiteral("Claude Code");
  if (key.contains(QLatin1String("claude"))) return QStringLiteral("Claude");
  if (key.contains(QLatin1String("cursor"))) return QStringLiteral("Cursor");
  if (key.contains(QLatin1String("gemini"))) return QStringLiteral("Gemini");
  return client;
}

}  // namespace pellavo
