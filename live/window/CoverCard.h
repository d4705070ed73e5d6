#pragma once
// The stream's cover in the details pane: the picture in a 16:9 frame (or an
// empty frame that takes a dropped file, a chosen file or the program
// picture), a menu to replace or remove it, and a preview of how the stream
// is listed. The cover itself is only a file path in the go-live engine.

#include <QImage>
#include <QWidget>

#include <optional>

class QMimeData;

namespace pellavo {

class LiveCenter;
class PlatformAvatar;
struct LiveWindowServices;

class CoverCard : public QWidget {
  Q_OBJECT
 public:
  CoverCard(LiveCenter& lc, const LiveWindowServices& links, QWidget* parent = nullptr);

  // Takes a file as the cover when it decodes as a picture; any other file is
  // refused and the cover stays, since the engine uploads the file as it is.
  bool offer(const QString& path);
  // What a drop of `data` does; true when it took a file.
  bool takeDrop(const QMimeData& data);
  void choose();
  void grab();
  void remove();

  // What is shown, for tests.
  bool showsPicture() const { return image_.has_value(); }
  bool dropping() const { return dropping_; }
  QString channelName() const;
  QString channelLine() const;
  QString previewTitle() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void reload();
  void refresh();
  QRectF frameRect() const;
  QRectF menuRect() const;
  void openMenu(const QPoint& at);

  LiveCenter& lc_;
  const LiveWindowServices& links_;
  std::optional<QImage> image_;
  std::optional<QString> loadedPath_;
  bool dropping_ = false;
  QWidget* chooseButton_;
  QWidget* grabButton_;
  PlatformAvatar* avatar_;
};

}  // namespace pellavo
