/*
 * Builds the inspector controls for one Metric and keeps them in step with it through a binding.
 * User input goes out through metric_.edit(), one member at a time, and refresh() reads the whole
 * metric back into the controls. The constructor fills in the widget pointers section by section
 * and calls refresh() last, because refresh() touches nearly all of them. Picking a value runs
 * from the value button through a popover to applyPick(), which stores the path and refreshes. The
 * preview buttons leave the metric alone and put a temporary step for this layer into the live
 * snapshot.
 */
#include "studio/dataviews/MetricEditor.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/TextStyleEditor.h"
#include "engine/livedata/DataFormats.h"
#include "engine/livedata/LiveSnapshot.h"
#include "studio/dataviews/LiveDataPicker.h"
#include "studio/dataviews/PickControls.h"
#include "studio/dataviews/SheetView.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"

#include <QComboBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// The order is shared: the constructor pairs each entry with the symbol at the same index, and
// refresh() matches displays_[i] against kDisplays[i]. A new display needs an entry in both arrays
// and a higher bound in both loops.
constexpr Metric::Display kDisplays[] = {Metric::Display::number, Metric::Display::bar, Metric::Display::ring};

// The value button: the path over its current value, a chevron at the end.
class ValueButton : public QWidget {
 public:
  // Both lines are callbacks that are asked again at each paint, so the button stores no text and
  // a plain update() is enough to show a new path or value.
  ValueButton(std::function<QString()> path, std::function<QString()> value, std::function<void()> action,
              QWidget* parent)
      : QWidget(parent), path_(std::move(path)), value_(std::move(value)), action_(std::move(action)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is the sum of what paintEvent() stacks: 9 of padding, the path line, a gap of 2,
    // the value line and 9 again, rounded up so the lower line isn't cut. Change the two together.
    setFixedHeight(int(std::ceil(9 + QFontMetricsF(gfx::uiFont(12, gfx::UiWeight::semibold)).height() + 2 +
                                 QFontMetricsF(gfx::uiFont(11)).height() + 9)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    // Half a unit of inset centres the 1-wide outline inside the widget, so its outer half isn't
    // clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    p.fillPath(shape, QColor(0, 0, 0, int(0.28 * 255)));
    p.setPen(QPen(Palette::primary(a, 0.08 / 0.85), 1));
    p.drawPath(shape);
    const QFont first = gfx::uiFont(12, gfx::UiWeight::semibold);
    const QFont second = gfx::uiFont(11);
    // Room for text is the width less 9 of padding on both sides, the 10-wide chevron and a gap of
    // 8: a button 200 wide leaves 164. Longer text is elided.
    const double room = width() - 9 - 9 - 10 - 8;
    p.setFont(first);
    p.setPen(Palette::primary(a));
    const double h1 = QFontMetricsF(first).height();
    p.drawText(QRectF(9, 9, room, h1), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(first).elidedText(path_(), Qt::ElideRight, room));
    p.setFont(second);
    p.setPen(Palette::on());
    gfx::drawDigitText(p, QRectF(9, 9 + h1 + 2, room, QFontMetricsF(second).height()),
                       Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(second).elidedText(value_(), Qt::ElideRight, room));
    gfx::drawSymbol(p, QRectF(width() - 9 - 10, height() / 2.0 - 6, 10, 12), gfx::symbol("chevron.up.chevron.down"),
                    Palette::secondary(a));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The action runs on release, and just when the pointer is still inside, so dragging off the
    // button cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) action_();
  }

 private:
  std::function<QString()> path_;
  std::function<QString()> value_;
  std::function<void()> action_;
};

QLineEdit* field(const QString& placeholder, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setPlaceholderText(placeholder);
  edit->setFont(gfx::uiFont(12));
  return edit;
}

// A focused field is left alone so that a refresh can't replace what the user is typing. Equal
// text is skipped because setText() would needlessly reset the cursor and the undo history.
// setText() doesn't emit textEdited, so nothing is written back to the metric.
void setUnlessTyping(QLineEdit* edit, const QString& text) {
  if (!edit->hasFocus() && edit->text() != text) edit->setText(text);
}

}  // namespace

// The sign is dropped, so the result is a size and nudge() adds the direction. 240 gives 12, -200
// gives 10, and 8 gives 0.4, which rounds to 0 and is raised to 1. A missing, infinite or NaN
// number gives 5.
double MetricEditor::nudgeStep(std::optional<double> number) {
  if (!number || !std::isfinite(*number)) return 5;
  return std::max(1.0, std::round(std::abs(*number) * 0.05));
}

// Empty components are dropped, so "a..b" reads "a › b" and an empty path gives an empty line.
QString MetricEditor::pathLine(const QString& path) {
  return path.split(QLatin1Char('.'), Qt::SkipEmptyParts).join(QStringLiteral(" › "));
}

// ds and settings are kept as references and must outlive the editor. The change lambdas passed to
// edit() below refer to locals such as raw and t, so they have to run before edit() returns.
MetricEditor::MetricEditor(ValueBinding<Metric> metric, QUuid layerID, DataSources& ds, const Defaults& settings,
                           Switcher* sw, QWidget* parent)
    : QWidget(parent), metric_(std::move(metric)), layerID_(layerID), ds_(ds), settings_(settings), sw_(sw) {
  setObjectName(QStringLiteral("metricEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto section = [this, column](const QString& title) { return PanelSection::addTo(column, this, title); };

  // The live value.
  QVBoxLayout* body = section(localized("Canlı Değer"));
  valueButton_ = new ValueButton([this] { return pathLine(metric_.get().path); }, [this] { return valueLine(); },
                                 [this] { openPicker(); }, this);
  valueButton_->setObjectName(QStringLiteral("metricValueButton"));
  body->addWidget(valueButton_);
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(viewLabel(localized("Biçim"), 11.5, gfx::UiWeight::medium, 1, this));
  format_ = new QComboBox(this);
  format_->setFont(gfx::uiFont(12));
  // Each item carries the format's string form as its data. That string is what goes into
  // Metric::format and what refresh() searches for, so the visible label can be translated freely.
  for (DataFormat f : allDataFormats()) format_->addItem(dataFormatLabel(f), toString(f));
  // activated fires for a user's choice and not for setCurrentIndex(), so refresh() can set the
  // index without causing another edit.
  connect(format_, &QComboBox::activated, this, [this](int index) {
    const QString raw = format_->itemData(index).toString();
    metric_.edit([&raw](Metric& m) { m.format = raw; });
    refresh();
  });
  formatRow->addWidget(format_, 1);
  body->addLayout(formatRow);
  auto* affixes = new QHBoxLayout;
  affixes->setSpacing(8);
  prefix_ = field(localized("Ön ek (₺)"), this);
  suffix_ = field(localized("Son ek ( abone)"), this);
  // textEdited, unlike textChanged, is silent when the program sets the text. The fields can
  // therefore be filled by refresh() without writing to the metric.
  connect(prefix_, &QLineEdit::textEdited, this, [this](const QString& t) { metric_.edit([&t](Metric& m) { m.prefix = t; }); });
  connect(suffix_, &QLineEdit::textEdited, this, [this](const QString& t) { metric_.edit([&t](Metric& m) { m.suffix = t; }); });
  affixes->addWidget(prefix_);
  affixes->addWidget(suffix_);
  body->addLayout(affixes);
  label_ = field(localized("Alt etiket (ör. Bağış hedefi)"), this);
  connect(label_, &QLineEdit::textEdited, this, [this](const QString& t) { metric_.edit([&t](Metric& m) { m.label = t; }); });
  body->addWidget(label_);

  // The picture.
  body = section(localized("Gösterim Biçimi"));
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(5);
  const QString symbols[] = {gfx::symbol("number"), gfx::symbol("chart.bar.fill"), gfx::symbol("circle.dashed")};
  for (int i = 0; i < 3; ++i) {
    const Metric::Display d = kDisplays[i];
    auto* tile = new IconChoice(symbols[i], title(d), false, [this, d] {
      // The refresh after the edit is needed because the display decides more than the selected
      // tile: it shows or hides the goal block and the arrow switch and may swap the typography
      // editor.
      metric_.edit([d](Metric& m) { m.display = d; });
      refresh();
    }, this);
    tiles->addWidget(tile);
    displays_.push_back(tile);
  }
  body->addLayout(tiles);
  // The goal and both colours sit in one widget so that refresh() can hide them together when the
  // metric is shown as a plain number.
  goalBlock_ = new QWidget(this);
  auto* goalColumn = new QVBoxLayout(goalBlock_);
  goalColumn->setContentsMargins(0, 0, 0, 0);
  goalColumn->setSpacing(8);
  auto* goalRow = new QHBoxLayout;
  goalRow->addWidget(viewLabel(localized("Hedef"), 12, gfx::UiWeight::regular, 1, goalBlock_));
  goal_ = field(QString(), goalBlock_);
  goal_->setObjectName(QStringLiteral("goalField"));
  // Text that isn't a finite number, such as an empty or half-typed entry, leaves the last good
  // goal in place. The field keeps that text until a refresh finds it without focus and writes the
  // stored goal back.
  connect(goal_, &QLineEdit::textEdited, this, [this](const QString& t) {
    bool ok = false;
    const double v = appLocale().toDouble(t.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return;
    metric_.edit([v](Metric& m) { m.goal = v; });
  });
  goalRow->addWidget(goal_, 1);
  goalColumn->addLayout(goalRow);
  auto* colours = new QHBoxLayout;
  colours->setSpacing(14);
  // The colour fields hold no copy of their own here: they read and write through a getter and
  // setter on the metric, and refresh() tells them to read again.
  accent_ = new ColorField(localized("Dolgu"),
                           ColorBinding{[this] { return metric_.get().accent; },
                                        [this](const RGBA& c) { metric_.edit([&c](Metric& m) { m.accent = c; }); }},
                           true, sw_, goalBlock_);
  track_ = new ColorField(localized("Zemin"),
                          ColorBinding{[this] { return metric_.get().track; },
                                       [this](const RGBA& c) { metric_.edit([&c](Metric& m) { m.track = c; }); }},
                          true, sw_, goalBlock_);
  colours->addWidget(accent_);
  colours->addWidget(track_);
  colours->addStretch(1);
  goalColumn->addLayout(colours);
  body->addWidget(goalBlock_);

  // The change animations.
  body = section(localized("Canlı Değişim Animasyonları"));
  // The pointer to member lets one helper serve all four flags. No refresh follows the edit, since
  // no other control here depends on these flags.
  auto switchRow = [this, body](const QString& text, bool Metric::*member) {
    auto* row = new SwitchRow(text, this);
    row->setCheckable(true);
    connect(row, &SwitchRow::clicked, this, [this, member](bool on) { metric_.edit([&](Metric& m) { m.*member = on; }); });
    body->addWidget(row);
    return row;
  };
  countUp_ = switchRow(localized("Akıcı sayarak geçiş"), &Metric::countUp);
  pulse_ = switchRow(localized("Değişimde nabız efekti"), &Metric::pulse);
  arrow_ = switchRow(localized("Yeşil ▲ / Kırmızı ▼ göster"), &Metric::arrow);
  bubble_ = switchRow(localized("+N artış baloncuğu"), &Metric::bubble);
  auto* previews = new QHBoxLayout;
  previews->setSpacing(6);
  up_ = new QPushButton(symbolIcon(gfx::symbol("arrow.up.right"), Palette::on()), localized("Artış Önizle"), this);
  // The icon has its colour painted in, so the button's text needs its palette changed separately
  // to match.
  QPalette upPalette = up_->palette();
  upPalette.setColor(QPalette::ButtonText, Palette::on());
  up_->setPalette(upPalette);
  down_ = new QPushButton(symbolIcon(gfx::symbol("arrow.down.right"), secondaryTone(this)),
                          localized("Azalış"), this);
  for (QPushButton* b : {up_, down_}) {
    b->setFont(gfx::uiFont(11));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    previews->addWidget(b, 1);
  }
  connect(up_, &QPushButton::clicked, this, [this] { nudge(true); });
  connect(down_, &QPushButton::clicked, this, [this] { nudge(false); });
  body->addSpacing(2);
  body->addLayout(previews);

  // Typography.
  typographyColumn_ = section(localized("Tipografi"));
  refresh();
}

// The value is formatted as plain, without the metric's own format, prefix or suffix, so the
// button shows the source's value rather than the layer's text.
QString MetricEditor::valueLine() const {
  const std::optional<DataValue> value = ds_.live()->value(metric_.get().path);
  return value ? formatDataValue(*value, DataFormat::plain) : localized("veri bekleniyor");
}

// The step is sized from the current number at the path and stored under the layer's ID: 240 gives
// +12 or -12, and a path without a number gives +5 or -5.
void MetricEditor::nudge(bool up) {
  LiveSnapshot& live = *ds_.live();
  const double step = nudgeStep(live.number(metric_.get().path));
  live.setNudge(layerID_, up ? step : -step);
}

// The result is null while no popover is open, so callers have to check it.
LiveDataPicker* MetricEditor::picker() const {
  return popover_ ? qobject_cast<LiveDataPicker*>(popover_->content()) : nullptr;
}

// An open popover makes this a no-op, so there is one picker at a time. The same handler serves
// row clicks and row menus, so both end in applyPick(). The callbacks hold a QPointer because they
// may be called after the editor is gone.
void MetricEditor::openPicker() {
  if (popover_) return;
  const PickHandler handler = [self = QPointer<MetricEditor>(this)](const DataPick& pick) {
    if (self) self->applyPick(pick);
  };
  popover_ = Popover::open(valueButton_, new LiveDataPicker(PickMode::number, handler, handler, ds_, settings_),
                           Popover::Side::leading, [self = QPointer<MetricEditor>(this)] {
    if (self) self->popover_ = nullptr;
  });
}

// Picks of other kinds change nothing in the metric but still close the picker. The path is copied
// out before the dismissal, so pick isn't needed once the picker starts to go. The parameter
// doesn't hide the pick namespace, because a name before :: is looked up among namespaces and
// types.
void MetricEditor::applyPick(const DataPick& pick) {
  if (const auto* value = std::get_if<pick::Value>(&pick)) metric_.edit([&](Metric& m) { m.path = value->path; });
  if (popover_) popover_->dismiss();
  refresh();
}

// The editor is compact for bar and ring and full for number. Going from bar to ring just
// refreshes it, while number to bar builds a new one. On the first call styleCompact_ is empty and
// equals neither value, so an editor is always built.
void MetricEditor::rebuildTypography() {
  const bool compact = metric_.get().display != Metric::Display::number;
  if (styleCompact_ == compact) {
    style_->refresh();
    return;
  }
  styleCompact_ = compact;
  // The old editor goes at once, which also takes it out of the layout. A change of display must
  // therefore not arrive from inside one of its own handlers. On the first call the pointer is
  // null and delete does nothing.
  delete style_;
  style_ = new TextStyleEditor(
      ValueBinding<TextStyle>{[this] { return metric_.get().style; },
                              [this](const TextStyle& s) { metric_.edit([&s](Metric& m) { m.style = s; }); }},
      compact, sw_, this);
  typographyColumn_->addWidget(style_);
}

void MetricEditor::refresh() {
  const Metric m = metric_.get();
  valueButton_->update();
  // The search compares against the parsed format's string form, the same one the items were
  // given, rather than the raw text in the metric.
  const auto parsed = parseDataFormat(m.format);
  int index = -1;
  if (parsed)
    for (int i = 0; i < format_->count(); ++i)
      if (format_->itemData(i).toString() == toString(*parsed)) index = i;
  // A format that can't be parsed leaves the index at -1 and the box blank. The stored string
  // stays as it is until the user picks a format.
  format_->setCurrentIndex(index);
  setUnlessTyping(prefix_, m.prefix);
  setUnlessTyping(suffix_, m.suffix);
  setUnlessTyping(label_, m.label);
  for (int i = 0; i < 3; ++i) displays_[i]->setSelected(m.display == kDisplays[i]);
  const bool number = m.display == Metric::Display::number;
  goalBlock_->setVisible(!number);
  // The shortest form that reads back as the same double is written, in the locale the goal
  // handler parses with, so showing a goal doesn't alter it.
  if (!goal_->hasFocus()) goal_->setText(appLocale().toString(m.goal, 'g', QLocale::FloatingPointShortest));
  accent_->refresh();
  track_->refresh();
  countUp_->setChecked(m.countUp);
  pulse_->setChecked(m.pulse);
  arrow_->setChecked(m.arrow);
  // The switch is merely hidden for bar and ring. Metric::arrow keeps its value and is there again
  // on return to number.
  arrow_->setVisible(number);
  bubble_->setChecked(m.bubble);
  rebuildTypography();
}

}  // namespace pellavo
