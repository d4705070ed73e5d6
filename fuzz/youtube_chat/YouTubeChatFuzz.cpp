// A live-chat stream body as the YouTube reader takes it: cut into objects,
// each one's items turned into messages, deletions and bans. Every message
// made must carry the YouTube prefix, and an avatar only over https.

#include "chat/readers/YouTubeChatItems.h"
#include "platforms/webapi/ChatStreamSplitter.h"
#include "support/Localized.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool languageFixed = [] {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    return true;
  }();
  (void)languageFixed;
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'772'366'400'000, Qt::UTC);
  ChatStreamSplitter splitter;
  (void)splitter.feed(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), [&](const QByteArray& bytes) {
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject()) return;
    QList<QJsonObject> items;
    for (const QJsonValue& v : doc.object().value(QLatin1String("items")).toArray())
      if (v.isObject()) items << v.toObject();
    const youtube::Batch batch = youtube::parseItems(items, now);
    for (const ChatMessage& m : batch.messages) {
      if (!m.id.startsWith(QLatin1String("yt-")) || m.platform != Platform::youtube || !m.time.isValid()) __builtin_trap();
      if (m.avatar && m.avatar->scheme() != QLatin1String("https")) __builtin_trap();
    }
  });
  return 0;
}
