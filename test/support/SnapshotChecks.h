#pragma once
// What a snapshot test asserts about the view it draws, so that a wrong
// picture fails it: the light it gives off (dark differs from light), and
// texts that fit inside their own label or button. Header only: the tests
// that use it link Qt Widgets already.

#include <QAbstractButton>
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <typeinfo>

namespace pellavo::test {

// Mean lightness (0–255) over every fourth row and column; −1 for an empty picture.
inline double meanLightness(const QImage& image) {
  if (image.isNull()) return -1;
  double sum = 0;
  int n = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) {
      sum += QColor(image.pixel(x, y)).lightness();
      ++n;
    }
  return n ? sum / n : -1;
}

// The plain text a label or button shows, when `w` is one; empty otherwise
// (rich text is laid out by its document, and a label of a class of its own
// draws, and may elide, its text itself: neither is measured here).
inline QString shownText(const QWidget* w) {
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    if (typeid(*label) != typeid(QLabel)) return {};
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
      return {};
    return label->text();
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  return {};
}

// Whether the text of a label or button fits its box: one line within the
// width, or, wrapping, its lines within the height.
inline bool textFits(const QWidget* w) {
  const QString text = shownText(w);
  if (text.isEmpty()) return true;
  const QFontMetrics metrics = w->fontMetrics();
  const QRect box = w->contentsRect();
  if (const auto* label = qobject_cast<const QLabel*>(w); label && label->wordWrap())
    return label->heightForWidth(label->width()) <= label->height() + 1;
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(QString(line).remove(QLatin1Char('&'))));
  const int room = qobject_cast<const QAbstractButton*>(w) ? w->width() : box.width();
  return widest <= room + 1;
}

// "text (width × height)" of every visible label and button at or below
// `root` whose text does not fit inside it.
inline QStringList clippedTexts(const QWidget* root) {
  QStringList out;
  QList<const QWidget*> all{root};
  for (const QWidget* child : root->findChildren<const QWidget*>()) all << child;
  for (const QWidget* w : all) {
    if (!w->isVisibleTo(root) && w != root) continue;
    if (!textFits(w))
      out << QStringLiteral("%1 (%2 × %3)").arg(shownText(w)).arg(w->width()).arg(w->height());
  }
  return out;
}

// Whether a visible label or button at or below `root` shows exactly `text`
// and it fits inside it.
inline bool showsWholeText(const QWidget* root, const QString& text) {
  QList<const QWidget*> all{root};
  for (const QWidget* child : root->findChildren<const QWidget*>()) all << child;
  for (const QWidget* w : all)
    if ((w == root || w->isVisibleTo(root)) && shownText(w) == text) return textFits(w);
  return false;
}

}  // namespace pellavo::test
