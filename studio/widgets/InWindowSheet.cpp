#include "studio/widgets/InWindowSheet.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace pellavo {
namespace {

class SheetPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    look::fillRounded(p, QRectF(rect()), 12, Palette::raised.in(a));
    look::strokeInside(p, QRectF(rect()), 12, Palette::primary(a, 0.1), 1);
  }
};

}  // namespace

InWindowSheet::InWindowSheet(QWidget* window) : QWidget(window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  window->installEventFilter(this);
}

InWindowSheet* InWindowSheet::open(QWidget* host, QWidget* content, std::function<void()> closed) {
  QWidget* window = host->window();
  auto* sheet = new InWindowSheet(window);
  sheet->closed_ = std::move(closed);
  sheet->panel_ = new SheetPanel(sheet);
  // The panel paints itself in the window's appearance; its labels take their
  // ink from the same place, not from an application palette that may lag it.
  QPalette palette = sheet->panel_->palette();
  palette.setColor(QPalette::WindowText, Palette::ink.of(window));
  sheet->panel_->setPalette(palette);
  auto* layout = new QVBoxLayout(sheet->panel_);
  layout->setContentsMargins(0, 0, 0, 0);
  content->setParent(sheet->panel_);
  layout->addWidget(content);
  sheet->content_ = content;
  sheet->place();
  sheet->show();
  sheet->raise();
  sheet->setFocus();
  return sheet;
}

InWindowSheet* InWindowSheet::confirm(QWidget* host, const QString& title, const QString& message,
                                      const QString& action, std::function<void()> onAction,
                                      std::function<void()> closed) {
  auto* box = new QWidget;
  box->setFixedWidth(340);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(20, 18, 20, 16);
  column->setSpacing(8);
  auto* heading = new QLabel(title, box);
  heading->setTextFormat(Qt::PlainText);
  heading->setWordWrap(true);
  heading->setFont(gfx::uiFont(14, gfx::UiWeight::semibold));
  column->addWidget(heading);
  if (!message.isEmpty()) {
    auto* text = new QLabel(message, box);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(gfx::uiFont(12));
    column->addWidget(text);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(localized("Vazgeç"), box);
  auto* act = new QPushButton(action, box);
  act->setObjectName(QStringLiteral("destructive"));
  buttons->addWidget(cancel);
  buttons->addWidget(act);
  // A notice has only its one button. The destructive one is red in the
  // studio's own button (a style sheet would draw the platform's bevel).
  if (!onAction) {
    cancel->hide();
  } else {
    markDestructive(act);
    act->setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
  }
  column->addSpacing(6);
  column->addLayout(buttons);
  InWindowSheet* sheet = open(host, box, std::move(closed));
  QObject::connect(cancel, &QPushButton::clicked, sheet, &InWindowSheet::dismiss);
  // The action runs before the sheet goes: `closed` (where a caller reads
  // whether the action was taken, or forgets what was asked) comes after it.
  // The action may take the sheet with it, and its own copy with the sheet.
  QObject::connect(act, &QPushButton::clicked, sheet, [sheet, onAction = std::move(onAction)] {
    const QPointer<InWindowSheet> still(sheet);
    if (const std::function<void()> action = onAction) action();
    if (still) still->dismiss();
  });
  return sheet;
}

void InWindowSheet::dismiss() {
  if (!isVisible() && !closed_) return;
  hide();
  if (auto closed = std::exchange(closed_, {})) closed();
  deleteLater();
}

void InWindowSheet::place() {
  QWidget* window = parentWidget();
  setGeometry(window->rect());
  const QSize size = panel_->sizeHint().boundedTo(window->size() - QSize(40, 40));
  panel_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void InWindowSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, appearanceOf(this) == Appearance::dark ? 110 : 60));
}

void InWindowSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool InWindowSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return false;
}

}  // namespace pellavo
