#pragma once
// The opening every kind's reader shares: a document that is not a JSON
// object is refused, else its object and its head (KitObject::readHead).

#include "kits/validation/KitReport.h"

#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace pellavo {

// How a kind's documents open: the "type" they name, what a refusal calls the
// document ("the chat look") and how long its name and note may be.
struct KitHeadRule {
  const char* type;
  const char* what;
  qsizetype nameLength;
  qsizetype noteLength;
};

struct KitOpenedDocument {
  KitObject doc;
  KitObject::Head head;
};

// The item's id and the head's title and note, for items that name them so.
template <class Item>
void fillHead(Item& item, const QString& id, const KitObject::Head& head) {
  item.id = id;
  item.title = head.title;
  item.note = head.note;
}

// The document refused into `report` with nothing else read when it is not a
// JSON object; else its object, whose findings go to `report`, and its head.
std::optional<KitOpenedDocument> openKitDocument(const QJsonValue& document, const KitHeadRule& rule,
                                                 std::shared_ptr<KitReport> report);

// A reader that works on a copy of the caller's `report` and hands the
// findings back once `read(doc, head)` has given its item or none; a refusal
// goes to `report` as well.
template <class Item, class Read>
std::optional<Item> readKitDocument(const QJsonValue& document, const KitHeadRule& rule, KitReport& report,
                                    Read read) {
  const auto shared = std::make_shared<KitReport>(report);
  std::optional<Item> item;
  if (std::optional<KitOpenedDocument> opened = openKitDocument(document, rule, shared))
    item = read(opened->doc, std::as_const(opened->head));
  report = *shared;
  return item;
}

}  // namespace pellavo
