#pragma once
// The one place where a kind word, a category id or a front-page section
// becomes text or a symbol.

#include "store/client/StoreCenter.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

// Title case, for rows and the item page; "Paket" for an unknown word.
QString storeKindLabel(const QString& kind);
// Sentence case, for a package's items; "Sahne" for an unknown word.
QString sceneKindTitle(const QString& type);
// "2 an · 1 sahne"; empty for no items.
QString itemKindSummary(const std::vector<StoreCenter::Item>& items);
// What the package holds, counted by `kinds` in their order, scenes (and any other type) first.
QString packageContentsSummary(const KitLibrary::Package& package, const KitKinds& kinds);
QString categoryDescription(const std::optional<QString>& kind);
QString categorySymbol(const QString& categoryId);

struct StoreHomeSection {
  QString title;
  std::optional<QString> note;
  std::vector<StoreCenter::Item> items;
};
// "trending", "new", "topRated", "editors" or a collection id of the front page.
StoreHomeSection storeHomeSection(const StoreCenter& shop, const QString& key);

}  // namespace pellavo
