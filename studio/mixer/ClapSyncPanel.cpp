#include "studio/mixer/ClapSyncPanel.h"

#include "audio/engine/AudioChannel.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/look/Appearance.h"
#include "studio/look/Palette.h"
#include "studio/look/SolidButton.h"
#include "studio/mixer/MixerText.h"
#include "studio/monitor/FrameView.h"
#include "support/Localized.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

namespace pellavo {

namespace {

long long wholeAway(double x) { return AVSync::roundAway(x); }

// The header: the clap symbol in its circle, the title and the channel name.
class ClapHeader : public QWidget {
 public:
  ClapHeader(QString name, QWidget* parent) : QWidget(parent), name_(std::move(name)) { setFixedHeight(32); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, 0.08 / 0.85));
    p.drawEllipse(QRectF(0, 0, 32, 32));
    const double side = gfx::symbolBoxForText(15);
    gfx::drawSymbol(p, QRectF(16 - side / 2, 16 - side / 2, side, side), gfx::symbol("hands.clap.fill"), Palette::primary(a),
                    gfx::UiWeight::semibold);
    p.setFont(gfx::uiFont(14, gfx::UiWeight::semibold));
    p.setPen(Palette::primary(a));
    p.drawText(QRectF(42, 0, width() - 42, 17), Qt::AlignLeft | Qt::AlignBottom, localized("Eşlemeyi ölç"));
    p.setFont(gfx::uiFont(11.5));
    p.setPen(Palette::secondary(a));
    const QFontMetricsF fm(p.font());
    p.drawText(QRectF(42, 18, width() - 42, 15), Qt::AlignLeft | Qt::AlignTop,
               fm.elidedText(name_, Qt::ElideRight, width() - 42));
  }

 private:
  QString name_;
};

// Over the preview: the missing-camera text, and the clap dots while listening.
class ClapOverlay : public QWidget {
 public:
  ClapOverlay(const AVSyncCenter& center, std::function<bool()> hasCamera, QWidget* parent)
      : QWidget(parent), center_(center), hasCamera_(std::move(hasCamera)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!hasCamera_()) {
      p.setFont(gfx::uiFont(11.5));
      p.setPen(QColor(255, 255, 255, 153));
      p.drawText(rect(), Qt::AlignCenter, localized("Yayındaki sahnede kamera yok"));
    }
    const auto* listening = std::get_if<AVSyncCenter::Listening>(&center_.phase());
    if (!listening) return;
    const double w = 3 * 9 + 2 * 8 + 20, h = 22;
    const QRectF pill((width() - w) / 2, height() - 8 - h, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 140));
    p.drawRoundedRect(pill, h / 2, h / 2);
    for (int i = 0; i < 3; ++i) {
      p.setBrush(i < listening->claps ? Palette::success.in(Appearance::dark) : QColor(255, 255, 255, 89));
      p.drawEllipse(QRectF(pill.left() + 10 + i * 17, pill.top() + 6.5, 9, 9));
    }
  }

 private:
  const AVSyncCenter& center_;
  std::function<bool()> hasCamera_;
};

// The symbol before the message's first line.
class MessageSymbol : public QWidget {
 public:
  MessageSymbol(const QString* name, const QColor* colour, QWidget* parent)
      : QWidget(parent), name_(name), colour_(colour) {
    setFixedSize(18, 18);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (name_->isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = gfx::symbolBoxForText(12);
    gfx::drawSymbol(p, QRectF(9 - side / 2, 9 - side / 2, side, side), *name_, *colour_, gfx::UiWeight::semibold);
  }

 private:
  const QString* name_;
  const QColor* colour_;
};

}  // namespace

ClapSyncPanel::ClapSyncPanel(AudioChannel& ch, AVSyncCenter& center, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), ch_(ch), center_(center), dismiss_(std::move(dismiss)) {
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(14);
  column->addWidget(new ClapHeader(ch.name(), this));

  preview_ = new QWidget(this);
  preview_->setFixedSize(kWidth - 32, (kWidth - 32) * 9 / 16);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(preview_->rect()), 10, 10);
  preview_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
  preview_->setAutoFillBackground(true);
  QPalette black = preview_->palette();
  black.setColor(QPalette::Window, Qt::black);
  preview_->setPalette(black);
  frame_ = new FrameView(preview_);
  frame_->setGeometry(preview_->rect());
  frame_->setKeepsLast(false);
  overlay_ = new ClapOverlay(center, [this] { return previewSource().has_value(); }, preview_);
  overlay_->setGeometry(preview_->rect());
  column->addWidget(preview_);

  auto* message = new QVBoxLayout;
  message->setSpacing(4);
  auto* first = new QHBoxLayout;
  first->setSpacing(5);
  symbol_ = new MessageSymbol(&symbolName_, &textColour_, this);
  first->addWidget(symbol_, 0, Qt::AlignTop);
  text_ = new MixerText(QString(), 13, gfx::UiWeight::semibold, [this](Appearance) { return textColour_; }, this);
  text_->setWrap(true);
  first->addWidget(text_, 1);
  failText_ = new MixerText(QString(), 12, gfx::UiWeight::regular, [](Appearance a) { return Palette::secondary(a); }, this);
  failText_->setWrap(true);
  first->addWidget(failText_, 1);
  message->addLayout(first);
  detail_ = new MixerText(QString(), 12, gfx::UiWeight::regular, [](Appearance a) { return Palette::secondary(a); }, this);
  detail_->setWrap(true);
  message->addWidget(detail_);
  column->addLayout(message);

  buttons_ = new QHBoxLayout;
  buttons_->setSpacing(8);
  buttons_->addStretch(1);
  column->addLayout(buttons_);

  connect(&center, &AVSyncCenter::phaseChanged, this, &ClapSyncPanel::refresh);
  connect(&center, &AVSyncCenter::cameraIDChanged, this, &ClapSyncPanel::refresh);
  refresh();
}

ClapSyncPanel::~ClapSyncPanel() {
  if (std::holds_alternative<AVSyncCenter::Listening>(center_.phase())) center_.cancel();
}

void ClapSyncPanel::hideEvent(QHideEvent* event) {
  // No measurement outlives the panel.
  if (std::holds_alternative<AVSyncCenter::Listening>(center_.phase())) center_.cancel();
  QWidget::hideEvent(event);
}

bool ClapSyncPanel::offersUndo(const AVSyncCenter::Result& r) { return std::fabs(r.after - r.before) >= 10; }

ClapSyncPanel::Message ClapSyncPanel::messageFor(const AVSyncCenter::Phase& phase) {
  if (const auto* l = std::get_if<AVSyncCenter::Listening>(&phase)) {
    if (l->claps == 0) return {localized("Dinliyorum… şimdi el çırp."), {}, {}};
    return {localized("%lld / 3 alkış duyuldu", (long long)l->claps), {}, {}};
  }
  if (const auto* f = std::get_if<AVSyncCenter::Failed>(&phase)) return {f->text, {}, gfx::symbol("exclamationmark.circle.fill")};
  if (const auto* d = std::get_if<AVSyncCenter::Done>(&phase)) {
    const AVSyncCenter::Result& r = d->result;
    if (r.ms < -25)
      return {localized("Ses görüntüden %lld ms geç geliyor", wholeAway(std::fabs(r.ms))),
              localized("Sesi geciktirmek bunu düzeltmez. Mikrofonun kablosuzsa (Bluetooth) kabloyla bağlamayı dene."),
              gfx::symbol("exclamationmark.triangle.fill")};
    if (!offersUndo(r))
      return {localized("Ses ile görüntü eşit"),
              localized("Ölçülen fark %lld ms; ayar değişmedi (%lld ms).", wholeAway(r.ms), (long long)std::trunc(r.after)),
              gfx::symbol("checkmark.circle.fill")};
    return {localized("Ses %lld ms geciktirildi", (long long)std::trunc(r.after)),
            localized("Görüntü sesten %lld ms geç geliyordu. Önceki ayar: %lld ms.", wholeAway(r.ms),
                      (long long)std::trunc(r.before)),
            gfx::symbol("checkmark.circle.fill")};
  }
  return {{}, localized("Kameraya bakıp, ellerin görünecek şekilde 3 kez el çırp. Ses ile görüntü arasındaki fark ölçülür ve bu mikrofonun gecikmesi kendiliğinden ayarlanır."), {}};
}

QString ClapSyncPanel::shownText() const {
  if (!text_->text().isEmpty()) return text_->text();
  if (!failText_->text().isEmpty()) return failText_->text();
  return detail_->text();
}
QString ClapSyncPanel::shownDetail() const { return detail_->text(); }

QStringList ClapSyncPanel::buttonTitles() const {
  QStringList titles;
  for (QAbstractButton* b : buttonList_) titles << b->text();
  return titles;
}

bool ClapSyncPanel::press(const QString& title) {
  for (QAbstractButton* b : buttonList_)
    if (b->text() == title) {
      b->click();
      return true;
    }
  return false;
}

std::optional<QString> ClapSyncPanel::previewSource() const {
  if (center_.cameraID()) return center_.cameraID();
  return center_.currentCamera();
}

QAbstractButton* ClapSyncPanel::addButton(const QString& title, bool filled, bool cancelKey, std::function<void()> action) {
  QAbstractButton* b;
  if (filled) {
    b = new SolidButton(title, ControlSize::large, this);
    b->setShortcut(QKeySequence(Qt::Key_Return));
  } else {
    auto* plain = new QPushButton(title, this);
    plain->setMinimumHeight(28);
    b = plain;
    if (cancelKey) b->setShortcut(QKeySequence(Qt::Key_Escape));
  }
  connect(b, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
  buttons_->addWidget(b);
  buttonList_ << b;
  return b;
}

void ClapSyncPanel::rebuildButtons() {
  for (QAbstractButton* b : buttonList_) b->deleteLater();
  for (QAbstractButton* b : buttonList_) buttons_->removeWidget(b);
  buttonList_.clear();
  const auto close = [this] {
    if (dismiss_) dismiss_();
  };
  const AVSyncCenter::Phase& phase = center_.phase();
  if (std::holds_alternative<AVSyncCenter::Idle>(phase)) {
    addButton(localized("Vazgeç"), false, true, close);
    addButton(localized("Başla"), true, false, [this] { center_.start(ch_); });
  } else if (std::holds_alternative<AVSyncCenter::Listening>(phase)) {
    addButton(localized("Vazgeç"), false, true, [this] { center_.cancel(); });
  } else if (const auto* d = std::get_if<AVSyncCenter::Done>(&phase)) {
    if (offersUndo(d->result)) addButton(localized("Geri Al"), false, false, [this] { center_.undo(); });
    addButton(localized("Tamam"), true, false, [this, close] {
      center_.cancel();
      close();
    });
  } else {
    addButton(localized("Kapat"), false, true, [this, close] {
      center_.cancel();
      close();
    });
    addButton(localized("Yeniden Dene"), true, false, [this] { center_.start(ch_); });
  }
}

void ClapSyncPanel::refresh() {
  const Message m = messageFor(center_.phase());
  const Appearance a = appearanceOf(this);
  const AVSyncCenter::Phase& phase = center_.phase();
  textColour_ = Palette::primary(a);
  if (const auto* d = std::get_if<AVSyncCenter::Done>(&phase))
    textColour_ = d->result.ms < -25 ? Palette::warning.in(a) : Palette::success.in(a);
  if (std::holds_alternative<AVSyncCenter::Failed>(phase)) textColour_ = Palette::secondary(a);
  symbolName_ = m.symbol;
  // A failure is a plain sentence; the other first lines are headings.
  const bool failed = std::holds_alternative<AVSyncCenter::Failed>(phase);
  MixerText* first = failed ? failText_ : text_;
  MixerText* other = failed ? text_ : failText_;
  other->setText(QString());
  other->setVisible(false);
  other->setFixedHeight(0);
  first->setText(m.text);
  first->setVisible(!m.text.isEmpty());
  text_->setColour([this](Appearance) { return textColour_; });
  symbol_->setVisible(!m.symbol.isEmpty());
  detail_->setText(m.detail);
  detail_->setVisible(!m.detail.isEmpty());
  // Wrapped lines keep their full height rather than being squeezed.
  detail_->setFixedHeight(m.detail.isEmpty() ? 0 : detail_->heightForWidth(kWidth - 32));
  first->setFixedHeight(m.text.isEmpty() ? 0 : first->heightForWidth(kWidth - 32 - 23));
  const std::optional<QString> source = previewSource();
  frame_->setVisible(source.has_value());
  if (source) {
    frame_->setSourceID(*source);
    frame_->refresh();
  }
  overlay_->raise();
  overlay_->update();
  rebuildButtons();
  // The wrapped texts keep their full height: the panel is as tall as its column needs.
  layout()->invalidate();
  layout()->activate();
  setFixedHeight(layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(kWidth) : layout()->totalSizeHint().height());
  layout()->activate();
  detail_->update();
}

void ClapSyncPanel::paintEvent(QPaintEvent*) {}

}  // namespace pellavo
