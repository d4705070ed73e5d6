/*
 * Edits a layer's entrance and loop motion, with a preview that replays after changes. Nothing
 * about presets is remembered: detectEnter() and detectLoop() read preset, times and amount back
 * from the stored motion, and a setter builds a whole new motion with one value changed and writes
 * it through the layer binding. refresh() brings the controls into line: it notices changed motion
 * and schedules the replay, rebuilds when the shape key differs, then fills in the values. The
 * order matters, as the values need the controls to exist.
 */
#include "studio/sceneeditor/motion/MotionEditor.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/layer/SectionKit.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/SmallPill.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/TintLabel.h"
#include "engine/switcher/Switcher.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// One decimal with the locale's own separator, so 0.6 can read 0,6.
QString secondsText(double seconds) {
  return localized("%@ sn", appLocale().toString(seconds, 'f', 1));
}

// Takes a value already multiplied by 100. The decimals matter for small distances: 0.012 shows as
// 1.2, where whole percents would show 1.
QString localePercent(double value, int decimals) { return localized("%%%@", appLocale().toString(value, 'f', decimals)); }

// The arrows for left and right point against their names, while those for up and down point along
// them.
const char* enterSymbol(EnterPreset p) {
  switch (p) {
    case EnterPreset::fade: return "circle.dotted";
    case EnterPreset::up: return "arrow.up";
    case EnterPreset::down: return "arrow.down";
    case EnterPreset::left: return "arrow.right";
    case EnterPreset::right: return "arrow.left";
    case EnterPreset::grow: return "arrow.up.left.and.arrow.down.right";
    case EnterPreset::none: return "minus";
    case EnterPreset::custom: return "slider.horizontal.3";
  }
  // The switch has no default label, so a compiler can warn about an enumerator left out; this
  // line is for values outside the listed ones.
  return "minus";
}

const char* loopSymbol(LoopPreset p) {
  switch (p) {
    case LoopPreset::float_: return "arrow.up.and.down";
    case LoopPreset::sway: return "arrow.left.and.right";
    case LoopPreset::spin: return "arrow.clockwise";
    case LoopPreset::pulse: return "dot.radiowaves.left.and.right";
    case LoopPreset::none: return "minus";
    case LoopPreset::custom: return "slider.horizontal.3";
  }
  return "minus";
}

PresetTile* motionTile(const QString& title, const QString& symbol, QWidget* owner) {
  return new PresetTile(
      title,
      [owner, symbol](QPainter& p, const QRectF& box, bool on) {
        // The drawing function is not given the tile, so the appearance comes from `owner`, which
        // must outlive the tile.
        const Appearance a = appearanceOf(owner);
        const double side = 14;
        gfx::drawSymbol(p, QRectF(box.center().x() - side / 2, box.top(), side, side), symbol,
                        on ? Palette::primary(a) : Palette::secondary(a), gfx::UiWeight::semibold);
      },
      0, 42);
}

// Title and, on the same baseline, the subtitle, then the switch.
QWidget* switchHeader(SwitchRow*& row, const QString& title, const QString& subtitle) {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(7);
  layout->addWidget(new TintLabel(title, 12, TintLabel::full(), nullptr, gfx::UiWeight::medium), 0, Qt::AlignBaseline);
  auto* sub = new TintLabel(subtitle, 10.5, TintLabel::secondary());
  layout->addWidget(sub, 1, Qt::AlignBaseline);
  // Handed back through the reference, so that the caller can connect it and later set its state.
  row = new SwitchRow(QString());
  // Pinned to its natural width; the subtitle, added with stretch 1, takes the space left over.
  row->setFixedWidth(row->sizeHint().width());
  layout->addWidget(row);
  return holder;
}

}  // namespace

MotionEditor::MotionEditor(Switcher& sw, ValueBinding<Layer> layer, Defaults& defaults, QWidget* parent)
    : QWidget(parent), sw_(sw), layer_(std::move(layer)), defaults_(defaults) {
  setObjectName(QStringLiteral("motionEditor"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  replay_.setSingleShot(true);
  replay_.setInterval(260);
  connect(&replay_, &QTimer::timeout, this, &MotionEditor::replay);
  column_ = plainColumn(this, 0);
  const Layer now = layer_.get();
  // Recorded before the first refresh(), so that opening the editor on a layer that already moves
  // does not count as a change and start a preview.
  seenEnter_ = now.enter;
  seenMotion_ = now.motion;
  refresh();
}

bool MotionEditor::hasMotion() const {
  const Layer l = layer_.get();
  return l.enter || l.motion;
}

bool MotionEditor::isOpen() const {
  // The choice made in this editor comes first, then the saved setting, then whether the layer
  // moves. With the setting off, a moving layer still opens the section until the user folds it.
  if (override_) return *override_;
  return readSetting(defaults_, keys::editorMotionOpen) || hasMotion();
}

void MotionEditor::toggleOpen() {
  const bool open = !isOpen();
  // Saving the setting alone would not be enough to fold the section: for a layer with motion
  // isOpen() would stay true.
  override_ = open;
  (void)writeSetting(defaults_, keys::editorMotionOpen, open);
  refresh();
}

EnterState MotionEditor::enterState() const { return detectEnter(effectiveEnterMotion(layer_.get())); }
LoopState MotionEditor::loopState() const { return detectLoop(loopMotionOf(layer_.get())); }

// Names the entrance before the loop and leaves out whichever is missing; with neither the text is
// empty.
QString MotionEditor::summary() const {
  const Layer l = layer_.get();
  QStringList parts;
  if (const auto enter = effectiveEnterMotion(l))
    parts << localized("Giriş: %@", enterPresetTitle(detectEnter(enter).preset));
  if (const auto loop = loopMotionOf(l)) parts << localized("Döngü: %@", loopPresetTitle(detectLoop(loop).preset));
  return parts.join(QStringLiteral(" · "));
}

void MotionEditor::replay() {
  const Layer l = layer_.get();
  const auto enter = effectiveEnterMotion(l);
  const double length = enter ? enter->duration() : 0;
  // Leaves time for one round of the loop, but at least 2.5 s. An entrance of 0.6 s with a 6 s
  // loop plays for 6.6 s; a 60 s loop is cut at 12 s in total.
  const double tail = l.motion && l.motion->loop ? std::max(2.5, *l.motion->loop) : 2.5;
  sw_.playMotionPreview(std::min(length + tail, 12.0));
}

void MotionEditor::scheduleReplay() {
  // Restarting the single-shot timer puts the replay off again, so a drag that sends many changes
  // gives one preview, 260 ms after the last of them.
  replay_.stop();
  if (!hasMotion()) {
    // The last motion was removed: end a preview that may be running and leave the timer stopped.
    sw_.stopMotionPreview();
    return;
  }
  replay_.start();
}

void MotionEditor::writeEnter(std::optional<LayerMotion> motion) {
  // An empty `motion` stands for no entrance. It is moved out inside the lambda, so the edit must
  // run the lambda just once.
  layer_.edit([&](Layer& l) { setEnterMotion(l, std::move(motion)); });
}

void MotionEditor::writeLoop(std::optional<LayerMotion> motion) {
  layer_.edit([&](Layer& l) { setLoopMotion(l, std::move(motion)); });
}

void MotionEditor::setEnterOn(bool on) {
  // Switching off keeps nothing: switching on again starts from this fade of 0.6 s without delay,
  // not from the former settings.
  writeEnter(on ? makeEnterMotion(EnterPreset::fade, 0.6, 0, 0.04) : std::nullopt);
}

void MotionEditor::chooseEnter(EnterPreset n) {
  const EnterState c = enterState();
  const double fresh = enterDefaultAmount(n);
  // A custom motion has no preset values to carry over, so the new preset starts at 0.6 s, no
  // delay and its own default amount.
  if (c.preset == EnterPreset::custom) {
    writeEnter(makeEnterMotion(n, 0.6, 0, fresh));
    return;
  }
  double amount = fresh;
  // Duration and delay carry over, but the amount does so only between presets that use it alike.
  // Between two directional presets the distance is kept; from up to grow it is not, since a
  // distance makes no sense as a change of size.
  if (isDirectional(n) == isDirectional(c.preset) && (n == EnterPreset::grow) == (c.preset == EnterPreset::grow))
    amount = c.amount;
  writeEnter(makeEnterMotion(n, c.duration, c.delay, amount));
}

// Connected for recognised presets only. A custom entrance is retimed as a whole by
// setCustomEnterDuration() instead of being rebuilt from a preset.
void MotionEditor::setEnterDuration(double seconds) {
  const EnterState c = enterState();
  writeEnter(makeEnterMotion(c.preset, seconds, c.delay, c.amount));
}

void MotionEditor::setEnterDelay(double seconds) {
  const EnterState c = enterState();
  // Makes no delay easy to hit at the slider's left end: 0.02 s is stored as 0, 0.03 s stays.
  writeEnter(makeEnterMotion(c.preset, c.duration, seconds < 0.03 ? 0 : seconds, c.amount));
}

void MotionEditor::setEnterAmount(double amount) {
  const EnterState c = enterState();
  writeEnter(makeEnterMotion(c.preset, c.duration, c.delay, amount));
}

void MotionEditor::setCustomEnterDuration(double seconds) {
  const auto enter = effectiveEnterMotion(layer_.get());
  if (!enter) return;
  // The floor keeps the division below from failing on a motion of zero length.
  const double current = std::max(enter->duration(), 0.05);
  // Changes of 5 ms or less are dropped. Written as a negated comparison, the test also turns away
  // NaN.
  if (!(std::abs(seconds - current) > 0.005)) return;
  // Passes the ratio of new to old length: going from 2 s to 3 s gives 1.5.
  writeEnter(retimedMotion(*enter, seconds / current));
}

void MotionEditor::setLoopOn(bool on) { writeLoop(on ? makeLoopMotion(LoopPreset::float_, 6, 0.012) : std::nullopt); }

// Unlike chooseEnter(), this carries nothing over: period and amount restart at the new preset's
// defaults.
void MotionEditor::chooseLoop(LoopPreset n) { writeLoop(makeLoopMotion(n, loopDefaultPeriod(n), loopDefaultAmount(n))); }

void MotionEditor::setLoopPeriod(double seconds) {
  const LoopState c = loopState();
  writeLoop(makeLoopMotion(c.preset, seconds, c.amount));
}

void MotionEditor::setLoopAmount(double amount) {
  const LoopState c = loopState();
  writeLoop(makeLoopMotion(c.preset, c.period, amount));
}

void MotionEditor::setCustomLoopDuration(double seconds) {
  const auto loop = loopMotionOf(layer_.get());
  if (!loop) return;
  // Relies on loopMotionOf() returning a motion whose loop length is set. The floor of 0.2 s again
  // protects the division; shortening 5 s to 4 s passes 0.8.
  const double current = std::max(*loop->loop, 0.2);
  if (!(std::abs(seconds - current) > 0.01)) return;
  writeLoop(retimedMotion(*loop, seconds / current));
}

// Searches by the key given to addSlider(), such as "loop.turn", not by the text on screen. Null
// means the present shape has no such slider, which updateValues() counts on.
StudioSlider* MotionEditor::slider(const QString& label) const {
  for (const auto& [name, s] : sliders_)
    if (name == label) return s;
  return nullptr;
}

QString MotionEditor::shapeKey(const Layer& layer) const {
  const auto enter = effectiveEnterMotion(layer);
  const auto loop = loopMotionOf(layer);
  // Open state, any motion at all, the two presets (-1 for none) and the layer. Durations and
  // amounts are left out on purpose: a drag changes them constantly, and a rebuild would take the
  // slider from under the pointer. The id forces fresh controls when the binding turns to another
  // layer.
  return QStringLiteral("%1|%2|%3|%4|%5")
      .arg(isOpen())
      .arg(bool(layer.enter || layer.motion))
      .arg(enter ? int(detectEnter(enter).preset) : -1)
      .arg(loop ? int(detectLoop(loop).preset) : -1)
      .arg(layer.id.toString());
}

void MotionEditor::refresh() {
  const Layer now = layer_.get();
  // Compares the motions themselves, so a refresh after folding the section, or after an unrelated
  // edit of the layer, starts no replay.
  if (now.enter != seenEnter_ || now.motion != seenMotion_) {
    seenEnter_ = now.enter;
    seenMotion_ = now.motion;
    scheduleReplay();
  }
  const QString key = shapeKey(now);
  if (!built_ || key != key_) {
    built_ = true;
    key_ = key;
    rebuild(now);
  }
  // Needed after a rebuild too, since new sliders and switches get their values here.
  updateValues(now);
}

StudioSlider* MotionEditor::addSlider(QVBoxLayout* column, const QString& key, const QString& label, double lo,
                                      double hi, std::optional<double> def, std::function<void(double)> write) {
  auto* s = inkSlider(label, lo, hi);
  // Without a value in `def` the slider has no default to return to, as for custom motions, whose
  // original length is not known here.
  s->setDefaultValue(def);
  connect(s, &StudioSlider::valueEdited, this, std::move(write));
  column->addWidget(s);
  sliders_.emplace_back(key, s);
  return s;
}

QWidget* MotionEditor::buildEnter(const Layer& layer) {
  auto* section = new QWidget;
  auto* column = plainColumn(section, 10);
  column->addWidget(switchHeader(enterSwitch_, localized("Giriş"), localized("sahne ekrana gelirken bir kez")));
  connect(enterSwitch_, &QAbstractButton::toggled, this, [this](bool on) {
    // updateValues() sets this switch as well, which emits toggled. Acting only when the layer
    // disagrees keeps that from replacing an existing entrance with the default fade.
    if (effectiveEnterMotion(layer_.get()).has_value() != on) setEnterOn(on);
  });
  const auto enter = effectiveEnterMotion(layer);
  // With no entrance the header is all there is. Switching it on changes the shape key, and the
  // next refresh() builds the rest.
  if (!enter) return section;
  const EnterState state = detectEnter(enter);
  std::vector<QWidget*> tiles;
  for (EnterPreset p : allEnterPresets()) {
    // None is what the switch above is for, and custom is a result of detection that cannot be
    // chosen.
    if (p == EnterPreset::none || p == EnterPreset::custom) continue;
    auto* tile = motionTile(enterPresetTitle(p), gfx::symbol(enterSymbol(p)), this);
    // Setting this once is enough: the preset is part of the shape key, so another choice rebuilds
    // the tiles.
    tile->setOn(p == state.preset);
    connect(tile, &QAbstractButton::clicked, this, [this, p] { chooseEnter(p); });
    tiles.push_back(tile);
    tiles_.push_back(tile);
  }
  column->addWidget(tileGrid(tiles, 3, 6, 6));
  // A custom entrance has no delay or amount that could be read from it, so it gets a note naming
  // its tracks and a single length slider.
  if (state.preset == EnterPreset::custom) {
    customNote_ = noteLabel(localized("Hazır kalıplardan biri değil (%@). Süresini değiştirebilir ya da yukarıdan bir kalıp seçebilirsin.",
                                        motionTrackNames(*enter).join(QStringLiteral(", "))),
                            11);
    column->addWidget(customNote_);
    addSlider(column, QStringLiteral("enter.duration"), localized("Süre"), 0.1, 6, std::nullopt, [this](double v) { setCustomEnterDuration(v); });
    return section;
  }
  addSlider(column, QStringLiteral("enter.duration"), localized("Süre"), 0.1, 3, 0.6, [this](double v) { setEnterDuration(v); });
  addSlider(column, QStringLiteral("enter.delay"), localized("Gecikme"), 0, 3, 0, [this](double v) { setEnterDelay(v); });
  if (isDirectional(state.preset))
    addSlider(column, QStringLiteral("enter.distance"), localized("Mesafe"), 0.005, 0.3, 0.04, [this](double v) { setEnterAmount(v); });
  if (state.preset == EnterPreset::grow)
    addSlider(column, QStringLiteral("enter.start"), localized("Başlangıç Boyu"), 0.4, 0.98, 0.85, [this](double v) { setEnterAmount(1 - v); });
  return section;
}

QWidget* MotionEditor::buildLoop(const Layer& layer) {
  auto* section = new QWidget;
  auto* column = plainColumn(section, 10);
  column->addWidget(switchHeader(loopSwitch_, localized("Döngü"), localized("sahne ekrandayken sürekli")));
  connect(loopSwitch_, &QAbstractButton::toggled, this, [this](bool on) {
    // The same guard as for the entrance: a switch set from the layer must not write a default
    // loop over it.
    if (loopMotionOf(layer_.get()).has_value() != on) setLoopOn(on);
  });
  const auto loop = loopMotionOf(layer);
  if (!loop) return section;
  const LoopState state = detectLoop(loop);
  std::vector<QWidget*> tiles;
  for (LoopPreset p : allLoopPresets()) {
    if (p == LoopPreset::none || p == LoopPreset::custom) continue;
    auto* tile = motionTile(loopPresetTitle(p), gfx::symbol(loopSymbol(p)), this);
    tile->setOn(p == state.preset);
    connect(tile, &QAbstractButton::clicked, this, [this, p] { chooseLoop(p); });
    tiles.push_back(tile);
    tiles_.push_back(tile);
  }
  column->addWidget(tileGrid(tiles, 4, 6, 6));
  switch (state.preset) {
    case LoopPreset::custom:
      customNote_ = noteLabel(localized("Hazır kalıplardan biri değil (%@). Süresini değiştirebilir ya da yukarıdan bir kalıp seçebilirsin.",
                                          motionTrackNames(*loop).join(QStringLiteral(", "))),
                              11);
      column->addWidget(customNote_);
      addSlider(column, QStringLiteral("loop.duration"), localized("Süre"), 0.5, 60, std::nullopt, [this](double v) { setCustomLoopDuration(v); });
      break;
    // The slider has a key of its own, as one turn has another range than the other loops' length.
    case LoopPreset::spin: {
      addSlider(column, QStringLiteral("loop.turn"), localized("Tur Süresi"), 1, 60, 10, [this](double v) { setLoopPeriod(v); });
      auto* row = new QHBoxLayout;
      row->setContentsMargins(0, 0, 0, 0);
      row->addWidget(new TintLabel(localized("Yön"), 11.5, TintLabel::secondary(), nullptr, gfx::UiWeight::medium));
      row->addStretch(1);
      direction_ = new SegmentedPicker({localized("Sağa"), localized("Sola")});
      // For a spin the amount carries the direction in its sign: 1 turns right, -1 left.
      connect(direction_, &SegmentedPicker::picked, this, [this](int index) { setLoopAmount(index == 1 ? -1 : 1); });
      row->addWidget(direction_);
      column->addLayout(row);
      break;
    }
    // These presets share the length slider; what the amount means depends on the preset, degrees
    // for sway and a fraction for float_ and pulse.
    default:
      addSlider(column, QStringLiteral("loop.duration"), localized("Süre"), 0.5, 30, loopDefaultPeriod(state.preset), [this](double v) { setLoopPeriod(v); });
      if (state.preset == LoopPreset::float_)
        addSlider(column, QStringLiteral("loop.distance"), localized("Mesafe"), 0.003, 0.08, 0.012, [this](double v) { setLoopAmount(v); });
      if (state.preset == LoopPreset::sway)
        addSlider(column, QStringLiteral("loop.angle"), localized("Açı"), 1, 30, 4, [this](double v) { setLoopAmount(v); });
      if (state.preset == LoopPreset::pulse)
        addSlider(column, QStringLiteral("loop.growth"), localized("Büyüme"), 0.01, 0.3, 0.04, [this](double v) { setLoopAmount(v); });
      break;
  }
  return section;
}

void MotionEditor::rebuild(const Layer& layer) {
  if (body_) {
    // Hidden now and deleted later, because the click that leads here can come from a child of
    // this very body: the fold toggle calls toggleOpen(), which refreshes and rebuilds.
    body_->hide();
    body_->deleteLater();
  }
  // The lists and pointers refer to controls of the old body. They are emptied because a folded
  // section or another preset does not create them all again, and updateValues() tests them for
  // null.
  tiles_.clear();
  sliders_.clear();
  customNote_ = nullptr;
  direction_ = nullptr;
  enterSwitch_ = nullptr;
  loopSwitch_ = nullptr;
  play_ = nullptr;
  body_ = new QWidget(this);
  const bool open = isOpen();
  bottom_ = open ? 15 : 11;
  auto* column = new QVBoxLayout(body_);
  // The extra point at the bottom leaves room for the dividing line drawn by paintEvent().
  column->setContentsMargins(16, 11, 16, int(bottom_) + 1);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(8);
  auto* toggle = new FoldToggle(localized("Animasyon"), body_);
  // The summary stands in for the hidden controls, so it is shown only while folded and only if
  // there is motion.
  toggle->set(open, !open && (layer.enter || layer.motion) ? summary() : QString());
  toggle->setAccessibleName(open ? localized("Animasyon bölümünü kapat") : localized("Animasyon bölümünü aç"));
  connect(toggle, &QAbstractButton::clicked, this, [this] { toggleOpen(); });
  toggle_ = toggle;
  header->addWidget(toggle, 1);
  if (layer.enter || layer.motion) {
    auto* play = foldCapsule(localized("Oynat"), gfx::symbol("play.fill"), body_);
    play->setToolTip(
        localized("Hareketi tuvalde baştan oynatır. Düzenlerken öğeler durur; sahne ekrana gelince hareket eder."));
    connect(play, &QAbstractButton::clicked, this, [this] { replay(); });
    play_ = play;
    header->addWidget(play);
  }
  column->addLayout(header);
  if (open) {
    column->addSpacing(12);
    auto* sections = new QWidget;
    auto* inner = plainColumn(sections, 13);
    inner->addWidget(buildEnter(layer));
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setObjectName(QStringLiteral("motionDivider"));
    // A plain child widget does not paint the window colour of its palette unless this is on.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, withOpacity(Palette::track.of(this), 0.7));
    line->setPalette(palette);
    inner->addWidget(line);
    inner->addWidget(buildLoop(layer));
    column->addWidget(sections);
    // The sections fade in as they open.
    auto* fade = new QGraphicsOpacityEffect(sections);
    // The sections own the effect, so the pointer held by the animation is good as long as they
    // exist. The fade runs at each rebuild while open, thus also after a change of preset.
    sections->setGraphicsEffect(fade);
    animate(sections, "fade", 0.0, 1.0, StudioMotion::quick, [fade](const QVariant& v) {
      fade->setOpacity(v.toDouble());
      // At full opacity the effect is switched off, so the sections are painted directly again
      // instead of through an offscreen image.
      if (v.toDouble() >= 1) fade->setEnabled(false);
    });
  }
  column_->addWidget(body_);
  update();
}

void MotionEditor::updateValues(const Layer& layer) {
  const auto enter = effectiveEnterMotion(layer);
  const auto loop = loopMotionOf(layer);
  // Null while the section is folded; the same goes for the loop's switch.
  if (enterSwitch_) {
    enterSwitch_->setChecked(enter.has_value());
  }
  if (loopSwitch_) {
    loopSwitch_->setChecked(loop.has_value());
  }
  // Skips sliders that were not built, so the code below can list the values of all presets
  // without asking which one is shown.
  auto set = [this](const char* key, double value, const QString& text) {
    if (StudioSlider* s = slider(QString::fromLatin1(key))) {
      s->setValue(value);
      s->setValueText(text);
    }
  };
  if (enter) {
    const EnterState e = detectEnter(enter);
    if (e.preset == EnterPreset::custom) {
      // Same floor as in setCustomEnterDuration(), so the length shown is the one a drag is
      // measured against.
      const double length = std::max(enter->duration(), 0.05);
      set("enter.duration", length, secondsText(length));
    } else {
      set("enter.duration", e.duration, secondsText(e.duration));
      set("enter.delay", e.delay, secondsText(e.delay));
      set("enter.distance", e.amount, localePercent(e.amount * 100, 1));
      set("enter.start", 1 - e.amount, localized("%%%.0f", (1 - e.amount) * 100));
    }
  }
  if (loop) {
    const LoopState s = detectLoop(loop);
    // A custom loop's length comes from the motion itself, with the floor used in
    // setCustomLoopDuration(); presets report their own period.
    const double length = s.preset == LoopPreset::custom ? std::max(*loop->loop, 0.2) : s.period;
    set("loop.duration", length, secondsText(length));
    set("loop.turn", s.period, secondsText(s.period));
    set("loop.distance", s.amount, localePercent(s.amount * 100, 1));
    set("loop.angle", s.amount, QString::asprintf("%.0f°", s.amount));
    set("loop.growth", s.amount, localized("+%%%.0f", s.amount * 100));
    // Reads the sign that the direction picker writes: below 0 is the second choice, left.
    if (direction_) direction_->setSelection(s.amount < 0 ? 1 : 0);
  }
}

void MotionEditor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Closes the section off with a line along its bottom edge, in the point that rebuild() keeps
  // free.
  p.fillRect(QRectF(0, height() - 1, width(), 1), Palette::track.of(this));
}

}  // namespace pellavo
