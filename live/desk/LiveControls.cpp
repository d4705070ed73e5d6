/*
 * Builds the row with the microphone and camera controls and keeps their faces in step with the
 * engine. The mute and camera switches change engine state alone; the change signals of the audio
 * center and the camera list then call refresh, which gives both controls a complete new spec. The
 * sound popover is made on demand and tracked through a guarded pointer, and the cameras menu is
 * filled from the entries cameraMenu collects.
 */
#include "live/desk/LiveControls.h"

#include "audio/engine/AudioCenter.h"
#include "studio/navigation/Navigation.h"
#include "studio/sidepanel/SimpleSoundPopover.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"
#include "platform/gfx/ShortcutText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pellavo {

float LiveControls::micLevel(const AudioCenter& ac) { return ac.masterMuted() ? -90.0f : ac.masterPeakDb(); }

QString LiveControls::cameraLabel(const CameraInfo& camera) {
  // The detail is shown only for a live camera that has one: name "Desk" with detail "1080p" reads
  // "Desk — 1080p", and the same camera while not live reads "Desk".
  if (camera.status.isLive() && !camera.detail.isEmpty()) return camera.name + QStringLiteral(" — ") + camera.detail;
  return camera.name;
}

std::vector<CameraMenuEntry> LiveControls::cameraMenu(const Switcher& sw) {
  std::vector<CameraMenuEntry> entries;
  for (const CameraInfo& camera : sw.cameraList().cameras()) {
    const bool offline = std::holds_alternative<CameraInfo::Status::Offline>(camera.status.value);
    if (offline && !sw.cameraList().addedCameras().contains(camera.id)) continue;
    // The tick and the enabled state are independent: a camera outside offCameras stays ticked
    // while all cameras are off, but its line is then disabled like the others.
    entries.push_back({camera.id, cameraLabel(camera), !sw.cameraList().offCameras().contains(camera.id), !sw.cameraList().camerasOff()});
  }
  return entries;
}

void LiveControls::showSection(Switcher& sw, AppSection section) {
  if (Navigation::of(sw).isEditing()) Navigation::of(sw).setIsEditing(false);
  Navigation::of(sw).setSection(section);
}

LiveControls::LiveControls(Switcher& sw, AudioCenter& ac, bool compact, QWidget* parent)
    : QWidget(parent), sw_(sw), ac_(ac), compact_(compact) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // The same press opens or closes the popover, depending on whether one is on screen now.
  mic_ = new LiveControl(LiveControl::Kind::split, {}, [this] {
    if (soundOpen()) sound_->close(); else openSound();
  }, {}, this);
  row->addWidget(mic_);
  cameras_ = new LiveControl(LiveControl::Kind::splitMenu, {}, {}, [this](QMenu& menu) {
    menu.addSection(localized("Kameralar"));
    for (const CameraMenuEntry& entry : cameraMenu(sw_)) {
      QAction* action = menu.addAction(entry.label);
      action->setCheckable(true);
      // Set before the toggled connection below, so filling the menu does not itself write to the
      // camera list.
      action->setChecked(entry.on);
      action->setEnabled(entry.enabled);
      const QString id = entry.id;
      connect(action, &QAction::toggled, this, [this, id](bool on) { sw_.cameraList().setCameraOff(id, on); });
    }
    menu.addSeparator();
    menu.addAction(localized("Kameralar Bölümünü Aç"), this, [this] { showSection(sw_, AppSection::cameras); });
  }, this);
  row->addWidget(cameras_);
  connect(&ac_, &AudioCenter::masterMutedChanged, this, &LiveControls::refresh);
  connect(&sw_.cameraList(), &CameraList::camerasOffChanged, this, &LiveControls::refresh);
  // Both controls were made with an empty spec, so this gives them their first faces. It must
  // follow their creation because refresh uses both pointers.
  refresh();
}

void LiveControls::refresh() {
  const bool muted = ac_.masterMuted();
  ControlSpec mic;
  mic.symbol = muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill");
  mic.title = muted ? localized("Sessizde") : localized("Mikrofon");
  mic.alarm = muted;
  // Passed as a function rather than a number, so the level can be read at any moment without a
  // new spec; peak changes are not connected to refresh.
  mic.level = [this] { return micLevel(ac_); };
  mic.compact = compact_;
  mic.help = muted ? localized("Yayın sesini aç (%@)", linuxShortcutText(QStringLiteral("⇧⌘M")))
                   : localized("Yayın sesini kapat (%@)", linuxShortcutText(QStringLiteral("⇧⌘M")));
  mic.action = [this] { ac_.toggleMasterMute(); };
  mic_->setSpec(mic);
  const bool off = sw_.cameraList().camerasOff();
  ControlSpec cam;
  cam.symbol = off ? QStringLiteral("video.slash.fill") : QStringLiteral("video.fill");
  cam.title = off ? localized("Kamera kapalı") : localized("Kamera");
  cam.alarm = off;
  cam.compact = compact_;
  cam.help = off ? localized("Kameraları aç (%@)", linuxShortcutText(QStringLiteral("⌃⌘K")))
                 : localized("Kameraları kapat (%@)", linuxShortcutText(QStringLiteral("⌃⌘K")));
  // Reads the state again at the click instead of capturing the value of this refresh.
  cam.action = [this] { sw_.cameraList().setCamerasOff(!sw_.cameraList().camerasOff()); };
  cameras_->setSpec(cam);
}

void LiveControls::openSound() {
  // A popover over the control, pointing at its top edge.
  auto* pop = new QWidget(this, Qt::Popup);
  // Closing deletes the popup, which clears the guarded pointer; soundOpen then reports false and
  // the next press makes a new popup.
  pop->setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(pop);
  column->setContentsMargins(16, 16, 16, 16);
  auto* content = new SimpleSoundPopover(ac_, [this] {
    if (sound_) sound_->close();
    showSection(sw_, AppSection::audio);
  }, pop);
  content->setDismiss([pop] { pop->close(); });
  column->addWidget(content);
  pop->setFixedWidth(320 + 32);
  // The width is fixed first (320 plus two 16 margins, 352), then the height is settled, because
  // the move below needs it: with the control's top at 700 and a popup 300 high, the popup starts
  // at 394, leaving a gap of 6.
  pop->adjustSize();
  const QPoint top = mic_->mapToGlobal(QPoint(0, 0));
  pop->move(top.x(), top.y() - pop->height() - 6);
  sound_ = pop;
  pop->show();
}

}  // namespace pellavo
