/*
 * Opens a kit document by checking that it is a JSON object, wrapping it and reading its head.
 */
#include "kits/validation/KitDocumentHead.h"

namespace pellavo {

std::optional<KitOpenedDocument> openKitDocument(const QJsonValue& document, const KitHeadRule& rule,
                                                 std::shared_ptr<KitReport> report) {
  if (!document.isObject()) {
    KitObject::error(*report, QString(),
                     QString::fromUtf8(rule.what) + QStringLiteral(" must be a JSON object"));
    return std::nullopt;
  }
  // The move leaves `report` empty, so later findings must go through opened.doc.
  KitOpenedDocument opened{KitObject(document.toObject(), QString(), std::move(report)), {}};
  opened.head = opened.doc.readHead(QString::fromUtf8(rule.type), rule.nameLength, rule.noteLength);
  return opened;
}

}  // namespace pellavo
