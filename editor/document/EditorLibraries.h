#pragma once
// What the editor asks of the moment, look, lens and transition libraries:
// a title, a symbol, and for moments their length and hold; of the page
// kits, the kit itself; the installed animated backgrounds, listed. Until
// those libraries install their answers every
// question answers none, and the editor falls back to the id as title,
// "sparkles" and a length of 1. The studio's are one of its models, filled
// by the editor's wiring; a document reads the ones it was opened with.

#include "onair/moments/MomentRecords.h"
#include "support/UnsetNames.h"
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class Defaults;
class ItemSettings;
struct Moment;
struct EditorRendererServices;
struct PageItem;

struct EditorLibraries {
  struct Hold {
    double attack = 0;
    double release = 0;
  };
  struct Facts {
    QString title;
    QString symbol;
    double duration = 0;      // moments: the length of one firing
    std::optional<Hold> hold; // moments that are held
    std::optional<QString> voice;
    std::optional<QString> sound;
  };
  using Lookup = std::function<std::optional<Facts>(const QString& id)>;
  Lookup moment, look, lens, transition;
  std::function<std::shared_ptr<const PageItem>(const QString& id)> page;
  // The installed moment itself, whose sound and kit settings the inspector offers.
  std::function<std::optional<Moment>(const QString& id)> momentKit;
  struct BackgroundKit {
    QString id;
    QString title;
    std::optional<QString> documentPath;
  };
  // In the library's order.
  std::function<std::vector<BackgroundKit>()> backgrounds;
  // The moment configuration of the studio now, for an edit of a take that
  // recorded none.
  std::function<MomentEngine::Config()> momentConfig;
  // What the document's renderers draw with; it outlives the document and
  // rides along in every snapshot. None: the kit pieces are left out.
  const EditorRendererServices* renderer = nullptr;
  // The user's values of kit items, where the inspector's sound switch of a
  // moment writes; it outlives the document. None: no sound switch is offered.
  ItemSettings* itemSettings = nullptr;
  // The user's settings, where the view switches (skimming) are kept; it
  // outlives the document. The models hand theirs when they make the
  // libraries. None: a switch lasts for the document.
  Defaults* defaults = nullptr;

  // The answers of a document opened outside the studio (tests, benches): none to every question.
  static const EditorLibraries& none();
  std::optional<Facts> momentFacts(const QString& id) const { return moment ? moment(id) : std::nullopt; }
  std::shared_ptr<const PageItem> pageKit(const QString& id) const { return page ? page(id) : nullptr; }

  // The story length of a moment item of `id` with its own `length`.
  double momentLength(const QString& id, std::optional<double> length) const;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"moment", bool(moment)},
                       {"look", bool(look)},
                       {"lens", bool(lens)},
                       {"transition", bool(transition)},
                       {"page", bool(page)},
                       {"momentKit", bool(momentKit)},
                       {"backgrounds", bool(backgrounds)},
                       {"momentConfig", bool(momentConfig)},
                       {"renderer", renderer != nullptr},
                       {"itemSettings", itemSettings != nullptr}});
  }
};

}  // namespace pellavo
