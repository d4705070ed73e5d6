#include "guests/views/GuestNotices.h"

#include "audio/engine/AudioCenter.h"
#include "guests/model/GuestCenter.h"
#include "guests/views/GuestViewLook.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/TextLink.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo {

namespace {

class NoticeIcon : public QWidget {
 public:
  NoticeIcon(QString symbol, QColor color, QWidget* parent)
      : QWidget(parent), symbol_(std::move(symbol)), color_(color) {
    setFixedSize(14, 14);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    gfx::drawSymbol(p, QRectF(rect()), symbol_, color_, gfx::UiWeight::semibold);
  }

 private:
  QString symbol_;
  QColor color_;
};
}  // namespace

QList<GuestNotice> guestNotices(GuestCenter& gc, bool onSpeakers, Defaults& defaults, const QWidget* w) {
  QList<GuestNotice> list;
  if (gc.staging().privateTalk())
    list.append({GuestNotice::Kind::privateTalk, gfx::symbol("mic.slash.fill"),
                 localized("Kulisle konuşuyorsun: mikrofonun yayında değil."), Palette::live(), std::nullopt});
  if (!gc.staging().liveGuests().isEmpty() && !gc.staging().programShowsGuest())
    list.append({GuestNotice::Kind::notShown, gfx::symbol("eye.slash"),
                 localized("Yayındaki konuklar bu sahnede görünmüyor, sesleri duyuluyor."), guestlook::yellow(w),
                 std::pair<QString, std::function<void()>>{localized("Getir"),
                                                           [&gc] { gc.staging().showGuestsOnProgram(); }}});
  if (onSpeakers && !gc.guests().isEmpty() &&
      !readSetting(defaults, keys::guestsSpeakerNoteOff))
    list.append({GuestNotice::Kind::speakers, gfx::symbol("headphones"),
                 localized("Konukları hoparlörden dinliyorsun. Yankı olmasın diye kulaklık tak."), guestlook::yellow(w),
                 std::pair<QString, std::function<void()>>{
                     localized("Tamam"), [&defaults] { (void)writeSetting(defaults, keys::guestsSpeakerNoteOff, true); }}});
  if (gc.leftNote())
    list.append({GuestNotice::Kind::left, gfx::symbol("figure.walk.departure"), *gc.leftNote(),
                 guestlook::secondary(w), std::nullopt});
  return list;
}

GuestNoticesView::GuestNoticesView(GuestCenter& gc, AudioCenter* audio, Defaults& defaults, QWidget* parent)
    : QWidget(parent), gc_(gc), audio_(audio), defaults_(defaults) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto later = [this] { QTimer::singleShot(0, this, &GuestNoticesView::rebuild); };
  for (auto signal : {&GuestCenter::guestsChanged, &GuestCenter::leftNoteChanged}) connect(&gc, signal, this, later);
  for (auto signal : {&GuestStaging::privateTalkChanged, &GuestStaging::stageSpeakerChanged,
                      &GuestStaging::demoOnAirChanged})
    connect(&gc.staging(), signal, this, later);
  if (audio) connect(audio, &AudioCenter::guestsOnSpeakersChanged, this, later);
  connect(&defaults, &Defaults::changed, this, [later](const QString& key) {
    if (keys::guestsSpeakerNoteOff.is(key)) later();
  });
  // Whether the program scene shows the guests changes without a signal of the centre.
  auto* poll = new QTimer(this);
  connect(poll, &QTimer::timeout, this, [this] {
    QList<GuestNotice::Kind> kinds;
    for (const GuestNotice& n : guestNotices(gc_, audio_ && audio_->guestsOnSpeakers(), defaults_, this))
      kinds.append(n.kind);
    if (kinds != shown_) rebuild();
  });
  poll->start(500);
  rebuild();
}

void GuestNoticesView::rebuild() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  shown_.clear();
  for (const GuestNotice& notice : guestNotices(gc_, audio_ && audio_->guestsOnSpeakers(), defaults_, this)) {
    shown_.append(notice.kind);
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(7);
    line->addWidget(new NoticeIcon(notice.symbol, notice.color, row), 0, Qt::AlignVCenter);
    auto* text = new QLabel(notice.text, row);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(gfx::uiFont(10.5));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, guestlook::secondary(this));
    text->setPalette(palette);
    line->addWidget(text, 1);
    if (notice.action) {
      line->addSpacing(4);
      auto* button = new TextLink(notice.action->first, 10.5, row);
      auto act = notice.action->second;
      connect(button, &QAbstractButton::clicked, this, [act] { act(); });
      line->addWidget(button, 0, Qt::AlignVCenter);
    }
    column->addWidget(row);
  }
  setVisible(!shown_.isEmpty());
}

}  // namespace pellavo
