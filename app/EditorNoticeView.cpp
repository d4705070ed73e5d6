/*
 * Builds a fixed-size notice dialog and paints it in the studio's light or dark colours. The
 * constructor stacks title, message and buttons, calls restyle(), then fixes the height from the
 * finished layout. The labels draw with palettes that restyle() fills, while the paint handlers
 * look their colours up at each paint, so an appearance change needs both new palettes and a
 * repaint.
 */
#include "app/EditorNoticeView.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SolidButton.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// The plain button beside the filled one: a hairline round rectangle on the raised surface.
class PlainButton final : public QPushButton {
 public:
  PlainButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFont(gfx::uiFont(13, gfx::UiWeight::medium));
    setCursor(Qt::PointingHandCursor);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // this one.
    setAutoDefault(false);
  }
  QSize sizeHint() const override {
    return {fontMetrics().horizontalAdvance(text()) + 28, 28};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Appearance a = appearanceOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the 1 wide hairline, centred on the path, on the outermost pixels
    // instead of half outside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    QColor fill = Palette::elevated.in(a);
    // A factor below 100 makes darker() brighten: 80 multiplies the colour's value by 1.25 in the
    // dark look, 115 divides it by 1.15 in the light one.
    if (isDown()) fill = fill.darker(a == Appearance::dark ? 80 : 115);
    p.fillPath(shape, fill);
    p.setPen(QPen(hasFocus() ? Palette::idle.in(a) : Palette::hairline.in(a), hasFocus() ? 1.5 : 1));
    p.drawPath(shape);
    p.setPen(Palette::primary(a));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

EditorNoticeView::EditorNoticeView(const QString& message, const QString& folder,
                                   std::function<void(const QString&)> reveal, QWidget* parent)
    : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(localized("Video Düzenleyici"));
  setModal(false);
  setFixedWidth(kWidth);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 18);
  column->setSpacing(0);

  auto* title = new QLabel(localized("Video Düzenleyici"), this);
  title->setObjectName(QStringLiteral("title"));
  title->setFont(gfx::uiFont(13, gfx::UiWeight::bold));
  column->addWidget(title);
  column->addSpacing(6);

  auto* text = new QLabel(message, this);
  text->setObjectName(QStringLiteral("message"));
  text->setFont(gfx::uiFont(12));
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);  // a folder path can be copied
  column->addWidget(text);
  column->addSpacing(18);

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch(1);
  if (!folder.isEmpty() && reveal) {
    auto* show = new PlainButton(localized("Klasörü Göster"), this);
    show->setObjectName(QStringLiteral("reveal"));
    connect(show, &QPushButton::clicked, this, [reveal, folder] { reveal(folder); });
    row->addWidget(show);
  }
  auto* ok = new SolidButton(localized("Tamam"), ControlSize::regular, this);
  ok->setObjectName(QStringLiteral("ok"));
  connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
  row->addWidget(ok);
  column->addLayout(row);

  connect(&StudioAppearance::shared(), &StudioAppearance::appearanceChanged, this, &EditorNoticeView::restyle);
  restyle();
  // Wrapped text has a height only for a given width: 340 less two margins of 20 leaves the
  // message 300. A layout without such an item answers -1, and the size hint is used.
  const int height = column->heightForWidth(kWidth);
  setFixedSize(kWidth, height > 0 ? height : sizeHint().height());
}

void EditorNoticeView::restyle() {
  const Appearance a = appearanceOf(this);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Palette::window.in(a));
  colours.setColor(QPalette::WindowText, Palette::primary(a));
  setPalette(colours);
  // Found by the object name the constructor gives it, so the two strings must match. The title
  // has no colour of its own and follows the dialog's palette.
  if (auto* message = findChild<QLabel*>(QStringLiteral("message"))) {
    QPalette p = message->palette();
    p.setColor(QPalette::WindowText, Palette::secondary(a));
    message->setPalette(p);
  }
  update();
}

void EditorNoticeView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::window.in(appearanceOf(this)));
}

}  // namespace pellavo
