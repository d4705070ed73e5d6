#pragma once
// What the editor's library lists of the installed kits: the moments, looks,
// lenses, transitions and page views of their libraries, in each library's
// order. The studio fills the lists in when it starts; until then (and in
// the command-line modes that never do) every list is empty.

#include "support/UnsetNames.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

struct EditorKitItem {
  QString id;
  QString title;
  QString symbol;                  // moments, lenses and pages
  uint32_t tint = 0x9AA0A6;        // pages: 0xRRGGBB
  std::optional<double> duration;  // transitions: their own length
  bool operator==(const EditorKitItem&) const = default;
};

struct EditorKitItems {
  using List = std::function<std::vector<EditorKitItem>()>;
  List moments, looks, lenses, transitions, pages;

  static std::vector<EditorKitItem> read(const List& list) { return list ? list() : std::vector<EditorKitItem>{}; }
  // The lists still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"moments", bool(moments)},
                       {"looks", bool(looks)},
                       {"lenses", bool(lenses)},
                       {"transitions", bool(transitions)},
                       {"pages", bool(pages)}});
  }
};

}  // namespace pellavo
