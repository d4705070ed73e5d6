#pragma once
// The editor's viewer: the player's picture in a box of the project's shape,
// zoomed by the menu, Ctrl with the wheel or a pinch and scrolled with the
// wheel while enlarged, the transport bar floating below it, the offer to
// take the first video's shape above it, and the drop hint while the edit
// has no clips. Dropped media files are imported after the story's end.

#include "studio/widgets/Palette.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include <optional>

class QLabel;
class QNativeGestureEvent;
class QVariantAnimation;
class QPushButton;
class QToolButton;

namespace pellavo {

class AudioCenter;
class EditorDocument;
class EditorFormatOffer;
class EditorPlayer;
class EditorPlayerView;
class EditorStageHandles;

class EditorViewerPanel final : public QWidget {
  Q_OBJECT
 public:
  // `audio`: the studio's engine, whose device that keeps dropping out the
  // transport marks; none, no mark.
  EditorViewerPanel(EditorDocument& doc, EditorPlayer& player, AudioCenter* audio, QWidget* parent);

  void setPaletteOf(PanelTones p);
  double zoom() const { return zoom_; }
  // Crossing between fitted and zoomed eases over 0.18 s; other changes are at once.
  void setZoom(double zoom);
  // Where the enlarged picture is scrolled to (0, 0 while it fits).
  QPointF scrollOffset() const { return scroll_; }
  // The pinch: the zoom it started from times its magnification, snapped to fit near 1 at its end.
  void pinch(Qt::NativeGestureType phase, double delta);
  EditorFormatOffer& formatOffer() { return *offer_; }
  // The space above the picture that a bar at the top takes (0 or 44).
  double topInset() const;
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
  // The file panel, then the chosen files after the last clip.
  void chooseMediaFiles();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void dragEnterEvent(QDragEnterEvent*) override;
  void dropEvent(QDropEvent*) override;
  bool event(QEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void relayout();
  void refresh();
  void scrollBy(QPointF delta);
  void followFormat();
  void placeOffer();
  void followUnstableDevice();

  EditorDocument& doc_;
  EditorPlayer& player_;
  AudioCenter* audio_;
  PanelTones palette_;
  double zoom_ = 1;
  double shownZoom_ = 1;  // the zoom laid out, easing towards `zoom_`
  std::optional<double> pinchBase_;
  double pinchScale_ = 1;
  QPointF scroll_;
  QSizeF content_;  // the scrolled picture with its margins, at least the panel's size
  QRectF box_;
  QVariantAnimation* zoomEase_ = nullptr;
  QVariantAnimation* offerEase_ = nullptr;
  EditorFormatOffer* offer_ = nullptr;
  double offerShown_ = 0;  // 0 hidden … 1 in place
  bool offerWanted_ = false;
  QWidget* unstable_ = nullptr;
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
