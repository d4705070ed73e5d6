#pragma once
// The editor's picture of a player: the frames it presents, with its still
// laid over them while `showsStill` is true, and a strip with the playhead's
// time code and the transport state below. Keys: space plays and pauses, J,
// K and L shuttle, the arrows step a frame (with Shift ten).

#include <QWidget>

class QLabel;
class QTimer;

namespace pellavo {

class EditorPlayer;
class FrameStore;
class FrameView;

class EditorPlayerView final : public QWidget {
  Q_OBJECT

 public:
  // Shows the pictures `player` presents into its store.
  explicit EditorPlayerView(EditorPlayer& player, QWidget* parent = nullptr);
  ~EditorPlayerView() override;

  void setDark(bool dark);
  // The strip under the picture; a host with its own transport hides it.
  void setStripVisible(bool on);
  // The still is on top (tests and pictures read it).
  bool showsStillLayer() const;
  // "HH:MM:SS:FF" at the project's rate.
  static QString timecode(double t, double fps);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void layoutPictures();

  EditorPlayer& player_;
  QWidget* stage_ = nullptr;
  FrameView* output_ = nullptr;
  FrameView* still_ = nullptr;
  QWidget* strip_ = nullptr;
  QLabel* time_ = nullptr;
  QLabel* state_ = nullptr;
  QTimer* timer_ = nullptr;
  bool dark_ = true;
};

}  // namespace pellavo
