#pragma once
// The editor's viewer: the player's picture in a box of the project's shape,
// zoomed by the menu or Ctrl with the wheel, the transport bar floating below
// it, and the drop hint while the edit has no clips. Dropped media files are
// imported after the story's end.

#include "editor/inspector/EditorPalette.h"

#include <QRectF>
#include <QSize>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace pellavo {

class EditorDocument;
class EditorPlayer;
class EditorPlayerView;
class EditorStageHandles;

class EditorViewerPanel final : public QWidget {
  Q_OBJECT
 public:
  EditorViewerPanel(EditorDocument& doc, EditorPlayer& player, QWidget* parent);

  void setPaletteOf(EditorPalette p);
  double zoom() const { return zoom_; }
  void setZoom(double zoom);
  // The picture's width over its height: the output's, with a flat output
  // counted from its width and held to 0.25…4.
  static double aspect(QSize output);
  // The picture box in this panel's coordinates.
  QRectF pictureBox() const { return box_; }
  // "Sığdır" at 1, else "%" and the percent.
  static QString zoomLabel(double zoom);
  // The player's render size for a box `width` points wide.
  static QSize previewSize(double width, double ratio, double scale);
  EditorPlayerView& picture() { return *picture_; }
  EditorStageHandles& handles() { return *handles_; }
  // Imports files as if dropped; a beep when none of them is media.
  void importDropped(const QStringList& paths);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void dragEnterEvent(QDragEnterEvent*) override;
  void dropEvent(QDropEvent*) override;

 private:
  void relayout();
  void refresh();

  EditorDocument& doc_;
  EditorPlayer& player_;
  EditorPalette palette_;
  double zoom_ = 1;
  QRectF box_;
  QRectF bar_;
  EditorPlayerView* picture_ = nullptr;
  EditorStageHandles* handles_ = nullptr;
  QWidget* transport_ = nullptr;
  QLabel* time_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* in_ = nullptr;
  QLabel* out_ = nullptr;
  QToolButton* zoomMenu_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QPushButton* import_ = nullptr;
};

}  // namespace pellavo
