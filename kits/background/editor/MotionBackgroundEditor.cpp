/*
 * Lets the user pick an animated background for a scene and tune its colours, settings and speed,
 * writing each change to the bound Background. A user action goes through edit(), which changes
 * the bound value and then calls refresh(). That reads the value again, works out the tiles and
 * rebuilds the widgets only when the tile ids, the current item or its number of settings differ
 * from what is shown. In either case the values then reach the widgets through the refreshers,
 * small closures that buildControls() leaves behind for the controls it makes. The static
 * functions hold the rules for fallbacks, rounding and storage, and need no widget.
 */
#include "kits/background/editor/MotionBackgroundEditor.h"

#include "kits/background/editor/MotionTiles.h"
#include "kits/validation/KitReport.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedTabs.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// Drops the colour's alpha, so a translucent colour still paints solid.
QColor dotColor(const RGBA& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), 1.0f); }

QLabel* motionCaption(const QString& text) { return new TintLabel(text, 11.5, TintLabel::secondary(), nullptr, gfx::UiWeight::medium); }

// What a tile shows while its item is not the chosen one: the item's own colours and speed, so
// edits made in the scene do not tint the other tiles.
Background tileBackground(const KitBackgroundItem& item) {
  Background shown;
  shown.kind = Background::Kind::animated;
  shown.itemID = item.id;
  shown.color = item.base;
  shown.color2 = item.accent;
  shown.motion = BackgroundMotion{QString(), item.speed, std::nullopt};
  return shown;
}

}  // namespace

// ---- PaletteDot

PaletteDot::PaletteDot(RGBA base, RGBA glow, bool selected, std::function<void()> action, QWidget* parent)
    : PressButton(0.95, parent), base_(base), glow_(glow), selected_(selected) {
  setFixedSize(28, 28);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  // An empty action is allowed; the click then does nothing.
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
}

// Runs for each dot on every refresh(), so an unchanged state returns before any repaint. The ring
// is purely visual; the description carries the same state to assistive tools.
void PaletteDot::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
  update();
}

void PaletteDot::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  // The inset keeps room for the selection ring: a 28 by 28 box leaves a 22 by 22 square.
  const QRectF square = box.adjusted(3, 3, -3, -3);
  QPainterPath clip;
  clip.addRoundedRect(square, 6, 6);
  p.save();
  // The clip rounds the corners of the fill and of the triangle below. It has to be lifted again
  // by restore() before the ring, which lies outside the square and would be cut away.
  p.setClipPath(clip);
  p.fillRect(square, dotColor(base_));
  QPainterPath glow;
  // The triangle covers the half below the diagonal from bottom left to top right.
  glow.moveTo(square.topRight());
  glow.lineTo(square.bottomRight());
  glow.lineTo(square.bottomLeft());
  glow.closeSubpath();
  p.fillPath(glow, dotColor(glow_));
  p.restore();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Palette::primary(a, 0.16 + 0.24 * hoverAmount()), 1));
  // Half a unit of inset keeps the 1 wide outline inside the square's edge, and the radius shrinks
  // by the same half, from 6 to 5.5.
  p.drawRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
  if (selected_) {
    // The ring sits 3 points outside the square; the padding holds 2.25 of it.
    p.setPen(QPen(Palette::ink.in(a), 1.5));
    p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 8.5, 8.5);
  }
}

// ---- the values

MotionBackgroundEditor::Tiles MotionBackgroundEditor::tiles(const Background& bg, const BackgroundItems& items) {
  // A current item the library does not list goes first, so a scene that uses it still shows its
  // tile. With A and B in the library, a current C gives C, A, B, while a current B gives just A,
  // B.
  Tiles out;
  const auto library = items.items();
  out.current = items.resolve(bg);
  // Compared by id and not by pointer, so another object with the same id counts as listed and
  // gets no second tile.
  bool listed = false;
  if (out.current)
    for (const auto& item : library)
      if (item->id == out.current->id) listed = true;
  if (out.current && !listed) out.tiles.push_back(out.current);
  out.tiles.insert(out.tiles.end(), library.begin(), library.end());
  return out;
}

QString MotionBackgroundEditor::storeHint(const Background& bg, const BackgroundItems& items) {
  // Without motion the lookup runs with an empty style. A title found for the style gives the text
  // that names it; otherwise the general text is used.
  const QString style = bg.motion ? bg.motion->style : QString();
  if (const auto title = items.legacyTitle(style))
    return localized("\"%@\" kurulu değil: Mağaza › Arka Planlar'dan ekleyince bu sahne yeniden onunla çizilir.",
                     *title);
  return localized("Hareketli arka planlar mağazada: Mağaza › Arka Planlar'dan eklediklerin burada görünür.");
}

// A background without motion runs at speed 1.
double MotionBackgroundEditor::speed(const Background& bg) { return bg.motion ? bg.motion->speed : 1; }

// Starts from the existing motion so that its other fields, such as the style, survive a change of
// speed. Without one, a default motion is created to hold it.
void MotionBackgroundEditor::setSpeed(Background& bg, double speed) {
  BackgroundMotion motion;
  if (bg.motion) motion = *bg.motion;
  motion.speed = speed;
  bg.motion = motion;
}

QString MotionBackgroundEditor::speedText(double speed) {
  return QString::asprintf("%.2g", speed) + QStringLiteral("×");
}

// Looks in three places, in this order: the number stored under the setting's id, then for
// "multicolor" the flag kept in the motion, then the setting's default. With the flag true and no
// stored number the result is 1; a stored 0 wins over that flag.
double MotionBackgroundEditor::settingNumber(const Background& bg, const KitSetting& setting) {
  if (bg.itemNumbers) {
    const auto it = bg.itemNumbers->constFind(setting.id);
    if (it != bg.itemNumbers->constEnd()) return *it;
  }
  if (setting.id == QLatin1String("multicolor") && bg.motion && bg.motion->multicolor)
    return *bg.motion->multicolor ? 1 : 0;
  return setting.number;
}

// Creates the map on the first write. For "multicolor" the motion's flag is cleared as well, so
// the value lives in one place and the two cannot disagree.
void MotionBackgroundEditor::setSettingNumber(Background& bg, const KitSetting& setting, double value) {
  if (!bg.itemNumbers) bg.itemNumbers.emplace();
  bg.itemNumbers->insert(setting.id, value);
  if (setting.id == QLatin1String("multicolor") && bg.motion) bg.motion->multicolor.reset();
}

// The stored text replaces the setting's default before parsing, so a stored text that does not
// parse gives opaque white and not the default colour.
RGBA MotionBackgroundEditor::settingColor(const Background& bg, const KitSetting& setting) {
  QString text = setting.color;
  if (bg.itemColors) {
    const auto it = bg.itemColors->constFind(setting.id);
    if (it != bg.itemColors->constEnd()) text = *it;
  }
  return parseHexColor(text).value_or(kOpaqueWhite);
}

void MotionBackgroundEditor::setSettingColor(Background& bg, const KitSetting& setting, const RGBA& color) {
  // Clamping first keeps each channel within two hex digits. Red 0.5, green 0 and blue 1 become
  // 128, 0 and 255, stored as "#8000FF"; alpha is not stored.
  const auto byte = [](double v) { return int(std::round(std::clamp(v, 0.0, 1.0) * 255)); };
  if (!bg.itemColors) bg.itemColors.emplace();
  bg.itemColors->insert(setting.id, QString::asprintf("#%02X%02X%02X", byte(color.r), byte(color.g), byte(color.b)));
}

int MotionBackgroundEditor::choiceIndex(double value, int count) {
  // With three options 0.4 gives 0, 1.5 gives 2, 7 gives 2 and -1 gives 0. The limits are tested
  // on the double, so a huge value never reaches the conversion to int.
  const double rounded = std::round(value);  // half away from zero
  if (rounded < 1) return 0;
  if (rounded > count - 1) return count - 1;
  return int(rounded);
}

// ---- the view

MotionBackgroundEditor::MotionBackgroundEditor(ValueBinding<Background> bg, std::shared_ptr<BackgroundItems> items,
                                               Switcher* sw, QWidget* parent)
    : QWidget(parent), bg_(std::move(bg)), items_(items ? std::move(items) : std::make_shared<BackgroundItems>()),
      sw_(sw) {
  // A null `items` has been replaced by a default one by now, so the other methods use items_
  // without a check.
  setObjectName(QStringLiteral("motionBackgroundEditor"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(12);
  notice_ = noteLabel(QString(), 11);
  notice_->setObjectName(QStringLiteral("motionNotice"));
  grid_ = new QWidget;
  gridLayout_ = new QGridLayout(grid_);
  gridLayout_->setContentsMargins(0, 0, 0, 0);
  gridLayout_->setHorizontalSpacing(8);
  gridLayout_->setVerticalSpacing(8);
  hint_ = noteLabel(QString(), 11);
  hint_->setObjectName(QStringLiteral("motionStoreHint"));
  column_->addWidget(notice_);
  column_->addWidget(grid_);
  column_->addWidget(hint_);
  // The stretch takes the spare height and keeps everything above it at the top.
  column_->addStretch(1);
  refresh();
}

// The way every control here changes the background. The refresh that follows brings the other
// controls in line: picking a palette moves the ring and updates both colour wells.
void MotionBackgroundEditor::edit(const std::function<void(Background&)>& change) {
  bg_.edit(change);
  refresh();
}

void MotionBackgroundEditor::refresh() {
  const Background bg = bg_.get();
  const Tiles t = tiles(bg, *items_);
  // The key describes which widgets are needed, not their values. Without it each step of a slider
  // drag would replace the slider being dragged.
  QStringList key;
  for (const auto& item : t.tiles) key << item->id;
  key << (t.current ? t.current->id : QString()) << QString::number(t.current ? t.current->settings.size() : 0);
  if (!built_ || key != shownKey_) {
    built_ = true;
    shownKey_ = key;
    rebuild(t, bg);
  }
  const bool none = t.tiles.empty();
  // The notice needs an empty tile list and the hint a filled one, so the two are never visible
  // together.
  notice_->setVisible(none);
  notice_->setText(bg.kind == Background::Kind::shader ? localized("Bu sahnenin arka planı kendi paketinden geliyor.")
                                                       : storeHint(bg, *items_));
  grid_->setVisible(!none);
  hint_->setVisible(!none && !t.current);
  hint_->setText(storeHint(bg, *items_));
  for (MotionTile* tile : tileViews_) {
    const bool current = t.current && tile->item().id == t.current->id;
    // The current tile gets the scene's own background and so follows the edits; the others keep
    // their item's defaults.
    tile->update(current ? bg : tileBackground(tile->item()), current);
  }
  // Runs after any rebuild, so the list holds only closures for the controls now on show.
  for (const auto& refresher : refreshers_) refresher(bg);
}

void MotionBackgroundEditor::rebuild(const Tiles& t, const Background& bg) {
  // A tile may be running its own click here, so it goes at the next turn of the loop.
  for (MotionTile* tile : tileViews_) {
    gridLayout_->removeWidget(tile);
    // deleteLater() leaves the tile in place until the event loop runs, so it is hidden now.
    // Hiding also stops its preview's timer.
    tile->hide();
    tile->deleteLater();
  }
  tileViews_.clear();
  // The closures hold bare pointers to the old controls, so they go before those controls are
  // deleted.
  refreshers_.clear();
  speed_ = nullptr;
  if (controls_) {
    column_->removeWidget(controls_);
    controls_->hide();
    controls_->deleteLater();
  }
  controls_ = nullptr;
  // A single tile spans the full width; otherwise tiles fill two columns row by row, the third
  // landing in row 1, column 0.
  const int columns = t.tiles.size() == 1 ? 1 : 2;
  for (int i = 0; i < int(t.tiles.size()); ++i) {
    const auto item = t.tiles[size_t(i)];
    const bool current = t.current && item->id == t.current->id;
    auto* tile = new MotionTile(
        item, current ? bg : tileBackground(*item), current,
        [this, item] { edit([&](Background& b) { applyBackgroundItem(*item, b, *items_); }); }, items_->threeHost(),
        items_->threeFrames(), items_->scope());
    tile->setObjectName(item->id);
    gridLayout_->addWidget(tile, i / columns, i % columns);
    tileViews_.push_back(tile);
  }
  // Sets both columns each time: after going from two columns to one, the second would otherwise
  // keep its stretch and half of the width.
  for (int c = 0; c < 2; ++c) gridLayout_->setColumnStretch(c, c < columns ? 1 : 0);
  if (!t.current) return;
  controls_ = new QWidget;
  controls_->setObjectName(QStringLiteral("motionControls"));
  auto* column = new QVBoxLayout(controls_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  buildControls(*t.current, column);
  // Placed right after the hint, which keeps the controls above the stretch at the end.
  column_->insertWidget(column_->indexOf(hint_) + 1, controls_);
}

// Each control writes through edit() and reads through a refresher. Initial values are not set
// here, because refresh() runs the refreshers right after the rebuild.
void MotionBackgroundEditor::buildControls(const KitBackgroundItem& item, QVBoxLayout* column) {
  // Colours: the palettes, then the base and the accent.
  auto* colours = new QVBoxLayout;
  colours->setSpacing(8);
  colours->addWidget(motionCaption(localized("Renkler")));
  if (!item.palettes.empty()) {
    auto* dots = new QHBoxLayout;
    dots->setSpacing(4);
    for (const auto& palette : item.palettes) {
      auto* dot = new PaletteDot(palette.base, palette.accent, false, [this, palette] {
        edit([&](Background& b) {
          b.color = palette.base;
          b.color2 = palette.accent;
        });
      });
      dot->setObjectName(palette.name);
      dot->setToolTip(palette.name);
      dot->setAccessibleName(palette.name);
      dots->addWidget(dot);
      refreshers_.push_back([dot, palette](const Background& b) {
        // Both colours must match exactly, so changing either well takes the ring off the dot.
        dot->setSelected(b.color == palette.base && b.color2 == palette.accent);
      });
    }
    dots->addStretch(1);
    colours->addLayout(dots);
  }
  auto* wells = new QHBoxLayout;
  wells->setSpacing(14);
  auto* base = new ColorField(localized("Zemin"),
                              {[this] { return bg_.get().color; },
                               [this](const RGBA& c) { edit([&](Background& b) { b.color = c; }); }},
                              true, sw_);
  auto* accent = new ColorField(item.accentName,
                                {[this] { return bg_.get().color2; },
                                 [this](const RGBA& c) { edit([&](Background& b) { b.color2 = c; }); }},
                                true, sw_);
  wells->addWidget(base);
  wells->addWidget(accent);
  wells->addStretch(1);
  colours->addLayout(wells);
  // The wells read the background through their own getters, so the argument is not needed.
  refreshers_.push_back([base, accent](const Background&) {
    base->refresh();
    accent->refresh();
  });
  column->addLayout(colours);
  // The mesh is asked only when there is no shader; an item with neither gets no meter.
  const bool reacts = item.shader ? item.shader->reactsToSound() : (item.mesh && item.mesh->reactsToSound());
  if (reacts) column->addWidget(new AudioReactionMeter(items_->scope()));
  for (const KitSetting& setting : item.settings) {
    if (const auto* slider = std::get_if<KitSetting::Slider>(&setting.kind)) {
      auto* row = new StudioSlider(setting.name, slider->min, slider->max);
      row->setObjectName(setting.id);
      row->setTint(Palette::ink.of(this));
      row->setDefaultValue(setting.number);
      connect(row, &StudioSlider::valueEdited, this,
              [this, setting](double v) { edit([&](Background& b) { setSettingNumber(b, setting, v); }); });
      const double lo = slider->min, hi = slider->max;
      refreshers_.push_back([row, setting, lo, hi](const Background& b) {
        const double v = settingNumber(b, setting);
        // Only the slider position is clamped. With a range of 0 to 1, a stored 5 puts the slider
        // at 1 while the text still reads 5.
        row->setValue(std::clamp(v, lo, hi));
        row->setValueText(kitNumberText(std::round(v * 100) / 100));
      });
      column->addWidget(row);
    } else if (const auto* choice = std::get_if<KitSetting::Choice>(&setting.kind)) {
      auto* stack = new QVBoxLayout;
      stack->setSpacing(6);
      // With fewer than four options the name is not drawn and serves only as the tabs' accessible
      // name.
      if (choice->options.size() >= 4) stack->addWidget(motionCaption(setting.name));
      const QStringList options = choice->options;
      auto* tabs = new SegmentedTabs(options, QString(), [this, setting, options](const QString& picked) {
        // The index is stored, not the text. A text that is not found gives -1, which becomes the
        // first option.
        const double index = std::max<qsizetype>(0, options.indexOf(picked));
        edit([&](Background& b) { setSettingNumber(b, setting, index); });
      });
      tabs->setObjectName(setting.id);
      tabs->setAccessibleName(setting.name);
      stack->addWidget(tabs);
      refreshers_.push_back([tabs, setting, options](const Background& b) {
        tabs->setSelected(options.value(choiceIndex(settingNumber(b, setting), int(options.size()))));
      });
      column->addLayout(stack);
    } else if (setting.isColor()) {
      auto* field = new ColorField(setting.name,
                                   {[this, setting] { return settingColor(bg_.get(), setting); },
                                    [this, setting](const RGBA& c) {
                                      edit([&](Background& b) { setSettingColor(b, setting, c); });
                                    }},
                                   true, sw_);
      field->setObjectName(setting.id);
      refreshers_.push_back([field](const Background&) { field->refresh(); });
      column->addWidget(field);
    } else if (std::holds_alternative<KitSetting::Toggle>(setting.kind)) {
      auto* row = new SwitchRow(setting.name);
      row->setObjectName(setting.id);
      row->setFont(gfx::uiFont(11.5));
      connect(row, &QAbstractButton::clicked, this, [this, setting, row] {
        // clicked arrives after the button has switched, so this is the new state.
        const double v = row->isChecked() ? 1 : 0;
        edit([&](Background& b) { setSettingNumber(b, setting, v); });
      });
      refreshers_.push_back([row, setting](const Background& b) {
        // Only a click writes (clicked, not toggled), so setting it here stores nothing.
        row->setChecked(settingNumber(b, setting) > 0.5);
      });
      column->addWidget(row);
    }
  }
  speed_ = new StudioSlider(localized("Hız"), 0.25, 3);
  speed_->setObjectName(QStringLiteral("motionSpeed"));
  speed_->setTint(Palette::ink.of(this));
  speed_->setDefaultValue(item.speed);
  connect(speed_, &StudioSlider::valueEdited, this, [this](double v) { edit([&](Background& b) { setSpeed(b, v); }); });
  // The closure takes a local copy of the pointer and so stays tied to this slider, whatever
  // speed_ is set to later.
  StudioSlider* slider = speed_;
  refreshers_.push_back([slider](const Background& b) {
    slider->setValue(speed(b));
    slider->setValueText(speedText(speed(b)));
  });
  column->addWidget(speed_);
}

}  // namespace pellavo
