/*
 * Edits one colour through a square, sliders, text fields, a screen sampler and swatches, all of
 * which end in write. The binding owns the colour, while hsb_ keeps the hue, saturation and
 * brightness that the square and hue slider work on. write stores the colour, reads it back and
 * lets colorChanged bring the controls into line. Showing the panel gathers the recent and scene
 * colours and rebuilds the shelves; hiding it commits a field still being typed in and records the
 * final colour if it changed.
 */
#include "studio/widgets/color/ColorPanel.h"

#include "studio/widgets/color/ColorChip.h"
#include "studio/widgets/color/ColorPanelParts.h"
#include "studio/widgets/color/ColorSampler.h"
#include "studio/widgets/color/ColorShelves.h"
#include "studio/widgets/color/RecentColors.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "engine/switcher/Switcher.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {

ColorPanel::ColorPanel(ColorBinding color, bool alpha, Switcher* sw, RecentColors* recents, QWidget* parent)
    : QWidget(parent), binding_(std::move(color)), alpha_(alpha), sw_(sw), recentColors_(recents) {
  const RGBA c = binding_.get();
  hsb_ = HSB::fromRGB(c.r, c.g, c.b);
  // start_ is compared on hiding to see whether the colour changed; last_ is what detach goes on
  // with.
  start_ = c;
  last_ = c;
  setFixedWidth(kWidth);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Keeps the panel at its layout's size, so its height follows the shelves when they are rebuilt.
  column->setSizeConstraint(QLayout::SetFixedSize);

  auto* controls = new QWidget(this);
  controls->setFixedWidth(kWidth);
  auto* rows = new QVBoxLayout(controls);
  rows->setContentsMargins(12, 12, 12, 12);
  rows->setSpacing(10);
  // The square changes saturation and brightness and passes the present hue along unchanged.
  square_ = new SBSquare([this] { return hsb_; },
                         [this](double s, double b) { setHSB({hsb_.h, s, b}); }, controls);
  rows->addWidget(square_);

  auto* sliderRow = new QHBoxLayout;
  sliderRow->setSpacing(10);
  auto* sampler = new SamplerButton(controls);
  sampler->setToolTip(localized("Ekrandan renk al"));
  sampler->setAccessibleName(localized("Ekrandan renk al"));
  connect(sampler, &QAbstractButton::clicked, this, &ColorPanel::startSampler);
  samplerButton_ = sampler;
  sliderRow->addWidget(sampler, 0, Qt::AlignVCenter);
  auto* sliders = new QVBoxLayout;
  sliders->setSpacing(8);
  hue_ = new TrackSlider(localized("Ton"),
                         {[this] { return hsb_.h; }, [this](double v) { setHSB({v, hsb_.s, hsb_.b}); },
                          [this] { return HSB{hsb_.h, 1, 1}.rgba(1); },
                          [](QPainter& p, const QRectF& box) {
                            QLinearGradient g(box.topLeft(), box.topRight());
                            // Seven stops, one for each sixth of the hue circle, where the pure
                            // and mixed primaries lie: stop 2 at 1/3 is green. Between two stops a
                            // single channel changes, so straight blending gives the true hues,
                            // and both ends are red.
                            for (int i = 0; i <= 6; ++i) g.setColorAt(i / 6.0, toQColor(HSB{i / 6.0, 1, 1}.rgba(1)));
                            p.fillRect(box, g);
                          }},
                         controls);
  sliders->addWidget(hue_);
  if (alpha_) {
    opacity_ = new TrackSlider(localized("Saydamlık"),
                               {[this] { return binding_.get().a; },
                                [this](double v) {
                                  // Takes the whole bound colour and replaces only its alpha, so
                                  // hsb_ needs no change here.
                                  RGBA now = binding_.get();
                                  now.a = std::clamp(v, 0.0, 1.0);
                                  write(now);
                                },
                                [this] { return binding_.get(); },
                                [this](QPainter& p, const QRectF& box) {
                                  paintCheckerboard(p, box, 3);
                                  const RGBA now = binding_.get();
                                  QLinearGradient g(box.topLeft(), box.topRight());
                                  // Both ends have the present red, green and blue, so only the
                                  // opacity varies along the track.
                                  g.setColorAt(0, toQColor({now.r, now.g, now.b, 0}));
                                  g.setColorAt(1, toQColor({now.r, now.g, now.b, 1}));
                                  p.fillRect(box, g);
                                }},
                               controls);
    sliders->addWidget(opacity_);
  }
  sliderRow->addLayout(sliders, 1);
  rows->addLayout(sliderRow);

  auto* fieldRow = new QHBoxLayout;
  fieldRow->setSpacing(6);
  hexBox_ = new FieldBox(QStringLiteral("#"), QString(), 8, controls);
  hexBox_->edit()->setAccessibleName(localized("Hex renk kodu"));
  // Return and leaving the box both commit, so a typed value is not lost by clicking elsewhere.
  connect(hexBox_->edit(), &QLineEdit::returnPressed, this, &ColorPanel::commitHex);
  connect(hexBox_, &FieldBox::left, this, &ColorPanel::commitHex);
  fieldRow->addWidget(hexBox_, 1);
  if (alpha_) {
    alphaBox_ = new FieldBox(QString(), QStringLiteral("%"), 7, controls);
    alphaBox_->setFixedWidth(58);
    alphaBox_->setToolTip(localized("Saydamlık: 100 tam görünür, 0 görünmez"));
    alphaBox_->edit()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    alphaBox_->edit()->setAccessibleName(localized("Saydamlık yüzdesi"));
    connect(alphaBox_->edit(), &QLineEdit::returnPressed, this, &ColorPanel::commitAlpha);
    connect(alphaBox_, &FieldBox::left, this, &ColorPanel::commitAlpha);
    fieldRow->addWidget(alphaBox_);
  }
  rows->addLayout(fieldRow);
  column->addWidget(controls);

  auto* shelves = new QWidget(this);
  shelfColumn_ = new QVBoxLayout(shelves);
  shelfColumn_->setContentsMargins(0, 0, 0, 0);
  shelfColumn_->setSpacing(0);
  column->addWidget(shelves);

  hexBox_->edit()->setText(hex6(c));
  if (alphaBox_) alphaBox_->edit()->setText(alphaPercentText(c.a));
  // The scene and recent colours are gathered in appeared, so until the first showing there is
  // just the preset shelf.
  rebuildShelves();
}

ColorPanel::~ColorPanel() = default;

// Cuts the panel off from its owner without calling the old binding, which may no longer be
// usable. Getter and setter share one value that starts from the last known colour, so later
// writes can still be read back.
void ColorPanel::detach() {
  auto kept = std::make_shared<RGBA>(last_);
  binding_ = {[kept] { return *kept; }, [kept](const RGBA& c) { *kept = c; }};
}

QLineEdit* ColorPanel::hexField() const { return hexBox_->edit(); }
QLineEdit* ColorPanel::alphaField() const { return alphaBox_ ? alphaBox_->edit() : nullptr; }
QString ColorPanel::hexText() const { return hexBox_->edit()->text(); }
QString ColorPanel::alphaText() const { return alphaBox_ ? alphaBox_->edit()->text() : alphaPercentText(color().a); }

// Tells which text field is being typed in, so that colorChanged leaves it alone and disappeared
// knows what to commit.
std::optional<ColorPanel::Field> ColorPanel::focus() const {
  if (hexBox_->edit()->hasFocus()) return Field::hex;
  if (alphaBox_ && alphaBox_->edit()->hasFocus()) return Field::alpha;
  return std::nullopt;
}

// The widget tree is the only list of shelves, so a section counts for as long as it has this
// parent.
QList<ShelfSection*> ColorPanel::shelves() const {
  return shelfColumn_->parentWidget()->findChildren<ShelfSection*>(Qt::FindDirectChildrenOnly);
}

// The colour is read back after storing, because the owner's setter may keep something other than
// what it was given. Controls and listeners get the value actually held.
void ColorPanel::write(const RGBA& c) {
  binding_.set(c);
  const RGBA now = binding_.get();
  colorChanged(now);
  emit colorEdited(now);
}

void ColorPanel::setHSB(const HSB& hsb) {
  hsb_ = hsb;
  applyHSB();
}

// Hue, saturation and brightness carry no opacity, so the bound alpha is put back in.
void ColorPanel::applyHSB() { write(hsb_.rgba(binding_.get().a)); }

// Text that can't be parsed changes nothing and is replaced by the present colour's digits.
void ColorPanel::commitHex() {
  const QString text = hexBox_->edit()->text();
  const auto parsed = fromHex(text);
  const RGBA now = binding_.get();
  if (!parsed) {
    hexBox_->edit()->setText(hex6(now));
    return;
  }
  // Removes # signs and spaces at both ends so that the length below counts the digits alone.
  QString bare = text;
  while (!bare.isEmpty() && (bare.front() == u'#' || bare.front() == u' ')) bare.remove(0, 1);
  while (!bare.isEmpty() && (bare.back() == u'#' || bare.back() == u' ')) bare.chop(1);
  // Eight digits bring their own opacity; a shorter code such as 112233 keeps the present one. A
  // panel without alpha always writes 1.
  const double a = !alpha_ ? 1.0 : bare.size() == 8 ? parsed->a : now.a;
  hsb_ = HSB::fromRGB(parsed->r, parsed->g, parsed->b);
  write({parsed->r, parsed->g, parsed->b, a});
  // write skips the hex field while it has the focus, as it does after Return, so the tidied
  // digits are set here.
  hexBox_->edit()->setText(hex6(*parsed));
}

// Keeps just the digits, so a typed percent sign does no harm: 75 % gives 0.75, and 150 is held to
// 1. With no digits nothing is written, and the last line puts the present value back.
void ColorPanel::commitAlpha() {
  if (!alphaBox_) return;
  QString digits;
  for (const QChar c : alphaBox_->edit()->text())
    if (c.isDigit()) digits.append(c);
  bool ok = false;
  const double v = digits.toDouble(&ok);
  if (ok) {
    RGBA now = binding_.get();
    now.a = std::clamp(v / 100, 0.0, 1.0);
    write(now);
  }
  alphaBox_->edit()->setText(alphaPercentText(binding_.get().a));
}

// A swatch brings its own opacity, unlike a typed six-digit code or a sampled colour.
void ColorPanel::pick(const RGBA& swatch) {
  hsb_ = HSB::fromRGB(swatch.r, swatch.g, swatch.b);
  write({swatch.r, swatch.g, swatch.b, alpha_ ? swatch.a : 1.0});
}

void ColorPanel::startSampler() {
  // sampler_ is set for as long as a sampling runs, so a second click does not start another.
  if (sampler_) return;
  sampler_ = makeSampler_ ? makeSampler_() : makeColorSampler();
  // The panel may be destroyed before the user has picked; the guarded pointer then drops the
  // result.
  sampler_->start([guard = QPointer<ColorPanel>(this)](std::optional<RGBA> sampled) {
    if (guard) guard->samplerPicked(sampled);
  });
}

void ColorPanel::samplerPicked(std::optional<RGBA> sampled) {
  // The sampler may be the one calling: it goes after this turn.
  if (sampler_) sampler_.release()->deleteLater();
  // No colour means that nothing was picked: the sampler is released and the colour stays.
  if (!sampled) return;
  const double a = alpha_ ? binding_.get().a : 1.0;
  hsb_ = HSB::fromRGB(sampled->r, sampled->g, sampled->b);
  write({sampled->r, sampled->g, sampled->b, a});
}

void ColorPanel::colorChanged(const RGBA& c) {
  last_ = c;
  // Recomputed only when hsb_ no longer gives this colour. Black and greys have no hue of their
  // own: with hue 0.6 and brightness pulled to 0 the colour is black, and converting it back would
  // lose the 0.6 and make the hue slider jump.
  if (!byteEqual(hsb_.rgba(c.a), c)) hsb_ = HSB::fromRGB(c.r, c.g, c.b);
  const auto f = focus();
  // The field being typed in is left alone, or the text would change under the cursor. With
  // neither focused, both are updated.
  if (f != Field::hex) hexBox_->edit()->setText(hex6(c));
  if (alphaBox_ && f != Field::alpha) alphaBox_->edit()->setText(alphaPercentText(c.a));
  refreshControls();
}

void ColorPanel::refreshControls() {
  square_->update();
  hue_->update();
  if (opacity_) opacity_->update();
  const RGBA c = binding_.get();
  // The shelves are given the colour, while the square and sliders fetch it through their
  // callbacks when they repaint.
  for (ShelfSection* shelf : shelves()) shelf->select(c);
}

void ColorPanel::rebuildShelves() {
  // Deleted at once and not later, because shelves() finds sections by their parent and would
  // still return the old ones.
  for (ShelfSection* old : shelves()) {
    shelfColumn_->removeWidget(old);
    delete old;
  }
  auto add = [this](const char* title, const std::vector<ShelfItem>& items) {
    auto* shelf = new ShelfSection(localized(title), items, alpha_, [this](const RGBA& c) { pick(c); },
                                   shelfColumn_->parentWidget());
    // A new section doesn't know the present colour until it is told.
    shelf->select(binding_.get());
    shelfColumn_->addWidget(shelf);
  };
  // A swatch is named by its six hex digits: two colours that differ only in
  // opacity (a white and a 90 % white text) would be two swatches that look
  // and read alike. The first, the more used or more recent, stands for both.
  auto named = [](const std::vector<RGBA>& colors) {
    std::vector<ShelfItem> items;
    QSet<QString> names;
    for (const RGBA& c : colors) {
      const QString name = shelfName(c);
      if (names.contains(name)) continue;
      names.insert(name);
      items.push_back({c, name});
    }
    return items;
  };
  // Scene colours come first, then recent ones, and an empty list gets no heading. The presets are
  // always there.
  if (!sceneColors_.empty()) add("SAHNEDE", named(sceneColors_));
  if (!recents_.empty()) add("SON KULLANILAN", named(recents_));
  add("HAZIR", colorPresets());
}

void ColorPanel::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // shown_ pairs the two events, so appeared and disappeared run in turn and once each per
  // showing.
  if (shown_) return;
  shown_ = true;
  appeared();
}

void ColorPanel::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (!shown_) return;
  shown_ = false;
  disappeared();
}

// Read again at each showing, since the recent colours and the scene may have changed meanwhile.
// Without a switcher or an edited scene, sceneColors_ stays as it was.
void ColorPanel::appeared() {
  recents_ = recentColors_ ? recentColors_->colors() : std::vector<RGBA>();
  if (sw_)
    if (const auto scene = sw_->sceneList().sceneWithID(sw_->editingSceneID()))
      sceneColors_ = gatherSceneColors(*scene, kSceneColorLimit);
  rebuildShelves();
  // The panel opens to be looked at, not typed into: no field keeps the focus.
  QTimer::singleShot(0, this, [this] {
    // Runs on the next turn of the event loop, after the focus that comes with showing has been
    // given. Only a widget inside the panel loses it.
    if (QWidget* f = focusWidget(); f && isAncestorOf(f)) f->clearFocus();
  });
}

void ColorPanel::disappeared() {
  // A field being typed in counts as left.
  if (const auto f = focus()) {
    if (*f == Field::hex)
      commitHex();
    else
      commitAlpha();
  }
  // Read after the commit above, so a value typed last is the one recorded.
  const RGBA now = binding_.get();
  // Compared as bytes, so a panel opened and closed without a visible change adds nothing to the
  // recent colours.
  if (recentColors_ && !byteEqual(now, start_)) recentColors_->record(now);
  start_ = now;  // shown again, the same change is not recorded twice
}

// ---- The demonstration host.

RGBA ColorPanelDemo::startColor(const QHash<QString, QString>& options) {
  // An option that is absent or can't be parsed falls through to the fixed blue below.
  if (const auto it = options.constFind(QStringLiteral("colorpanel")); it != options.constEnd())
    if (const auto c = fromHex(*it)) return *c;
  return RGBA{10 / 255.0, 132 / 255.0, 1, 1};
}

ColorPanelDemo::ColorPanelDemo(Switcher* sw, RecentColors* recents, QWidget* parent)
    : QWidget(parent), color_(startColor(uiSnapshotOptions())) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSizeConstraint(QLayout::SetFixedSize);
  // The host itself owns the colour, so the panel's binding reads and writes color_ directly, with
  // opacity enabled.
  panel_ = new ColorPanel({[this] { return color_; }, [this](const RGBA& c) { color_ = c; }}, true, sw, recents, this);
  column->addWidget(panel_);
}

void ColorPanelDemo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  look::fillRounded(p, QRectF(rect()), 12, Palette::groupFill.in(a));
  look::strokeInside(p, QRectF(rect()), 12, Palette::primary(a, 0.12), 1);
}

}  // namespace pellavo
