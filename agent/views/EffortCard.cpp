/*
 * Lets the user pick an agent's effort on a slider with one stop per available effort, or leave it
 * automatic. The store holds the choice and the card only mirrors it: a released knob or the reset
 * button writes to the store, and the store's choicesChanged signal brings the card to refresh(),
 * which reads everything anew and hands it to the header, slider, badge and note. The slider
 * itself keeps just passing things, the drag and the glide, and never sets its own stop on
 * release. While the effort is automatic the knob rests on a fallback stop and the fill is drawn
 * paler.
 */
#include "agent/views/EffortCard.h"

#include "agent/views/AgentParts.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

const std::array<QColor, 5>& effortColors() {
  static const std::array<QColor, 5> colors{
      QColor::fromRgbF(0.32f, 0.56f, 1.0f), QColor::fromRgbF(0.42f, 0.45f, 0.99f),
      QColor::fromRgbF(0.55f, 0.38f, 0.97f), QColor::fromRgbF(0.68f, 0.33f, 0.95f),
      QColor::fromRgbF(0.84f, 0.33f, 0.86f)};
  return colors;
}

// Spreads the stops over the five colours and takes the nearest. With three stops they get colours
// 0, 2 and 4; with four, stop 1 lies at 1.33 and gets colour 1. Fewer than two stops would divide
// by zero, so they take the first colour.
QColor effortAccent(int index, int count) {
  if (count < 2) return effortColors()[0];
  const long at = std::lround(static_cast<double>(index) / (count - 1) * 4);
  return effortColors()[static_cast<size_t>(std::clamp<long>(at, 0, 4))];
}

// Gives one sparkle per 9 points of width, 20 for a width of 180 and none below 9.
std::vector<EffortSparkle> effortSparkles(double width, double height) {
  std::vector<EffortSparkle> sparkles;
  const int count = static_cast<int>(width / 9);
  if (count <= 0) return sparkles;
  // The seed is fixed, so every paint draws the same sequence. The sparkles do not flicker between
  // repaints, and a wider fill moves them in proportion and adds new ones at the end.
  uint64_t state = 7;
  const auto draw = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 33) / 4294967295.0;
  };
  for (int i = 0; i < count; ++i) {
    const double x = draw() * width;
    const double y = draw() * (height - 10) + 5;
    const double d = draw() * 1.6 + 1;
    const double opacity = draw() * 0.5 + 0.35;
    sparkles.push_back({QRectF(x, y, d, d), opacity});
  }
  return sparkles;
}

// An empty index means automatic, and the knob then rests at fallback. The callback gets the stop
// on release; the owner must answer through setStops(), or the knob glides back to the old one.
EffortSlider::EffortSlider(int count, std::optional<int> index, int fallback, std::function<void(int)> set,
                           QWidget* parent)
    : QWidget(parent), count_(count), index_(index), fallback_(fallback), set_(std::move(set)) {
  setFixedHeight(30);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
}

void EffortSlider::setStops(int count, std::optional<int> index, int fallback) {
  // Read before the fields change, because the drawn place depends on them and the glide has to
  // start from where the knob was seen.
  const double from = drawnKnobX();
  // Compares where the knob rests, not the choice itself: going from automatic with fallback 1 to
  // a chosen stop 1 changes the fill's strength but needs no glide.
  const bool moved = index.value_or(fallback) != index_.value_or(fallback_) || count != count_;
  count_ = count;
  index_ = index;
  fallback_ = fallback;
  if (moved && isVisible()) glideFrom(from);
  update();
}

// The knob's left edge as painted: the drag goes before a glide, and a glide before the resting
// place. Halfway through a glide from 3 to 91 it gives 47.
double EffortSlider::drawnKnobX() const {
  if (dragX_) return *dragX_;
  if (glideFrom_) return *glideFrom_ + (knobX() - *glideFrom_) * glide_;
  return knobX();
}

void EffortSlider::glideFrom(double from) {
  // Towards wherever the knob rests at each moment, so a stop chosen while it glides is where it ends.
  glideFrom_ = from;
  animate(this, "glide", 0.0, 1.0, Motion{Motion::Kind::easeOut, 0, 0, 0.15}, [this](const QVariant& v) {
    glide_ = v.toDouble();
    // Once it has arrived the start is dropped, and from then on the knob is drawn at its resting
    // place.
    if (glide_ >= 1) glideFrom_.reset();
    update();
  });
}

// The distance between neighbouring stops, leaving 3 points free at each end. At a width of 206
// with a knob of, say, 24 and five stops it is (206 - 24 - 6) / 4 = 44. One stop or none gives 0,
// which avoids dividing by zero.
double EffortSlider::step() const {
  if (count_ < 2) return 0;
  return (width() - knobDiameter() - 6) / (count_ - 1);
}

double EffortSlider::knobX() const {
  if (dragX_) return *dragX_;
  return index_.value_or(fallback_) * step() + 3;
}

// Puts the knob's centre under the pointer and keeps it between the first and last stop. The inner
// max() keeps the upper bound from falling below 3 in a very narrow slider, since std::clamp needs
// its bounds in order.
double EffortSlider::clampedKnob(double pointerX) const {
  const double high = std::max(0, count_ - 1) * step() + 3;
  return std::clamp(pointerX - knobDiameter() / 2, 3.0, std::max(3.0, high));
}

// Takes the stop nearest to the knob. With steps of 44 and a knob of 24, a pointer at 100 puts the
// knob at 88, and 85 / 44 rounds to stop 2. A single stop has no step and gives 0; with no stops
// there is nothing to choose.
std::optional<int> EffortSlider::stopForRelease(double pointerX) const {
  if (count_ <= 0) return std::nullopt;
  const double s = step();
  const int stop = s > 0 ? static_cast<int>(std::lround((clampedKnob(pointerX) - 3) / s)) : 0;
  return std::clamp(stop, 0, count_ - 1);
}

void EffortSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The knob jumps to the pointer at once, but nothing is chosen before the release, so dragging
  // past stops does not write to the store.
  dragX_ = clampedKnob(event->position().x());
  update();
}

void EffortSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  dragX_ = clampedKnob(event->position().x());
  update();
}

void EffortSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const std::optional<int> stop = stopForRelease(event->position().x());
  const std::optional<double> released = dragX_;
  // Cleared before the glide starts, since a set dragX_ would hold the knob in place. The callback
  // comes last because it may lead back into setStops(), which has to find the drag finished.
  dragX_.reset();
  if (released) glideFrom(*released);
  update();
  if (stop && set_) set_(*stop);
}

// Paints from back to front: the track, the stop dots, the coloured fill, the sparkles and the
// knob. The fill thus covers the dots the knob has passed, and they shine through while it is
// pale.
void EffortSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const double h = height();
  const double k = knobDiameter();
  const double s = step();
  const double x = drawnKnobX();
  look::fillRounded(p, QRectF(0, 0, width(), h), h / 2, Palette::primary(a, 0.07));
  for (int i = 0; i < count_; ++i) {
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, 0.18));
    // Each dot is centred where the knob's centre stands at that stop; the 2 taken off is half the
    // dot.
    p.drawEllipse(QRectF(k / 2 + i * s + 3 - 2, h / 2 - 2, 4, 4));
  }
  const QRectF fill(0, 0, x + k + 3, h);
  QPainterPath capsule;
  capsule.addRoundedRect(fill, h / 2, h / 2);
  p.save();
  // The clip gives the plain gradient rectangle its round ends and cuts off sparkles at the edge.
  // The restore() below lifts it and the opacity before the knob is drawn.
  p.setClipPath(capsule);
  p.setOpacity(index_ ? 1.0 : 0.35);
  QLinearGradient gradient(fill.topLeft(), fill.topRight());
  for (int i = 0; i < 5; ++i) gradient.setColorAt(i / 4.0, effortColors()[static_cast<size_t>(i)]);
  p.fillRect(fill, gradient);
  p.setOpacity(index_ ? 0.7 : 0.2);
  for (const EffortSparkle& sparkle : effortSparkles(std::max(0.0, x + k), h)) {
    QColor white(Qt::white);
    white.setAlphaF(sparkle.opacity);
    p.setBrush(white);
    p.drawEllipse(sparkle.circle);
  }
  p.restore();
  const QRectF knob(x, 3, k, k);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(knob);
  p.setPen(QPen(QColor(0, 0, 0, 31), 0.5));
  p.setBrush(Qt::NoBrush);
  // Moved in by half the pen's width, so the outline stays within the white circle.
  p.drawEllipse(knob.adjusted(0.25, 0.25, -0.25, -0.25));
}

// Shows the effort's title over the model's name. The card sets model directly and then calls
// setTitle(), whose update() repaints both, so that order has to stay.
class AgentEffortHeader : public QWidget {
 public:
  explicit AgentEffortHeader(QWidget* parent) : QWidget(parent) { setFixedHeight(38); }
  QString title;
  QString model;
  bool automatic = true;
  QColor accent;

  // A new title cross-fades with the one it replaces.
  void setTitle(const QString& text, bool isAutomatic, const QColor& colour) {
    if (text != title && isVisible() && !title.isEmpty()) {
      leaving_ = title;
      // Taken before automatic and accent are overwritten below, otherwise the old title would
      // fade out in the new one's colour.
      leavingColour_ = titleColour();
      animate(this, "title", 0.0, 1.0, Motion{Motion::Kind::easeOut, 0, 0, 0.15}, [this](const QVariant& v) {
        cross_ = v.toDouble();
        if (cross_ >= 1) leaving_.clear();
        update();
      });
    }
    title = text;
    automatic = isAutomatic;
    accent = colour;
    update();
  }

 protected:
  // The effort's colour as words: moved as far towards the label as the card's
  // faint fill over any of the studio's grounds needs to read at 4.5:1.
  QColor titleColour() const {
    const Appearance a = appearanceOf(this);
    if (automatic) return Palette::primary(a);
    QColor ink = accent;
    // Each pass starts from the ink the one before returned, so the colour is adapted to the three
    // grounds in turn.
    for (const AdaptiveColor& ground : {Palette::window, Palette::panel, Palette::elevated})
      ink = readableOn(ink, paintedOver(Palette::primary(a, 0.04), ground.in(a)));
    return ink;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const double side = gfx::symbolBoxForText(11);
    gfx::drawSymbol(p, QRectF(0, height() / 2.0 - side / 2, side, side), gfx::symbol("bolt.fill"),
                    automatic ? Palette::secondary(a) : accent);
    p.setFont(gfx::uiFont(15, gfx::UiWeight::semibold));
    const QRectF titleBox(0, 0, width(), 21);
    // During the cross-fade both titles share one box, and their opacities add up to 1.
    const bool crossing = !leaving_.isEmpty();
    if (crossing) {
      p.setOpacity(1 - cross_);
      p.setPen(leavingColour_);
      p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignBottom, leaving_);
      p.setOpacity(cross_);
    }
    p.setPen(titleColour());
    p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignBottom, title);
    p.setOpacity(1);
    p.setFont(gfx::uiFont(11));
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(0, 22, width(), 16), Qt::AlignHCenter | Qt::AlignTop, model);
  }

 private:
  // Empty when no cross-fade is under way.
  QString leaving_;
  QColor leavingColour_;
  double cross_ = 1;
};

namespace {

class ResetButton : public PressButton {
 public:
  explicit ResetButton(QWidget* parent) : PressButton(0.95, parent) {
    setFixedSize(20, 20);
    setToolTip(localized("Önerilene dön"));
    setAccessibleName(localized("Önerilene dön"));
  }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override {
    const double side = gfx::symbolBoxForText(11);
    painter.setOpacity(isEnabled() ? 1 : 0.35);
    gfx::drawSymbol(painter, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                    gfx::symbol("arrow.counterclockwise"), secondaryTone(this),
                    gfx::UiWeight::medium);
  }
};

class MaxBadge : public QWidget {
 public:
  explicit MaxBadge(QWidget* parent) : QWidget(parent) {
    text_ = localized("Çok daha fazla kullanım");
    const QFontMetrics m(gfx::uiFont(10.5, gfx::UiWeight::medium));
    // The width is the text, the symbol, a gap of 4 between them and 8 at each side; paintEvent()
    // places its parts by the same numbers.
    setFixedSize(static_cast<int>(m.horizontalAdvance(text_) + gfx::symbolBoxForText(10.5) + 4 + 16), m.height() + 6);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor orange(255, 149, 0);
    look::fillRounded(p, rect(), height() / 2.0, withOpacity(orange, 0.12));
    const double side = gfx::symbolBoxForText(10.5);
    gfx::drawSymbol(p, QRectF(8, height() / 2.0 - side / 2, side, side), gfx::symbol("exclamationmark.triangle.fill"),
                    orange);
    p.setPen(orange);
    p.setFont(gfx::uiFont(10.5, gfx::UiWeight::medium));
    p.drawText(QRectF(8 + side + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
  }

 private:
  QString text_;
};

}  // namespace

// Finds the stored effort among those available now. With low, medium and high, a stored high
// gives index 2. Nothing stored, or an effort no longer in the list, gives automatic with the
// index of medium, or 0 when there is no medium.
EffortCard::State EffortCard::stateOf(AgentKind kind, const AIChoiceStore& store) {
  State state;
  state.efforts = store.availableEfforts(kind);
  const std::optional<QString> stored = store.currentChoice(kind).effort;
  const qsizetype at = stored ? state.efforts.indexOf(*stored) : -1;
  if (at >= 0) {
    state.automatic = false;
    state.index = static_cast<int>(at);
  } else {
    state.automatic = true;
    state.index = std::max<int>(0, static_cast<int>(state.efforts.indexOf(QStringLiteral("medium"))));
  }
  return state;
}

EffortCard::EffortCard(AgentKind kind, AIChoiceStore& store, QString autoEffort, QWidget* parent)
    : QWidget(parent), kind_(kind), store_(store), autoEffort_(std::move(autoEffort)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);
  auto* top = new QWidget(this);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  header_ = new AgentEffortHeader(top);
  topLayout->addWidget(header_, 1);
  reset_ = new ResetButton(top);
  reset_->setObjectName(QStringLiteral("resetEffort"));
  topLayout->addWidget(reset_, 0, Qt::AlignVCenter);
  column->addWidget(top);
  // The list is read again at the time of the release, since it may have changed since the slider
  // was filled; a stop outside it is ignored.
  slider_ = new EffortSlider(0, std::nullopt, 0, [this](int stop) {
    const State now = stateOf(kind_, store_);
    if (stop >= 0 && stop < now.efforts.size()) store_.setEffort(now.efforts[stop], kind_);
  }, this);
  column->addWidget(slider_);
  badge_ = new MaxBadge(this);
  column->addWidget(badge_, 0, Qt::AlignHCenter);
  note_ = new AgentLabel(QString(), 11, gfx::UiWeight::regular, AgentLabel::Tone::secondary, this);
  note_->setAlignment(Qt::AlignHCenter);
  note_->setWordWrap(true);
  column->addWidget(note_);
  // An empty effort in the store is what stateOf() reads as automatic.
  connect(reset_, &QAbstractButton::clicked, this, [this] { store_.setEffort(std::nullopt, kind_); });
  connect(&store_, &AIChoiceStore::choicesChanged, this, [this] { refresh(); });
  refresh();
}

QString EffortCard::title() const {
  // The list may be empty while automatic, so it is indexed only when an effort is chosen, where
  // stateOf() has found the index in it. note() and showsMaxBadge() keep to the same rule.
  return state_.automatic ? localized("Otomatik") : AIModels::effortLabel(state_.efforts[state_.index]);
}

QString EffortCard::note() const {
  return state_.automatic ? autoEffort_ : AIModels::effortNote(state_.efforts[state_.index]);
}

bool EffortCard::showsMaxBadge() const {
  return !state_.automatic && state_.efforts[state_.index] == QLatin1String("max");
}

void EffortCard::refresh() {
  // Comes first, because title(), note() and showsMaxBadge() all read state_.
  state_ = stateOf(kind_, store_);
  const AIModels::Choice choice = store_.currentChoice(kind_);
  header_->model = choice.model ? AIModels::claudeModelLabel(kind_, *choice.model, store_.settings())
                                : AIModels::agentModelTitle(kind_, store_.settings());
  header_->setTitle(title(), state_.automatic, effortAccent(state_.index, static_cast<int>(state_.efforts.size())));
  reset_->setEnabled(!state_.automatic);
  // While automatic the slider gets no index, just the resting place as its fallback, and that is
  // how it knows to paint the paler fill.
  slider_->setStops(static_cast<int>(state_.efforts.size()), state_.automatic ? std::nullopt : std::optional(state_.index),
                    state_.index);
  badge_->setVisible(showsMaxBadge());
  note_->setText(note());
  // An empty note is hidden so that the column keeps no line or spacing for it.
  note_->setVisible(!note_->text().isEmpty());
}

void EffortCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  look::fillRounded(p, box, 14, Palette::primary(a, 0.04));
  look::strokeInside(p, box, 14, Palette::primary(a, 0.08), 1);
}

}  // namespace pellavo
