#include "editor/window/EditorViewerPanel.h"

#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"
#include "editor/player/EditorPlayerView.h"
#include "editor/window/EditorStageHandles.h"
#include "editor/window/EditorView.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

class ViewerPlayButton final : public QAbstractButton {
 public:
  explicit ViewerPlayButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(34, 28);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
  }
  bool playing = false;
  bool dark = true;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = rect();
    if (isDown()) r = QRectF(r.center().x() - 16.15, r.center().y() - 13.3, 32.3, 26.6);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? Qt::white : Qt::black);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const double side = 15;
    gfx::drawSymbol(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                    playing ? gfx::symbol("pause.fill") : gfx::symbol("play.fill"), dark ? Qt::black : Qt::white,
                    gfx::UiWeight::semibold);
  }
};

class ViewerTransport final : public QWidget {
 public:
  using QWidget::QWidget;
  bool dark = true;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    Glass::paint(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dark);
  }
};

}  // namespace

EditorViewerPanel::EditorViewerPanel(EditorDocument& doc, EditorPlayer& player, QWidget* parent)
    : QWidget(parent), doc_(doc), player_(player) {
  setObjectName(QStringLiteral("editorViewer"));
  setAcceptDrops(true);
  picture_ = new EditorPlayerView(player_, this);
  picture_->setStripVisible(false);
  handles_ = new EditorStageHandles(doc_, player_, this);

  transport_ = new ViewerTransport(this);
  transport_->setObjectName(QStringLiteral("transport"));
  auto* row = new QHBoxLayout(transport_);
  row->setContentsMargins(16, 0, 12, 0);
  row->setSpacing(14);
  auto* times = new QHBoxLayout;
  times->setSpacing(6);
  time_ = new QLabel(transport_);
  time_->setObjectName(QStringLiteral("playheadTime"));
  time_->setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
  total_ = new QLabel(transport_);
  total_->setFont(gfx::uiFont(11.5));
  times->addWidget(time_);
  times->addWidget(total_);
  row->addLayout(times);
  auto* play = new ViewerPlayButton(transport_);
  play->setObjectName(QStringLiteral("play"));
  play->setToolTip(localized("Oynat / durdur (boşluk)"));
  connect(play, &QAbstractButton::clicked, this, [this] {
    if (player_.rate() != 0) player_.pause();
    else player_.play(1);
  });
  row->addWidget(play);
  in_ = new QLabel(transport_);
  out_ = new QLabel(transport_);
  for (QLabel* l : {in_, out_}) {
    l->setFont(gfx::uiFont(10.5));
    row->addWidget(l);
  }
  zoomMenu_ = new QToolButton(transport_);
  zoomMenu_->setObjectName(QStringLiteral("zoomMenu"));
  zoomMenu_->setAutoRaise(true);
  zoomMenu_->setPopupMode(QToolButton::InstantPopup);
  zoomMenu_->setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
  zoomMenu_->setToolTip(localized("İzleyiciyi yakınlaştır (iki parmakla da)"));
  auto* menu = new QMenu(zoomMenu_);
  menu->addAction(localized("Sığdır"), this, [this] { setZoom(1); });
  menu->addSeparator();
  for (double level : {0.5, 0.75, 1.5, 2.0, 3.0})
    menu->addAction(zoomLabel(level), this, [this, level] { setZoom(level); });
  zoomMenu_->setMenu(menu);
  row->addWidget(zoomMenu_);
  transport_->setProperty("playButton", QVariant::fromValue<QObject*>(play));

  empty_ = new QWidget(this);
  empty_->setObjectName(QStringLiteral("emptyState"));
  auto* column = new QVBoxLayout(empty_);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(10);
  emptyTitle_ = new QLabel(localized("Videolarını ekle"), empty_);
  emptyTitle_->setFont(gfx::uiFont(15, gfx::UiWeight::semibold));
  emptyHint_ = new QLabel(localized("Videoları buraya ya da zaman çizelgesine sürükle."), empty_);
  emptyHint_->setFont(gfx::uiFont(12));
  for (QLabel* l : {emptyTitle_, emptyHint_}) {
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
  }
  import_ = new QPushButton(localized("İçe Aktar…"), empty_);
  import_->setObjectName(QStringLiteral("import"));
  connect(import_, &QPushButton::clicked, this, [this] {
    QFileDialog dialog(window(), localized("Düzenlemek istediğin videoları seç; sırayla zaman çizelgesine konur."));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() == QDialog::Accepted) importDropped(dialog.selectedFiles());
  });
  column->addStretch(1);
  column->addWidget(emptyTitle_);
  column->addWidget(emptyHint_);
  column->addSpacing(4);
  column->addWidget(import_, 0, Qt::AlignHCenter);
  column->addStretch(1);

  connect(&doc_, &EditorDocument::playheadChanged, this, &EditorViewerPanel::refresh);
  connect(&doc_, &EditorDocument::viewChanged, this, &EditorViewerPanel::refresh);
  connect(&doc_, &EditorDocument::timelineChanged, this, &EditorViewerPanel::refresh);
  connect(&doc_, &EditorDocument::selectionChanged, this, &EditorViewerPanel::refresh);
  connect(&doc_, &EditorDocument::formatChanged, this, &EditorViewerPanel::relayout);
  connect(&player_, &EditorPlayer::rateChanged, this, &EditorViewerPanel::refresh);
  refresh();
}

double EditorViewerPanel::aspect(QSize output) {
  const double w = std::max(output.width(), 1);
  const double ratio = output.height() >= 1 ? w / output.height() : w;
  return std::clamp(ratio, 0.25, 4.0);
}

QString EditorViewerPanel::zoomLabel(double zoom) {
  if (zoom == 1) return localized("Sığdır");
  return QStringLiteral("%") + QString::number(std::lround(zoom * 100));
}

QSize EditorViewerPanel::previewSize(double width, double ratio, double scale) {
  const double px = width * scale;
  const double f = std::min(1280 / std::max(px, px / ratio), 1.0);
  const int w = std::max(160, int(std::lround(px * f / 16)) * 16);
  const int h = std::max(90, int(std::lround(w / ratio / 2)) * 2);
  return {w, h};
}

void EditorViewerPanel::setPaletteOf(EditorPalette p) {
  palette_ = p;
  picture_->setDark(p.dark);
  static_cast<ViewerTransport*>(transport_)->dark = p.dark;
  if (auto* play = static_cast<ViewerPlayButton*>(transport_->property("playButton").value<QObject*>())) play->dark = p.dark;
  QPalette text = palette();
  text.setColor(QPalette::WindowText, p.text());
  text.setColor(QPalette::ButtonText, p.text());
  QPalette dim = text;
  dim.setColor(QPalette::WindowText, p.dim());
  for (QWidget* w : std::initializer_list<QWidget*>{time_, zoomMenu_, emptyTitle_}) w->setPalette(text);
  for (QWidget* w : std::initializer_list<QWidget*>{total_, in_, out_, emptyHint_}) w->setPalette(dim);
  update();
}

void EditorViewerPanel::setZoom(double zoom) {
  zoom_ = std::clamp(zoom, 0.25, 4.0);
  relayout();
  refresh();
}

void EditorViewerPanel::resizeEvent(QResizeEvent*) { relayout(); }

void EditorViewerPanel::relayout() {
  const double W = width(), H = height();
  const double ratio = aspect(doc_.output());
  const double topInset = 36, bottomInset = 56;
  double boxH = std::max(H - topInset - bottomInset, 1.0);
  double boxW = boxH * ratio;
  if (boxW > W - 56) {
    boxW = W - 56;
    boxH = boxW / ratio;
  }
  if (boxW < 120) {
    boxW = 120;
    boxH = boxW / ratio;
  }
  boxW *= zoom_;
  boxH *= zoom_;
  const double cy = topInset + (H - topInset - bottomInset) / 2;
  box_ = QRectF(W / 2 - boxW / 2, cy - boxH / 2, boxW, boxH);
  picture_->setGeometry(box_.toRect());
  empty_->setGeometry(box_.toRect());
  handles_->setGeometry(box_.toRect());
  handles_->raise();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double scale = screen ? screen->devicePixelRatio() : 2;
  const QSize wanted = previewSize(boxW, ratio, scale);
  if (player_.previewSize() != wanted) player_.setPreviewSize(wanted);
  const QSize bar = transport_->sizeHint();
  bar_ = QRectF(W / 2 - bar.width() / 2.0, H - 12 - 40, bar.width(), 40);
  transport_->setGeometry(bar_.toRect());
  transport_->raise();
  update();
}

void EditorViewerPanel::refresh() {
  const double fps = doc_.fps() > 0 ? doc_.fps() : 30;
  time_->setText(editorTimecode(doc_.playhead(), fps));
  total_->setText(QStringLiteral("/ ") + editorTimecode(doc_.duration(), fps));
  in_->setVisible(doc_.inPoint().has_value());
  out_->setVisible(doc_.outPoint().has_value());
  // In and out read at 30 frames a second whatever the project's rate.
  if (doc_.inPoint()) in_->setText(QStringLiteral("I ") + editorTimecode(*doc_.inPoint(), 30));
  if (doc_.outPoint()) out_->setText(QStringLiteral("O ") + editorTimecode(*doc_.outPoint(), 30));
  zoomMenu_->setText(zoomLabel(zoom_));
  if (auto* play = static_cast<ViewerPlayButton*>(transport_->property("playButton").value<QObject*>())) {
    play->playing = player_.rate() != 0;
    play->update();
  }
  const bool empty = doc_.timeline().clips.empty();
  empty_->setVisible(empty);
  picture_->setVisible(!empty);
  handles_->setVisible(!empty);
  if (transport_->sizeHint().width() != transport_->width()) relayout();
  update();
}

void EditorViewerPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Without clips the box is a faint tint for the drop hint; with them the picture's black.
  p.setPen(Qt::NoPen);
  p.setBrush(doc_.timeline().clips.empty() ? palette_.faint() : QColor(Qt::black));
  p.drawRoundedRect(box_, 6, 6);
}

void EditorViewerPanel::wheelEvent(QWheelEvent* e) {
  if (!(e->modifiers() & Qt::ControlModifier)) {
    QWidget::wheelEvent(e);
    return;
  }
  const double steps = e->angleDelta().y() / 120.0;
  double z = zoom_ * std::pow(1.1, steps);
  if (std::abs(z - 1) < 0.06) z = 1;
  setZoom(z);
  e->accept();
}

void EditorViewerPanel::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void EditorViewerPanel::dropEvent(QDropEvent* e) {
  QStringList paths;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  e->acceptProposedAction();
  if (!paths.isEmpty()) importDropped(paths);
}

void EditorViewerPanel::importDropped(const QStringList& paths) {
  QPointer<EditorViewerPanel> self(this);
  doc_.importMedia(paths).then([self](const std::vector<QUuid>& ids) {
    if (!self) return;
    if (ids.empty()) {
      QApplication::beep();
      return;
    }
    self->doc_.insertMedia(ids, self->doc_.timeline().storyEnd + 1);
  });
}

}  // namespace pellavo
