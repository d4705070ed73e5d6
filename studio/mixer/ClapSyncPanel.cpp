#include "studio/mixer/ClapSyncPanel.h"

#include "audio/engine/AudioChannel.h"
#include "studio/frames/FrameStore.h"
#include "studio/look/SolidButton.h"
#include "studio/mixer/MixerPaint.h"
#include "studio/mixer/MixerText.h"
#include "support/Localized.h"

#include <QBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellavo {

namespace {

// The newest picture of a source, drawn to fill its box.
class CameraPicture : public QWidget {
 public:
  CameraPicture(const AVSyncCenter& center, QWidget* parent) : QWidget(parent), center_(center) {
    setFixedSize(288, 162);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    look::fillRounded(p, box, 8, Palette::slot.in(appearanceOf(this)));
    if (!center_.cameraID()) return;
    const auto frame = FrameStore::shared().latest(*center_.cameraID());
    if (!frame || !frame->buffer || frame->buffer->format() != PixelFormat::bgra) return;
    const PixelBuffer& b = *frame->buffer;
    const QImage image(b.row(0), b.width(), b.height(), b.bytesPerRow(0), QImage::Format_ARGB32_Premultiplied);
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    p.setClipPath(clip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(box, image);
  }

 private:
  const AVSyncCenter& center_;
};

}  // namespace

ClapSyncPanel::ClapSyncPanel(AudioChannel& ch, AVSyncCenter& center, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), center_(center) {
  setFixedWidth(316);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(10);
  column->addWidget(new MixerText(localized("Alkışla Ölç"), 13, gfx::UiWeight::semibold,
                                  [](Appearance a) { return Palette::primary(a); }, this));
  column->addWidget(new MixerText(ch.name(), 11, gfx::UiWeight::medium,
                                  [](Appearance a) { return Palette::secondary(a); }, this));
  picture_ = new CameraPicture(center, this);
  column->addWidget(picture_);
  text_ = new MixerText(QString(), 12, gfx::UiWeight::medium, [](Appearance a) { return Palette::primary(a); }, this);
  text_->setWrap(true);
  column->addWidget(text_);
  auto* close = new SolidButton(localized("Kapat"), ControlSize::small, this);
  connect(close, &QAbstractButton::clicked, this, [dismiss] {
    if (dismiss) dismiss();
  });
  column->addWidget(close, 0, Qt::AlignRight);
  connect(&center, &AVSyncCenter::phaseChanged, this, &ClapSyncPanel::refresh);
  connect(&center, &AVSyncCenter::cameraIDChanged, this, &ClapSyncPanel::refresh);
  refresh();
}

QString ClapSyncPanel::phaseText(const AVSyncCenter::Phase& phase) {
  if (const auto* l = std::get_if<AVSyncCenter::Listening>(&phase))
    return localized("Dinleniyor: %lld alkış duyuldu", l->claps);
  if (const auto* d = std::get_if<AVSyncCenter::Done>(&phase)) {
    const auto ms = int64_t(std::lround(d->result.ms));
    if (d->result.after == d->result.before)
      return localized("Ölçülen fark %lld ms. Gecikme değişmedi: %lld ms.", ms, int64_t(std::lround(d->result.after)));
    return localized("Ölçülen fark %lld ms. Gecikme %lld ms oldu.", ms, int64_t(std::lround(d->result.after)));
  }
  if (const auto* f = std::get_if<AVSyncCenter::Failed>(&phase)) return f->text;
  return localized("Kameraya bakıp 3 kez el çırp.");
}

QString ClapSyncPanel::shownText() const { return text_->text(); }

void ClapSyncPanel::refresh() {
  text_->setText(phaseText(center_.phase()));
  picture_->setVisible(center_.cameraID().has_value());
  picture_->update();
  updateGeometry();
}

void ClapSyncPanel::paintEvent(QPaintEvent*) {}

}  // namespace pellavo
