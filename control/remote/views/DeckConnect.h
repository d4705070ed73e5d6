#pragma once
// The companion pairing sheet: get the phone app from its store QR code, then
// pair it by the pairing QR code, following each attempt through connecting,
// failure and success from the server's counters. In the settings pane it
// also lists the remembered devices and renews the pairing code. It keeps
// only view state; every lasting change goes through the server.

#include "control/remote/views/DeckModel.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class QVariantAnimation;

namespace pellavo {

class RemoteServer;
class SegmentedPicker;

// The store link of the companion app ("deck.appLink" overrides it).
QString deckAppLink();
// The companion app's icon: the mark on a dark rounded square.
QPixmap deckIcon(int side, double ratio);

// The QR card that turns about its vertical axis from the store face (0°) to the pairing face (180°).
class QRFlip : public QWidget {
  Q_OBJECT
 public:
  explicit QRFlip(QWidget* parent = nullptr);
  void setFaces(std::optional<QImage> front, std::optional<QImage> back, bool dimBack);
  void turnTo(double angle, bool animated);
  double angle() const { return angle_; }
  // The back face shows from 90° on.
  static bool showsBack(double angle) { return angle >= 90; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QImage> front_, back_;
  bool dimBack_ = false;
  double angle_ = 0;
  QVariantAnimation* turn_;
};

// The studio mark as a filled shape drawn up to `progress`: the first arc in
// the first half, the second arc in the second half.
QPainterPath pellavoMark(const QRectF& rect, double progress);

// The phone's key grid: the ring keys chase round while connecting, the centre
// key lights and draws the mark when paired, everything sleeps beside a list
// of phones that are not connected.
class DeckKeys : public QWidget {
  Q_OBJECT
 public:
  enum class Mode { chase, lit, sleep };
  explicit DeckKeys(QWidget* parent = nullptr);
  void setMode(Mode mode, bool still);
  Mode mode() const { return mode_; }
  bool animating() const;
  // How lit key `index` (0–8, row by row) is at `t` seconds; a still grid is drawn at 0.42.
  static double keyLight(Mode mode, int index, double t);
  static constexpr double kStillTime = 0.42;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Mode mode_ = Mode::sleep;
  bool still_ = true;
  double drawn_ = 0;
  class QTimer* frames_;
  QVariantAnimation* draw_;
};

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
  DeckView view() const;
  void setStep(DeckFlowStep step);

 private:
  QStringList devices() const;
  std::vector<DeckKnown> knownList() const;
  void rebuild();
  QWidget* makeTexts();
  QWidget* makeActions();
  QWidget* makeStatusLine();
  QWidget* makeDeviceList();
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
  SegmentedPicker* picker_ = nullptr;
  QWidget* column_ = nullptr;
  QVBoxLayout* columnLayout_ = nullptr;
  QVBoxLayout* pickerLayout_ = nullptr;
  class QTimer* seenTimer_;
};

}  // namespace pellavo
