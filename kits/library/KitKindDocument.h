#pragma once
// The shape of a kind's reading and checking of its documents. The items and
// their checks live above this library (each kind's folder, the stand-in
// pictures of the previews; each kind's row of the kit tools makes its own
// pair), so the items travel through the functions without their types:
// the caller that knows the kind takes its own type back out.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

class KitReport;
struct KitPreviews;

// An asset name of a document found as a file; none for a name it does not find.
using KitAssetLookup = std::function<std::optional<QString>(const QString& name)>;

// One value of a kind's own type, or none.
class KitKindItem {
 public:
  KitKindItem() = default;
  template <class Item>
  static KitKindItem of(Item item) {
    KitKindItem held;
    held.held_ = std::make_shared<Item>(std::move(item));
    return held;
  }
  template <class Item>
  static KitKindItem of(std::optional<Item> item) {
    return item ? of(std::move(*item)) : KitKindItem();
  }
  // The value when it is of that type; none otherwise.
  template <class Item>
  Item* as() const {
    const auto* held = std::any_cast<std::shared_ptr<Item>>(&held_);
    return held ? held->get() : nullptr;
  }
  explicit operator bool() const { return held_.has_value(); }

 private:
  std::any held_;
};

// What a check is asked besides the item.
struct KitCheckRequest {
  // A preview tries the settings it is given; the other calls the defaults.
  bool preview = false;
  QJsonObject settings;
  // A frame's cost already measured by the caller; unset, a kind that
  // judges its cost measures it itself.
  std::optional<double> frameCost;
  // What the checks draw the stand-ins with (kits/previews): their trackers,
  // sample chat and trial settings; none, the checks run with none of them.
  const KitPreviews* previews = nullptr;
};

// The functions of one kind's documents.
struct KitKindDocument {
  // The document read into the kind's item under `id`, its asset names found
  // through `assets` (none: no name is found). The report says what is wrong;
  // a document with errors may still give back what could be read, so the
  // item is valid only when the report is.
  using Read = std::function<KitKindItem(const QJsonValue& document, const QString& id, const KitAssetLookup* assets,
                                         const std::shared_ptr<KitReport>& report)>;
  // The kind's check of an item it read, run against the stand-in pictures:
  // what it finds goes into the report; what it measured comes back as the
  // kind's own findings (none for a kind whose reading is its whole check).
  using Check = std::function<KitKindItem(const KitKindItem& item, const KitCheckRequest& request, KitReport& report)>;

  Read read;
  Check check;
};

}  // namespace pellavo
