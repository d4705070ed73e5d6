// Asset references of kit scenes (images, videos and shaders named by file
// name in the draft's assets) and the picture options of picture layers.

#include "kits/scenes/KitScene.h"
#include "kits/scenes/KitSceneParts.h"
#include "kits/scenes/KitSceneServices.h"

#include "kits/validation/AssetNames.h"
#include "vision/looks/Look.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// "%1" takes the asset name. Used as a warning where the binding has no asset lookup, since a
// missing file can't be told from a good one then.
const QString kNoDraft = QStringLiteral("cannot check that \"%1\" exists without a draft_id");

}  // namespace

// Ids accepted for a layer's "look". Sorted, so the list has the same order whatever order the
// titles are kept in.
QStringList builtinLookNames() {
  QStringList ids;
  for (const auto& [id, title] : Look::officialTitles()) ids << id;
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Gives a path only when the name is a shader file name, the draft has it and it compiles.
// Otherwise the result is empty, with an error, or with just a warning when there is no draft to
// look in. Callers must therefore cope with no path even when the report has no errors.
std::optional<QString> KitSceneResult::shaderAssetPath(KitObject& object, const QString& example,
                                                       const KitBinding& binding) {
  const QString at = object.childPath(QStringLiteral("asset"));
  const auto name = object.text(QStringLiteral("asset"), true, std::nullopt, 64);
  if (!name) return std::nullopt;
  if (!isShaderFileName(*name)) {
    KitObject::error(object.report(), at,
                     QStringLiteral("must be the name of a shader added with add_shader, like \"%1\"").arg(example));
    return std::nullopt;
  }
  // Recorded before the lookup, so the scene lists the asset and the feature even if the draft
  // can't be checked or lacks the file.
  assets.insert(*name);
  features.insert(QStringLiteral("shader"));
  if (!binding.asset) {
    KitObject::warning(object.report(), at, kNoDraft.arg(*name));
    return std::nullopt;
  }
  const std::optional<QString> path = binding.asset(*name);
  if (!path) {
    KitObject::error(object.report(), at,
                     QStringLiteral("\"%1\" is not in this draft's assets. Add it with add_shader first.").arg(*name));
    return std::nullopt;
  }
  // The check may be unset, so it is tested before the call; an unset check counts as a failed
  // compile.
  const auto compiles = binding.checks.shaderCompiles;
  if (!compiles || !compiles(*path)) {
    KitObject::error(object.report(), at,
                     QStringLiteral("\"%1\" does not compile any more; add it again with add_shader").arg(*name));
    return std::nullopt;
  }
  return path;
}

// Empty both when "p" is absent and when it is malformed; only the second leaves an error. [1,
// true, 0.5] gives {1, 1, 0.5}, and an empty list gives an empty vector, not an empty optional.
std::optional<std::vector<double>> kitscene::shaderParams(KitObject& object) {
  // Only a present "p" counts as read, so the unknown-field list names it only then.
  if (!object.dict().contains(QStringLiteral("p"))) return std::nullopt;
  const auto value = object.value(QStringLiteral("p"));
  if (!value) return std::nullopt;
  std::optional<std::vector<double>> out;
  if (value->isArray() && value->toArray().size() <= 4) {
    out.emplace();
    for (const QJsonValue& v : value->toArray()) {
      double n = 0;
      // Other types become NaN, so the one test below turns down wrong types along with values
      // beyond ±1000.
      if (v.isBool()) n = v.toBool() ? 1 : 0;
      else if (v.isDouble()) n = v.toDouble();
      else n = NAN;
      if (!std::isfinite(n) || std::abs(n) > 1000) {
        out.reset();
        break;
      }
      out->push_back(n);
    }
  }
  if (!out)
    KitObject::error(object.report(), object.childPath(QStringLiteral("p")),
                     QStringLiteral("must be a list of up to four numbers"));
  return out;
}

// Has three outcomes: a path, an empty optional after an error, or an empty string when there is
// no draft to look in. Video names pass as well as image names.
std::optional<QString> KitSceneResult::imageAssetPath(KitObject& object, const QString& key,
                                                      const KitBinding& binding) {
  const QString at = object.childPath(key);
  const auto name = object.text(key, true, std::nullopt, 64);
  if (!name) return std::nullopt;
  const bool video = isVideoFileName(*name);
  if (!video && !isImageFileName(*name)) {
    KitObject::error(object.report(), at,
                     QStringLiteral("must be the name of an image in the package's assets (letters, digits, . _ -; no "
                                    "folders), like \"logo.png\". Web addresses and file paths are not allowed."));
    return std::nullopt;
  }
  assets.insert(*name);
  // isVideoFileName decides for videos; a GIF passes as an image, so its ending is tested
  // separately, in any letter case.
  if (video || name->toLower().endsWith(QStringLiteral(".gif"))) features.insert(QStringLiteral("motion"));
  if (!binding.asset) {
    KitObject::warning(object.report(), at, kNoDraft.arg(*name));
    // Present but empty: the name was acceptable and only the lookup was impossible.
    // shaderAssetPath returns an empty optional in the same case.
    return QString();
  }
  const std::optional<QString> path = binding.asset(*name);
  if (!path)
    KitObject::error(object.report(), at,
                     QStringLiteral("\"%1\" is not in this draft's assets. Add it with add_asset first.").arg(*name));
  return path;
}

// Reads the fields shared by camera, guest, screen and image layers. Other layer types don't call
// it, so these fields stay unread there and are reported as unknown.
KitSceneResult::PictureOptions KitSceneResult::parsePictureOptions(KitObject& layer, const KitBinding& binding) {
  PictureOptions options;
  if (auto shader = layer.object(QStringLiteral("shader"), false)) {
    const std::optional<QString> path = shaderAssetPath(*shader, QStringLiteral("film.metal"), binding);
    // Read even when the path failed, so that "amount" and "p" aren't reported as unknown on top
    // of the real problem.
    const double amount = shader->number(QStringLiteral("amount"), false, 0, 1).value_or(1);
    std::optional<std::vector<double>> params = kitscene::shaderParams(*shader);
    shader->rejectUnknownFields();
    if (path) options.shader = LayerShader{*path, amount, std::move(params)};
  }
  // An absent or rejected value compares unequal to "fit", so both mean fill.
  options.fit =
      layer.text(QStringLiteral("fit"), false, QStringList{QStringLiteral("fill"), QStringLiteral("fit")}, 500) ==
      QStringLiteral("fit");
  options.circle = layer.boolean(QStringLiteral("circle")).value_or(false);
  if (auto look = layer.object(QStringLiteral("look"), false)) {
    if (auto id = look->text(QStringLiteral("id"), true, builtinLookNames(), 500)) {
      const double amount = look->number(QStringLiteral("amount"), false, 0, 1).value_or(1);
      options.look = LookSettings{*id, amount};
    }
    look->rejectUnknownFields();
  }
  return options;
}

}  // namespace pellavo
