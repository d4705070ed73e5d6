#pragma once
// The plain value of one studio scene: background, layers in drawing order
// (first at the bottom), named groups and, for kit scenes, where it came from.
// Queries and edits below change the value they are called on and touch
// nothing else; the caller hands the result to the switcher.

#include "engine/model/Background.h"
#include "engine/model/Layer.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>
#include <vector>

namespace pellavo {

struct LayerGroup {
  QUuid id;
  QString name;
  bool visible = true;  // a hidden group hides all its layers
  bool locked = false;  // a locked group locks all its layers
  bool operator==(const LayerGroup&) const = default;
};

// Where a scene installed from a kit package came from.
struct SceneOrigin {
  QString package;
  QString version;
  QString item;
  QString revision;
  bool operator==(const SceneOrigin&) const = default;
};

// A selection: ids of layers or of groups (a group stands for all its layers).
using Selection = QSet<QUuid>;

struct StudioScene {
  QUuid id;
  QString name;
  Background background;
  std::vector<Layer> layers;  // drawing order; panels show it reversed
  std::vector<LayerGroup> groups;
  std::optional<SceneOrigin> origin;

  // Defined in the library: copies and comparisons of a whole scene are
  // compiled once, not in each of the many files that hold one.
  StudioScene() noexcept;
  StudioScene(const StudioScene&);
  StudioScene(StudioScene&&) noexcept;
  StudioScene& operator=(const StudioScene&);
  StudioScene& operator=(StudioScene&&) noexcept;
  ~StudioScene();

  bool operator==(const StudioScene&) const;

  // The scene that stands for one camera: its id is made from the source identifier.
  static StudioScene builtInScene(const QString& sourceID, const QString& name);
  // Gives one layer a picture shape (width over height in pixels), keeping its centre.
  void setLayerAspect(const QUuid& layerID, double aspect);

  // --- Queries. A group id that names no group counts as no group.
  bool isLayerShown(const Layer& layer) const;
  bool isLayerLocked(const Layer& layer) const;
  const Layer* layerWithID(const QUuid& id) const;
  Layer* layerWithID(const QUuid& id);
  const LayerGroup* groupWithID(const std::optional<QUuid>& id) const;
  std::vector<Layer> layersInGroup(const QUuid& groupID) const;
  // Layer ids the selection stands for, in scene order, each once.
  std::vector<QUuid> selectedLayerIDs(const Selection& selection) const;
  // The smallest box holding the frames of the layers with these ids; none when no layer has one.
  std::optional<NRect> boundsOfLayers(const std::vector<QUuid>& ids) const;

  // --- Grouping and layer editing.
  // Restores the group rules: groups name existing groups, no group is empty,
  // each group's layers stand together. Returns whether anything changed.
  bool tidyGroups();
  std::optional<QUuid> groupLayers(const Selection& selection);
  std::vector<QUuid> ungroup(const QUuid& groupID);
  void removeFromGroups(const QSet<QUuid>& layerIDs);
  bool removeLayers(const Selection& selection, bool includeLocked);
  QSet<QUuid> pasteLayers(const std::vector<Layer>& layers, const std::vector<LayerGroup>& groups, bool duplicate);
  QSet<QUuid> duplicateLayers(const Selection& selection);

  // --- Stacking, alignment and scaling.
  // What a move does to the moved layers' group.
  struct Membership {
    struct Set {
      std::optional<QUuid> group;  // none: the layers leave their groups
      bool operator==(const Set&) const = default;
    };
    struct Keep {
      bool operator==(const Keep&) const = default;
    };
    std::variant<Set, Keep> value;
    bool operator==(const Membership&) const = default;
  };
  enum class Align { left, hCenter, right, top, vCenter, bottom };
  // A layer's frame and, for text and clock layers, its text size when a scaling gesture began.
  struct ScaleStart {
    NRect frame;
    std::optional<double> size;
    bool operator==(const ScaleStart&) const = default;
  };

  // Moves the layers as one block directly above `before` (named in top-first
  // order); without a found anchor to the very bottom.
  void moveLayers(const std::vector<QUuid>& ids, const std::optional<QUuid>& before, const Membership& membership);
  void moveToFrontOrBack(const Selection& selection, bool front);
  std::vector<QUuid> alignUnit(const QUuid& id) const;
  void alignLayers(const Selection& selection, Align edge);
  void scaleLayers(const QHash<QUuid, ScaleStart>& starts, const NRect& from, const NRect& to);
};

// The same UUID from the same text on every machine. Known property: it is
// not collision-free ("abcdefa" and "abcdefq" share one), and stored scenes
// depend on the rule, so lookups by it must disambiguate.
QUuid stableUUID(const QString& name);

// The canonical text form of an id: 36 characters, upper-case hexadecimal.
QString uuidText(const QUuid& id);

}  // namespace pellavo
