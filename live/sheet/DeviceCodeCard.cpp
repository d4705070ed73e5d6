#include "live/sheet/DeviceCodeCard.h"

#include "live/golive/PlatformAccount.h"
#include "live/sheet/SetupPieces.h"
#include "live/window/SmallButton.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pellavo {
namespace {

// The code's well: a light fill behind the centred, selectable code.
class CodeWell : public QWidget {
 public:
  explicit CodeWell(QWidget* parent) : QWidget(parent) { setFixedHeight(44); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    look::fillRounded(p, QRectF(rect()), 8, Palette::primary(appearanceOf(this), 0.06 / 0.85));
  }
};

}  // namespace

DeviceCodeCard::DeviceCodeCard(PlatformAccount& a, const QString& code, std::function<void(const QUrl&)> openLink,
                               QWidget* parent)
    : QWidget(parent), a_(a), openLink_(std::move(openLink)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(8);
  column->addWidget(noteLabel(localized("Tarayıcıda Twitch açıldı. Kod bununla aynıysa önce \"Activate\"e, sonra "
                                        "\"Authorize\"a bas:"),
                              12, this));
  auto* well = new CodeWell(this);
  auto* wellRow = new QHBoxLayout(well);
  wellRow->setContentsMargins(0, 0, 0, 0);
  code_ = new TintLabel(code, 20, [](Appearance a) { return Palette::primary(a); }, well);
  QFont font = gfx::uiFont(20, gfx::UiWeight::bold);
  font.setFamilies({QStringLiteral("monospace")});
  font.setStyleHint(QFont::Monospace);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  code_->setFont(font);
  code_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  code_->setAlignment(Qt::AlignCenter);
  wellRow->addWidget(code_);
  column->addWidget(well);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  reopen_ = new SmallButton(localized("Sayfayı yeniden aç"), QStringLiteral("safari"), this);
  cancel_ = new SmallButton(localized("Vazgeç"), QStringLiteral("xmark"), this);
  connect(reopen_, &QAbstractButton::clicked, this, [this] { reopen(); });
  connect(cancel_, &QAbstractButton::clicked, this, [this] { cancel(); });
  buttons->addWidget(reopen_);
  buttons->addWidget(cancel_);
  buttons->addStretch(1);
  column->addLayout(buttons);
}

void DeviceCodeCard::reopen() {
  const auto& url = a_.deviceURL();
  if (url && !url->isEmpty() && openLink_) openLink_(*url);
}

void DeviceCodeCard::cancel() { a_.cancelSignIn(); }

void DeviceCodeCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  look::fillRounded(p, QRectF(rect()), 9, Palette::ink.in(a, 0.07));
  look::strokeInside(p, QRectF(rect()), 9, Palette::ink.in(a, 0.25), 1);
}

}  // namespace pellavo
