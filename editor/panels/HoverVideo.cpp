#include "editor/panels/HoverVideo.h"

#include "platform/media/LoopVideoView.h"

#include <QPointer>
#include <QUrl>

namespace pellavo::HoverVideo {
namespace {

QPointer<LoopVideoView>& shared() {
  static QPointer<LoopVideoView> loop;
  return loop;
}

}  // namespace

void show(QWidget* host, const QRect& area, const QString& path) {
  const QUrl url(path);
  const QString file = url.isLocalFile() ? url.toLocalFile() : path;
  if (file.isEmpty() || !host) return;
  QPointer<LoopVideoView>& loop = shared();
  if (!loop) loop = new LoopVideoView(LoopVideoView::Gravity::resizeAspectFill, host);
  if (loop->parentWidget() != host) loop->setParent(host);
  loop->setAttribute(Qt::WA_TransparentForMouseEvents);
  loop->setGeometry(area);
  loop->play(file);
  loop->show();
  loop->raise();
}

void hide(QWidget* host) {
  QPointer<LoopVideoView>& loop = shared();
  if (!loop || loop->parentWidget() != host) return;
  loop->stop();
  loop->hide();
  // Kept alive apart from the tile, which may go with the grid.
  loop->setParent(nullptr);
}

LoopVideoView* view() { return shared().data(); }

}  // namespace pellavo::HoverVideo
