#pragma once
// The one model behind the floating live window: whether it is open, the
// panel, the setting that opens it by itself when a stream goes live, and
// the watch on the go-live engine's phase that does so. Main thread only.

#include "live/desk/LiveWidgetPanel.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

class AudioCenter;
class Defaults;
class LiveCenter;
class Switcher;

class LiveWidget : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool autoOpen READ autoOpen WRITE setAutoOpen NOTIFY autoOpenChanged)
  Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
 public:
  // Builds the window's panel for a switcher (the studio's own by default).
  using PanelMaker = std::function<LiveWidgetPanel*(Switcher& sw)>;

  // The studio's is made by its wiring over the go-live model and the mix.
  LiveWidget(Defaults& defaults, LiveCenter& center, AudioCenter& audio, PanelMaker makePanel = {},
             QObject* parent = nullptr);
  ~LiveWidget() override;

  bool autoOpen() const { return auto_; }
  // Writes the user default on every assignment; signals only a change.
  void setAutoOpen(bool on);
  bool isOpen() const { return isOpen_; }
  bool openedByLive() const { return openedByLive_; }
  bool watching() const { return watching_; }
  LiveWidgetPanel* panel() const { return panel_; }

  void open();
  void close();
  // The main window's content came on screen: the studio, and the phase watch once.
  void handOver(Switcher& sw);
  // Follows the engine's phase (the watch calls it).
  void sync();
  // Brings the studio's main window forward.
  std::function<void()> showStudio;
  // The desktop areas the studio's screen captures share now, which the
  // window opens clear of; unset: none.
  std::function<std::vector<QRect>()> capturedAreas;
  // The main window and its side rail on the desktop, which the window opens
  // clear of; unset or none (the main window hidden): only the captures count.
  std::function<std::optional<LiveWidgetPanel::Studio>()> studioFrame;

 signals:
  void autoOpenChanged();
  void isOpenChanged();

 private:
  void setOpen(bool open);

  Defaults& defaults_;
  LiveCenter& center_;
  AudioCenter& audio_;
  PanelMaker makePanel_;
  bool auto_ = true;
  bool isOpen_ = false;
  bool openedByLive_ = false;
  bool watching_ = false;
  QPointer<Switcher> sw_;
  QPointer<LiveWidgetPanel> panel_;
};

}  // namespace pellavo
