#pragma once
// The companion pairing sheet: get the phone app from its store QR code, then
// pair it by the pairing QR code, following each attempt through connecting,
// failure and success from the server's counters. In the settings pane it
// also lists the remembered devices and renews the pairing code. It keeps
// only view state; every lasting change goes through the server.

#include "control/remote/views/DeckModel.h"
#include "control/remote/views/DeckPictures.h"

#include <QElapsedTimer>
#include <QObject>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace pellavo {

class RemoteServer;
class SegmentedPicker;
class TextLink;
class DeckBlockSlot;
class Defaults;

// The store link of the companion app ("deck.appLink" overrides it).
QString deckAppLink(const Defaults& defaults);

class DeckConnect : public QWidget {
  Q_OBJECT
 public:
  struct Demo {
    DeckFlowStep step;
    DeckPhase phase;
  };
  DeckConnect(DeckPlace place, RemoteServer& server, DeckFlowStep first, std::function<void()> onDone,
              std::optional<Demo> demo = std::nullopt, std::optional<QStringList> demoDevices = std::nullopt,
              std::optional<std::vector<DeckKnown>> demoKnown = std::nullopt, QWidget* parent = nullptr);
  ~DeckConnect() override;

  DeckFlowStep step() const { return step_; }
  DeckPhase phase() const { return phase_; }
  bool enabledHere() const { return enabledHere_; }
  bool adding() const { return adding_; }
  DeckView view() const;
  // As the step picker does: the card turns with the step's spring.
  void setStep(DeckFlowStep step);

  QRFlip* card() const { return flip_; }
  DeckKeys* keys() const { return keys_; }
  // The texts block and the actions block on screen (the latest ones while they swap).
  QWidget* textsBlock() const;
  QWidget* actionsBlock() const;
  // The device list on screen, while the settings pane lists devices.
  QWidget* deviceList() const;
  SegmentedPicker* picker() const { return picker_; }

  // The springs of the step, of connecting and of a finished pairing.
  static const Motion kStepSpring, kConnectSpring, kDoneSpring;

 private:
  QStringList devices() const;
  std::vector<DeckKnown> knownList() const;
  void setStep(DeckFlowStep step, const Motion* motion);
  // Pairing needs the server: a step to it switches the server on.
  void switchOnForPairing();
  // Brings every part of the sheet to the state; changes made inside a
  // motion animate with it.
  void refresh(const Motion* motion = nullptr);
  void refreshBox(bool qr, const Motion* motion);
  void refreshFlow(bool fade);
  QWidget* makeFlow();
  QWidget* makeTexts();
  QWidget* makeActions();
  QWidget* makeStatusLine(QWidget* parent);
  QWidget* makeDeviceList();
  QString actionsContent() const;
  void confirmRenewal();
  void toConnecting();
  void connectingChanged();
  void joined();
  void refused();
  double elapsed() const;

  DeckPlace place_;
  RemoteServer& server_;
  std::function<void()> onDone_;
  std::optional<Demo> demo_;
  std::optional<QStringList> demoDevices_;
  std::optional<std::vector<DeckKnown>> demoKnown_;
  DeckFlowStep step_;
  DeckPhase phase_;
  std::optional<QElapsedTimer> since_;
  bool enabledHere_ = false;
  bool adding_ = false;
  bool pendingJoin_ = false;
  int failToken_ = 0;

  QRFlip* flip_;
  DeckKeys* keys_;
  std::optional<bool> boxShowsCard_;
  // The list or the pairing flow; the flow holds the picker row (settings),
  // the texts and the actions.
  DeckBlockSlot* body_ = nullptr;
  QString bodyKey_;
  DeckBlockSlot* texts_ = nullptr;
  DeckBlockSlot* actions_ = nullptr;
  QString textsContent_, actionsContent_;
  SegmentedPicker* picker_ = nullptr;
  TextLink* cancel_ = nullptr;
  QVBoxLayout* pickerLayout_ = nullptr;
  QTimer* seenTimer_;
};

}  // namespace pellavo
