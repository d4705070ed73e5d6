#pragma once
// What the editor's frame renderer asks of subsystems that install
// themselves later (kit transitions, page view, burned-in caption drawing,
// moment replay). Each is absent until its owner sets it; an absent service
// leaves its piece out of the frame, as a missing picture would. The studio's
// are one of its models, filled by the editor's wiring; a renderer reads the
// ones its snapshot carries (its document's libraries' own).

#include "support/UnsetNames.h"
#include "editor/model/EditorEdit.h"
#include "editor/render/EditorRuns.h"
#include "kits/moments/Moment.h"
#include "platform/picture/Picture.h"
#include "engine/compositor/CompositorState.h"
#include "editor/document/EditorSnapshot.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

struct RendererServices;

struct EditorRendererServices {
  // What its scene renderers draw layers with (chat, captions, mattes, lenses, looks, kit
  // backgrounds, live data); absent, only the layers that need no other subsystem are drawn.
  const RendererServices* scenes = nullptr;

  // A kit transition's compiled kernel and the values it runs with.
  struct KitTransitionPieces {
    std::shared_ptr<const KitTransition> shader;
    std::array<float, 4> p{0, 0, 0, 0};
    std::vector<std::optional<KitPastTrack>> past;
    std::vector<float> settings;
    std::optional<KitTextValue> text;
  };
  std::function<std::optional<KitTransitionPieces>(const QString& id)> transition;

  // Draws one caption phrase at a source time over a W x H frame; none when
  // nothing is said then.
  class CaptionDrawer {
   public:
    virtual ~CaptionDrawer() = default;
    virtual std::optional<Picture> drawPhrase(double time, double width, double height) = 0;
  };
  std::function<std::unique_ptr<CaptionDrawer>(const std::vector<SilenceCut::Span>& words,
                                               const std::optional<QString>& language,
                                               const EditorEdit::CaptionStyle& style)>
      captions;

  // A page view segment drawn around the program picture; the page id is the
  // title item's `page`. Absent, or answering none, draws nothing.
  std::function<std::optional<Picture>(const Picture& program, const EditorEdit::TitleItem& item, double ds, double de,
                                       double time, double width, double height, double editClock)>
      page;

  // The installed moment of an id, for replaying the edit's moments; absent,
  // moments are not drawn.
  std::function<std::optional<Moment>(const QString& id)> moment;

  // The interaction and 3D runs a take recorded, replayed; absent, none are drawn.
  EditorRuns::Factory runs;

  // The services of a snapshot made outside the studio (tests, benches): all absent.
  static const EditorRendererServices& none();
  // The ones `snap` carries, else none.
  static const EditorRendererServices& of(const EditorSnapshot& snap) { return snap.renderer ? *snap.renderer : none(); }
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"scenes", scenes != nullptr},
                       {"transition", bool(transition)},
                       {"captions", bool(captions)},
                       {"page", bool(page)},
                       {"moment", bool(moment)},
                       {"runs", bool(runs)}});
  }
};

}  // namespace pellavo
