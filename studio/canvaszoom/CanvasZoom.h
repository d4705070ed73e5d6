#pragma once
// Zoom and pan of the editor canvas by keys, wheel and pinch. The view state
// lives on the Switcher; this is the event handling and zoom to selection.
// Everything runs on the main thread.

#include "engine/model/StudioScene.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QEvent;
class QWidget;

namespace pellavo {

class Switcher;

class CanvasZoom : public QObject {
  Q_OBJECT
 public:
  // Installs the application-wide event handling once per process; later
  // calls do nothing while the switcher it serves lives. It stays for the
  // life of the process.
  static void install(Switcher& sw);
  // Whether the event was used (and is then swallowed). Key releases of the
  // space bar end space panning; wheel and pinch events count only in an
  // editor window, inside the canvas area, while the editor is open.
  static bool handleEvent(QObject* receiver, QEvent* event, Switcher& sw);
  static void endSpacePanning(Switcher& sw);
  // Frames the selected layers of the edited scene (animated); resets the
  // view when there is nothing to frame.
  static void zoomToSelection(Switcher& sw);

  // The union of the frames of the scene's layers with these ids, in canvas
  // units; none when no layer matches.
  static std::optional<NRect> layersWithIDs(const StudioScene& scene, const QSet<QUuid>& ids);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit CanvasZoom(Switcher& sw);
  QPointer<Switcher> sw_;
};

}  // namespace pellavo
