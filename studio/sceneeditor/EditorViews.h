#pragma once
// The views of other subsystems that the scene editor shows: the screen
// picker and a screen layer's cards, a lens's settings card, the 3D
// picker, a kind's own layer editor and the scene's background editor. What
// the editor's operations use of those subsystems is the engine's
// EditorServices; the widgets are here. Each has a null form that offers
// nothing; the wiring fills in the real ones at start-up in the studio's
// (SceneEditorServices, a member of StudioModels), and tests fake them.

#include "engine/model/Background.h"
#include "engine/sceneedits/EditorServices.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QUuid;
class QWidget;

namespace pellavo {

class Switcher;

// The screen capture's views.
class ScreenViews {
 public:
  virtual ~ScreenViews() = default;
  // Opens the screen picker over `parent`; `onPick` receives the picked
  // source, not yet added. The null form offers nothing to pick.
  virtual void pick(QWidget* /*parent*/, std::function<void(const ScreenSource&)> /*onPick*/) {}
  // The inspector's cards for a layer that shows `sourceID` (the studio's own
  // windows, the secret guard); null when there are none.
  virtual QWidget* cards(const QString& /*sourceID*/, QWidget* /*parent*/) { return nullptr; }
};

// The installed lenses' settings cards.
class LensCards {
 public:
  virtual ~LensCards() = default;
  // The compact settings card of an installed lens, its colours offering the
  // scene colours of `sw`; null when there is none.
  virtual QWidget* settingsCard(const QString& /*lensID*/, Switcher* /*sw*/, QWidget* /*parent*/) { return nullptr; }
  // The snapshot harness's demonstration card ("lenssettings"); null without one.
  virtual QWidget* settingsDemo(Switcher* /*sw*/, QWidget* /*parent*/) { return nullptr; }
};

struct EditorViews {
  // The null form, named so that `unset` can tell it from the studio's.
  static QWidget* noThreePicker(std::function<void(const InteractionItem&)>) { return nullptr; }

  std::shared_ptr<ScreenViews> screens = std::make_shared<ScreenViews>();
  std::shared_ptr<LensCards> lenses = std::make_shared<LensCards>();
  // The 3D picker, handing the chosen item to `pick`; null until the studio has one.
  std::function<QWidget*(std::function<void(const InteractionItem&)> pick)> threePicker = &noThreePicker;
  // A kind's own editor (chat, captions, 3D) for the layer with that id in the
  // edited scene, shown as the layer's content; null when the kind has none.
  std::function<QWidget*(Switcher& sw, const QUuid& layerID, QWidget* parent)> layerPanel;
  // The scene inspector's background editor over the background of the scene
  // `sw` edits; `refresh` reads it again after a change made elsewhere.
  struct BackgroundSection {
    QWidget* view = nullptr;
    std::function<void()> refresh;
  };
  std::function<BackgroundSection(Switcher& sw, std::function<Background()> get,
                                  std::function<void(const Background&)> set)>
      backgroundEditor;

  // The members still at their null forms, for the start-up wiring check.
  QStringList unset() const;
};

}  // namespace pellavo
