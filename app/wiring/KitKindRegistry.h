#pragma once
// The studio's registration of the kit kinds: one row per kind, naming its
// data row (the kind's package folder, index file and texts, made in the
// kind's own folder) and everything else the kind is joined by: its tools
// with its documents' reading and check, its library behind the kit
// library's port and its store previews. The wiring makes the kinds the kit
// library, the store and the tool server walk, the kit library's ports, the
// previews' kinds and the tool server's kinds from these rows and from
// nothing else. Main thread.

#include "app/wiring/KitLibraryWiring.h"
#include "kits/library/KitKindPreview.h"
#include "kits/library/KitLibraryServices.h"

#include <vector>

namespace pellavo {

struct KindTools;

// What a row joins its kind to.
struct KitKindLinks {
  const KitLibraryServices& services;  // the kit library's, whose sweep a removal ends with
  const KitPortLibraries& libraries;
  MomentCenter& moments;               // whose revision a removal raises where the kind's row says so
  StoreCenter& store;                  // which takes pages and interactions off the air as they leave
  MomentEngine::Engine& momentEngine;  // which draws the moments' previews
  const KitPreviews& previews;         // which the kinds' previews draw with
};

struct KitKindRegistration {
  KitKind (*kind)();  // its data row
  // Its validate, preview and save tools, their catalogue entries and its documents' reading and check.
  KindTools (*tools)();
  KitLibraryServices::Port (*port)(const KitKindLinks& links);
  KitPreviewKind (*previews)(const KitKindLinks& links);
};

// One row per kind, in the order removal, pruning and the tool catalogue walk them.
std::vector<KitKindRegistration> kitKindRegistry();
// The data rows of `rows` (the studio's registration unless a test hands
// its own), in their order: the kinds the kit library, the store and the
// review serve.
KitKinds registeredKitKinds(const std::vector<KitKindRegistration>& rows = kitKindRegistry());
// The tool server's kinds: the scene's, then each row's tools.
std::vector<KindTools> kitKindToolRows(const std::vector<KitKindRegistration>& rows = kitKindRegistry());

}  // namespace pellavo
