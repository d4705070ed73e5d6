#include "studio/widgets/PanelHeader.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pellavo {
namespace {
constexpr double kPadding = 12, kSpacing = 8, kHeight = 30, kMinSpacer = 4;
}

QString capitalizedWords(const QString& text, const QLocale& locale) {
  QString out;
  QString word;
  const auto flush = [&] {
    if (word.isEmpty()) return;
    // Upper-case the first character as a string: "i" becomes "İ" in Turkish.
    const int firstLength = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
    out += locale.toUpper(word.left(firstLength)) + locale.toLower(word.mid(firstLength));
    word.clear();
  };
  for (const QChar c : text) {
    if (c.isSpace()) {
      flush();
      out += c;
    } else {
      word += c;
    }
  }
  flush();
  return out;
}

PanelHeader::PanelHeader(QString title, QString hint, QWidget* accessory, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), hint_(std::move(hint)), accessory_(accessory) {
  setFixedHeight(static_cast<int>(kHeight));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (accessory_) accessory_->setParent(this);
}

QString PanelHeader::shownTitle() const { return capitalizedWords(title_, appLocale()); }

QSize PanelHeader::sizeHint() const {
  double width = 2 * kPadding + kMinSpacer +
                 QFontMetricsF(gfx::uiFont(11, gfx::UiWeight::semibold)).horizontalAdvance(shownTitle());
  if (!hint_.isEmpty())
    width += kSpacing + QFontMetricsF(gfx::uiFont(10, gfx::UiWeight::medium)).horizontalAdvance(hint_);
  if (accessory_) width += kSpacing + accessory_->sizeHint().width();
  return {static_cast<int>(std::ceil(width)), static_cast<int>(kHeight)};
}

void PanelHeader::resizeEvent(QResizeEvent*) {
  if (!accessory_) return;
  const QSize size = accessory_->sizeHint();
  accessory_->setGeometry(width() - static_cast<int>(kPadding) - size.width(), (height() - size.height()) / 2,
                          size.width(), size.height());
}

void PanelHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const Appearance a = appearanceOf(this);
  double right = width() - kPadding;
  if (accessory_) right -= accessory_->sizeHint().width() + kSpacing;
  if (!hint_.isEmpty()) {
    const QFont font = gfx::uiFont(10, gfx::UiWeight::medium);
    const double w = QFontMetricsF(font).horizontalAdvance(hint_);
    p.setFont(font);
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(right - w, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, hint_);
    right -= w + kSpacing;
  }
  const QFont font = gfx::uiFont(11, gfx::UiWeight::semibold);
  p.setFont(font);
  p.setPen(Palette::secondary(a));
  const QRectF titleBox(kPadding, 0, std::max(0.0, right - kPadding), height());
  p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(font).elidedText(shownTitle(), Qt::ElideRight, titleBox.width()));
}

}  // namespace pellavo
