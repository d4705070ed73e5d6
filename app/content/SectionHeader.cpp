#include "app/content/SectionHeader.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/WindowDragRegion.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

namespace pellavo {

SectionHeader::SectionHeader(QString title, QString subtitle, QWidget* trailing, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), subtitle_(std::move(subtitle)) {
  setFixedHeight(kHeight);
  drag_ = new WindowDragRegion(this);
  drag_->lower();
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(18, 0, 12, 0);
  row_->setSpacing(12);
  row_->addStretch(1);
  if (trailing) row_->addWidget(trailing, 0, Qt::AlignVCenter);
}

void SectionHeader::setAccount(QWidget* account) {
  if (account) row_->addWidget(account, 0, Qt::AlignVCenter);
}

void SectionHeader::setSubtitle(const QString& subtitle) {
  if (subtitle == subtitle_) return;
  subtitle_ = subtitle;
  update();
}

void SectionHeader::resizeEvent(QResizeEvent*) { drag_->setGeometry(rect()); }

void SectionHeader::paintEvent(QPaintEvent*) {
  // The title is painted, not a child widget, so a press on it reaches the drag region.
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const Appearance a = appearanceOf(this);
  QFont titleFont = gfx::uiFont(16, gfx::UiWeight::bold);
  titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
  const QFont subFont = gfx::uiFont(11.5);
  const QFontMetricsF tm(titleFont), sm(subFont);
  const double baseline = (height() - tm.height()) / 2 + tm.ascent();
  p.setFont(titleFont);
  p.setPen(Palette::primary(a));
  p.drawText(QPointF(18, baseline), title_);
  if (!subtitle_.isEmpty()) {
    const double x = 18 + tm.horizontalAdvance(title_) + 10;
    p.setFont(subFont);
    p.setPen(Palette::secondary(a));
    p.drawText(QPointF(x, baseline), sm.elidedText(subtitle_, Qt::ElideRight, std::max(0.0, width() - x - 24)));
  }
  p.fillRect(QRectF(0, height() - 1, width(), 1), Palette::hairline.in(a));
}

}  // namespace pellavo
