// The reader of "page" documents. Every field is read and reported before
// the result is decided, so one run lists every problem.
#include "kits/page/PageItem.h"

#include "kits/library/KitLibrary.h"
#include "kits/validation/AssetNames.h"
#include "kits/validation/KitDocumentHead.h"
#include "platform/gfx/Symbols.h"
#include "support/Localized.h"

#include <QFile>

#include <cmath>

namespace pellavo {

namespace {

QString pageQuoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Rounds before clamping: 0.5 gives 127.5 and so 128, and 1.2 gives 306, which is held at 255 so
// it can't spill into the neighbouring channel.
uint32_t tintChannel(double v) { return uint32_t(std::clamp(std::round(v * 255), 0.0, 255.0)); }

}  // namespace

// Has no entry for `like`, so a page that names no labels of its own gets only the subscribe and
// comment actions.
QMap<PageSceneAction, QString> PageItem::defaultLabels() {
  return {{PageSceneAction::subscribe, localized("Abone ol")}, {PageSceneAction::comment, localized("Yorum yaz")}};
}

std::optional<PageItem> PageItem::parse(const QJsonValue& document, const QString& id, const Resolver& resolver,
                                        KitReport& report) {
  // The typed readers write into a copy of the report, handed back at the end.
  return readKitDocument<PageItem>(document, {"page", "the page", 24, 160}, report,
                                   [&](KitObject& root, const KitObject::Head& head) -> std::optional<PageItem> {
    PageItem item;
    fillHead(item, id, head);
    const QString fallbackSymbol = QStringLiteral("macwindow");
    item.symbol = root.text(QStringLiteral("symbol"), false, std::nullopt, 60).value_or(fallbackSymbol);
    // An unknown symbol is only a warning. The fallback replaces it, so the page can still be
    // accepted.
    if (gfx::symbolFile(item.symbol).isEmpty()) {
      KitObject::warning(root.report(), QStringLiteral("symbol"),
                         pageQuoted(item.symbol) + QStringLiteral(" is not a symbol this app knows; ") +
                             pageQuoted(fallbackSymbol) + QStringLiteral(" is used instead"));
      item.symbol = fallbackSymbol;
    }
    // Packs the channels as 0xRRGGBB: red 1, green 0.5 and blue 0 become 0xFF8000. Without a tint
    // the member's default grey stays.
    if (const auto tint = root.color(QStringLiteral("tint"), false))
      item.tint = (tintChannel(tint->r) << 16) | (tintChannel(tint->g) << 8) | tintChannel(tint->b);
    item.source = root.text(QStringLiteral("source"), false,
                            QStringList{QStringLiteral("youtube"), QStringLiteral("x"), QStringLiteral("kick"),
                                        QStringLiteral("twitch"), QStringLiteral("all")},
                            500)
                      .value_or(QStringLiteral("all"));

    // Maps each image name to its file for PageScript::make. Only names that resolved get in, yet
    // the script is still compiled when some did not, so its own problems show up in the same run.
    QHash<QString, QString> images;
    if (const auto names = root.strings(QStringLiteral("images"), std::nullopt, kMaxImages, 64)) {
      for (qsizetype i = 0; i < names->size(); ++i) {
        const QString& image = names->at(i);
        const QString at = QStringLiteral("images[%1]").arg(i);
        if (!isImageFileName(image)) {
          KitObject::error(root.report(), at, QStringLiteral("the name of an image in the package's assets, like \"logo.png\""));
          continue;
        }
        // Recorded before the file is looked up, so `assets` holds every well-formed name the
        // document uses, found or not.
        item.assets.insert(image);
        if (const auto path = resolver ? resolver(image) : std::nullopt)
          images.insert(image, *path);
        else
          KitObject::error(root.report(), at,
                           pageQuoted(image) + QStringLiteral(" is not in this draft's assets. Add it with add_asset first."));
      }
    }

    if (auto script = root.object(QStringLiteral("script"), true)) {
      const auto asset = script->text(QStringLiteral("asset"), true, std::nullopt, 64);
      script->rejectUnknownFields();
      const QString at = QStringLiteral("script.asset");
      if (asset) {
        // Declared ahead of the chain because its conditions fill them in. The order matters: the
        // name is checked first, then recorded in `assets`, then the resolver is tested before it
        // is called, and only text that could be read reaches the compiler.
        std::optional<QString> path, text;
        if (!isScriptFileName(*asset)) {
          KitObject::error(root.report(), at, QStringLiteral("a script name ending in .js, like \"page.js\""));
        } else if (item.assets.insert(*asset), !resolver) {
          KitObject::error(root.report(), at, QStringLiteral("pass draft_id so the script can be read"));
        } else if (path = resolver(*asset), !path || !(text = KitLibrary::readUtf8(*path))) {
          KitObject::error(root.report(), at,
                           pageQuoted(*asset) + QStringLiteral(" is not in the draft; add it with add_script first"));
        } else if (auto made = PageScript::make(*text, images); !made) {
          KitObject::error(root.report(), at,
                           pageQuoted(*asset) + QStringLiteral(" is not a page script:\n") + made.failure().message);
        } else {
          // The one place the drawer is set, so any earlier branch leaves it empty and the final
          // test refuses the page.
          item.drawer = *made;
        }
      }
    }

    QMap<PageSceneAction, QString> labels;
    if (auto object = root.object(QStringLiteral("labels"), false)) {
      for (PageSceneAction action : {PageSceneAction::like, PageSceneAction::subscribe, PageSceneAction::comment}) {
        const auto label = object->text(rawValue(action), false, std::nullopt, 18);
        // A label of spaces alone counts as not given; others are stored without surrounding
        // spaces.
        if (label && !label->trimmed().isEmpty()) labels.insert(action, label->trimmed());
      }
      object->rejectUnknownFields();
    }
    // The defaults are used only when no label was given; they aren't merged in. A document with
    // just a "subscribe" label gets that one entry and no "comment".
    item.labels = labels.isEmpty() ? defaultLabels() : labels;
    root.rejectUnknownFields();

    // Warnings don't stop the page, errors do. The drawer is tested as well, so an accepted item
    // always has a script to draw with.
    if (!root.report().errors().empty() || !item.drawer) return std::nullopt;
    return item;
  });
}

}  // namespace pellavo
