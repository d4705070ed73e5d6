/*
 * Turns the stored document of an installed transition into a playable item, and items into the
 * styles and run data the switcher takes. The base library is handed readTransition as its loader,
 * and a none from it keeps the entry out. The shader is read first, because a missing or failing
 * one ends the reading, while sound, texts and duration fall back to nothing or to a default.
 * styles() then walks the loaded items and wraps them through kitTransitionStyle and
 * transitionKitRun.
 */
#include "kits/transition/TransitionLibrary.h"

#include "kits/library/KitLibrary.h"
#include "kits/scenes/KitScene.h"
#include "kits/transition/KitTransitionCompiler.h"
#include "support/Localized.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace pellavo {

// The texts are written out whole, so the string table check sees every one.
KitKind transitionKitKind() {
  return {QStringLiteral("transition"), QStringLiteral("transitions"), QStringLiteral("transitions.json"),
          "[paket] geçiş eklendi: ", [] { return localized("Geçiş"); }, [] { return localized("Geçiş eklenemedi."); },
          [] { return localized("Geçiş okunamadı."); },
          "[geçiş] kaldırıldı: ", false, "transition", "gecis",
          [](const QStringList&) { return localized("Geçiş · sahne değişirken oynar"); }, false};
}

namespace {

// None comes back both for a holder that is not an object and for an asset that is not a string,
// so callers need no type checks of their own.
std::optional<QString> resolvedAsset(const QString& folder, const QJsonValue& holder) {
  const QJsonValue asset = holder.toObject().value(QStringLiteral("asset"));
  if (!holder.isObject() || !asset.isString()) return std::nullopt;
  return KitLibrary::assetURL(folder, asset.toString());
}

}  // namespace

TransitionLibrary::TransitionLibrary(QString root)
    : KitItemLibrary(std::move(root),
                     KitItemKind{transitionKitKind().indexFile, QStringLiteral("[paket] geçiş okunamadı, atlandı: "),
                                 true, true},
                     &TransitionLibrary::readTransition) {}

std::optional<KitTransitionItem> TransitionLibrary::readTransition(const KitLibraryEntry& entry) {
  const auto document = entry.readDocument();
  if (!document || !document->isObject()) return std::nullopt;
  const QJsonObject doc = document->toObject();
  const QString& folder = entry.folder;
  KitTransitionItem item;
  item.id = entry.id;

  const QJsonValue shaderValue = doc.value(QStringLiteral("shader"));
  const auto shaderPath = resolvedAsset(folder, shaderValue);
  if (!shaderPath) return std::nullopt;
  const auto source = KitLibrary::readUtf8(*shaderPath);
  if (!source) return std::nullopt;
  auto compiled = KitTransitionCompiler::compile(*source);
  // The result holds either the author's error text or a shader; get_if gives null for the text,
  // and a null shader pointer is refused as well.
  auto* shader = std::get_if<std::shared_ptr<const KitTransition>>(&compiled);
  if (!shader || !*shader) return std::nullopt;
  item.shader = *shader;

  const QJsonObject shaderObject = shaderValue.toObject();
  if (const QJsonValue p = shaderObject.value(QStringLiteral("p")); p.isArray()) {
    const QJsonArray numbers = p.toArray();
    // One entry that is not a number discards the whole list: [0.5, "x"] leaves item.p at its
    // defaults, while [1, 2, 3, 4, 5] fills the four slots with 1 to 4.
    if (std::all_of(numbers.begin(), numbers.end(), [](const QJsonValue& v) { return v.isDouble(); }))
      for (qsizetype k = 0; k < 4 && k < numbers.size(); ++k) item.p[size_t(k)] = float(numbers[k].toDouble());
  }

  if (const QJsonValue sound = doc.value(QStringLiteral("sound")); sound.isObject())
    if (const auto path = resolvedAsset(folder, sound)) {
      const QJsonValue volume = sound.toObject().value(QStringLiteral("volume"));
      auto clip = loadClip(*path, item.id, float(volume.isDouble() ? volume.toDouble() : 0.8), 4.0);
      if (clip) item.clip = *clip;
    }

  item.title = kitLocalizedText(doc.value(QStringLiteral("name"))).value_or(localized("Geçiş"));
  item.note = kitLocalizedText(doc.value(QStringLiteral("note"))).value_or(QString());
  const QJsonValue duration = doc.value(QStringLiteral("duration"));
  // A missing duration gives 0.8 s, and 5 becomes 3.0. The clamp has to come before the past
  // tracks below, which are read against item.seconds.
  item.seconds = std::clamp(duration.isDouble() ? duration.toDouble() : 0.8, 0.2, 3.0);

  // Authors saw the settings' problems; here only the valid ones count.
  auto quiet = std::make_shared<KitReport>();
  KitObject root(doc, QString(), quiet);
  item.settings = KitSetting::validate(root, std::nullopt, KitSetting::Limits::transition());
  KitObject shaderKeys(shaderObject, QStringLiteral("shader"), quiet);
  // Pushes one entry for each key, so index 0 stays past1 even when a track is absent.
  for (const char* key : {"past1", "past2", "past3"})
    item.past.push_back(readPastTrack(shaderKeys, QString::fromLatin1(key), item.seconds));

  if (const auto path = resolvedAsset(folder, doc.value(QStringLiteral("video"))))
    if (auto opened = KitTransitionVideoFile::open(*path); opened && !opened->problem()) item.video = opened;
  // A video the shader does not read may be missing or broken without losing the item.
  if (item.shader->usesVideo && !item.video) return std::nullopt;
  return item;
}

TransitionKitRun transitionKitRun(const KitTransitionItem& item) {
  TransitionKitRun run;
  run.id = item.id;
  run.shader = item.shader;
  run.p = item.p;
  run.past = item.past;
  run.video = item.video;
  run.hasClip = item.clip.has_value();
  // The pointer is tested first, so an item without a shader gives false.
  run.needsPast = item.shader && item.shader->needsPast;
  return run;
}

TransitionStyle kitTransitionStyle(const KitTransitionItem& item) {
  return TransitionStyle{item.id, item.title, item.note.isEmpty() ? localized("Paketten eklenen geçiş.") : item.note,
                         item.seconds, transitionKitRun(item)};
}

std::vector<TransitionStyle> TransitionLibrary::styles() const {
  std::vector<TransitionStyle> out;
  for (const Ptr& item : items()) out.push_back(kitTransitionStyle(*item));
  return out;
}

}  // namespace pellavo
