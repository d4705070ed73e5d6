// The "background" of a kit scene: colour, gradient, image, kit shader, or an
// animated background saved in the same draft.

#include "kits/scenes/KitScene.h"
#include "kits/scenes/KitSceneParts.h"
#include "kits/scenes/KitSceneServices.h"

#include "support/Slug.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <utility>

namespace pellavo {

namespace {

// Built-in animated styles that the app no longer ships, with the names people knew them by.
const std::vector<std::pair<QString, QString>>& legacyBackgroundStyles() {
  // The first of each pair is the id that "style" accepts, the second the title shown in the
  // warning.
  static const std::vector<std::pair<QString, QString>> styles{
      {QStringLiteral("flow"), QStringLiteral("Akış")},
      {QStringLiteral("voice"), QStringLiteral("Ses Dalgası")},
      {QStringLiteral("voiceRing"), QStringLiteral("Ses Halkası")},
      {QStringLiteral("dots"), QStringLiteral("Nokta Dalgası")},
      {QStringLiteral("topo"), QStringLiteral("Topografya")},
      {QStringLiteral("codeRain"), QStringLiteral("Kod Yağmuru")}};
  return styles;
}

// Last fallback for "base" and "accent", after the scene's own field and the saved background.
// Channels are fractions of 1, so 11.0 / 255 is about 0.043.
constexpr RGBA kAnimatedBase{11.0 / 255, 11.0 / 255, 13.0 / 255, 1};
constexpr RGBA kAnimatedAccent{1, 123.0 / 255, 44.0 / 255, 1};

// Fills bg from a saved background ("item") or, failing that, a legacy "style". A given "item"
// wins: "style" is then never read and so is reported as unknown. Colours and speed come from the
// scene's field first, then the loaded item, then a constant. Settings come last because they are
// checked against the list the loaded item declares.
void readAnimated(KitObject& o, const KitBinding& binding, KitSceneResult& result, Background& bg) {
  KitReport& report = o.report();
  bg.kind = Background::Kind::animated;
  std::optional<KitSceneBackgroundItem> item;
  std::optional<QString> style;
  if (const auto name = o.text(QStringLiteral("item"), false, std::nullopt, 60)) {
    result.features.insert(QStringLiteral("background"));
    const QString at = o.childPath(QStringLiteral("item"));
    // Without a draft folder the item stays unloaded: the fallback colours apply and the settings
    // further down can't be checked.
    if (!binding.home) {
      KitObject::warning(report, at,
                         QStringLiteral("cannot check that the background \"%1\" exists without a draft_id").arg(*name));
    } else {
      // The file is found by the slug of the name, so names with the same slug lead to the same
      // saved background.
      const QString path = QDir(*binding.home).filePath(QStringLiteral("backgrounds/") + kitSlug(*name) +
                                                        QStringLiteral(".json"));
      const auto load = binding.checks.loadBackground;
      // A missing file, an unset loader and a failed load all leave item empty and end in the same
      // error.
      if (QFileInfo(path).isFile() && load) item = load(path);
      if (item) {
        bg.itemPath = path;
        // The saved background's own assets become assets of the scene, as the scene can't be
        // shown in full without them.
        result.assets.unite(item->assets);
      } else {
        KitObject::error(report, at,
                         QStringLiteral("there is no background \"%1\" in this draft. Save it first with "
                                        "save_background, then use its name here")
                             .arg(*name));
      }
    }
  } else {
    QStringList ids;
    for (const auto& [id, title] : legacyBackgroundStyles()) ids << id;
    // Empty for an absent style and for one not in the list; both go on to the error that asks for
    // "item".
    style = o.text(QStringLiteral("style"), false, ids, 500);
    if (style) {
      QString title;
      for (const auto& [id, shown] : legacyBackgroundStyles())
        if (id == *style) title = shown;
      KitObject::warning(report, o.childPath(QStringLiteral("style")),
                         QStringLiteral("built-in styles are gone from the app; this only shows on a computer that "
                                        "has the official \"%1\" background installed. Make your own with "
                                        "save_background and use \"item\" instead")
                             .arg(title));
    } else {
      KitObject::error(report, o.childPath(QStringLiteral("item")),
                       QStringLiteral("required: the name of a background saved in this draft with save_background"));
    }
  }
  bg.color = o.color(QStringLiteral("base"), false).value_or(item ? item->base : kAnimatedBase);
  bg.color2 = o.color(QStringLiteral("accent"), false).value_or(item ? item->accent : kAnimatedAccent);
  // The limits 0.25 to 3 apply to the scene's field; a speed from the saved item is taken as
  // loaded.
  const double speed = o.number(QStringLiteral("speed"), false, 0.25, 3).value_or(item ? item->speed : 1);
  const std::optional<bool> multicolor = o.boolean(QStringLiteral("multicolor"));
  // The style is an empty string when an item is used. multicolor stays optional, so "not given"
  // remains distinct from false.
  bg.motion = BackgroundMotion{style.value_or(QString()), speed, multicolor};

  if (!o.dict().contains(QStringLiteral("settings"))) return;
  // A null "settings" is accepted quietly as no settings; other values that aren't objects are
  // errors.
  const QJsonValue settings = o.value(QStringLiteral("settings")).value_or(QJsonValue());
  if (!settings.isObject()) {
    if (!settings.isNull())
      KitObject::error(report, o.childPath(QStringLiteral("settings")),
                       QStringLiteral("an object: {\"setting id\": value}"));
    return;
  }
  // With no loaded item there is no list of ids to check against, so the settings are dropped
  // without a further message.
  if (!item) return;
  const QJsonObject members = settings.toObject();
  for (auto it = members.begin(); it != members.end(); ++it) {
    const QString at = o.childPath(QStringLiteral("settings.") + it.key());
    // Points into item->settings, so item must not be reset or replaced while the loop runs.
    const KitSetting* setting = nullptr;
    for (const KitSetting& s : item->settings)
      if (s.id == it.key()) setting = &s;
    if (!setting) {
      KitObject::error(report, at, QStringLiteral("the background has no setting with this id"));
    } else if (setting->isColor()) {
      // Parsed only as a check; what is stored is the text as written.
      if (it->isString() && parseHexColor(it->toString())) {
        // Created with the first accepted colour, so an empty optional means that nothing is
        // overridden. itemNumbers works the same way.
        if (!bg.itemColors) bg.itemColors.emplace();
        bg.itemColors->insert(it.key(), it->toString());
      } else {
        KitObject::error(report, at, QStringLiteral("a color like \"#FF7A2A\""));
      }
    } else if (it->isDouble() || it->isBool()) {
      if (!bg.itemNumbers) bg.itemNumbers.emplace();
      // Switches are stored as numbers, true as 1.0 and false as 0.0. The value isn't compared
      // with any range here.
      bg.itemNumbers->insert(it.key(), it->isBool() ? (it->toBool() ? 1.0 : 0.0) : it->toDouble());
    } else {
      KitObject::error(report, at, QStringLiteral("a number"));
    }
  }
}

}  // namespace

// Always returns a Background; whether it is usable shows only in the report. An absent or unknown
// type leaves the default one. Each branch reads just its own fields, so "angle" beside type
// "color" ends up as an unknown field.
Background KitSceneResult::parseBackground(KitObject& o, const KitBinding& binding) {
  Background bg;
  const QStringList types{QStringLiteral("color"), QStringLiteral("gradient"), QStringLiteral("image"),
                          QStringLiteral("animated"), QStringLiteral("shader")};
  const auto type = o.text(QStringLiteral("type"), true, types, 500);
  if (type == QLatin1String("shader")) {
    bg.kind = Background::Kind::shader;
    bg.color = o.color(QStringLiteral("base"), false).value_or(kOpaqueBlack);
    // The path may stay empty after an error or without a draft. The parameters and speed are read
    // regardless, so they don't count as unknown.
    bg.shaderPath = shaderAssetPath(o, QStringLiteral("aurora.metal"), binding);
    bg.shaderParams = kitscene::shaderParams(o);
    bg.shaderSpeed = o.number(QStringLiteral("speed"), false, 0.05, 4).value_or(1);
  } else if (type == QLatin1String("color")) {
    bg.kind = Background::Kind::color;
    // Black stands in after the error for a missing colour, so reading can go on and gather
    // further problems.
    bg.color = o.color(QStringLiteral("color"), true).value_or(kOpaqueBlack);
  } else if (type == QLatin1String("gradient")) {
    bg.kind = Background::Kind::gradient;
    bg.color = o.color(QStringLiteral("from"), true).value_or(kOpaqueBlack);
    bg.color2 = o.color(QStringLiteral("to"), true).value_or(kOpaqueBlack);
    bg.angle = o.number(QStringLiteral("angle"), false, 0, 360).value_or(90);
  } else if (type == QLatin1String("image")) {
    bg.kind = Background::Kind::image;
    // Keeps the difference made by imageAssetPath: empty optional after an error, empty string
    // when there was no draft to look in.
    bg.imagePath = imageAssetPath(o, QStringLiteral("asset"), binding);
    // A null portrait image is as good as none; it is read only when given.
    if (o.dict().value(QStringLiteral("verticalAsset")).isNull())
      o.markUsed(QStringLiteral("verticalAsset"));
    else if (o.dict().contains(QStringLiteral("verticalAsset")))
      bg.verticalImagePath = imageAssetPath(o, QStringLiteral("verticalAsset"), binding);
  } else if (type == QLatin1String("animated")) {
    readAnimated(o, binding, *this, bg);
  }
  // Has to follow the branches, since whatever they haven't read by now is reported.
  o.rejectUnknownFields();
  return bg;
}

}  // namespace pellavo
