/*
 * Builds a numbered setup guide for one camera and, where the camera has a stream address, a row
 * to copy it from. The constructor picks steps and address by the camera's id and creates the
 * labels. Colours are applied separately by recolour(), which runs at construction, on showing,
 * and when the parent or palette changes. Copying changes the button's text and schedules its
 * return through schedule_.
 */
#include "studio/widgets/cameras/CameraSetupGuide.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo {
namespace {

constexpr int kCopiedMs = 1800;

// The label starts without a parent and gets one when its layout joins a widget's. Plain text
// keeps any markup in the string as literal characters.
QLabel* plainLabel(const QString& text, const QFont& font) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  return label;
}

// Both text roles get the same colour, so it does not matter which of them the label is drawn
// with.
void setTextColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  label->setPalette(palette);
}

}  // namespace

// Returns untranslated keys in the order they are numbered; the constructor localizes them. An id
// that matches none of the cases gets the single general step.
std::vector<const char*> CameraSetupInlineGuide::stepKeys(const QString& id) {
  if (id == QLatin1String("sony"))
    return {"Kablo ile: Kamerayı USB-C ile bilgisayara tak, anında çalışır.",
            "Kablosuz: Creators' App içinde aşağıdaki adresi bir kez kaydet; sonra kamerada C3 tuşuna bas."};
  if (id == QLatin1String("pocket"))
    return {"Kamerayı açman yeterli (~10 saniyede kablosuz bağlanır).",
            "4K en net görüntü için USB-C kabloyla takıp ekranda 'Webcam' seçebilirsin."};
  if (id == QLatin1String("insta"))
    return {"Kamerayı aç; Pellavo Bluetooth ile kamerayı uyandırır ve Insta360 uygulamasında kayıtlı Wi-Fi ağına "
            "bağlar. Bilgisayar da aynı ağda olmalı.",
            "Başka bir yerdeysen (kayıtlı ağ yoksa): USB-C ile takıp kamerada USB webcam modunu seç."};
  if (id == QLatin1String("gopro"))
    return {"GoPro'yu USB-C kabloyla bilgisayara tak; kamera webcam moduna geçer ve görüntü birkaç saniyede gelir.",
            "Kamera açık ve şarjda kalır; kablo çıkarılınca kart \"Kapalı\"ya döner."};
  return {"USB-C kabloyla tak ya da kamerayı aç; ev Wi-Fi ağı üzerinden otomatik bağlanır."};
}

// No value means the guide has no address row. Only "pocket" uses streamKey, and if that function
// is empty the address simply ends after "live/".
std::optional<QString> CameraSetupInlineGuide::address(const QString& id, const QString& ip, const StreamKey& streamKey) {
  if (id == QLatin1String("sony")) return QStringLiteral("srt://") + ip + QStringLiteral(":7001");
  if (id == QLatin1String("pocket"))
    return QStringLiteral("rtmp://") + ip + QStringLiteral(":1935/live/") + (streamKey ? streamKey(QStringLiteral("pocket")) : QString());
  return std::nullopt;
}

// Without a known local address a localized placeholder takes its place, so an address built from
// it still shows its form.
QString CameraSetupInlineGuide::shownIP(const std::optional<QString>& localAddress) {
  return localAddress ? *localAddress : localized("Bilgisayar-IP");
}

CameraSetupInlineGuide::CameraSetupInlineGuide(const CameraInfo& camera, const QString& ip, StreamKey streamKey,
                                               QWidget* parent)
    : QWidget(parent), address_(address(camera.id, ip, streamKey)) {
  // The guide is the timer's context object, so Qt drops a pending action when the guide is
  // destroyed.
  schedule_ = [this](int ms, std::function<void()> action) { QTimer::singleShot(ms, this, std::move(action)); };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  const QFont numberFont = gfx::uiFont(11, gfx::UiWeight::bold);
  const QFont stepFont = gfx::uiFont(11.5);
  int index = 1;
  for (const char* key : stepKeys(camera.id)) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel* number = plainLabel(QString::number(index++) + QLatin1Char('.'), numberFont);
    QLabel* text = plainLabel(localized(key), stepFont);
    text->setWordWrap(true);
    row->addWidget(number, 0, Qt::AlignTop);
    row->addWidget(text, 1, Qt::AlignTop);
    column->addLayout(row);
    steps_.emplace_back(number, text);
  }
  // addressRow_, addressLabel_ and copyButton_ are set only in this branch, which is why the other
  // methods test them before use.
  if (address_) {
    addressRow_ = new QWidget;
    auto* row = new QHBoxLayout(addressRow_);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The size is set in points, so 11 pixels are first converted at the logical resolution.
    mono.setPointSizeF(gfx::pointSizeForPixels(11, gfx::uiLogicalDpi()));
    mono.setWeight(QFont::Medium);
    addressLabel_ = plainLabel(*address_, mono);
    addressLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    copyButton_ = new QPushButton;
    copyButton_->setFont(gfx::uiFont(10.5, gfx::UiWeight::semibold));
    copyButton_->setText(copyLabel());
    connect(copyButton_, &QPushButton::clicked, this, &CameraSetupInlineGuide::copyAddress);
    row->addWidget(addressLabel_);
    row->addStretch(1);
    row->addWidget(copyButton_);
    column->addWidget(addressRow_);
  }
  recolour();
}

QString CameraSetupInlineGuide::copyLabel() const {
  return copied_ ? localized("Kopyalandı ✓") : localized("Adresi Kopyala");
}

void CameraSetupInlineGuide::copyAddress() {
  if (!address_) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(*address_);
  setCopied(true);
  // Never cancelled: a second copy leaves the first reset in place.
  QPointer<CameraSetupInlineGuide> self(this);
  // After copies at 0 and 1000 ms, the reset at 1800 restores the label and the one at 2800 finds
  // nothing left to change. The guarded pointer turns null with the guide, so an action that runs
  // later does nothing.
  schedule_(kCopiedMs, [self] {
    if (self) self->setCopied(false);
  });
}

// The flag is stored before the button is updated, because copyLabel() reads it.
void CameraSetupInlineGuide::setCopied(bool copied) {
  copied_ = copied;
  if (copyButton_) copyButton_->setText(copyLabel());
}

// Colours are resolved here and stored in each label's palette, so they hold until the next call
// and do not follow the look by themselves.
void CameraSetupInlineGuide::recolour() {
  const Appearance a = appearanceOf(this);
  for (auto& [number, text] : steps_) {
    setTextColour(number, Palette::ink.in(a));
    setTextColour(text, Palette::primary(a, 0.88));
  }
  if (addressLabel_) setTextColour(addressLabel_, Palette::secondary(a));
}

void CameraSetupInlineGuide::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // recolour() sets palettes on the child labels and not on the guide itself, so handling
  // PaletteChange here does not call itself again.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) recolour();
}

void CameraSetupInlineGuide::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  recolour();
}

// The fill is painted on the guide, behind the address row. The row is its direct child, so
// geometry() is already in the coordinates this painter uses.
void CameraSetupInlineGuide::paintEvent(QPaintEvent*) {
  if (!addressRow_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  look::fillRounded(p, addressRow_->geometry(), 8, QColor(0, 0, 0, qRound(255 * 0.28)));
}

}  // namespace pellavo
