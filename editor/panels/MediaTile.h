#pragma once
// One imported item of the media shelf: a 16:9 poster with its length and
// the stretches the timeline uses, a missing-file state, the frame under the
// pointer while it moves across a video, and the name below. Clicks, double
// clicks and the menu go back to the shelf; a drag carries the file's URL.

#include "editor/model/EditorEdit.h"
#include "studio/widgets/Palette.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

class MediaSkimmer;

// "1:15" under an hour, "1:02:05" from an hour on.
QString mediaDurationText(double seconds);

class MediaTile final : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void(bool command)> select;
    std::function<void()> open;
    std::function<void(const QPoint& global)> menu;
  };
  MediaTile(EditorEdit::MediaItem item, std::vector<std::pair<double, double>> used, bool selected, PanelTones p,
            Actions actions, QWidget* parent = nullptr);
  ~MediaTile() override;

  const EditorEdit::MediaItem& item() const { return item_; }
  void setSelected(bool selected) { if (selected_ != selected) { selected_ = selected; update(); } }
  bool selected() const { return selected_; }
  const std::vector<std::pair<double, double>>& used() const { return used_; }
  bool missing() const { return missing_; }
  bool hasPoster() const { return !poster_.isNull(); }
  std::optional<double> skimAt() const { return skimAt_; }
  MediaSkimmer* skimmer() const { return skimmer_; }
  QRectF pictureRect() const;
  // The pointer at `x` across the picture (also the tests' way in).
  void skimTo(double x);
  void endSkim();
  void setSkimImage(const QImage& image) { skim_ = image; update(); }
  double pixelSize() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {120, heightForWidth(120)}; }

 signals:
  void posterReady();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void loadPoster();

  EditorEdit::MediaItem item_;
  std::vector<std::pair<double, double>> used_;
  bool selected_;
  PanelTones p_;
  Actions actions_;
  QImage poster_, skim_;
  std::optional<double> skimAt_;
  MediaSkimmer* skimmer_ = nullptr;  // a child of the tile
  bool missing_ = false;
  std::optional<QPoint> press_;
};

}  // namespace pellavo
