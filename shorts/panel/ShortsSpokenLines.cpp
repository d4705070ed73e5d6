// The card's list of the candidate's spoken lines: the line being played in
// semibold, a click seeks to a line, the wheel scrolls the list.

#include "shorts/panel/ShortsResults.h"

#include "platform/gfx/UiFont.h"
#include "shorts/panel/ShortsHelpers.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pellavo::shorts {

SpokenLines::SpokenLines(ShortPreviewModel& preview, const PanelTones& palette, QWidget* parent)
    : QWidget(parent), preview_(&preview), p_(palette), bar_(new QScrollBar(Qt::Vertical, this)) {
  setFixedHeight(kMostHeight);
  // The studio's thin capsule in the window's look, whatever style the application runs.
  bar_->setStyle(&studioStyle());
  connect(bar_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
  connect(&preview, &ShortPreviewModel::changed, this, &SpokenLines::modelChanged);
  shown_ = preview.transcript();
  lastLine_ = preview.currentLine();
  relayoutLines();
}

void SpokenLines::relayoutLines() {
  lines_.clear();
  words_.clear();
  // The lines are caption phrases of a few words each: they run on as one
  // text across the card's width, each still a place to click and the one
  // being spoken marked, instead of a column of short rows.
  const double w = std::max(1, width() - (bar_->isHidden() ? 0 : bar_->sizeHint().width()));
  const QFontMetricsF m(gfx::uiFont(13, gfx::UiWeight::semibold));
  const double row = m.height() + 3, space = m.horizontalAdvance(QLatin1Char(' '));
  double x = 0, y = 0;
  for (size_t i = 0; i < shown_.size(); ++i) {
    QRectF box;
    for (const QString& word : shown_[i].text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const double advance = m.horizontalAdvance(word);
      if (x > 0 && x + advance > w) {
        x = 0;
        y += row;
      }
      const QRectF piece(x, y, std::min(advance, w), m.height());
      words_.push_back({int(i), piece, word});
      box = box.isNull() ? piece : box.united(piece);
      x += advance + space;
    }
    lines_.push_back(box.isNull() ? QRectF(x, y, 0, m.height()) : box);
  }
  const double bottom = shown_.empty() ? 0 : y + m.height();
  // As tall as its words, up to kMostHeight; past that the lines scroll. A
  // short talk leaves no empty band above the share text.
  const int tall = std::clamp(int(std::ceil(bottom)), int(std::ceil(m.height())), kMostHeight);
  if (tall != height()) setFixedHeight(tall);
  const int range = int(std::ceil(std::max(0.0, bottom - tall)));
  bar_->setRange(0, range);
  bar_->setPageStep(tall);
  const bool show = range > 0;
  if (bar_->isHidden() == show) {
    bar_->setVisible(show);
    relayoutLines();
    return;
  }
  bar_->setVisible(show);
  bar_->setGeometry(width() - bar_->sizeHint().width(), 0, bar_->sizeHint().width(), tall);
}

QRectF SpokenLines::lineRect(int index) const {
  return index >= 0 && size_t(index) < lines_.size() ? lines_[size_t(index)] : QRectF();
}

void SpokenLines::modelChanged() {
  if (!preview_) return;
  if (preview_->transcript() != shown_) {
    shown_ = preview_->transcript();
    relayoutLines();
  }
  const auto line = preview_->currentLine();
  if (line != lastLine_) {
    lastLine_ = line;
    // The line being played comes to the middle; no line leaves the list where it is.
    if (line && size_t(*line) < lines_.size()) {
      const QRectF r = lines_[size_t(*line)];
      const int target = std::clamp(int(std::lround(r.center().y() - height() / 2.0)), 0, bar_->maximum());
      QPointer<QScrollBar> bar(bar_);
      animate(this, "follow", bar_->value(), target, Motion{Motion::Kind::easeInOut, 0, 0, 0.2}, [bar](const QVariant& v) {
        if (bar) bar->setValue(int(std::lround(v.toDouble())));
      });
    }
  }
  update();
}

void SpokenLines::seekToLine(int index) {
  // The lines may have changed since they were drawn; a line that is gone does nothing.
  if (!preview_ || index < 0 || size_t(index) >= preview_->transcript().size()) return;
  preview_->scrub(preview_->transcript()[size_t(index)].start);
}

void SpokenLines::resizeEvent(QResizeEvent*) { relayoutLines(); }

void SpokenLines::mousePressEvent(QMouseEvent* e) {
  const QPointF at(e->position().x(), e->position().y() + bar_->value());
  // A click between two words of a row goes to the word before it.
  const Word* hit = nullptr;
  for (const Word& word : words_)
    if (at.y() >= word.box.top() && at.y() < word.box.bottom() + 3 && at.x() >= word.box.left() - 4) hit = &word;
  if (hit) seekToLine(hit->line);
}

void SpokenLines::wheelEvent(QWheelEvent* e) {
  bar_->setValue(bar_->value() - e->angleDelta().y() / 2);
  e->accept();
}

void SpokenLines::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(0, -bar_->value());
  // Words are placed at their semibold width, so the spoken line's weight moves no word.
  for (const Word& word : words_) {
    const bool current = lastLine_ && *lastLine_ == word.line;
    p.setFont(gfx::uiFont(13, current ? gfx::UiWeight::semibold : gfx::UiWeight::regular));
    p.setPen(current ? inkColor(p_) : secondaryColor(p_));
    p.drawText(word.box, Qt::AlignLeft | Qt::AlignTop, word.text);
  }
}

}  // namespace pellavo::shorts
