// The candidate list: a header with the count, the last search's notice and
// one painted list of rows (thumbnail, number, made mark, score, title,
// length and kind) with its own scroll bar.

#include "shorts/panel/ShortsResults.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "shorts/panel/ShortsHelpers.h"
#include "shorts/panel/ShortsWidgets.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace pellavo::shorts {

namespace {

// A 9:16 portrait frame: 46 wide gives about 81.8 high.
constexpr double kThumbW = 46, kThumbH = 46.0 * 16 / 9;
// These measures are shared by relayoutRows, the tooltip's hit test and paintEvent. A distance
// changed in one of them must change in the others, or text and hit areas drift apart.
constexpr double kPad = 8, kGap = 11, kSpacing = 2, kTopLine = 15, kLengthLine = 14;

QFont titleFont() { return gfx::uiFont(12.5, gfx::UiWeight::semibold); }

// Measures the wrapped title in a box too tall to limit it, then caps the result at three lines.
// Layout and painting both call this with the same text width, so a row is as high as what is
// drawn in it. The width is kept at 1 or more for lists too narrow for text.
double titleHeight(const QString& title, double width) {
  const QFontMetricsF m(titleFont());
  const QRectF r = m.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap | Qt::AlignLeft, title);
  return std::min(r.height(), 3 * m.lineSpacing());
}

}  // namespace

// Only the heading and the notice are in the layout; the stretch below them leaves the space where
// the rows are painted. The scroll bar is a child placed by hand in relayoutRows.
CandidateList::CandidateList(ShortsCenter& center, const PanelTones& palette, std::function<void(const QUuid&)> select,
                             QWidget* parent)
    : QWidget(parent), center_(center), p_(palette), select_(std::move(select)), bar_(new QScrollBar(Qt::Vertical, this)) {
  setMouseTracking(true);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* head = new QWidget(this);
  head->setObjectName(QStringLiteral("listHeader"));
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(16, 14, 16, 6);
  row->addWidget(makeSectionHeader(localized("Adaylar"), p_, head));
  row->addStretch(1);
  auto* count = new DigitLabel(QString(), 11, gfx::UiWeight::semibold, dimColor(p_), head);
  count->setObjectName(QStringLiteral("candidateCount"));
  row->addWidget(count);
  col->addWidget(head);
  auto* note = new SymbolLabel(gfx::symbol("info.circle"), QString(), 11, warningTextOrange(p_.dark()), this, true);
  note->setObjectName(QStringLiteral("note"));
  note->setContentsMargins(16, 10, 16, 10);
  col->addWidget(note);
  col->addStretch(1);
  // The studio's thin capsule in the window's look, whatever style the application runs.
  bar_->setStyle(&studioStyle());
  // The rows are painted at the bar's offset, so a new value needs a repaint but no new layout.
  connect(bar_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
  connect(&center_, &ShortsCenter::changed, this, &CandidateList::changed);
  // Set before the first changed(), so a selection that already exists does not start a scroll
  // while the list is being built.
  lastSelected_ = center_.selected;
  changed();
}

// Takes the lowest edge of the heading and the notice, leaving out a hidden one. It reads their
// geometry, so the layout must be up to date. QRect::bottom() is the last row inside the
// rectangle, hence the + 1.
double CandidateList::headerHeight() const {
  double h = 0;
  for (const char* name : {"listHeader", "note"})
    if (auto* w = findChild<QWidget*>(QLatin1String(name)); w && !w->isHidden()) h = std::max(h, double(w->geometry().bottom() + 1));
  return h;
}

QRectF CandidateList::listArea() const {
  const double top = headerHeight();
  return QRectF(0, top, width() - (bar_->isHidden() ? 0 : bar_->sizeHint().width()), std::max(0.0, height() - top));
}

// Computes the row rectangles in content coordinates, with 0 at the top of the first row whatever
// the scroll position. The thumbnail sets the least height: a title 15 high needs 15 + 4 + 15 + 4
// + 14 = 52 of text, less than 81.8, so the row is about 97.8 high and the next starts 2 below it.
void CandidateList::relayoutRows() {
  rows_.clear();
  const QRectF area = listArea();
  const double rowW = std::max(0.0, area.width() - 2 * kPad);
  const double textW = rowW - 2 * kPad - kThumbW - kGap;
  double y = 0;
  for (const ShortFinder::Candidate& c : center_.results) {
    const double textH = kTopLine + 4 + titleHeight(c.title, textW) + 4 + kLengthLine;
    const double h = std::max(kThumbH, textH) + 2 * kPad;
    rows_.emplace_back(kPad, y, rowW, h);
    y += h + kSpacing;
  }
  // Drops the gap after the last row and leaves 10 below it instead.
  const double content = rows_.empty() ? 0 : y - kSpacing + 10;
  // Rounded up so the last fraction of a pixel can be reached: content of 500.3 in an area of 400
  // gives a range of 101.
  const int range = int(std::ceil(std::max(0.0, content - area.height())));
  bar_->setRange(0, range);
  bar_->setPageStep(int(area.height()));
  bar_->setSingleStep(24);
  const bool show = range > 0;
  // isHidden tells the bar's own state even before the window is shown, so after setVisible the
  // second pass finds it settled. That pass does not flip it back: showing the bar narrows the
  // rows, which makes titles wrap more, and hiding it does the opposite.
  if (bar_->isHidden() == show) {
    bar_->setVisible(show);
    relayoutRows();  // the rows' width changes with the bar
    return;
  }
  bar_->setGeometry(width() - bar_->sizeHint().width(), int(area.top()), bar_->sizeHint().width(), int(area.height()));
}

std::vector<QRectF> CandidateList::rowRects() const { return rows_; }

// Brings the list in line with the center. The order matters: the notice is shown or hidden first,
// then the layout is activated, then the rows are placed below the resulting header.
void CandidateList::changed() {
  if (auto* count = findChild<DigitLabel*>(QStringLiteral("candidateCount")))
    count->setText(QString::number(center_.results.size()));
  if (auto* note = findChild<SymbolLabel*>(QStringLiteral("note"))) {
    note->setVisible(center_.note.has_value());
    note->label()->setText(center_.note.value_or(QString()));
  }
  if (layout()) layout()->activate();
  relayoutRows();
  // A selection made elsewhere brings its row into view; none leaves the list where it is.
  if (center_.selected != lastSelected_) {
    // Remembered before scrolling, so later changes that keep the same selection leave the user's
    // scroll position alone.
    lastSelected_ = center_.selected;
    if (center_.selected) {
      for (size_t i = 0; i < center_.results.size() && i < rows_.size(); ++i) {
        if (center_.results[i].id != *center_.selected) continue;
        const QRectF r = rows_[i];
        const double view = listArea().height();
        // Moves no further than needed, and not at all when the row is fully in view. With a view
        // of 300 at offset 100, a row from 380 to 478 ends below 400 and moves the offset to 178.
        int target = bar_->value();
        if (r.top() < target) target = int(std::floor(r.top()));
        else if (r.bottom() > target + view) target = int(std::ceil(r.bottom() - view));
        if (target != bar_->value()) {
          // The animation runs on after this call, so it holds the bar through a QPointer and
          // stops touching it once it is deleted.
          QPointer<QScrollBar> bar(bar_);
          animate(this, "scroll", bar_->value(), target, Motion{Motion::Kind::easeInOut, 0, 0, 0.2},
                  [bar](const QVariant& v) {
                    if (bar) bar->setValue(int(std::lround(v.toDouble())));
                  });
        }
        break;
      }
    }
  }
  update();
}

void CandidateList::resizeEvent(QResizeEvent*) {
  // A new width can wrap the notice differently and change the header's height, so the layout
  // comes before the rows.
  if (layout()) layout()->activate();
  relayoutRows();
}

// Turns a widget position into content coordinates by taking off the header and adding the scroll
// offset: y = 60 under a header of 40, scrolled by 100, is 120. The header, the scroll bar and the
// gaps between rows give -1.
int CandidateList::rowAt(QPointF point) const {
  const QRectF area = listArea();
  if (!area.contains(point)) return -1;
  const QPointF local(point.x() - area.left(), point.y() - area.top() + bar_->value());
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].contains(local)) return int(i);
  return -1;
}

void CandidateList::mousePressEvent(QMouseEvent* e) {
  const int i = rowAt(e->position());
  if (i < 0 || size_t(i) >= center_.results.size()) return;
  // Passes on the id and not the index, which stops being valid once the results are reordered.
  if (select_) select_(center_.results[size_t(i)].id);
}

void CandidateList::wheelEvent(QWheelEvent* e) {
  // One usual wheel notch of 120 moves the list by 60. The bar keeps the value within its range.
  bar_->setValue(bar_->value() - e->angleDelta().y() / 2);
  e->accept();
}

bool CandidateList::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int i = rowAt(help->pos());
    if (i >= 0) {
      // The top line's right half holds the made mark and the score.
      const QRectF r = rows_[size_t(i)];
      const QRectF area = listArea();
      const double y = help->pos().y() - area.top() + bar_->value() - r.top();
      const double tx = area.left() + r.left() + kPad + kThumbW + kGap;
      // Repeats the positions of paintEvent: the number, a gap of 4, then the mark, which is 12
      // wide and is given 14 here.
      const double mark = tx + gfx::digitTextWidth(gfx::uiFont(10.5, gfx::UiWeight::semibold), twoDigits(i + 1)) + 4;
      const bool made = center_.made.contains(center_.results[size_t(i)].id);
      // The top line reaches down to 8 + 15 + 2 = 25 from the row's top. Off the mark, the score's
      // explanation shows.
      if (y < kPad + kTopLine + 2 && help->pos().x() > tx) {
        const bool onMark = made && help->pos().x() >= mark && help->pos().x() < mark + 14;
        QToolTip::showText(help->globalPos(),
                           onMark ? localized("Oluşturuldu") : localized("Puan (0–99): bir tahmin, izlenme sözü değil"), this);
        return true;
      }
    }
    QToolTip::hideText();
    // Ignored, so that Qt offers the tooltip request to the parent widget.
    e->ignore();
    return true;
  }
  return QWidget::event(e);
}

void CandidateList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area = listArea();
  p.setClipRect(area);
  // From here on the painter works in the content coordinates of rows_.
  p.translate(area.left(), area.top() - bar_->value());
  // With nothing selected this is the first result, so that row is painted as the chosen one.
  const ShortFinder::Candidate* chosen = selectedCandidate(center_);
  for (size_t i = 0; i < center_.results.size() && i < rows_.size(); ++i) {
    const QRectF r = rows_[i];
    if (r.bottom() < bar_->value() || r.top() > bar_->value() + area.height()) continue;  // only what shows is drawn
    const ShortFinder::Candidate& c = center_.results[i];
    const bool selected = chosen && chosen->id == c.id;
    p.save();
    // A vote stored as false dims the whole row; a candidate without a vote keeps its full
    // strength. The save and restore around the row keep the opacity from reaching the next one.
    if (center_.votes.contains(c.id) && !center_.votes.value(c.id)) p.setOpacity(0.45);
    if (selected) {
      QPainterPath bg;
      bg.addRoundedRect(r, 10, 10);
      p.fillPath(bg, shade(p_, 0.085, 0.06));
    }
    // Thumbnail, framed as the short will be.
    const QRectF thumb(r.left() + kPad, r.top() + kPad, kThumbW, kThumbH);
    QPainterPath shape;
    shape.addRoundedRect(thumb, 6, 6);
    p.fillPath(shape, shade(p_, 0.085, 0.06));
    if (const auto it = center_.thumbs.constFind(c.id); it != center_.thumbs.constEnd() && !it->isNull()) {
      std::optional<ShortInfo::FaceKey> face;
      if (const auto f = center_.faceBoxes.constFind(c.id); f != center_.faceBoxes.constEnd()) face = *f;
      // The inner save limits the rounded clip to the picture, so the text can be drawn outside
      // it.
      p.save();
      p.setClipPath(shape);
      drawFramedThumb(p, thumb, *it, thumbFraming(it->size(), face));
      p.restore();
    }
    p.setPen(QPen(faintColor(p_), 1));
    p.setBrush(Qt::NoBrush);
    // Moved in by half a pixel so the 1 wide line lies inside the thumbnail's edge; the radius
    // shrinks by the same half.
    p.drawRoundedRect(thumb.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);

    // Text: number, made mark and score; title; length and kind.
    const double tx = thumb.right() + kGap, tw = r.right() - kPad - tx;
    double y = r.top() + kPad;
    p.setFont(gfx::uiFont(10.5, gfx::UiWeight::semibold));
    p.setPen(dimColor(p_));
    const QString number = twoDigits(int(i) + 1);
    gfx::drawDigitText(p, QRectF(tx, y, tw, kTopLine), Qt::AlignLeft | Qt::AlignVCenter, number);
    double x = tx + gfx::digitTextWidth(p.font(), number) + 4;
    if (center_.made.contains(c.id)) {
      gfx::drawSymbol(p, QRectF(x, y + 1.5, 12, 12), gfx::symbol("checkmark.circle.fill"), adaptiveGreen(p_.dark()));
      x += 12 + 4;
    }
    p.setFont(gfx::uiFont(11.5, gfx::UiWeight::semibold));
    p.setPen(selected ? inkColor(p_) : secondaryColor(p_));
    gfx::drawDigitText(p, QRectF(x, y, tw - (x - tx), kTopLine), Qt::AlignLeft | Qt::AlignVCenter, QString::number(c.score));
    y += kTopLine + 4;
    p.setFont(titleFont());
    p.setPen(selected ? inkColor(p_) : shade(p_, 0.96, 0.9, 0.86));
    const double th = titleHeight(c.title, tw);
    p.save();
    // Intersecting keeps the list's own clip in force, so a half-scrolled title does not run into
    // the header.
    p.setClipRect(QRectF(tx, y, tw, th), Qt::IntersectClip);  // three lines at most
    p.drawText(QRectF(tx, y, tw, 1e5), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, c.title);
    p.restore();
    y += th + 4;
    p.setFont(gfx::uiFont(11));
    p.setPen(secondaryColor(p_));
    QString length = formatMinutesSeconds(center_.madeLength(c));
    gfx::drawDigitText(p, QRectF(tx, y, tw, kLengthLine), Qt::AlignLeft | Qt::AlignVCenter, length);
    // A kind without a label leaves the length standing alone, with no dot after it.
    if (const auto label = candidateKindLabel(c.kind)) {
      const double lx = tx + gfx::digitTextWidth(p.font(), length) + 4;
      p.drawText(QRectF(lx, y, tw - (lx - tx), kLengthLine), Qt::AlignLeft | Qt::AlignVCenter,
                 QStringLiteral("· ") + *label);
    }
    p.restore();
  }
}

}  // namespace pellavo::shorts
