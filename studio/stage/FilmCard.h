#pragma once
// One card of the scene strip: a 16:9 picture with rounded corners over a
// one-line title. The scene on program carries a red frame and dot; under the
// pointer the card grows a little, brightens and shows its number key. The
// strip attaches the click and the menu.

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

namespace pellavo {

class FrameStore;
class FrameView;

class FilmCard : public QWidget {
  Q_OBJECT
 public:
  struct Thumb {
    QString sourceID;     // empty: the off placeholder
    bool keepsLast = false;
    QString offSymbol;    // for the placeholder
  };

  FilmCard(QString title, std::optional<QString> shortcut, bool live, double width, bool editable, Thumb thumb,
           FrameStore& store, QWidget* parent = nullptr);

  const QString& title() const { return title_; }
  const std::optional<QString>& shortcut() const { return shortcut_; }
  bool live() const { return live_; }
  // Going on or off program springs the frame, dot, shadow and size.
  void setLive(bool live);
  // How far the live look has come: 0 idle … 1 on program (a spring between).
  double liveAmount() const { return liveAmount_; }
  bool hovered() const { return hover_; }
  // How far the hover look has come: 0 idle … 1 hovered (a spring between).
  double hoverAmount() const { return hoverAmount_; }
  FrameView* thumbView() const { return view_; }
  // Where the edit button is while it shows (card coordinates).
  QRectF editButtonRect() const;

 signals:
  void clicked();
  void editRequested();
  void menuRequested(const QPoint& globalPos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QRectF thumbRect() const;  // scaled for hover and live
  void paintOverlay(QPainter& p);
  void setHover(bool hover);
  void placeView();
  void repaintAll();

  QString title_;
  std::optional<QString> shortcut_;
  bool live_;
  double width_;
  bool editable_;
  Thumb thumb_;
  bool hover_ = false;
  double hoverAmount_ = 0;
  double liveAmount_ = 0;
  FrameView* view_ = nullptr;
  QWidget* overlay_ = nullptr;
  QPixmap back_;
  QString backKey_;
};

}  // namespace pellavo
