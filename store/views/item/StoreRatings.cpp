/*
 * Shows a listing's ratings and lets the user write or change a review. The block builds its
 * widgets once and refresh() then decides what is visible, from the store's stored reviews and
 * from whether the form is open or a review is being sent. Showing the block asks the store to
 * load the reviews, and its change signal brings refresh() round again. Sending goes through a
 * coroutine that reports back to sent(), which closes the form or leaves it open with the problem.
 * StarPicker holds the chosen rating, with zero for none yet.
 */
#include "store/views/item/StoreRatings.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "store/views/StoreArt.h"
#include "studio/widgets/Hairline.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SmallPill.h"
#include "support/Localized.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// The most reviews listed at once, however many the store has loaded.
constexpr int kListed = 4;
// Size and gap are shared by the picker's size, its painting and its click test; they have to
// agree, or a click would land on the wrong star.
constexpr double kStarPx = 17, kStarGap = 4;

// PlainText shows review titles and comments as typed, so markup written by a reviewer isn't
// rendered.
QLabel* text(const QString& s, double px, gfx::UiWeight weight, const QColor& color, bool wrap, QWidget* parent) {
  auto* label = new QLabel(s, parent);
  label->setFont(gfx::uiFont(px, weight));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
  return label;
}

// Empties a layout of its direct widgets. They are deleted later because refresh() can run inside
// a click on the very pill it replaces.
void drop(QLayout* layout) {
  while (QLayoutItem* old = layout->takeAt(0)) {
    if (QWidget* w = old->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete old;
  }
}

// One bar of the histogram: the stars, then the share of all ratings on a track.
class HistogramBar final : public QWidget {
 public:
  // The share runs from 0 to 1. It is also set as a property, so it can be read from outside
  // without access to the class.
  HistogramBar(int stars, double share, QWidget* parent) : QWidget(parent), stars_(stars), share_(share) {
    setFixedHeight(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProperty("share", share);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    p.setFont(gfx::uiFont(7.5));
    p.setPen(Palette::secondary(a));
    // The stars end at 40 and the track begins at 46, so the bars of all rows start at the same
    // place whatever their star count.
    p.drawText(QRectF(0, 0, 40, height()), Qt::AlignRight | Qt::AlignVCenter, QString(stars_, QChar(0x2605)));
    // At a width of 300 the track is 254 wide, and a share of 0.25 fills 63.5 of it. The max()
    // keeps the track from getting a negative width in a very narrow block.
    const QRectF track(46, (height() - 4) / 2.0, std::max(0, width() - 46), 4);
    QPainterPath back;
    back.addRoundedRect(track, 2, 2);
    p.fillPath(back, Palette::primary(a, 0.08));
    // A share of zero leaves the bare track.
    if (share_ > 0) {
      QPainterPath bar;
      bar.addRoundedRect(QRectF(track.left(), track.top(), track.width() * share_, track.height()), 2, 2);
      p.fillPath(bar, Palette::primary(a, 0.55));
    }
  }

 private:
  int stars_;
  double share_;
};

// Runs to its end even when the block goes; the block hears of it only while it lives.
QCoro::Task<> saveReview(QPointer<StoreRatings> block, StoreCenter* shop, StoreCenter::Item item, int stars,
                         QString title, QString body, std::function<void(std::optional<QString>)> done) {
  // The arguments were taken by value, so they last through the wait even if the block and its
  // fields are gone. The test on the next line is what allows the callback to use the block
  // without testing it again.
  std::optional<QString> problem = co_await shop->saveReview(std::move(item), stars, std::move(title), std::move(body));
  if (block) done(std::move(problem));
}

}  // namespace

// --- Star picker

StarPicker::StarPicker(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("storeStarPicker"));
  // Strong focus lets the picker be reached by Tab as well as by click, which the keyboard
  // handling below depends on.
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(sizeHint());
}

QSize StarPicker::sizeHint() const {
  const double side = gfx::symbolBoxForText(kStarPx);
  // Five stars have four gaps between them: with a side of 20 the width is 100 + 16 = 116.
  // Rounding up keeps the last star from being cut.
  return {int(std::ceil(5 * side + 4 * kStarGap)), int(std::ceil(side))};
}

// The one place where the rating changes. Values are held within 0 to 5, and the signal goes out
// only on a real change, so listeners don't run for a click on the star already chosen.
void StarPicker::setStars(int stars) {
  stars = std::clamp(stars, 0, 5);
  if (stars == stars_) return;
  stars_ = stars;
  update();
  emit starsChanged(stars_);
}

void StarPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const double side = gfx::symbolBoxForText(kStarPx);
  for (int i = 1; i <= 5; ++i) {
    const QRectF box((i - 1) * (side + kStarGap), 0, side, side);
    const bool filled = stars_ >= i;
    gfx::drawSymbol(p, box, filled ? QStringLiteral("star.fill") : QStringLiteral("star"),
                    filled ? Palette::primary(a) : Palette::secondary(a));
  }
}

void StarPicker::mousePressEvent(QMouseEvent* event) {
  const double side = gfx::symbolBoxForText(kStarPx);
  // Divides the position by the distance from one star to the next. With a side of 20 that is 24,
  // so x = 50 gives 2 and thus the third star. A gap belongs to the star on its left. The clamp
  // covers positions outside the row, so a click can't choose zero.
  const int i = int(event->position().x() / (side + kStarGap)) + 1;
  setStars(std::clamp(i, 1, 5));
  setFocus();
}

// Digits set the rating directly and arrows move it by one. Neither can bring it back to zero:
// Left with nothing chosen gives 1, and going past 5 is stopped by setStars(). Other keys go to
// the base class, so they can reach the parent widgets.
void StarPicker::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key >= Qt::Key_1 && key <= Qt::Key_5) {
    setStars(key - Qt::Key_0);
  } else if (key == Qt::Key_Right || key == Qt::Key_Up) {
    setStars(std::max(1, stars_ + 1));
  } else if (key == Qt::Key_Left || key == Qt::Key_Down) {
    setStars(std::max(1, stars_ - 1));
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

// --- Ratings block

double StoreRatings::share(const StoreCenter::Reviews& reviews, int stars) {
  // The test for a count below one also prevents a division by zero.
  if (reviews.count < 1 || stars < 1) return 0;
  // The histogram starts with one star at index 0, so five stars is index 4. An entry missing from
  // a short histogram counts as none. With 10 ratings, 3 of them five stars, the share is 0.3.
  const size_t at = size_t(stars - 1);
  const int64_t n = at < reviews.histogram.size() ? reviews.histogram[at] : 0;
  return double(n) / double(reviews.count);
}

StoreRatings::StoreRatings(StoreCenter::Item item, StoreCenter& shop, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), shop_(shop) {
  setObjectName(QStringLiteral("storeRatings"));
  // Colours are read once here. StoreDetail makes a new block when the appearance changes, so
  // there is no recolouring in this class.
  const Appearance a = appearanceOf(this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(22, 20, 22, 18);
  v->setSpacing(10);

  auto* header = new QHBoxLayout;
  QLabel* eyebrow = text(localized("PUANLAR VE YORUMLAR"), 10.5, gfx::UiWeight::semibold, Palette::secondary(a), false, this);
  QFont f = eyebrow->font();
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
  eyebrow->setFont(f);
  header->addWidget(eyebrow);
  header->addStretch(1);
  auto* pillSlot = new QHBoxLayout;
  header->addLayout(pillSlot);
  // refresh() finds the slot by this name, so the two must match, and the header has to be in the
  // block's layout before the first refresh().
  pillSlot->setObjectName(QStringLiteral("pillSlot"));
  v->addLayout(header);

  summary_ = new QWidget(this);
  new QHBoxLayout(summary_);
  summary_->layout()->setContentsMargins(0, 0, 0, 0);
  v->addWidget(summary_);

  // The form: stars, title, comment, the failure text, the buttons.
  form_ = new QWidget(this);
  form_->setObjectName(QStringLiteral("storeRatingForm"));
  form_->setAutoFillBackground(true);
  QPalette fp = form_->palette();
  fp.setColor(QPalette::Window, Palette::primary(a, 0.04));
  form_->setPalette(fp);
  auto* fv = new QVBoxLayout(form_);
  fv->setContentsMargins(12, 12, 12, 12);
  fv->setSpacing(8);
  picker_ = new StarPicker(form_);
  fv->addWidget(picker_);
  const QString field = QStringLiteral("background: %1; border: none; border-radius: 6px; padding: 7px; color: %2;")
                            .arg(Palette::inputWell.in(a).name(QColor::HexArgb), Palette::primary(a).name(QColor::HexArgb));
  title_ = new QLineEdit(form_);
  title_->setObjectName(QStringLiteral("storeRatingTitle"));
  title_->setPlaceholderText(localized("Başlık (isteğe bağlı)"));
  title_->setFont(gfx::uiFont(12));
  title_->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(field));
  fv->addWidget(title_);
  text_ = new QPlainTextEdit(form_);
  text_->setObjectName(QStringLiteral("storeRatingBody"));
  text_->setPlaceholderText(localized("Yorumun (isteğe bağlı)"));
  text_->setFont(gfx::uiFont(12));
  text_->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(field));
  // Room for three lines plus 14 for the 7 pixels of padding above and below: a line spacing of 15
  // gives 59.
  text_->setFixedHeight(int(std::ceil(QFontMetricsF(text_->font()).lineSpacing() * 3 + 14)));
  fv->addWidget(text_);
  problemLabel_ = text({}, 11.5, gfx::UiWeight::regular, Palette::warning.in(a), true, form_);
  problemLabel_->setObjectName(QStringLiteral("storeRatingProblem"));
  problemLabel_->hide();
  fv->addWidget(problemLabel_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new HeaderButton(localized("Vazgeç"), {}, false, form_);
  cancel->setObjectName(QStringLiteral("storeRatingCancel"));
  sendButton_ = new HeaderButton(localized("Gönder"), {}, true, form_);
  sendButton_->setObjectName(QStringLiteral("storeRatingSend"));
  buttons->addWidget(cancel);
  buttons->addWidget(sendButton_);
  fv->addLayout(buttons);
  form_->hide();
  v->addWidget(form_);
  connect(cancel, &QAbstractButton::clicked, this, [this] {
    // Cancelling only hides the form. What was typed isn't kept as a draft, since openForm() fills
    // the fields again from the stored review.
    composing_ = false;
    refresh();
  });
  connect(sendButton_, &QAbstractButton::clicked, this, [this] { send(); });
  // A new choice of stars has to be followed by refresh(), which enables the send button.
  connect(picker_, &StarPicker::starsChanged, this, [this] { refresh(); });

  list_ = new QWidget(this);
  new QVBoxLayout(list_);
  list_->layout()->setContentsMargins(0, 0, 0, 0);
  list_->layout()->setSpacing(0);
  v->addWidget(list_);

  connect(&shop_, &StoreCenter::changed, this, [this] { refresh(); });
  refresh();
}

void StoreRatings::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Every showing asks again; what is stored stays on screen meanwhile.
  (void)shop_.loadReviews(item_);
}

// Opens the form with the user's stored review, or empty when there is none, so changing a rating
// starts from what was sent before.
void StoreRatings::openForm() {
  const auto it = shop_.reviews().find(item_.id);
  const store::Review* mine = it != shop_.reviews().end() && it->second.mine ? &*it->second.mine : nullptr;
  // Without the block, setStars() would signal and run refresh() while the fields are half filled
  // and composing_ isn't set yet. The single refresh() at the end does the work.
  picker_->blockSignals(true);
  picker_->setStars(mine ? int(mine->rating) : 0);
  picker_->blockSignals(false);
  picker_->update();
  title_->setText(mine ? mine->title : QString());
  text_->setPlainText(mine ? mine->body : QString());
  composing_ = true;
  refresh();
}

// Sends the form once. The guard covers a second click during sending and a form without stars;
// title and comment may be empty.
void StoreRatings::send() {
  if (busy_ || picker_->stars() == 0) return;
  // Set before refresh(), so the send button is already disabled when the request starts.
  busy_ = true;
  refresh();
  QPointer<StoreRatings> self(this);
  (void)saveReview(self, &shop_, item_, picker_->stars(), title_->text(), text_->toPlainText(),
                   [self](std::optional<QString> problem) { self->sent(std::move(problem)); });
}

// Ends a sending. Without a problem the form closes; with one it stays open, its text intact, so
// the user can send again.
void StoreRatings::sent(std::optional<QString> problem) {
  problem_ = std::move(problem);
  busy_ = false;
  if (!problem_) composing_ = false;
  refresh();
}

// Runs on each change of the store and of the form. The pill, form and button are cheap and are
// set each time; the summary and the list are rebuilt only when the reviews differ from those
// shown.
void StoreRatings::refresh() {
  const auto it = shop_.reviews().find(item_.id);
  const StoreCenter::Reviews* reviews = it == shop_.reviews().end() ? nullptr : &it->second;

  auto* slot = findChild<QHBoxLayout*>(QStringLiteral("pillSlot"));
  drop(slot);
  pill_ = nullptr;
  // The pill needs loaded reviews and the right to rate, and it gives way to the open form.
  if (reviews && reviews->canRate && !composing_) {
    pill_ = new SmallPill(reviews->mine ? localized("Puanını Değiştir") : localized("Puan Ver"), QStringLiteral("star"),
                          false, this);
    pill_->setObjectName(QStringLiteral("storeRatePill"));
    connect(pill_, &QAbstractButton::clicked, this, [this] { openForm(); });
    slot->addWidget(pill_);
  }

  form_->setVisible(composing_);
  problemLabel_->setText(problem_.value_or(QString()));
  problemLabel_->setVisible(problem_.has_value());
  sendButton_->setEnabled(picker_->stars() > 0 && !busy_);

  const std::optional<StoreCenter::Reviews> now = reviews ? std::optional(*reviews) : std::nullopt;
  // The store's signal also comes for changes that have nothing to do with these reviews, and
  // those stop here. everShown_ forces the first fill: with no reviews loaded, the comparison
  // alone could already find both sides equal and leave the empty summary visible.
  if (everShown_ && now == shown_) return;
  everShown_ = true;
  shown_ = now;
  fillSummary(reviews);
  fillList(reviews);
}

// Three cases: reviews not loaded hide the summary, loaded ones without a rating give a single
// line, and the rest get the average beside the histogram.
void StoreRatings::fillSummary(const StoreCenter::Reviews* reviews) {
  drop(summary_->layout());
  auto* row = static_cast<QHBoxLayout*>(summary_->layout());
  summary_->setVisible(reviews != nullptr);
  if (!reviews) return;
  const Appearance a = appearanceOf(this);
  if (reviews->count < 1) {
    row->addWidget(text(localized("Henüz puan yok."), 12, gfx::UiWeight::regular, Palette::secondary(a), false, summary_));
    return;
  }
  row->setSpacing(18);
  auto* average = new QWidget(summary_);
  auto* av = new QVBoxLayout(average);
  av->setContentsMargins(0, 0, 0, 0);
  av->setSpacing(0);
  QLabel* number = text(appLocale().toString(reviews->average, 'f', 1), 34, gfx::UiWeight::bold, Palette::primary(a),
                        false, average);
  number->setObjectName(QStringLiteral("storeRatingAverage"));
  av->addWidget(number, 0, Qt::AlignHCenter);
  av->addWidget(text(localized("5 üzerinden"), 10.5, gfx::UiWeight::regular, Palette::secondary(a), false, average), 0,
                Qt::AlignHCenter);
  row->addWidget(average);
  auto* bars = new QWidget(summary_);
  auto* bv = new QVBoxLayout(bars);
  bv->setContentsMargins(0, 0, 0, 0);
  bv->setSpacing(2);
  // From five stars down to one, so the best rating is at the top.
  for (int s = 5; s >= 1; --s) {
    auto* bar = new HistogramBar(s, share(*reviews, s), bars);
    bar->setObjectName(QStringLiteral("storeRatingBar%1").arg(s));
    bv->addWidget(bar);
  }
  bv->addWidget(text(localized("%lld puan", qlonglong(reviews->count)), 10.5, gfx::UiWeight::regular,
                     Palette::secondary(a), false, bars),
                0, Qt::AlignRight);
  row->addWidget(bars, 1);
}

void StoreRatings::fillList(const StoreCenter::Reviews* reviews) {
  auto* v = static_cast<QVBoxLayout*>(list_->layout());
  drop(v);
  if (!reviews) return;
  const Appearance a = appearanceOf(this);
  // Takes the first reviews in the store's order: of seven loaded, four are listed, and of two,
  // both.
  const size_t n = std::min<size_t>(kListed, reviews->reviews.size());
  for (size_t i = 0; i < n; ++i) {
    const store::Review& r = reviews->reviews[i];
    auto* row = new QWidget(list_);
    row->setObjectName(QStringLiteral("storeReview"));
    auto* rv = new QVBoxLayout(row);
    rv->setContentsMargins(0, 0, 0, 6);
    rv->setSpacing(3);
    rv->addWidget(new Hairline(row));
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(new StoreStars(store::Rating{double(r.rating), 1}, 9.5, row));
    if (!r.title.isEmpty()) line->addWidget(text(r.title, 12.5, gfx::UiWeight::semibold, Palette::primary(a), false, row));
    line->addStretch(1);
    line->addWidget(text(r.author, 11, gfx::UiWeight::regular, Palette::secondary(a), false, row));
    rv->addLayout(line);
    if (!r.body.isEmpty()) rv->addWidget(text(r.body, 12, gfx::UiWeight::regular, Palette::primary(a), true, row));
    // A reply that is present but empty is treated like none.
    if (r.reply && !r.reply->isEmpty()) {
      QLabel* reply = text(localized("Geliştiricinin yanıtı: %@", *r.reply), 11.5, gfx::UiWeight::regular,
                           Palette::secondary(a), true, row);
      reply->setObjectName(QStringLiteral("storeReviewReply"));
      reply->setContentsMargins(10, 0, 0, 0);
      // setStyleSheet() replaces the whole sheet, so the border is appended to what text() set;
      // otherwise the label would lose its colour.
      reply->setStyleSheet(reply->styleSheet() +
                           QStringLiteral(" border-left: 2px solid %1;").arg(Palette::hairline.in(a).name()));
      rv->addWidget(reply);
    }
    v->addWidget(row);
  }
}

}  // namespace pellavo
