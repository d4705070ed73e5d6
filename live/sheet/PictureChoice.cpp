#include "live/sheet/PictureChoice.h"

#include "live/golive/PlatformAccount.h"
#include "live/sheet/SetupRules.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

constexpr int kGap = 6;  // between the picker row and the note

// One segment of the picker; the picked one sits raised on the track.
class Segment : public QAbstractButton {
 public:
  Segment(const QString& label, bool picked, QWidget* parent) : QAbstractButton(parent), picked_(picked) {
    setText(label);
    setCheckable(true);
    setChecked(picked);
    setCursor(Qt::PointingHandCursor);
    const double w = QFontMetricsF(gfx::uiFont(12, gfx::UiWeight::medium)).horizontalAdvance(label);
    setFixedSize(int(w) + 22, 22);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    if (picked_) look::fillRounded(p, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, Palette::segmentSelected.in(a));
    p.setFont(gfx::uiFont(12, picked_ ? gfx::UiWeight::semibold : gfx::UiWeight::medium));
    p.setPen(Palette::primary(a));
    p.drawText(QRectF(rect()), Qt::AlignCenter, text());
  }

 private:
  bool picked_;
};

class SegmentTrack : public QWidget {
 public:
  explicit SegmentTrack(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    look::fillRounded(p, QRectF(rect()), 6.5, Palette::primary(appearanceOf(this), 0.1));
  }
};

}  // namespace

// The note's room: its height moves from the old note's to the new one's
// (nothing when the note goes) while the text fades in, or out when it goes.
class PictureChoice::NoteRoom : public QWidget {
 public:
  NoteRoom(const std::optional<QString>& now, std::optional<Note> from, QWidget* parent)
      : QWidget(parent), leaving_(!now && from && !from->text.isEmpty()) {
    const QString text = now ? *now : (leaving_ ? from->text : QString());
    label_ = noteLabel(text, 11, this);
    label_->setObjectName(leaving_ ? QStringLiteral("pictureNoteLeaving") : QStringLiteral("pictureNote"));
    fade_ = new QGraphicsOpacityEffect(label_);
    label_->setGraphicsEffect(fade_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (from && (from->text != now.value_or(QString()) || !from->settled)) {
      fromHeight_ = from->height;
      setProgress(0);
      animate(this, "note", 0.0, 1.0, StudioMotion::snappy, [this](const QVariant& v) { setProgress(v.toDouble()); });
    } else {
      setProgress(1);
    }
  }
  QString shownText() const { return leaving_ ? QString() : label_->text(); }
  // A room never laid out has no width to measure its text by.
  double shownHeight() const { return width() > 0 ? heightForWidth(width()) : 0; }
  bool settled() const { return progress_ >= 1; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const double full = endHeight(width);
    const double start = fromHeight_ ? *fromHeight_ : full;
    return std::max(0, int(std::lround(start + (full - start) * progress_)));
  }
  QSize sizeHint() const override { return {200, heightForWidth(width() > 0 ? width() : 200)}; }

 protected:
  void resizeEvent(QResizeEvent*) override { placeLabel(); }

 private:
  double endHeight(int width) const {
    if (leaving_ || label_->text().isEmpty()) return 0;
    return kGap + label_->heightForWidth(width);
  }
  void setProgress(double p) {
    progress_ = p;
    const double shown = leaving_ ? 1 - p : p;
    fade_->setOpacity(std::clamp(shown, 0.0, 1.0));
    fade_->setEnabled(shown < 1);
    setVisible(heightForWidth(width() > 0 ? width() : 200) > 0);
    if (leaving_ && p >= 1) label_->hide();
    updateGeometry();
    placeLabel();
  }
  void placeLabel() {
    const int w = std::max(1, width());
    label_->setGeometry(0, kGap, w, label_->heightForWidth(w));
  }

  bool leaving_;
  double progress_ = 1;
  std::optional<double> fromHeight_;
  QLabel* label_;
  QGraphicsOpacityEffect* fade_;
};

PictureChoice::PictureChoice(PlatformAccount& a, std::optional<Note> from, QWidget* parent)
    : SetupCard(0.04, 0, 10, 12, parent) {
  setObjectName(QStringLiteral("orientation"));
  column()->setSpacing(0);
  const bool dual = dualAllowed(a);
  auto* row = new QHBoxLayout;
  row->addWidget(new TintLabel(localized("Bu hedefe giden görüntü"), 12, [](Appearance ap) { return Palette::primary(ap); }));
  row->addStretch(1);
  auto* track = new SegmentTrack(this);
  auto* segments = new QHBoxLayout(track);
  segments->setContentsMargins(1, 1, 1, 1);
  segments->setSpacing(0);
  const OutputFormat current = destinationPicture(a, dual);
  QList<std::pair<QString, OutputFormat>> options{{localized("Yatay 16:9"), OutputFormat::wide},
                                                  {localized("Dikey 9:16"), OutputFormat::tall}};
  if (dual) options.append({localized("İkisi"), OutputFormat::both});
  for (const auto& [label, format] : options) {
    auto* segment = new Segment(label, format == current, track);
    segment->setObjectName(QStringLiteral("picture"));
    connect(segment, &QAbstractButton::clicked, this, [this, &a, dual, f = format] {
      setDestinationPicture(a, dual, f);
      emit picked();
    });
    segments->addWidget(segment);
  }
  row->addWidget(track);
  column()->addLayout(row);
  std::optional<QString> now = pictureNote(a, dual);
  if (now && now->isEmpty()) now.reset();
  room_ = new NoteRoom(now, std::move(from), this);
  column()->addWidget(room_);
}

PictureChoice::Note PictureChoice::note() const { return {room_->shownText(), room_->shownHeight(), room_->settled()}; }

}  // namespace pellavo
