/*
 * Lends one loop view to whichever widget asks: show creates it on first use and reparents it to
 * the host, and hide detaches it without deleting it.
 */
#include "editor/panels/HoverVideo.h"

#include "platform/media/LoopVideoView.h"

#include <QUrl>

namespace pellavo {

HoverVideo::HoverVideo() = default;

HoverVideo::~HoverVideo() { delete loop_.data(); }

void HoverVideo::show(QWidget* host, const QRect& area, const QString& path) {
  const QUrl url(path);
  const QString file = url.isLocalFile() ? url.toLocalFile() : path;
  if (file.isEmpty() || !host) return;
  if (!loop_) loop_ = new LoopVideoView(LoopVideoView::Gravity::resizeAspectFill, host);
  if (loop_->parentWidget() != host) loop_->setParent(host);
  loop_->setAttribute(Qt::WA_TransparentForMouseEvents);
  loop_->setGeometry(area);
  loop_->play(file);
  loop_->show();
  loop_->raise();
}

void HoverVideo::hide(QWidget* host) {
  // A late hide from a tile that has already lost the loop must not stop it on the new one.
  if (!loop_ || loop_->parentWidget() != host) return;
  loop_->stop();
  loop_->hide();
  // Kept alive apart from the tile, which may go with the grid.
  loop_->setParent(nullptr);
}

LoopVideoView* HoverVideo::view() const { return loop_.data(); }

}  // namespace pellavo
