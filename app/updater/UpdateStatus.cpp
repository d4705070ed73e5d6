/*
 * Turns the update centre's phase into either one line of text or a thin progress bar with a line
 * under it, and paints both. updateStatusLine reads the centre without changing it and packs the
 * outcome into a StatusLine. The widget asks for a new one when it is built and again each time
 * the centre signals a change, then hands the parts to the bar and the label. The bar keeps only
 * the last values it was given and runs its frame timer just while the total is unknown.
 */
#include "app/updater/UpdateStatus.h"

#include "app/updater/UpdateCenter.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::updater {

QString formatBytes(int64_t bytes) { return appLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat); }

StatusLine updateStatusLine(const UpdateCenter& center) {
  StatusLine s;
  const UpdatePhase& p = center.phase();
  auto message = [&s](QString text, StatusLine::Tone tone) {
    s.kind = StatusLine::Kind::message;
    s.text = std::move(text);
    s.tone = tone;
  };
  // Phases not named in this chain, such as Idle, fall through to the last branch, where only a
  // system problem with the offer gives text. Otherwise the kind stays none and follow() hides the
  // whole widget.
  if (const auto* d = std::get_if<phase::Downloading>(&p)) {
    s.kind = StatusLine::Kind::bar;
    // A total of zero or less means the size is not known, and this test also keeps the division
    // below away from zero.
    s.indeterminate = d->total < 1;
    if (s.indeterminate) {
      s.text = localized("İndiriliyor…");
    } else {
      // 3,000,000 of 12,000,000 bytes gives 0.25. If more arrives than was announced, the clamp
      // holds the bar at 1.0 while the text still shows the real counts.
      s.fraction = std::clamp(static_cast<double>(d->received) / static_cast<double>(d->total), 0.0, 1.0);
      s.text = formatBytes(d->received) + QStringLiteral(" / ") + formatBytes(d->total);
    }
  } else if (is<phase::Preparing>(p)) {
    s.kind = StatusLine::Kind::bar;
    s.indeterminate = true;
    s.text = localized("Doğrulanıyor ve hazırlanıyor…");
  } else if (const auto* f = std::get_if<phase::Failed>(&p)) {
    message(f->text, StatusLine::Tone::warning);
  } else if (is<phase::Ready>(p)) {
    // live() is asked first, so a notice stays hidden until the broadcast is over.
    if (center.live()) message(localized("Hazır. Yayın bitince yeniden başlatıp kurabilirsin."), StatusLine::Tone::secondary);
    else if (center.notice()) message(*center.notice(), StatusLine::Tone::warning);
    else message(localized("Hazır. Yeniden başlatınca yeni sürüm açılır; önceki sürüm geri dönebilmen için saklanır."),
                 StatusLine::Tone::secondary);
  } else if (is<phase::Manual>(p)) {
    if (center.handInstall() == HandInstall::downloadPage)
      message(localized("Bu kurulum kendiliğinden güncellenmiyor. Paket yöneticinle güncelle ya da “İndirme Sayfasını Aç”a bas."),
              StatusLine::Tone::secondary);
    else
      message(localized("Kendiliğinden kurulamadı. “Arşivi Göster”e bas: indirilen arşiv dosya yöneticisinde açılır, yeni sürümü oradan kurabilirsin."),
              StatusLine::Tone::secondary);
  } else if (const auto offer = center.offer()) {
    if (const auto problem = center.systemProblem(*offer)) message(*problem, StatusLine::Tone::warning);
  }
  return s;
}

ThinBar::ThinBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(3);
  frame_.setInterval(16);
  connect(&frame_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void ThinBar::set(bool indeterminate, double fraction) {
  indeterminate_ = indeterminate;
  fraction_ = fraction;
  // follow() passes indeterminate as false for messages and for no line at all, so leaving the bar
  // state also stops the repaints.
  if (indeterminate_) frame_.start();
  else frame_.stop();
  update();
}

std::pair<double, double> ThinBar::sweep(double width, double seconds) {
  // For a 260 wide bar the part is 72.8 wide. Its left edge is at -72.8 at 0 s, at 93.6 at 0.7 s
  // and close to 260 just before 1.4 s, so it enters and leaves fully out of sight and the jump
  // back does not show.
  const double phase = std::fmod(seconds, 1.4) / 1.4;
  return {width * 1.28 * phase - width * 0.28, width * 0.28};
}

void ThinBar::paintEvent(QPaintEvent*) {
  const Appearance a = appearanceOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  QPainterPath track;
  track.addRoundedRect(box, box.height() / 2, box.height() / 2);
  p.fillPath(track, Palette::primary(a, 0.14));
  // The clip cuts off the sweeping part where it runs past either end of the track.
  p.setClipPath(track);
  if (indeterminate_) {
    // The position comes from the clock and not from a frame count, so late or dropped frames do
    // not slow the sweep.
    const auto [x, w] = sweep(box.width(), QDateTime::currentMSecsSinceEpoch() / 1000.0);
    look::fillRounded(p, QRectF(x, 0, w, box.height()), box.height() / 2, Palette::primary(a, 0.7));
  } else {
    // The fill is at least 3 wide, as wide as the bar is high, so a download at zero already shows
    // a dot. At 1% of 260 the 2.6 is raised to 3.
    const double w = fraction_ >= 1 ? box.width() : std::max(3.0, box.width() * fraction_);
    look::fillRounded(p, QRectF(0, 0, w, box.height()), box.height() / 2, Palette::primary(a));
  }
}

UpdateStatus::UpdateStatus(UpdateCenter& center, bool compact, QWidget* parent)
    : QWidget(parent), center_(center), compact_(compact), bar_(new ThinBar(this)), text_(new QLabel(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  if (!compact_) bar_->setFixedWidth(260);
  // An empty alignment lets the layout stretch the compact bar over the full width; the other form
  // keeps its fixed width, centred.
  column->addWidget(bar_, 0, compact_ ? Qt::Alignment() : Qt::AlignHCenter);
  column->addWidget(text_);
  text_->setWordWrap(true);
  connect(&center_, &UpdateCenter::changed, this, &UpdateStatus::follow);
  // The signal reports later changes only, so the phase the centre is in now has to be read once
  // here.
  follow();
}

void UpdateStatus::follow() {
  const StatusLine line = updateStatusLine(center_);
  const Appearance a = appearanceOf(this);
  setVisible(line.kind != StatusLine::Kind::none);
  bar_->setVisible(line.kind == StatusLine::Kind::bar);
  bar_->set(line.indeterminate, line.fraction);
  const bool isBar = line.kind == StatusLine::Kind::bar;
  text_->setFont(gfx::uiFont(isBar ? 11 : 11.5));
  text_->setText(line.text);
  text_->setAlignment(compact_ ? Qt::AlignLeft : Qt::AlignHCenter);
  QPalette palette = text_->palette();
  palette.setColor(QPalette::WindowText, line.tone == StatusLine::Tone::warning ? Palette::warning.in(a) : Palette::secondary(a));
  text_->setPalette(palette);
}

}  // namespace pellavo::updater
