/*
 * Stacks two frame views on one stage, the playing output below and the still above, both reading
 * the player's store under different ids. A timer pulls new pictures from the store, while the
 * player's and document's signals drive refresh(), which switches the still layer and rewrites the
 * strip's labels. Control runs the other way through the keys, which call the player's transport,
 * and through the layout, which tells the player how many device pixels its picture fills. The
 * player is held by reference and must outlive the view.
 */
#include "editor/player/EditorPlayerView.h"

#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/monitor/FrameView.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

EditorPlayerView::EditorPlayerView(EditorPlayer& player, QWidget* parent)
    : QWidget(parent), player_(player) {
  setFocusPolicy(Qt::StrongFocus);
  setObjectName(QStringLiteral("editorPlayer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  stage_ = new QWidget(this);
  stage_->setAutoFillBackground(true);
  column->addWidget(stage_, 1);
  output_ = new FrameView(stage_, player_.store());
  output_->setKeepsLast(true);
  output_->setSourceID(player_.outputID());
  still_ = new FrameView(stage_, player_.store());
  still_->setKeepsLast(true);
  still_->setSourceID(player_.frameID());
  still_->hide();

  strip_ = new QWidget(this);
  strip_->setAutoFillBackground(true);
  strip_->setFixedHeight(30);
  auto* row = new QHBoxLayout(strip_);
  row->setContentsMargins(12, 0, 12, 0);
  state_ = new QLabel(strip_);
  state_->setFont(gfx::uiFont(12, gfx::UiWeight::semibold));
  time_ = new QLabel(strip_);
  time_->setFont(gfx::uiFont(12, gfx::UiWeight::medium));
  row->addWidget(state_);
  row->addStretch(1);
  row->addWidget(time_);
  column->addWidget(strip_);

  connect(&player_, &EditorPlayer::showsStillChanged, this, &EditorPlayerView::refresh);
  connect(&player_, &EditorPlayer::rateChanged, this, &EditorPlayerView::refresh);
  connect(&player_.doc(), &EditorDocument::playheadChanged, this, &EditorPlayerView::refresh);
  // The player's pictures are not the frame engine's: read them at the screen's pace.
  timer_ = new QTimer(this);
  timer_->setInterval(16);
  connect(timer_, &QTimer::timeout, this, [this] {
    output_->refresh();
    if (still_->isVisible()) still_->refresh();
  });
  timer_->start();
  // Comes after the stage, strip and labels exist, since it writes to the palettes of all of them.
  setDark(true);
  refresh();
}

EditorPlayerView::~EditorPlayerView() = default;

void EditorPlayerView::setStripVisible(bool on) { strip_->setVisible(on); }

QString EditorPlayerView::timecode(double t, double fps) {
  const int rate = std::max(1, int(std::lround(fps)));
  const int64_t frames = std::max<int64_t>(0, std::llround(t * fps));
  const int64_t seconds = frames / rate;
  return QString::asprintf("%02lld:%02lld:%02lld:%02lld", (long long)(seconds / 3600), (long long)(seconds / 60 % 60),
                           (long long)(seconds % 60), (long long)(frames % rate));
}

void EditorPlayerView::setDark(bool dark) {
  dark_ = dark;
  QPalette stage = stage_->palette();
  stage.setColor(QPalette::Window, dark ? QColor(0x0b, 0x0b, 0x0d) : QColor(0xe9, 0xe9, 0xec));
  stage_->setPalette(stage);
  QPalette strip = strip_->palette();
  strip.setColor(QPalette::Window, dark ? QColor(0x1c, 0x1c, 0x1f) : QColor(0xf7, 0xf7, 0xf9));
  strip.setColor(QPalette::WindowText, dark ? QColor(0xf2, 0xf2, 0xf5) : QColor(0x1c, 0x1c, 0x1f));
  strip_->setPalette(strip);
  for (QLabel* label : {state_, time_}) label->setPalette(strip);
}

bool EditorPlayerView::showsStillLayer() const { return still_->isVisible(); }

void EditorPlayerView::refresh() {
  const bool still = player_.showsStill();
  if (still != still_->isVisible()) {
    still_->setVisible(still);
    if (still) {
      still_->raise();
      // Reads the picture at once, so the layer doesn't wait for the next timer tick to show the
      // new still.
      still_->refresh();
    }
  }
  const double rate = player_.rate();
  QString state;
  // Only a rate of exactly 1 goes without a number; 2 adds \" 2×\" and reverse play at -1 adds \"
  // -1×\".
  if (rate == 0) state = localized("Duraklatıldı");
  else if (rate == 1) state = localized("Oynatılıyor");
  else state = localized("Oynatılıyor") + QStringLiteral(" %1×").arg(rate);
  state_->setText(state);
  time_->setText(timecode(player_.doc().playhead(), player_.doc().fps()));
}

// Fits the width first and falls back to the height when that is too tall. A 1920×1080 project on
// an 800×400 stage would need a height of 450, so it becomes 711×400, placed at x 44. At a pixel
// ratio of 2 the player is then asked for 1422×800. An output without height counts as 16:9.
void EditorPlayerView::layoutPictures() {
  // The picture keeps the project's shape, centred on the stage.
  const QSize out = player_.doc().output();
  const double aspect = out.height() > 0 ? double(out.width()) / out.height() : 16.0 / 9.0;
  const QRect area = stage_->rect();
  int w = area.width(), h = int(std::lround(w / aspect));
  if (h > area.height()) {
    h = area.height();
    w = int(std::lround(h * aspect));
  }
  const QRect picture((area.width() - w) / 2, (area.height() - h) / 2, w, h);
  output_->setGeometry(picture);
  still_->setGeometry(picture);
  const qreal scale = devicePixelRatioF();
  // A collapsed stage leaves the last preview size in force, so the player is never asked for an
  // empty picture.
  if (w > 0 && h > 0) player_.setPreviewSize(QSize(int(std::lround(w * scale)), int(std::lround(h * scale))));
}

void EditorPlayerView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Waits for the event loop, by which time the layout has given the stage its new size.
  QTimer::singleShot(0, this, [this] { layoutPictures(); });
}

void EditorPlayerView::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_Space:
      if (player_.rate() != 0) player_.pause();
      else player_.play(1);
      break;
    case Qt::Key_J: player_.shuttle(false); break;
    case Qt::Key_K: player_.pause(); break;
    case Qt::Key_L: player_.shuttle(true); break;
    case Qt::Key_Left: player_.step(shift ? -10 : -1); break;
    case Qt::Key_Right: player_.step(shift ? 10 : 1); break;
    // Other keys go to the base class and return before accept(), so they can still reach the
    // parent.
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

}  // namespace pellavo
