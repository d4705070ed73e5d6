/*
 * Turns an alert document into an AlertItem whose script has already run on sample events. Parsing
 * collects issues in the report and goes on, so one pass can show several mistakes; only a
 * document without errors and with a script reaches the trial run. There each sample is planned
 * with the authored settings, and the first failure rejects the item. Once parsed, an item answers
 * which clip belongs to a message, using the same kind names that the trial run puts in its
 * messages.
 */
#include "kits/overlays/alerts/AlertItem.h"

#include "kits/overlays/message/KitMessage.h"
#include "kits/validation/AssetNames.h"
#include "support/KitLanguage.h"
#include "support/Localized.h"
#include "kits/validation/KitDocumentHead.h"

#include <QJsonObject>

namespace pellavo {

namespace {

// Takes the kind from the object built by kitMessageObject, so there is no second mapping here to
// keep in step. The set that function requires is discarded. If the object had no kind, the result
// would be an empty string, and sound() would fall through to "*".
QString kindOf(const ChatMessage& message) {
  QSet<QString> unused;
  return kitMessageObject(message, unused).value(QStringLiteral("kind")).toString();
}

// Used both to check file names and to word the error, so the message lists exactly what is
// accepted.
const QStringList& soundExtensions() {
  static const QStringList list{QStringLiteral("wav"), QStringLiteral("m4a"), QStringLiteral("mp3"),
                                QStringLiteral("aiff"), QStringLiteral("aif"), QStringLiteral("caf")};
  return list;
}

}  // namespace

// The only keys parse() accepts under "sounds". Apart from "*", a name has effect only if it
// equals what kindOf() returns for some message.
const QStringList& alertSoundEvents() {
  static const QStringList names{QStringLiteral("follow"),    QStringLiteral("subscription"), QStringLiteral("gift"),
                                 QStringLiteral("member"),    QStringLiteral("superchat"),    QStringLiteral("tip"),
                                 QStringLiteral("raid"),      QStringLiteral("*")};
  return names;
}

// Covers each event name except "raid" and "*", so a script that fails only on a raid passes the
// trial run. The order matters a little: parse() stops at the first sample that fails, and that is
// the kind named in the error.
QList<ChatMessage> sampleChatMessages() {
  const bool en = kitLanguage() == QLatin1String("en");
  // Taken once, so all six messages carry the same time.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  auto make = [&](const char* id, Platform platform, const char* author, ChatMessage::Kind kind, QString text) {
    ChatMessage m;
    m.id = QLatin1String(id);
    m.platform = platform;
    m.author = QString::fromUtf8(author);
    m.kind = std::move(kind);
    m.text = std::move(text);
    m.time = now;
    return m;
  };
  using M = ChatMessage;
  return {
      make("u1", Platform::twitch, "viewer_one", M::Follow{}, QString()),
      make("u2", Platform::youtube, "Viewer Two", M::Subscription{localized("3. ay")},
           en ? QStringLiteral("Love the stream!") : QStringLiteral("Yayını çok seviyorum!")),
      make("u3", Platform::kick, "viewer_three", M::Gift{localized("5 abonelik hediye etti")}, QString()),
      make("u4", Platform::youtube, "Viewer Four", M::SuperChat{QStringLiteral("₺50,00")},
           en ? QStringLiteral("Well done, keep going!") : QStringLiteral("Eline sağlık, devam!")),
      make("u5", Platform::youtube, "Viewer Five", M::Member{localized("Yeni üye")}, QString()),
      make("u6", Platform::twitch, "viewer_six", M::Tip{QStringLiteral("100 Bits")}, QString()),
  };
}

// An exact match wins over "*". With clips for "follow" and "*", a tip plays the "*" clip; with
// "follow" alone, a tip gives nullopt.
std::optional<Clip> AlertItem::sound(const ChatMessage& message) const {
  if (auto it = sounds.find(kindOf(message)); it != sounds.end()) return it->second;
  if (auto it = sounds.find(QStringLiteral("*")); it != sounds.end()) return it->second;
  return std::nullopt;
}

QVariantMap AlertItem::settingsObject(const QJsonObject& stored) const {
  return AlertScript::settingsObject(settings, stored);
}

// Without a resolver, sound names are still checked and recorded but no clip is loaded, so the
// item comes back with an empty sounds map.
std::optional<AlertItem> AlertItem::parse(const QJsonValue& document, const QString& id, const KitResolver* resolver,
                                          KitReport& report) {
  return readKitDocument<AlertItem>(document, {"alert", "the alert", 28, 160}, report,
                                    [&](KitObject& doc, const KitObject::Head& head) -> std::optional<AlertItem> {
    AlertItem item;
    fillHead(item, id, head);
    const KitAssets assets = readKitAssets(doc, resolver);
    item.assets = assets.used;

    if (auto sounds = doc.value(QStringLiteral("sounds"))) {
      if (!sounds->isObject()) {
        KitObject::error(doc.report(), QStringLiteral("sounds"), QStringLiteral("an object from event name to sound file name"));
      } else {
        const QJsonObject map = sounds->toObject();
        // Each bad entry is reported under its own path, such as "sounds.tip", and skipped, so the
        // remaining entries are still checked.
        for (auto it = map.begin(); it != map.end(); ++it) {
          const QString path = QStringLiteral("sounds.") + it.key();
          if (!alertSoundEvents().contains(it.key())) {
            KitObject::error(doc.report(), path, QStringLiteral("one of ") + alertSoundEvents().join(QStringLiteral(", ")));
            continue;
          }
          const QString file = it.value().toString();
          // toString() turns a non-string value into an empty string, hence the separate type
          // test.
          if (!it.value().isString() || !isAssetFileName(file, soundExtensions())) {
            KitObject::error(doc.report(), path,
                             QStringLiteral("a sound file name in assets/ (") + soundExtensions().join(QStringLiteral(", ")) +
                                 QLatin1Char(')'));
            continue;
          }
          // Recorded before the file is looked up, so the name counts as used even when there is
          // no resolver.
          item.assets.insert(file);
          if (!resolver) continue;
          const auto found = (*resolver)(file);
          if (!found) {
            KitObject::error(doc.report(), path, file + QStringLiteral(" is not in the package's assets/"));
            continue;
          }
          // The item's id is part of this string, so equal file names in two items stay distinct:
          // id "a" with "ding.wav" gives "alert:a/ding.wav".
          auto clip = loadClip(*found, QStringLiteral("alert:") + id + QLatin1Char('/') + file, 1.0f, kMaxSoundSeconds);
          if (!clip)
            KitObject::error(doc.report(), path, file + QStringLiteral(": ") + clip.failure().message);
          else
            item.sounds[it.key()] = *clip;
        }
      }
    }

    // If the document names no script asset or the text cannot be read, item.script stays null and
    // the check further down ends the parse.
    if (auto asset = readScriptAsset(doc)) {
      item.assets.insert(*asset);
      if (auto text = readScriptText(*asset, resolver, doc.report())) {
        // Needs the images and fonts gathered by readKitAssets, so that call has to come first.
        auto script = AlertScript::make(*text, assets.images, assets.fonts);
        if (script)
          item.script = *script;
        else
          KitObject::error(doc.report(), QStringLiteral("script.asset"),
                           QLatin1Char('"') + *asset + QStringLiteral("\" is not an alert script:\n") + script.failure().message);
      }
    }
    item.settings = KitSetting::validate(doc, std::nullopt, KitSetting::Limits::alert());
    doc.rejectUnknownFields();
    // Warnings do not stop the parse, but errors do. This also guarantees a non-null script for
    // the trial run below.
    if (!doc.report().errors().empty() || !item.script) return std::nullopt;

    for (const ChatMessage& sample : sampleChatMessages()) {
      const QString kind = kindOf(sample);
      // Checked as authored: the values a user stores later are the player's to survive.
      const QVariantMap s = item.settingsObject({});
      // Planned for a 1920 × 1080 frame. A script can compile and still fail once called, perhaps
      // for one kind of event only, so each sample is tried.
      const auto plan = item.script->plan(sample, s, 1920, 1080, 0.5);
      if (!plan) {
        // Fetched straight after the failed call, so it belongs to this sample. When the script
        // raised no error but returned something unusable, the fallback text describes the
        // expected shapes.
        const auto error = item.script->takeError();
        KitObject::error(doc.report(), QStringLiteral("script"),
                         QStringLiteral("alert(e, W, H, s) failed for a ") + kind + QStringLiteral(" event: ") +
                             error.value_or(QStringLiteral("it must return {duration, card: {width, height, draw(c)}} or "
                                                           "{duration, box, draw(c, t)}")));
        return std::nullopt;
      }
      // A free plan draws through its own draw(c, t), which planning has not exercised. It is
      // tried once at mid-time, t = 3 for a duration of 6.
      if (plan->isFree() && !item.script->drawFree(*plan, plan->duration / 2, 0.5)) {
        const auto error = item.script->takeError();
        KitObject::error(doc.report(), QStringLiteral("script"),
                         QStringLiteral("draw(c, t) failed for a ") + kind + QStringLiteral(" event: ") +
                             error.value_or(QStringLiteral("it drew nothing")));
        return std::nullopt;
      }
    }
    // Catches an error still held by the script although every sample produced a plan.
    if (auto error = item.script->takeError()) {
      KitObject::error(doc.report(), QStringLiteral("script"), *error);
      return std::nullopt;
    }
    return item;
  });
}

}  // namespace pellavo
