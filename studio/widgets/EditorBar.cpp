/*
 * Builds the bar over the scene editor, with the tabs on the left and a Done button on the right.
 * The button and the Escape key both end in doneRequested, and the bar itself does not close
 * anything. The drag region lies under the other children and outside the layout, so it only gets
 * the mouse where nothing else is.
 */
#include "studio/widgets/EditorBar.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/WindowDragRegion.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QShortcut>

#include <cmath>

namespace pellavo {
namespace {

constexpr double kPadding = 14, kHeight = 30, kSpacing = 5, kSymbolPx = 11, kTitlePx = 12.5;

class DoneButton : public PressButton {
 public:
  explicit DoneButton(QWidget* parent) : PressButton(0.95, parent), title_(localized("Bitti")) {
    setToolTip(localized("Düzenlemeyi bitir (Esc). Değişiklikler anında kaydedilir."));
    setAccessibleName(title_);
    // The size is measured once, so title_ must already be set; it is, as the initialiser list
    // runs before this body.
    setFixedSize(sizeHint());
  }

  QSize sizeHint() const override {
    const double text = QFontMetricsF(gfx::uiFont(kTitlePx, gfx::UiWeight::bold)).horizontalAdvance(title_);
    return {static_cast<int>(std::ceil(2 * kPadding + gfx::symbolBoxForText(kSymbolPx) + kSpacing + text)),
            static_cast<int>(kHeight)};
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    look::fillRounded(p, box, look::capsuleRadius(box), Palette::ink.in(a));
    const QColor foreground = Palette::inkInverse.in(a);
    const double side = gfx::symbolBoxForText(kSymbolPx);
    gfx::drawSymbol(p, QRectF(kPadding, box.center().y() - side / 2, side, side), gfx::symbol("checkmark"), foreground,
                    gfx::UiWeight::bold);
    p.setPen(foreground);
    p.setFont(gfx::uiFont(kTitlePx, gfx::UiWeight::bold));
    // The rectangle is wider than the space left beside the symbol, which does no harm: the fixed
    // size was computed from these same constants and leaves room for the title.
    p.drawText(QRectF(kPadding + side + kSpacing, 0, box.width(), box.height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
  }

 private:
  QString title_;
};

}  // namespace

EditorBar::EditorBar(QWidget* parent)
    : QWidget(parent), drag_(new WindowDragRegion(this)), row_(new QHBoxLayout(this)), done_(new DoneButton(this)) {
  setFixedHeight(46);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  row_->setContentsMargins(10, 0, 14, 0);
  row_->setSpacing(10);
  // The stretch takes all free width and pushes Done to the right edge; setTabs inserts at index
  // 0, in front of it.
  row_->addStretch(1);
  row_->addSpacing(8 - 10);
  row_->addWidget(done_, 0, Qt::AlignVCenter);
  connect(done_, &QAbstractButton::clicked, this, &EditorBar::doneRequested);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Escape works wherever the focus is in the window, not just inside the bar.
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &EditorBar::doneRequested);
  drag_->lower();
}

void EditorBar::setTabs(QWidget* tabs) {
  // Deleting a widget also takes it out of the layout, and deleting null does nothing. The old
  // tabs go first, so the widget passed in must not be the one already in place. Null leaves the
  // bar without tabs.
  delete tabs_;
  tabs_ = tabs;
  if (tabs_) row_->insertWidget(0, tabs_, 0, Qt::AlignVCenter);
}

void EditorBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::raised.of(this));
}

void EditorBar::resizeEvent(QResizeEvent*) {
  // The layout does not manage the drag region, so it is stretched over the bar here and put back
  // beneath the tabs and the button.
  drag_->setGeometry(rect());
  drag_->lower();
}

}  // namespace pellavo
