#pragma once
// The views through which the user records: the record button of the stage's
// toolbar, the editable-recording switch, the notice line and the pulsing
// record symbol. All read and drive a RecordCenter; main thread only.

#include "studio/widgets/PressButton.h"
#include "engine/recording/RecordCenter.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTimer;

namespace pellavo {

class SwitchRow;

// "mm:ss" below an hour, "h:mm:ss" from then on; a missing or later start is 0.
QString elapsedText(const std::optional<QDateTime>& start, const QDateTime& now);
// "7,3 GB" / "7.3 GB" below ten gigabytes, "12 GB" from then on, in the application's locale.
QString gigabytesText(int64_t bytes);

// A symbol that pulses (opacity 1 → 0.35 and back every 0.75 s), still when
// the user asked for less motion.
class PulsingSymbol : public QWidget {
  Q_OBJECT
 public:
  PulsingSymbol(QString name, double pointSize, QColor color, QWidget* parent = nullptr);
  double opacity() const { return opacity_; }
  bool pulsing() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void startPulse();
  QString name_;
  double pointSize_;
  QColor color_;
  double opacity_ = 1;
  QTimer* tick_ = nullptr;
  QElapsedTimer since_;
};

class RecordButton : public PressButton {
  Q_OBJECT
 public:
  enum class Demo { idle, live, recording, saving, saved };
  enum class Face { start, recording, saving, saved };
  static constexpr int kSavedHoldMs = 12000;
  // A click acts only on the face it was pressed on, and "Record" that has
  // just replaced "Saved" takes a press only after this long: the saved face
  // turning back into "Record" under the pointer starts nothing.
  static constexpr int kSettleMs = 600;

  explicit RecordButton(RecordCenter& rc, std::optional<Demo> demo = std::nullopt, QWidget* parent = nullptr);

  // What opens a saved take for editing from the "Saved" face (false: it did not open, and the
  // folder is shown instead); none: the folder is shown.
  void setTakeOpener(std::function<bool(const QString& take)> open) { openTake_ = std::move(open); }
  // What shows a take's folder; the file manager (revealInFileManager) unless replaced.
  void setFolderOpener(std::function<bool(const QString& folder)> open) { openFolder_ = std::move(open); }

  Face face() const;
  std::optional<QString> saved() const { return saved_; }
  // The saved face's hold ended for `folder`: it goes unless a newer take replaced it.
  void savedHoldEnded(const QString& folder);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void paintLabel(QPainter& painter, const QRectF& box) override;
  bool hitButton(const QPoint& pos) const override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void showFolder(const QString& folder);
  void modelChanged();
  void act();
  void refresh();
  double contentWidth(Face face) const;
  QString startWord() const;

  RecordCenter& rc_;
  const std::optional<Demo> demo_;
  std::function<bool(const QString&)> openTake_;
  std::function<bool(const QString&)> openFolder_;
  std::optional<QString> saved_;
  std::optional<QString> lastSeen_;
  Face shown_ = Face::start;
  QElapsedTimer shownFor_;
  bool settling_ = false;
  std::optional<Face> pressedFace_;
  bool mousePressed_ = false;
  QTimer* clock_ = nullptr;
  PulsingSymbol* pulse_ = nullptr;
  // What the paint under way must draw: only the symbol's box while it pulses.
  std::optional<QRect> exposed_;
};

// The editable-recording switch with its line on what it costs an hour.
class RecordSourcesToggle : public QWidget {
  Q_OBJECT
 public:
  explicit RecordSourcesToggle(RecordCenter& rc, std::optional<int64_t> demoBytes = std::nullopt,
                               QWidget* parent = nullptr);
  QString description() const;

 private:
  void refresh();
  RecordCenter& rc_;
  const std::optional<int64_t> demoBytes_;
  SwitchRow* row_ = nullptr;
  QLabel* line_ = nullptr;
};

// The current recording notice beside a warning sign; nothing without one.
class RecordNotice : public QWidget {
  Q_OBJECT
 public:
  explicit RecordNotice(RecordCenter& rc, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RecordCenter& rc_;
};

// Shows the folder in the file manager (selected where it can), else opens
// it; false when neither could be done (no file manager).
bool revealInFileManager(const QString& path);

}  // namespace pellavo
