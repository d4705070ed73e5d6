/*
 * Shows the video size the document suggests, next to a button that adopts it and one that keeps
 * the project's output. The document's formatChanged signal leads to refresh(), which rewrites the
 * text and resizes the capsule; the buttons send their answer straight back to the document. The
 * suggestion is not stored here: the text and the fit button each ask the document for it when
 * they need it. Nothing here shows, hides or places the capsule.
 */
#include "editor/window/EditorFormatOffer.h"

#include "editor/document/EditorDocument.h"
#include "editor/window/EditorView.h"
#include "platform/gfx/UiFont.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace pellavo {
namespace {

// A small capsule button: filled in the palette's ink, or a hairline border.
class OfferButton final : public QAbstractButton {
 public:
  OfferButton(const QString& title, bool prominent, QWidget* parent) : QAbstractButton(parent), prominent_(prominent) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
  }
  bool dark = true;
  QSize sizeHint() const override {
    // The text width is rounded up so no glyph is cut, then 22 is added for both sides: 60.3 gives
    // 61 + 22 = 83.
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 22, 24};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown()) p.setOpacity(0.78);
    // The half pixel inset leaves room for the 0.8 pixel border, which reaches 0.4 beyond its
    // path, so the widget's edge does not clip it.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor ink = dark ? Qt::white : Qt::black;
    QColor label = ink;
    if (prominent_) {
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      label = dark ? Qt::black : Qt::white;
    } else {
      QColor line = ink;
      line.setAlphaF(0.28);
      QColor fill = ink;
      fill.setAlphaF(0.08);
      p.setPen(QPen(line, 0.8));
      p.setBrush(fill);
    }
    p.drawRoundedRect(r, 6, 6);
    p.setPen(label);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
  }

 private:
  bool prominent_;
};

}  // namespace

EditorFormatOffer::EditorFormatOffer(EditorDocument& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  setObjectName(QStringLiteral("formatOffer"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 0, 8, 0);
  row->setSpacing(10);
  text_ = new QLabel(this);
  text_->setFont(gfx::uiFont(12, gfx::UiWeight::medium));
  row->addWidget(text_);
  fit_ = new OfferButton(localized("Projeyi Videoya Uydur"), true, this);
  fit_->setObjectName(QStringLiteral("fitToVideo"));
  keep_ = new OfferButton(localized("Böyle Kalsın"), false, this);
  keep_->setObjectName(QStringLiteral("keepFormat"));
  row->addWidget(fit_);
  row->addWidget(keep_);
  connect(fit_, &QAbstractButton::clicked, this, [this] {
    // Asked for again at the click, since the suggestion may have gone since the text was set;
    // then nothing happens.
    if (const auto s = doc_.formatSuggestion()) doc_.setOutputSize(s->width(), s->height());
  });
  connect(keep_, &QAbstractButton::clicked, this, [this] { doc_.keepOutputSize(); });
  connect(&doc_, &EditorDocument::formatChanged, this, &EditorFormatOffer::refresh);
  refresh();
}

QString EditorFormatOffer::offerText(int width, int height) {
  return localized("Bu videonun oranı projeden farklı: %lld × %lld", qlonglong(width), qlonglong(height));
}

void EditorFormatOffer::setDark(bool dark) {
  dark_ = dark;
  // The casts hold because the constructor makes both buttons as OfferButton.
  static_cast<OfferButton*>(fit_)->dark = dark;
  static_cast<OfferButton*>(keep_)->dark = dark;
  QPalette pal = text_->palette();
  pal.setColor(QPalette::WindowText, dark ? QColor(255, 255, 255, 245) : QColor(0, 0, 0, 230));
  text_->setPalette(pal);
  update();
}

void EditorFormatOffer::refresh() {
  // Rounding is for display alone, as the fit button passes on the exact values. Without a
  // suggestion the previous text stays.
  if (const auto s = doc_.formatSuggestion())
    text_->setText(offerText(int(std::lround(s->width())), int(std::lround(s->height()))));
  adjustSize();
}

void EditorFormatOffer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Glass::paint(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dark_);
}

}  // namespace pellavo
