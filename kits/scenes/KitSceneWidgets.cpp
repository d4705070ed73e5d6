// The widget layers of a kit scene: ticker, chat, captions, metric and 3D item.

#include "kits/scenes/KitSceneParts.h"

#include "kits/library/KitLibraryEntry.h"
#include "kits/library/KitManifest.h"
#include "engine/model/values/Graphemes.h"
#include "support/Localized.h"
#include "support/Slug.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

namespace pellavo::kitscene {

namespace {

// Turns the members special to ticker, chat, caption, metric and 3D layers into a LayerKind and a
// fallback label. Each parser fills a default-built content with what it could read and reports
// the rest, so it returns a layer even after an error and the check can go on. All but the ticker
// also record a feature in the result. Chat looks and 3D items may name documents of the draft,
// which findDraftItem looks up under binding.home; without a home the name cannot be checked and
// only a warning is given.
constexpr qsizetype kThreeTextLimit = 400;

// JSON null counts as absent, as it does for every reader.
bool isAbsent(const KitObject& object, const QString& key) {
  const QJsonValue value = object.dict().value(key);
  return value.isUndefined() || value.isNull();
}

}  // namespace

std::optional<DraftItem> findDraftItem(const QString& home, const QString& folder, const QString& name) {
  // The name is turned into its slug to get the file name. This relative path also goes into the
  // id, so the id does not depend on where the draft lies.
  const QString relative = folder + QLatin1Char('/') + kitSlug(name) + QStringLiteral(".json");
  const QString path = QDir(home).filePath(relative);
  if (!QFileInfo(path).isFile()) return std::nullopt;
  // A document under an unreadable manifest is reported as not found, because its id needs the
  // manifest's id.
  const std::optional<KitManifest> manifest = KitManifest::read(home);
  if (!manifest) return std::nullopt;
  return DraftItem{kitItemID(manifest->id, relative), path};
}

LayerContent parseTicker(KitObject& layer, KitSceneResult& result) {
  TickerContent ticker;
  // Stands in until a list with at least one item is read, so the ticker is never empty, even
  // after an error.
  ticker.items = {QStringLiteral("Pellavo")};
  const QString itemsAt = layer.childPath(QStringLiteral("items"));
  // No value can mean a missing member or one that could not be read; only the missing one gets
  // "required" below. An empty list does have a value and gets its own error.
  if (auto items = layer.strings(QStringLiteral("items"), std::nullopt, kKitMaxTickerItems, 200)) {
    for (qsizetype i = 0; i < items->size(); ++i)
      result.checkDataTokens(items->at(i), itemsAt + QStringLiteral("[%1]").arg(i), layer.report());
    if (items->isEmpty())
      KitObject::error(layer.report(), itemsAt, QStringLiteral("needs at least one item"));
    else
      ticker.items = std::vector<QString>(items->begin(), items->end());
  } else if (isAbsent(layer, QStringLiteral("items"))) {
    KitObject::error(layer.report(), itemsAt, QStringLiteral("required"));
  }
  if (auto separator = layer.text(QStringLiteral("separator"), false, std::nullopt, 20)) ticker.separator = *separator;
  ticker.speed = layer.number(QStringLiteral("speed"), false, kKitTickerSpeed.min, kKitTickerSpeed.max).value_or(120);
  // Only the style is taken over; the vertical alignment that parseTextStyle also returns is not
  // used for a ticker. 40 is the size when none is given.
  ticker.style = KitSceneResult::parseTextStyle(layer, 40).style;
  if (auto background = layer.color(QStringLiteral("background"), false)) ticker.background = *background;
  return {LayerKind::Ticker{ticker}, localized("Kayan Yazı")};
}

LayerContent parseChat(KitObject& layer, const KitBinding& binding, KitSceneResult& result) {
  ChatBox box;
  const QString lookAt = layer.childPath(QStringLiteral("look"));
  // Read as free text rather than from a fixed list, since it may name a saved look. Built-in
  // names are tried first, so a saved look called "cards" cannot be reached by that name.
  const QString look = layer.text(QStringLiteral("look"), false, std::nullopt, 60).value_or(QStringLiteral("cards"));
  if (auto builtIn = enumFromString<ChatBox::Look>(look)) {
    box.look = *builtIn;
  } else if (!binding.home) {
    KitObject::warning(layer.report(), lookAt,
                       QStringLiteral("cannot check the chat look \"%1\" without a draft_id").arg(look));
  } else if (auto saved = findDraftItem(*binding.home, QStringLiteral("chats"), look)) {
    // box.look keeps its default here; the saved look is referred to by its library id.
    box.pack = saved->id;
    result.features.insert(QStringLiteral("chatlook"));
  } else {
    KitObject::error(layer.report(), lookAt,
                     QStringLiteral("\"cards\", \"bubbles\", \"clean\" or the name of a chat look saved in this draft "
                                    "with save_chat (none is called \"%1\")")
                         .arg(look));
  }
  const QStringList platforms{QStringLiteral("youtube"), QStringLiteral("twitch"), QStringLiteral("kick"),
                              QStringLiteral("x")};
  if (auto chosen = layer.strings(QStringLiteral("platform"), platforms, 4, 200))
    box.platforms = std::vector<QString>(chosen->begin(), chosen->end());
  box.events = layer.boolean(QStringLiteral("events")).value_or(true);
  box.size = layer.number(QStringLiteral("size"), false, 14, 80).value_or(30);
  box.alignRight = layer.boolean(QStringLiteral("alignRight")).value_or(false);
  box.life = layer.number(QStringLiteral("life"), false, 0, 120).value_or(0);
  box.icons = layer.boolean(QStringLiteral("icons")).value_or(true);
  box.background = layer.number(QStringLiteral("background"), false, 0, 1).value_or(0.8);
  // Needs box.look settled above: it decides whether fill, radius and border are reported as
  // having no effect.
  box.style = KitSceneResult::parsePartStyle(layer, true, box.look == ChatBox::Look::clean);
  result.features.insert(QStringLiteral("chat"));
  return {LayerKind::Chat{box}, localized("Sohbet")};
}

LayerContent parseCaptions(KitObject& layer, KitSceneResult& result) {
  CaptionBox box;
  const auto look = layer.text(QStringLiteral("look"), false,
                               QStringList{QStringLiteral("box"), QStringLiteral("clean"), QStringLiteral("highlight")}, 500);
  if (look) box.look = enumFromString<CaptionBox::Look>(*look).value_or(CaptionBox::Look::box);
  box.size = layer.number(QStringLiteral("size"), false, 20, 120).value_or(42);
  // The range is checked before the cast, which cuts off decimals: 2.7 becomes 2, and the result
  // stays within 1 to 4.
  box.lines = static_cast<int64_t>(layer.number(QStringLiteral("lines"), false, 1, 4).value_or(2));
  const auto align = layer.text(QStringLiteral("align"), false,
                                QStringList{QStringLiteral("leading"), QStringLiteral("center"), QStringLiteral("trailing")},
                                500);
  if (align) box.align = enumFromString<CaptionBox::Align>(*align).value_or(CaptionBox::Align::center);
  box.hold = layer.number(QStringLiteral("hold"), false, 1, 20).value_or(4);
  box.background = layer.number(QStringLiteral("background"), false, 0, 1).value_or(0.72);
  if (auto accent = layer.text(QStringLiteral("accent"), false, std::nullopt, 9)) {
    // Only the first seven characters are kept, in upper case, so a color accepted as "#ffd43b80"
    // is stored as "#FFD43B", without its last two digits.
    if (parseHexColor(*accent))
      box.accent = accent->left(7).toUpper();
    else
      KitObject::error(layer.report(), layer.childPath(QStringLiteral("accent")),
                       QStringLiteral("must be a hex color like \"#FFD43B\""));
  }
  const auto show = layer.text(QStringLiteral("show"), false,
                               QStringList{QStringLiteral("both"), QStringLiteral("translation"), QStringLiteral("original")},
                               500);
  if (show) box.show = enumFromString<CaptionBox::Show>(*show).value_or(CaptionBox::Show::both);
  // "clean" and "highlight" both count as drawing no strip, so fill and radius are reported for
  // either.
  box.style = KitSceneResult::parsePartStyle(layer, false, box.look != CaptionBox::Look::box);
  result.features.insert(QStringLiteral("captions"));
  return {LayerKind::Caption{box}, localized("Altyazı")};
}

LayerContent parseMetric(KitObject& layer, KitSceneResult& result) {
  Metric metric;
  // A missing path continues as an empty string, and the remaining members are still read and
  // checked.
  metric.path = layer.text(QStringLiteral("path"), true, std::nullopt, 120).value_or(QString());
  result.checkDataPath(metric.path, layer.childPath(QStringLiteral("path")), layer.report());
  const auto display = layer.text(QStringLiteral("display"), false,
                                  QStringList{QStringLiteral("number"), QStringLiteral("bar"), QStringLiteral("ring")}, 500);
  if (display) metric.display = enumFromString<Metric::Display>(*display).value_or(Metric::Display::number);
  // Only the first five entries of kitDataFormats are accepted here, so the order of that list
  // matters to this layer.
  metric.format = layer.text(QStringLiteral("format"), false, kitDataFormats().mid(0, 5), 500).value_or(QStringLiteral("kisa"));
  metric.label = layer.text(QStringLiteral("label"), false, std::nullopt, 60).value_or(QString());
  metric.prefix = layer.text(QStringLiteral("prefix"), false, std::nullopt, 12).value_or(QString());
  metric.suffix = layer.text(QStringLiteral("suffix"), false, std::nullopt, 12).value_or(QString());
  // The lower limit of 1 means a goal read here is never zero or negative.
  metric.goal = layer.number(QStringLiteral("goal"), false, 1, 1e12).value_or(1000);
  metric.countUp = layer.boolean(QStringLiteral("countUp")).value_or(true);
  metric.pulse = layer.boolean(QStringLiteral("pulse")).value_or(true);
  metric.arrow = layer.boolean(QStringLiteral("arrow")).value_or(false);
  metric.bubble = layer.boolean(QStringLiteral("bubble")).value_or(true);
  // Tells a missing style from a present one, which the returned TextStyle cannot show. Only
  // without a style do the bold weight and centering below apply; "style": {} keeps the defaults
  // of parseTextStyle, and null counts as missing.
  const bool hasStyle = !isAbsent(layer, QStringLiteral("style"));
  metric.style = KitSceneResult::parseTextStyle(layer, 96).style;
  if (!hasStyle) {
    metric.style.weight = TextStyle::Weight::bold;
    metric.style.align = TextStyle::Align::center;
  }
  if (auto accent = layer.color(QStringLiteral("accent"), false)) metric.accent = *accent;
  if (auto track = layer.color(QStringLiteral("track"), false)) metric.track = *track;
  result.features.insert(QStringLiteral("liveData"));
  // The fallback names the layer only; metric.label itself stays empty.
  const QString label = metric.label.isEmpty() ? localized("Sayaç") : metric.label;
  return {LayerKind::Metric{metric}, label};
}

LayerContent parseThree(KitObject& layer, const KitBinding& binding, KitSceneResult& result) {
  ThreeBox box;
  const QString itemAt = layer.childPath(QStringLiteral("item"));
  const QString item = layer.text(QStringLiteral("item"), true, std::nullopt, 60).value_or(QString());
  // Holds the name as written until the lookup succeeds, then the library id. The path is set only
  // in that case.
  box.item = item;
  bool found = false;
  // An empty name is not looked up.
  if (!item.isEmpty()) {
    if (!binding.home) {
      KitObject::warning(layer.report(), itemAt,
                         QStringLiteral("cannot check the 3D item \"%1\" without a draft_id").arg(item));
    } else if (auto saved = findDraftItem(*binding.home, QStringLiteral("interactions"), item)) {
      box.item = saved->id;
      box.path = saved->path;
      found = true;
    } else {
      KitObject::error(layer.report(), itemAt,
                       QStringLiteral("the name of a 3D interaction saved in this draft with save_interaction (none "
                                      "is called \"%1\")")
                           .arg(item));
    }
  }
  if (const auto read = layer.value(QStringLiteral("values"))) {
    const QJsonValue values = *read;
    if (!values.isObject()) {
      KitObject::error(layer.report(), layer.childPath(QStringLiteral("values")),
                       QStringLiteral("an object of the 3D item's setting ids and values"));
    } else {
      KitValues kept;
      const QJsonObject object = values.toObject();
      for (auto it = object.begin(); it != object.end(); ++it) {
        // Only booleans, numbers and strings are kept; null, arrays and nested objects are passed
        // over without a finding. {"a": true, "b": 2, "c": [1]} keeps a and b.
        if (it->isBool()) kept.insert(it.key(), KitValue::flag(it->toBool()));
        else if (it->isDouble()) kept.insert(it.key(), KitValue::number(it->toDouble()));
        // Cut by user-perceived characters, so no surrogate pair is split.
        else if (it->isString()) kept.insert(it.key(), KitValue::text(graphemeLeft(it->toString(), kThreeTextLimit)));
      }
      // Values are stored only for an item that was found. Otherwise they are checked for being an
      // object and then dropped.
      if (found && !kept.isEmpty()) box.values = kept;
    }
  }
  result.features.insert(QStringLiteral("3d"));
  // Taken from the name as written, not from the id in box.item, and cut to 24 characters; it is
  // empty when "item" is missing.
  const QString label = graphemeLeft(item, 24);
  return {LayerKind::Three{box}, label};
}

}  // namespace pellavo::kitscene
