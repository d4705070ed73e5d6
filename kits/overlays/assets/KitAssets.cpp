/*
 * Checks the asset names a kit object lists and finds their files, reporting each bad entry at its
 * own field path and going on to the next. readKitAssets handles pictures and fonts, while
 * readScriptAsset gives a script name that readScriptText can then turn into text. Names become
 * paths only through a KitResolver. forEachBuiltinDocument builds such a resolver for each folder
 * it visits, so the documents in those folders can be read by the same functions.
 */
#include "kits/overlays/assets/KitAssets.h"

#include "kits/overlays/canvas/CanvasScript.h"
#include "kits/validation/AssetNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

namespace pellavo {

namespace {

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString missingMessage(const QString& name) {
  return quoted(name) + QStringLiteral(" is not in this draft's assets. Add it with add_asset first.");
}

}  // namespace

KitAssets readKitAssets(KitObject& object, const KitResolver* resolver) {
  KitAssets assets;
  const QStringList images = object.strings(QStringLiteral("images"), std::nullopt, 24, 64).value_or(QStringList());
  for (qsizetype i = 0; i < images.size(); ++i) {
    const QString& name = images[i];
    // The index makes the error point at one entry: the third picture is reported at images[2].
    const QString path = object.childPath(QStringLiteral("images[%1]").arg(i));
    if (!isImageFileName(name)) {
      KitObject::error(object.report(), path,
                       QStringLiteral("the name of an image in the package's assets, like ") + quoted(QStringLiteral("frame.png")));
      continue;
    }
    // Must come before the resolver is looked at, because both the early continue and a failed
    // lookup would otherwise lose the name.
    assets.used.insert(name);
    if (!resolver) continue;
    if (auto file = (*resolver)(name))
      assets.images.insert(name, *file);
    else
      KitObject::error(object.report(), path, missingMessage(name));
  }
  const QStringList fonts = object.strings(QStringLiteral("fonts"), std::nullopt, 4, 64).value_or(QStringList());
  for (qsizetype i = 0; i < fonts.size(); ++i) {
    const QString& name = fonts[i];
    const QString path = object.childPath(QStringLiteral("fonts[%1]").arg(i));
    if (!isFontFileName(name)) {
      KitObject::error(object.report(), path,
                       QStringLiteral("the name of a .ttf or .otf font in the package's assets, like ") + quoted(QStringLiteral("pixel.ttf")));
      continue;
    }
    assets.used.insert(name);
    if (!resolver) continue;
    const auto file = (*resolver)(name);
    if (!file) {
      // A font has two ways to fail, not found or not registered. Either way it stays in `used`
      // but is left out of `fonts`, so `fonts` holds just the ones registered here.
      KitObject::error(object.report(), path, missingMessage(name));
    } else if (!registerPackageFont(*file)) {
      KitObject::error(object.report(), path,
                       quoted(name) + QStringLiteral(" is not a TrueType or OpenType font this computer can read (at most 2 MB)"));
    } else {
      assets.fonts.insert(name, *file);
    }
  }
  return assets;
}

std::optional<QString> readScriptAsset(KitObject& object) {
  auto script = object.object(QStringLiteral("script"), true);
  if (!script) return std::nullopt;
  const QString name = script->text(QStringLiteral("asset"), true, std::nullopt, 64).value_or(QString());
  script->rejectUnknownFields();
  if (isScriptFileName(name)) return name;
  KitObject::error(object.report(), object.childPath(QStringLiteral("script.asset")),
                   QStringLiteral("a script name ending in .js, like ") + quoted(QStringLiteral("chat.js")));
  return std::nullopt;
}

std::optional<QString> readScriptText(const QString& name, const KitResolver* resolver, KitReport& report) {
  if (!resolver) {
    KitObject::error(report, QStringLiteral("script.asset"), QStringLiteral("pass draft_id so the script can be read"));
    return std::nullopt;
  }
  // A name that does not resolve, a file that does not open, bytes that are not UTF-8 and an empty
  // text all fall through to the one error at the end.
  if (auto path = (*resolver)(name)) {
    QFile file(*path);
    if (file.open(QIODevice::ReadOnly)) {
      QStringDecoder decoder(QStringDecoder::Utf8);
      // decode returns a lazy object, and turning it into a QString does the decoding. The type
      // must therefore be spelled out here, and hasError asked only afterwards.
      const QString text = decoder.decode(file.readAll());
      if (!decoder.hasError() && !text.isEmpty()) return text;
    }
  }
  KitObject::error(report, QStringLiteral("script.asset"),
                   quoted(name) + QStringLiteral(" is not in the draft's assets; add it with add_script first"));
  return std::nullopt;
}

void forEachBuiltinDocument(const QString& folder, const QString& documentName,
                            const std::function<void(const QString& name, const QJsonValue& document,
                                                     const KitResolver& resolver)>& visit) {
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString itemFolder = dir.filePath(name);
    QFile file(QDir(itemFolder).filePath(documentName));
    if (!file.open(QIODevice::ReadOnly)) continue;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) continue;
    // Captures the folder by value, so a copy of the resolver that outlives this turn of the loop
    // still works.
    const KitResolver resolver = [itemFolder](const QString& asset) -> std::optional<QString> {
      const QString path = QDir(itemFolder).filePath(asset);
      // The file must lie directly in the item's folder: "art/frame.png" gives none even if it
      // exists, and so does a name with two dots in a row or the name of a folder.
      if (asset.contains(QLatin1Char('/')) || asset.contains(QLatin1String("..")) || !QFileInfo(path).isFile())
        return std::nullopt;
      return path;
    };
    visit(name, document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()), resolver);
  }
}

}  // namespace pellavo
