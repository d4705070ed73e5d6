// The chat-look kit document: read, checked with a message for the kit
// author at every problem, its script made and test-run on a sample message.

#include "kits/overlays/assets/KitAssets.h"
#include "kits/overlays/chatlooks/ChatLook.h"
#include "kits/overlays/chatlooks/ChatScript.h"
#include "kits/validation/KitDocumentHead.h"

#include <QJsonObject>

namespace pellavo {

namespace {

ChatMessage sampleMessage() {
  // Fields not set here keep their defaults, so a script that fails only on other kinds of message
  // still passes the test run.
  ChatMessage m;
  m.id = QStringLiteral("yt:ornek");
  m.platform = Platform::youtube;
  m.author = QStringLiteral("Ayşe");
  m.text = QStringLiteral("Merhaba, yayın harika!");
  m.time = QDateTime::currentDateTimeUtc();
  return m;
}

}  // namespace

// Assets, script and settings are all read before the first return, so one pass can report
// problems in each of them. A script that is missing, unreadable or rejected leaves the pointer
// null and reading goes on; the check after the settings then stops the load.
std::optional<ChatLookItem> ChatLookItem::parse(const QJsonValue& document, const QString& id,
                                                const std::function<std::optional<QString>(const QString&)>* resolver,
                                                KitReport& report) {
  return readKitDocument<ChatLookItem>(document, {"chat", "the chat look", 28, 160}, report,
                                       [&](KitObject& doc, const KitObject::Head& head) -> std::optional<ChatLookItem> {
    ChatLookItem item;
    fillHead(item, id, head);
    const KitAssets assets = readKitAssets(doc, resolver);
    for (const QString& name : assets.used)
      if (!name.isEmpty()) item.assets.insert(name);
    std::shared_ptr<ChatScript> script;
    if (auto asset = readScriptAsset(doc)) {
      if (!asset->isEmpty()) item.assets.insert(*asset);
      if (auto text = readScriptText(*asset, resolver, doc.report())) {
        auto made = ChatScript::make(*text, assets.images, assets.fonts);
        if (made)
          script = *made;
        else
          KitObject::error(doc.report(), QStringLiteral("script.asset"),
                           QLatin1Char('"') + *asset + QStringLiteral("\" is not a chat script:\n") + made.failure().message);
      }
    }
    item.kitSettings = KitSetting::validate(doc, std::nullopt, KitSetting::Limits::chatLook());
    doc.rejectUnknownFields();
    if (!doc.report().errors().empty() || !script) return std::nullopt;
    for (const KitSetting& setting : item.kitSettings) item.settings.push_back(chatLookSetting(setting));
    // The item and the test run below share one script object, so whatever the test run leaves in
    // the script is there when a layer first draws with it.
    item.script = makeScriptChatLook(script, item.kitSettings);

    // The test run: a cards box of size 30 with the defaults, 520 points wide, at scale 1.
    ChatLookStyle box;
    // Only row is tried. An error inside motion, place, frame or effects does not show until a
    // layer calls them. The box has no stored values, so declared settings fall back to their own
    // defaults.
    const auto row = script->row(sampleMessage(), chatSettingsObject(item.kitSettings, box), 520, 1);
    if (!row) {
      const auto error = script->takeError();
      KitObject::error(doc.report(), QStringLiteral("script"),
                       QStringLiteral("row(m, W, s) failed for a sample message: ") +
                           error.value_or(QStringLiteral("it must return {height, draw(c)}")));
      return std::nullopt;
    }
    // A row can come back although the script left an error behind. Taking it here rejects the kit
    // and also keeps the error from turning up later as if a layer had caused it.
    if (auto error = script->takeError()) {
      KitObject::error(doc.report(), QStringLiteral("script"), *error);
      return std::nullopt;
    }
    return item;
  });
}

}  // namespace pellavo
