/*
 * Holds several versions of the same content and shows one at a time, chosen by comparing their
 * size hints with the current width. The choice is made again when a variant is added and when the
 * widget is resized or shown. A hint that changes in between takes effect at the next of these.
 */
#include "studio/widgets/FirstFitting.h"

#include <algorithm>

namespace pellavo {

FirstFitting::FirstFitting(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FirstFitting::addVariant(QWidget* variant) {
  variant->setParent(this);
  variants_.push_back(variant);
  relayout();
  updateGeometry();
}

void FirstFitting::clearVariants() {
  for (QWidget* v : variants_) {
    // Hidden at once because deleteLater waits for the event loop, and until then the old variant
    // would stay on screen.
    v->hide();
    v->deleteLater();
  }
  variants_.clear();
  updateGeometry();
}

// With widths {300, 200, 80}, a width of 250 gives 1 and a width of 50 gives 2, the last. An empty
// list gives -1, which matches no variant in relayout.
int FirstFitting::choose(const std::vector<int>& naturalWidths, int width) {
  for (size_t i = 0; i < naturalWidths.size(); ++i)
    if (naturalWidths[i] <= width) return static_cast<int>(i);
  return static_cast<int>(naturalWidths.size()) - 1;
}

QSize FirstFitting::sizeHint() const {
  QSize size(0, 0);
  for (QWidget* v : variants_) size = size.expandedTo(v->sizeHint());
  return size;
}

QSize FirstFitting::minimumSizeHint() const {
  if (variants_.empty()) return QSize(0, 0);
  // The last variant sets the minimum width, so a layout can shrink past the wider ones; the
  // height is that of the tallest, so switching does not change it.
  QSize size = variants_.back()->sizeHint();
  for (QWidget* v : variants_) size.setHeight(std::max(size.height(), v->sizeHint().height()));
  return size;
}

void FirstFitting::resizeEvent(QResizeEvent*) { relayout(); }

void FirstFitting::showEvent(QShowEvent*) { relayout(); }

int FirstFitting::shownIndex() const {
  std::vector<int> widths;
  for (QWidget* v : variants_) widths.push_back(v->sizeHint().width());
  return choose(widths, width());
}

void FirstFitting::relayout() {
  const int shown = shownIndex();
  for (size_t i = 0; i < variants_.size(); ++i) {
    QWidget* v = variants_[i];
    const bool visible = static_cast<int>(i) == shown;
    if (visible) {
      const QSize hint = v->sizeHint();
      // The variant keeps its natural size and is centred vertically; a last variant wider than
      // the widget is cut off on the right.
      v->setGeometry(0, (height() - hint.height()) / 2, hint.width(), hint.height());
    }
    v->setVisible(visible);
  }
}

}  // namespace pellavo
