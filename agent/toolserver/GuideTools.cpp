/*
 * Returns one manual topic as tool text: a missing or non-string topic falls back to "start",
 * while an unknown one gives an error that names the topics there are.
 */
#include "agent/toolserver/GuideTools.h"

#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/ToolCatalogue.h"
#include "kits/overlays/guide/KitDocs.h"

namespace pellavo {

QJsonObject getGuide(const QJsonObject& arguments) {
  const QJsonValue value = arguments.value(QLatin1String("topic"));
  const QString topic = value.isString() ? value.toString() : QStringLiteral("start");
  if (const auto text = KitDocs::text(topic)) return toolText(*text, false);
  return toolText(QStringLiteral("Unknown topic. Topics: ") + guideTopics().join(QStringLiteral(", ")), true);
}

}  // namespace pellavo
