#include "live/desk/LiveWidget.h"

#include "audio/engine/AudioCenter.h"
#include "chat/hub/ChatHub.h"
#include "live/desk/LiveWidgetPanel.h"
#include "live/desk/LiveWidgetView.h"
#include "live/golive/LiveCenter.h"
#include "engine/switcher/Switcher.h"
#include "support/Defaults.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

namespace pellavo {

LiveWidget::LiveWidget(Defaults& defaults, LiveCenter& center, AudioCenter& audio, PanelMaker makePanel,
                       QObject* parent)
    : QObject(parent), defaults_(defaults), center_(center), audio_(audio), makePanel_(std::move(makePanel)) {
  auto_ = readSetting(defaults_, keys::liveWidgetAuto);
  if (!makePanel_) {
    makePanel_ = [this](Switcher& sw) {
      WidgetDriver driver;
      driver.showStudio = [this] {
        if (showStudio) showStudio();
      };
      auto* view = new LiveWidgetView(&sw, center_, *center_.services().chat, audio_, driver,
                                       WidgetModeration::of(center_));
      return new LiveWidgetPanel(defaults_, view);
    };
  }
}

LiveWidget::~LiveWidget() { delete panel_.data(); }

void LiveWidget::setAutoOpen(bool on) {
  (void)writeSetting(defaults_, keys::liveWidgetAuto, on);
  if (on == auto_) return;
  auto_ = on;
  emit autoOpenChanged();
}

void LiveWidget::setOpen(bool open) {
  if (open == isOpen_) return;
  isOpen_ = open;
  emit isOpenChanged();
}

void LiveWidget::open() {
  QPointer<Switcher> sw = sw_;
  if (!sw) return;
  if (!panel_) {
    panel_ = makePanel_(*sw);
    connect(panel_, &LiveWidgetPanel::closedByUser, this, [this] {
      setOpen(false);
      openedByLive_ = false;
    });
  }
  center_.chats().connectAccountChats();
  panel_->present(capturedAreas ? capturedAreas() : std::vector<QRect>{}, studioFrame ? studioFrame() : std::nullopt);
  setOpen(true);
  logLine("[yayın penceresi] açıldı");
}

void LiveWidget::close() {
  if (panel_) panel_->hide();
  setOpen(false);
  openedByLive_ = false;
}

void LiveWidget::handOver(Switcher& sw) {
  sw_ = &sw;
  if (watching_) return;
  watching_ = true;
  // Each change of phase runs one sync after it has taken place.
  connect(&center_.broadcast(), &LiveBroadcast::phaseChanged, this, [this] { QMetaObject::invokeMethod(this, &LiveWidget::sync, Qt::QueuedConnection); });
}

void LiveWidget::sync() {
  const auto& phase = center_.broadcast().phase();
  if (phase.isIdle()) {
    if (openedByLive_) close();
  } else if (phase.isLive()) {
    if (auto_ && !isOpen_) {
      open();
      openedByLive_ = true;
    }
  }
}

}  // namespace pellavo
