#pragma once
// The kit store joined to the studio: the start task's hand-over and store
// test, the video editor's effects library, and the kit lists that name a
// store kit's creator. Main thread.

#include "store/client/StoreWire.h"
#include "support/UnsetNames.h"

#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace pellavo {

class KitLibrary;
class MomentCenter;
class MomentLibrary;
class ReviewCenter;
class StoreCenter;
class StudioModels;

// With the maker's account service: the start task's hand-over and store
// test, and the editor's effects library over the store's lists. Without it
// nothing reaches the service. Previews hold still while `models.live` streams.
void wireStore(StudioModels& models);
// Always: removals of kit items in the studio release the store packages
// nothing uses any more, with or without the account service.
void wireStoreRemoval(StudioModels& models);
// Always: the moment lists of `moments` name the creators the installed store kits of `store` record
// for the moments of `library`.
void wireStoreCreators(StoreCenter& store, MomentCenter& moments, const MomentLibrary& library);
// The creator an installed store kit records, for a kit item's origin
// package ("store." + item id); none for other origins.
std::optional<store::Creator> storeCreatorOf(StoreCenter& store, const QString& origin);
// The store section: the store's pages and the user's drafts, opening on the
// page another pane asked for (the models' marketRoute) when it shows;
// over the models' account; its account button opens the models' review queue; its drafts
// are the kit library's.
void registerStorePage(StudioModels& models);
// What the store section reaches beyond the store, filled by the agent wiring
// (StudioModels::Held holds it).
struct StorePageLinks {
  // The agent chat panel of the drafts page's chat column; null: an empty column.
  std::function<QWidget*(QWidget* parent)> chatPanel;

  QStringList unset() const { return unsetNames({{"chatPanel", bool(chatPanel)}}); }
};
// The store seams still empty, for the start-up wiring check.
QStringList storeSeamsUnset(const StoreCenter& store);

}  // namespace pellavo
