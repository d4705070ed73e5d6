/*
 * Holds the table that joins the kit kinds to the studio, and derives lists from it. A row is four
 * function pointers: the kind's data, its tools, a maker for its library port and a maker for its
 * previews. Nothing touches a library until a port maker is called with the links; the resulting
 * port then keeps references to the library, the services and the moment centre. Most kinds share
 * one port template, moments have their own, and pages and interactions swap in the store's
 * removal. The two functions at the end walk the rows and keep their order.
 */
#include "app/wiring/KitKindRegistry.h"

#include "agent/toolserver/kinds/AlertTools.h"
#include "agent/toolserver/kinds/BackgroundTools.h"
#include "agent/toolserver/kinds/ChatTools.h"
#include "agent/toolserver/kinds/InteractionTools.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "agent/toolserver/kinds/LensTools.h"
#include "agent/toolserver/kinds/LookTools.h"
#include "agent/toolserver/kinds/MomentTools.h"
#include "agent/toolserver/kinds/PageTools.h"
#include "agent/toolserver/kinds/SceneTools.h"
#include "agent/toolserver/kinds/TransitionTools.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/lens/LensLibrary.h"
#include "kits/moments/MomentKind.h"
#include "kits/looks/LookLibrary.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "kits/page/PageLibrary.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitSheets.h"
#include "kits/previews/TransitionSheets.h"
#include "kits/transition/TransitionLibrary.h"
#include "live/pageview/PromoPages.h"
#include "onair/kitpreviews/KitChatPreview.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "store/client/StoreCenter.h"
#include "support/LogLine.h"

namespace pellavo {

namespace {

using Port = KitLibraryServices::Port;
using Installed = KitLibraryServices::Installed;

// What every removal ends with once its library let the entry go.
// `raise`: the moment centre whose revision the removal raises, if any.
void afterRemoval(const KitLibraryServices& services, const KitLibraryEntry& removed, const char* logPrefix,
                  MomentCenter* raise) {
  // Looked up at removal time, not when the port was made, because the kit library's wiring fills
  // this callback after the ports exist. An unset callback is skipped.
  if (const auto& sweep = services.sweepUnused) sweep(removed);
  if (raise) raise->raiseRevision();
  logLine(QString::fromUtf8(logPrefix) + removed.id);
}

// The general case takes the item's own title. The overloads below win for lens items and
// installed interactions, whose title sits one level deeper, in `lens` or `item`.
template <class Item>
QString installedTitle(const Item& item) {
  return item.title;
}
QString installedTitle(const KitLensItem& item) { return item.lens.title; }
QString installedTitle(const interaction::InstalledInteraction& installed) { return installed.item.title; }

// Every kit item library but the moments one (whose removal the moment
// centre does) is reached the same way, its removal logged and the revision
// raised as its kind's row says.
template <class Library>
Port templatePort(const KitLibraryServices& services, Library& library, const KitKind& kind, MomentCenter& moments) {
  // Both values are taken out of `kind` now: the registry passes a temporary, so a closure that
  // kept a reference to `kind` would dangle once the port is returned.
  const char* logPrefix = kind.removedLine;
  MomentCenter* raise = kind.removalRaisesRevision ? &moments : nullptr;
  Port port;
  port.entries = [&library] { return library.entries(); };
  port.install = [&library](const KitLibraryEntry& entry, bool save) -> std::optional<Installed> {
    const auto item = library.install(entry, save);
    // An empty result from the library is passed on as "not installed". The shader and events stay
    // empty here, since just the moments' port fills them.
    if (!item) return std::nullopt;
    return Installed{entry.id, installedTitle(*item), nullptr, {}};
  };
  // `services` is held by reference, so it must outlive the port and its callbacks may be set
  // later.
  port.remove = [&services, &library, logPrefix, raise](const QString& id) {
    // An id the library does not know gives false, with no sweep, no log line and no raised
    // revision.
    const auto removed = library.remove(id);
    if (removed) afterRemoval(services, removed->entry, logPrefix, raise);
    return removed.has_value();
  };
  return port;
}

// Unlike the template, this installs with the moment's shader and events in the result, and
// removes through the moment centre instead of the library.
Port momentPort(MomentLibrary& library, MomentCenter& moments) {
  Port port;
  port.entries = [&library] { return library.entries(); };
  port.install = [&library](const KitLibraryEntry& entry, bool save) -> std::optional<Installed> {
    const auto moment = library.install(entry, save);
    if (!moment) return std::nullopt;
    return Installed{moment->id, moment->title, moment->shader, moment->events};
  };
  port.remove = [&library, &moments](const QString& id) {
    // Asked before the removal, because afterwards the entry would be gone and the answer would be
    // false even for a moment that was there.
    const bool held = library.entry(id).has_value();
    moments.remove(id);  // it logs and saves itself
    return held;
  };
  return port;
}

}  // namespace

// Builds the rows afresh at each call. The lambdas capture nothing, which lets them convert to the
// plain function pointers a row holds; what they need arrives through the links. A new kind needs
// its row here to get a port, previews and tools.
std::vector<KitKindRegistration> kitKindRegistry() {
  using L = const KitKindLinks&;
  // Pages and interactions leave through the store, which takes a page off
  // the air and ends the interaction's runs before their library lets them go.
  return {
      {&momentKitKind, &momentKindTools, [](L l) { return momentPort(l.libraries.moments, l.moments); },
       [](L l) { return momentPreviews(l.momentEngine, l.previews); }},
      {&transitionKitKind, &transitionKindTools,
       [](L l) { return templatePort(l.services, l.libraries.transitions, transitionKitKind(), l.moments); },
       [](L l) { return transitionPreviews(l.previews); }},
      {&lookKitKind, &lookKindTools,
       [](L l) { return templatePort(l.services, l.libraries.looks, lookKitKind(), l.moments); },
       [](L l) { return KitSheets::lookPreviews(l.previews); }},
      {&lensKitKind, &lensKindTools,
       [](L l) { return templatePort(l.services, l.libraries.lenses, lensKitKind(), l.moments); },
       [](L l) { return KitSheets::lensPreviews(l.previews); }},
      {&backgroundKitKind, &backgroundKindTools,
       [](L l) { return templatePort(l.services, l.libraries.backgrounds, backgroundKitKind(), l.moments); },
       [](L l) { return KitSheets::backgroundPreviews(l.previews); }},
      {&pageKitKind, &pageKindTools,
       [](L l) {
         // The template's listing and install are kept and its removal is replaced, so a page
         // removed through this port does not pass through `afterRemoval` here. The capture binds
         // to the store itself and not to the links, which are a local of the caller and gone by
         // the time a removal happens.
         Port port = templatePort(l.services, l.libraries.pages, pageKitKind(), l.moments);
         port.remove = [&store = l.store](const QString& id) { return store.removePage(id); };
         return port;
       },
       [](L l) { return pagePreviews(l.previews); }},
      {&interactionKitKind, &interactionKindTools,
       [](L l) {
         // Same replacement as for pages: the answer is whatever the store's removal returns.
         Port port = templatePort(l.services, l.libraries.interactions, interactionKitKind(), l.moments);
         port.remove = [&store = l.store](const QString& id) { return store.removeInteraction(id); };
         return port;
       },
       [](L l) { return KitSheets::interactionPreviews(l.previews); }},
      {&chatLookKitKind, &chatKindTools,
       [](L l) { return templatePort(l.services, l.libraries.chatLooks, chatLookKitKind(), l.moments); },
       [](L l) { return chatLookPreviews(l.previews); }},
      {&alertKitKind, &alertKindTools,
       [](L l) { return templatePort(l.services, l.libraries.alertLooks, alertKitKind(), l.moments); },
       [](L l) { return alertPreviews(l.previews); }},
  };
}

// Calls the data function of each row in turn, so the kinds come out in row order.
KitKinds registeredKitKinds(const std::vector<KitKindRegistration>& rows) {
  std::vector<KitKind> kinds;
  for (const KitKindRegistration& registered : rows) kinds.push_back(registered.kind());
  return KitKinds(std::move(kinds));
}

// The scene's tools go first because scenes have no row in the registry. The nine rows of the
// studio's registration therefore give ten entries.
std::vector<KindTools> kitKindToolRows(const std::vector<KitKindRegistration>& rows) {
  std::vector<KindTools> tools{sceneKindTools()};
  for (const KitKindRegistration& kind : rows) tools.push_back(kind.tools());
  return tools;
}

}  // namespace pellavo
