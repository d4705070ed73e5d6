#include "app/settings/OutputPane.h"

#include "app/settings/FrameRateRow.h"
#include "app/settings/SettingsBlocks.h"
#include "output/settings/OutputSettings.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/ResolutionPicker.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/SpinRing.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {

namespace {

using Step = VirtualCameraStep;

int indexOf(OutputResolution r) {
  return static_cast<int>(std::find(kAllOutputResolutions.begin(), kAllOutputResolutions.end(), r) -
                          kAllOutputResolutions.begin());
}

QPushButton* standardButton(const QString& title) {
  auto* button = new QPushButton(title);
  button->setFont(gfx::uiFont(11.5));
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

// An action this build may not have yet: disabled, saying so.
void offerAction(QAbstractButton* button, bool available, std::function<void()> action) {
  button->setEnabled(available);
  button->setToolTip(available ? QString() : notInThisVersion());
  QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
}

}  // namespace

std::optional<QString> settingsAttention(SettingsPane pane, const VirtualCameraState& camera) {
  if (pane != SettingsPane::output) return std::nullopt;
  switch (camera.step) {
    case Step::notInstalled:
    case Step::installing:
    case Step::repairing:
    case Step::ready:
    case Step::sending: return std::nullopt;
    default: return localized("Pellavo Kamera bir adım bekliyor");
  }
}

std::optional<SettingsPane> paneNeedingAttention(const VirtualCameraState& camera) {
  for (SettingsPane pane : kAllSettingsPanes)
    if (settingsAttention(pane, camera)) return pane;
  return std::nullopt;
}

OutputPane::OutputPane(Switcher& sw, SettingsServices& n, QWidget* parent)
    : QWidget(parent), sw_(sw), n_(n) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  auto* first = new SettingsCard(this);
  auto* block = new QWidget(first);
  auto* lines = new QVBoxLayout(block);
  lines->setContentsMargins(14, 14, 14, 14);
  lines->setSpacing(10);
  lines->addWidget(new ToneLabel(localized("Yayın çözünürlüğü"), 13, ToneLabel::Tone::primary, block));
  resolution_ = new ResolutionPicker(indexOf(sw.program().outputResolution()), block);
  lines->addWidget(resolution_);
  caption_ = new ToneLabel(QString(), 11.5, ToneLabel::Tone::secondary, block);
  caption_->setWordWrap(true);
  caption_->setObjectName(QStringLiteral("resolutionCaption"));
  lines->addWidget(caption_);
  first->addRow(block);
  frameRate_ = new FrameRateRow(*n.activity, first);
  first->addRow(frameRate_);
  column->addWidget(first);

  column->addWidget(settingsSectionTitle(localized("Diğer uygulamalarda"), this));
  auto* devices = new SettingsCard(this);
  camera_ = new SettingsStatusRow(localized("Pellavo Kamera"), devices);
  camera_->setObjectName(QStringLiteral("cameraRow"));
  microphone_ = new SettingsStatusRow(localized("Pellavo Mikrofon"), devices);
  microphone_->setObjectName(QStringLiteral("microphoneRow"));
  devices->addRow(camera_);
  devices->addRow(microphone_);
  column->addWidget(devices);
  column->addWidget(new SettingsFootnote(
      localized("Zoom, Google Meet ya da Teams'te kamera ve mikrofon olarak Pellavo'yu seçmen yeterli; ekrandaki sahne "
                "oraya da gider."),
      this));

  connect(resolution_, &ResolutionPicker::selectionChanged, this, [this](int index) {
    if (index >= 0 && index < int(kAllOutputResolutions.size())) sw_.program().setOutputResolution(kAllOutputResolutions[index]);
  });
  connect(&sw.program(), &ProgramPreview::outputResolutionChanged, this, &OutputPane::refreshResolution);
  connect(n.camera.get(), &VirtualCameraSetupServices::stateChanged, this, &OutputPane::refreshCamera);
  // The relaunch button follows the broadcast.
  connect(n.activity.get(), &StudioActivity::changed, this, [this] {
    shownCamera_.reset();
    refreshCamera();
  });
  connect(n.microphone.get(), &VirtualMicServices::readyChanged, this, &OutputPane::refreshMicrophone);
  refreshResolution();
  refreshCamera();
  refreshMicrophone();
}

QString OutputPane::caption() const { return caption_->text(); }

void OutputPane::refreshResolution() {
  resolution_->setSelection(indexOf(sw_.program().outputResolution()));
  caption_->setText(localized("%@ Sanal kamera her zaman 1080p gönderir.", explanation(sw_.program().outputResolution())));
}

void OutputPane::refreshCamera() {
  const VirtualCameraState state = n_.camera->state();
  // The same state keeps its button, so a press in flight is not torn down.
  if (shownCamera_ == state) return;
  shownCamera_ = state;
  VirtualCameraSetupServices* camera = n_.camera.get();
  const bool can = camera->actionsAvailable();
  QString detail;
  QWidget* action = nullptr;
  switch (state.step) {
    case Step::notInstalled: {
      detail = localized("Tek seferlik kurulum gerekir");
      auto* button = new SolidButton(localized("Kur"), ControlSize::small);
      offerAction(button, can, [camera] { camera->install(); });
      action = button;
      break;
    }
    case Step::installing:
    case Step::ready: detail = localized("Hazırlanıyor…"); break;
    case Step::needsApproval:
    case Step::disabled: {
      // No step of this kind exists on this system: the buttons have nothing to open.
      detail = state.step == Step::needsApproval ? localized("Sistem ayarlarından onay bekliyor")
                                                 : localized("Sistem ayarlarında kapalı");
      action = standardButton(state.step == Step::needsApproval ? localized("İzin Ver") : localized("Aç"));
      break;
    }
    case Step::stuck: {
      detail = localized(
          "Kamera yardımcısı yarıda kaldı. Onar'a bas; yardımcı yeniden başlatılır, bilgisayarı yeniden başlatman "
          "gerekmez.");
      auto* button = new SolidButton(localized("Onar"), ControlSize::small);
      offerAction(button, can, [camera] { camera->repair(); });
      action = button;
      break;
    }
    case Step::repairing: {
      detail = localized("Onarılıyor…");
      auto* ring = new SpinRing(Palette::ink);
      ring->setFixedSize(16, 16);
      action = ring;
      break;
    }
    case Step::needsRelaunch: {
      detail = localized("Kamera çalışıyor; görünmesi için Pellavo'yu yeniden aç.");
      auto* button = standardButton(localized("Yeniden Aç"));
      offerAction(button, can, [camera] { camera->relaunchApp(); });
      if (can && n_.activity->live()) button->setEnabled(false);
      action = button;
      break;
    }
    case Step::needsRestart:
      detail = localized(
          "Bilgisayarı yeniden başlatınca hazır olur. Kamera sürücüsü güncellendi ama yeniden başlatmadan "
          "yüklenemiyor.");
      break;
    case Step::sending:
      detail = repairedRecently(*n_.defaults, n_.now())
                   ? localized(
                         "Çalışıyor. Meet ya da Zoom'da görünmüyorsa tarayıcını (Chrome, Firefox…) ya da uygulamayı "
                         "tamamen kapatıp yeniden aç; onarımdan önce açık olanlar kamerayı ancak öyle görür.")
                   : localized("Çalışıyor ve görüntü gönderiyor");
      break;
    case Step::failed: {
      detail = state.failure;
      auto* button = standardButton(localized("Yeniden Dene"));
      offerAction(button, can, [camera] { camera->install(); });
      action = button;
      break;
    }
  }
  camera_->setStatus(state.step == Step::sending, detail);
  camera_->setAction(action);
}

void OutputPane::refreshMicrophone() {
  const bool ready = n_.microphone->ready();
  microphone_->setStatus(ready, ready ? localized("Çalışıyor ve ses gönderiyor") : localized("Tek seferlik kurulum gerekir"));
  if (ready) {
    microphone_->setAction(nullptr);
    return;
  }
  auto* button = new SolidButton(localized("Kur"), ControlSize::small);
  VirtualMicServices* mic = n_.microphone.get();
  offerAction(button, mic->canInstall(), [mic] { mic->install(); });
  microphone_->setAction(button);
}

}  // namespace pellavo
