// A text frame of Kick's chat socket as the reader takes it: lines, each a
// JSON object, whose publication is translated. Every message made must carry
// the Kick prefix and platform; emote stripping never grows a text.

#include "chat/readers/KickChatEvents.h"
#include "net/api/JsonPath.h"
#include "support/Localized.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Source texts only: the settings would read libFuzzer's own arguments.
  static const bool languageFixed = [] {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    return true;
  }();
  (void)languageFixed;
  const QString frame = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'772'366'400'000, Qt::UTC);
  for (const QString& line : frame.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString stripped = kick::stripEmotes(line);
    if (stripped.size() > line.size()) __builtin_trap();
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8());
    if (!doc.isObject()) continue;
    const auto pub = jsonValue(QJsonValue(doc.object()), QStringLiteral("push.pub.data"));
    if (!pub || !pub->isObject()) continue;
    for (const kick::Output& out : kick::translate(pub->toObject(), QStringLiteral("kanal"), now)) {
      if (const auto* m = std::get_if<ChatMessage>(&out)) {
        if (!m->id.startsWith(QLatin1String("kick-")) || m->platform != Platform::kick) __builtin_trap();
      } else if (const auto* r = std::get_if<kick::Removed>(&out)) {
        if (r->kind == kick::Removed::Kind::message && !r->value.startsWith(QLatin1String("kick-"))) __builtin_trap();
      }
    }
  }
  return 0;
}
