/*
 * Builds the window that asks about pending crash reports and turns a button or a close into one
 * call of CrashReports::resolve. CrashPrompt makes the view, keeps a guarded pointer to it and can
 * close it from outside. The flag detached_ ties the two: once it is set, by an answer or by
 * CrashPrompt::close, closing the window gives no further answer. The window deletes itself on
 * close, so the pointer may turn null.
 */
#include "app/crash/CrashPrompt.h"

#include "app/crash/CrashReports.h"
#include "platform/gfx/LookCheck.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"
#include "support/Paths.h"
#include "studio/widgets/AppIcon.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// A large, full-width button; the default one is filled with ink.
class PromptButton : public QPushButton {
 public:
  PromptButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFont(gfx::uiFont(13, gfx::UiWeight::medium));
    setFixedHeight(30);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    gfx::noteStudioDrawn(this);  // its own studio capsule, not the platform's button
    const Appearance a = appearanceOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The inset of half a pixel puts the 1-wide outline on whole pixels. A button here is 248
    // wide, 284 less 18 on each side, so the left line covers 0 to 1 and the right one 247 to 248.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    const bool filled = isDefault();
    QColor fill = filled ? Palette::ink.in(a) : Palette::elevated.in(a);
    // A pressed fill gets darker at 115, but a factor under 100 makes darker() lighten, so an
    // unfilled button in the dark appearance brightens instead.
    if (isDown()) fill = fill.darker(a == Appearance::dark && !filled ? 80 : 115);
    p.fillPath(shape, fill);
    if (!filled) {
      p.setPen(QPen(Palette::hairline.in(a), 1));
      p.drawPath(shape);
    }
    if (hasFocus() && !filled) {
      p.setPen(QPen(Palette::idle.in(a), 1.5));
      p.drawPath(shape);
    }
    p.setPen(filled ? Palette::inkInverse.in(a) : Palette::primary(a));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

CrashPromptView::CrashPromptView(CrashReports& crash, QWidget* parent) : QDialog(parent), crash_(crash) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(localized("Pellavo beklenmedik şekilde kapandı"));
  setModal(false);
  setFixedWidth(kWidth);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 22, 18, 18);
  column->setSpacing(0);

  auto* icon = new AppIcon(56, this);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addSpacing(12);

  auto* title = new QLabel(localized("Pellavo beklenmedik şekilde kapandı"), this);
  title->setObjectName(QStringLiteral("title"));
  title->setFont(gfx::uiFont(13, gfx::UiWeight::bold));
  title->setAlignment(Qt::AlignHCenter);
  title->setWordWrap(true);
  column->addWidget(title);
  column->addSpacing(6);

  auto* explanation = new QLabel(
      localized("Sorunu düzeltebilmemiz için çökme raporunu gönderir misin? Rapor uygulamanın ve işletim sisteminin "
                "sürümünü, bilgisayarın modelini ve çökme anının teknik dökümünü içerir. Hesabınla "
                "ilişkilendirilmez; sahnelerin, yayın anahtarların ve hesap bilgilerin gönderilmez."),
      this);
  explanation->setObjectName(QStringLiteral("explanation"));
  explanation->setFont(gfx::uiFont(11));
  explanation->setAlignment(Qt::AlignHCenter);
  explanation->setWordWrap(true);
  column->addWidget(explanation);
  column->addSpacing(16);

  auto* send = new PromptButton(localized("Raporu Gönder"), this);
  auto* always = new PromptButton(localized("Her Zaman Gönder"), this);
  auto* decline = new PromptButton(localized("Gönderme"), this);
  send->setObjectName(QStringLiteral("send"));
  always->setObjectName(QStringLiteral("always"));
  decline->setObjectName(QStringLiteral("decline"));
  send->setDefault(true);
  // A dialog makes an autoDefault button its default when it gets focus; the ink fill follows
  // isDefault() and would wander away from the send button.
  always->setAutoDefault(false);
  decline->setAutoDefault(false);
  for (QPushButton* b : {send, always, decline}) {
    column->addWidget(b);
    if (b != decline) column->addSpacing(8);
  }
  connect(send, &QPushButton::clicked, this, [this] { answer(true, false); });
  connect(always, &QPushButton::clicked, this, [this] { answer(true, true); });
  connect(decline, &QPushButton::clicked, this, [this] { answer(false, false); });

  connect(&StudioAppearance::shared(), &StudioAppearance::appearanceChanged, this, &CrashPromptView::restyle);
  restyle();
  // The wrapped explanation's height depends on the width, which is fixed.
  const int height = column->heightForWidth(kWidth);
  setFixedSize(kWidth, height > 0 ? height : sizeHint().height());
}

void CrashPromptView::answer(bool send, bool always) {
  detached_ = true;  // the answer below closes the window through the root view
  crash_.resolve(send, always);
}

void CrashPromptView::reject() {
  // QDialog turns both Escape and a window close into reject. Answering can close this window from
  // inside answer(), which comes back here; detached_ is set by then, so the nested call does not
  // answer again.
  if (!detached_) answer(false, false);
  QDialog::reject();
}

void CrashPromptView::restyle() {
  const Appearance a = appearanceOf(this);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Palette::window.in(a));
  colours.setColor(QPalette::WindowText, Palette::primary(a));
  setPalette(colours);
  // The dialog's palette passes down to its labels, and only the explanation gets the secondary
  // colour. It is found by its object name, so the constructor calls restyle after the label
  // exists.
  if (auto* explanation = findChild<QLabel*>(QStringLiteral("explanation"))) {
    QPalette p = explanation->palette();
    p.setColor(QPalette::WindowText, Palette::secondary(a));
    explanation->setPalette(p);
  }
  update();
}

void CrashPromptView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::window.in(appearanceOf(this)));
}

CrashPrompt::~CrashPrompt() {
  close();
  // A closed view is deleted later, from the event loop, so it can outlive this object; its
  // connected lambda captures this and must not run then.
  QObject::disconnect(forget_);
}

void CrashPrompt::show(CrashReports& crash) {
  if (CrashPromptView* open = open_) {
    open->raise();
    open->activateWindow();
    return;
  }
  auto* view = new CrashPromptView(crash);
  view->setAttribute(Qt::WA_DeleteOnClose);
  open_ = view;
  // A window-manager close that answers forgets the panel too.
  QObject::disconnect(forget_);
  forget_ = QObject::connect(view, &QDialog::finished, view, [this, view] {
    if (open_ == view) open_ = nullptr;
  });
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // On an available area of 1920 by 1080 at the origin the centre is x 959, so the 284 wide
    // window starts at 959 - 142 = 817.
    view->move(area.center() - QPoint(view->width() / 2, view->height() / 2));
  }
  view->show();
  view->raise();
  view->activateWindow();
}

void CrashPrompt::close() {
  QPointer<CrashPromptView> open = open_;
  if (!open) return;
  // Forgotten first, so that whatever runs during close() finds no open prompt. Detached before
  // closing, because the close goes through reject, which would otherwise answer "send nothing".
  open_ = nullptr;
  open->detach();
  open->close();
}

}  // namespace pellavo
