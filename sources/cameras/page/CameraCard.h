#pragma once
// One cell of the cameras page: the camera's live picture (or a placeholder
// while none arrives), its name and status, its on/off switch, the format
// menu and state chips, an expandable set-up guide, hover actions on the
// picture and a context menu. Every action is a camera operation of the page.

#include "support/UnsetNames.h"
#include "studio/widgets/CardSurface.h"
#include "engine/switcher/CameraInfo.h"

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;

namespace pellavo {

class CameraSetupInlineGuide;
class CameraStatusChips;
class CardAction;
class FormatMenu;
class FrameView;
class OnAirPill;
class StagePinButton;
class Switcher;

namespace camerapage {
class Picture;
class MiniSwitch;
class GuideButton;
}  // namespace camerapage

class CameraFormatNotices;
class Defaults;
class WiFiNetworks;

// What the page's cards need from outside the camera list.
struct CameraPageServices {
  // The address the open guide shows; none gives the placeholder.
  std::function<std::optional<QString>()> localAddress;
  // The ingest key of a source name, for the guide's push address.
  std::function<QString(const QString&)> streamKey;
  Defaults* defaults = nullptr;      // the format choices and the saved Wi-Fi networks' names; required
  WiFiNetworks* networks = nullptr;  // the Wi-Fi sheet's saved networks; null: those of `defaults`
  // Where a format chosen on a card is announced to the open cameras; every card needs it.
  CameraFormatNotices* formatNotices = nullptr;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"localAddress", bool(localAddress)},
                       {"streamKey", bool(streamKey)},
                       {"defaults", defaults != nullptr},
                       {"formatNotices", formatNotices != nullptr}});
  }
};

class CameraCard : public CardSurface {
  Q_OBJECT
 public:
  CameraCard(Switcher& sw, const CameraInfo& cam, CameraPageServices hooks, QWidget* parent = nullptr);
  ~CameraCard() override;

  const CameraInfo& camera() const { return cam_; }
  void setCamera(const CameraInfo& cam);
  bool guideOpen() const { return guideOpen_; }
  void setGuideOpen(bool open);
  bool hovered() const { return hover_; }
  void setHovered(bool hover);
  // Re-reads the switcher (on-air, stage, on/off) and shows it.
  void refresh();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  // The context menu as right-clicking builds it, owned by `parent`.
  QMenu* buildContextMenu(QWidget* parent);
  void openWiFiSheet();

  // For tests and snapshots.
  QString statusText() const;
  // The live picture is on the card (not the placeholder, not an empty monitor).
  bool showsPicture() const;
  QColor dotColour() const;
  bool bringShown() const;
  bool makeSceneShown() const;
  bool pinShown() const;
  bool formatMenuShown() const;
  bool wifiActionShown() const;
  bool switchOn() const;
  bool switchEnabled() const;
  QString switchHelp() const;
  QString guideButtonText() const;
  CameraSetupInlineGuide* guide() const { return guide_; }
  FormatMenu* formatMenu() const { return format_; }

 signals:
  void toggleGuideRequested(const QString& id);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool wifiCondition() const;
  void layOutPicture();
  Switcher& sw_;
  CameraInfo cam_;
  CameraPageServices hooks_;
  std::unique_ptr<WiFiNetworks> ownNetworks_;  // the Wi-Fi sheet's, over the settings, when none is handed in
  bool guideOpen_ = false;
  bool hover_ = false;

  QWidget* content_ = nullptr;
  camerapage::Picture* picture_ = nullptr;
  FrameView* frame_ = nullptr;
  QWidget* shade_ = nullptr;
  OnAirPill* onAir_ = nullptr;
  StagePinButton* pin_ = nullptr;
  CardAction* bring_ = nullptr;
  CardAction* make_ = nullptr;
  CardAction* wifi_ = nullptr;
  QLabel* name_ = nullptr;
  QWidget* dot_ = nullptr;
  QLabel* status_ = nullptr;
  camerapage::MiniSwitch* switch_ = nullptr;
  camerapage::GuideButton* guideButton_ = nullptr;
  QWidget* chipsRow_ = nullptr;
  FormatMenu* format_ = nullptr;
  CameraStatusChips* chips_ = nullptr;
  QWidget* rule_ = nullptr;
  CameraSetupInlineGuide* guide_ = nullptr;
  QWidget* ring_ = nullptr;
};

}  // namespace pellavo
