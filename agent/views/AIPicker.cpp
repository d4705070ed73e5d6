/*
 * Lets the user pick the engine of an AI job in a panel of tiles, with model and effort controls
 * below, and shows the choice on a compact button that opens the panel in a popover. Panel and
 * button each hold their own copy of the inputs. A click on a tile only calls the select callback;
 * the highlight moves once setSelected is called, which the button passes on to its panel. Model
 * and effort stay in the shared AIChoiceStore, whose change signal makes the button measure and
 * draw itself again.
 */
#include "agent/views/AIPicker.h"

#include "agent/views/AgentParts.h"
#include "agent/views/EffortCard.h"
#include "agent/views/ModelSelect.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/Popover.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace pellavo {

// Returns a copy, so the result stays valid when the engine list is replaced. A linear search
// makes the first of several equal ids win.
std::optional<AIPickerEngine> pickerCurrent(const std::vector<AIPickerEngine>& engines, const QString& selected) {
  for (const AIPickerEngine& engine : engines)
    if (engine.id == selected) return engine;
  return std::nullopt;
}

std::optional<AIPickerEngine> pickerButtonCurrent(const std::vector<AIPickerEngine>& engines,
                                                  const QString& selected) {
  if (std::optional<AIPickerEngine> found = pickerCurrent(engines, selected)) return found;
  // With engines a and b and a selected id x, the button shows a, while the panel, which uses
  // pickerCurrent, marks no tile and shows no controls.
  if (engines.empty()) return std::nullopt;
  return engines.front();
}

QString pickerHelp(const std::optional<AIPickerEngine>& current, const AIChoiceStore& store) {
  // Without an install there is no model to speak of.
  if (!current || !current->kind || !current->available) return localized("Yapay zeka");
  const AIModels::Choice choice = store.currentChoice(*current->kind);
  return localized("Yapay zeka: %@ · %@", current->title,
                   AIModels::choiceLabel(*current->kind, choice.model, choice.effort, localized("otomatik efor"),
                                         store.settings()));
}

namespace {

// Draws its whole face itself. The settings pointer is borrowed and read at each paint, so it must
// outlive the tile.
class EngineTile : public PressButton {
 public:
  // `settings`: what the logo's application is looked up in; none, the drawn mark.
  EngineTile(AIPickerEngine engine, bool selected, const Defaults* settings, QWidget* parent)
      : PressButton(0.95, parent), engine_(std::move(engine)), selected_(selected), settings_(settings) {
    setEnabled(engine_.available);
    setCursor(Qt::PointingHandCursor);
    // Top margin, logo, gap, title, gap, subtitle and bottom margin: 90 in all. paintLabel repeats
    // these numbers as positions, the title at 10 + 30 + 6 = 46 and the subtitle at 46 + 15 + 6 =
    // 67, so change both together.
    setFixedHeight(10 + 30 + 6 + 15 + 6 + 13 + 10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void setSelected(bool selected) {
    selected_ = selected;
    update();
  }
  const AIPickerEngine& engine() const { return engine_; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    painter.setOpacity(engine_.available ? 1.0 : 0.45);
    const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
    if (selected_) look::fillRounded(painter, r, 12, Palette::primary(a, 0.07));
    look::strokeInside(painter, r, 12, Palette::primary(a, selected_ ? 0.55 : 0.10), selected_ ? 1.5 : 1);
    AILogo::paint(painter, QRectF(box.center().x() - 15, 10, 30, 30), engine_.brand, Palette::primary(a), settings_);
    painter.setPen(Palette::primary(a));
    painter.setFont(gfx::uiFont(11.5, selected_ ? gfx::UiWeight::semibold : gfx::UiWeight::medium));
    painter.drawText(QRectF(4, 46, box.width() - 8, 15), Qt::AlignCenter, engine_.title);
    painter.setPen(Palette::secondary(a));
    painter.setFont(gfx::uiFont(9.5));
    // An engine that is not available says so in place of its own subtitle.
    const QString under = engine_.available ? engine_.subtitle.value_or(QStringLiteral(" ")) : localized("kurulu değil");
    painter.drawText(QRectF(4, 67, box.width() - 8, 13), Qt::AlignCenter, under);
  }

 private:
  AIPickerEngine engine_;
  bool selected_;
  const Defaults* settings_;
};

}  // namespace

AIPicker::AIPicker(AIPickerInputs inputs, QWidget* parent) : QWidget(parent), in_(std::move(inputs)) {
  setFixedWidth(360);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  // The layout sets the panel's minimum and maximum size, so these limits follow when rebuild()
  // swaps the controls below the tiles.
  column->setSizeConstraint(QLayout::SetMinAndMaxSize);
  tiles_ = new QHBoxLayout;
  tiles_->setSpacing(8);
  column->addLayout(tiles_);
  below_ = new QVBoxLayout;
  below_->setSpacing(16);
  below_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(below_);
  for (size_t i = 0; i < in_.engines.size(); ++i) {
    // Engines that share the selected id would all be marked here; the rebuild() at the end leaves
    // only the first marked.
    auto* tile = new EngineTile(in_.engines[i], in_.engines[i].id == in_.selected,
                                in_.store ? &in_.store->settings() : nullptr, this);
    tile->setObjectName(QStringLiteral("engineTile%1").arg(i));
    // Capturing the index is enough, because the panel keeps the same engine list from
    // construction on.
    connect(tile, &QAbstractButton::clicked, this, [this, i] { clickTile(static_cast<int>(i)); });
    tiles_->addWidget(tile, 1);
  }
  rebuild();
}

int AIPicker::tileCount() const { return static_cast<int>(in_.engines.size()); }

// Reports the choice but does not change in_.selected; the tiles change only through setSelected.
void AIPicker::clickTile(int index) {
  if (index < 0 || index >= tileCount()) return;
  const AIPickerEngine& engine = in_.engines[static_cast<size_t>(index)];
  // Availability is checked again: a disabled tile may still get a synthetic click.
  if (!engine.available || !in_.select) return;
  in_.select(engine.id);
}

void AIPicker::setSelected(const QString& selected) {
  if (selected == in_.selected) return;
  in_.selected = selected;
  rebuild();
}

// Marks the tiles on each call, but replaces the controls below them only when the matched engine
// has changed. tiles_ and below_ must exist first.
void AIPicker::rebuild() {
  bool taken = false;
  for (int i = 0; i < tiles_->count(); ++i) {
    auto* tile = dynamic_cast<EngineTile*>(tiles_->itemAt(i)->widget());
    if (!tile) continue;
    // Only the first match is marked, as in pickerCurrent, so the marked tile and the controls
    // below belong to the same engine.
    const bool selected = !taken && tile->engine().id == in_.selected;
    taken = taken || selected;
    tile->setSelected(selected);
  }
  const std::optional<AIPickerEngine> current = pickerCurrent(in_.engines, in_.selected);
  const QString key = current ? current->id : QString();
  // The key is null both before the first build and when no engine matches; built_ tells these two
  // apart. Going from one unknown id to another therefore rebuilds nothing.
  if (built_ && key == builtFor_) return;
  built_ = true;
  builtFor_ = key;
  // takeAt hands over the layout item but not its widget, so each is disposed of separately. The
  // widget is hidden at once because deleteLater waits for the event loop, and until then it would
  // show over the new controls.
  while (QLayoutItem* item = below_->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      old->hide();
      old->deleteLater();
    }
    delete item;
  }
  if (!current || !in_.store) return;
  // An engine with a kind is an outside agent with a model and effort to choose; one without a
  // kind runs on this computer and gets only a note.
  if (current->kind) {
    auto* models = new ModelSelect(*current->kind, *in_.store, false, this);
    models->setObjectName(QStringLiteral("modelSelect"));
    below_->addWidget(models);
    auto* effort = new EffortCard(*current->kind, *in_.store, in_.autoEffort, this);
    effort->setObjectName(QStringLiteral("effortCard"));
    below_->addWidget(effort);
  } else {
    auto* note = new AgentLabel(localized("Bu bilgisayardaki yapay zeka: metin hiçbir yere gitmez, ama seçim ve başlıklar "
                                          "daha zayıftır."),
                                12, gfx::UiWeight::regular, AgentLabel::Tone::secondary, this);
    note->setObjectName(QStringLiteral("deviceNote"));
    note->setWordWrap(true);
    below_->addWidget(note);
  }
}

AIPickerButton::AIPickerButton(AIPickerInputs inputs, bool disabled, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)), disabled_(disabled) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A new model or effort changes the text and so the width, hence a full refresh and not just a
  // repaint.
  if (in_.store) connect(in_.store, &AIChoiceStore::choicesChanged, this, [this] { refresh(); });
  refresh();
}

// Engines are compared field by field, so setting an equal list leaves an open popover alone. A
// different list closes it, because the open panel still has tiles for the old one.
void AIPickerButton::setEngines(std::vector<AIPickerEngine> engines) {
  if (engines == in_.engines) return;
  in_.engines = std::move(engines);
  if (isOpen()) popover_->dismiss();
  refresh();
}

void AIPickerButton::setSelected(const QString& selected) {
  if (selected == in_.selected) return;
  in_.selected = selected;
  // picker_ turns null by itself when the panel is destroyed. The new id is also kept in in_, from
  // which the next panel is made.
  if (picker_) picker_->setSelected(selected);
  refresh();
}

void AIPickerButton::setDisabled(bool disabled) {
  if (disabled_ == disabled) return;
  disabled_ = disabled;
  if (disabled && isOpen()) popover_->dismiss();
  refresh();
}

namespace {

struct ButtonLabel {
  QString main;
  QString effort;
};

// The one source of the button's words for both sizeHint and paintEvent, so the text measured is
// the text drawn. An empty effort means that no second word is shown.
ButtonLabel labelFor(const std::optional<AIPickerEngine>& current, const AIChoiceStore* store) {
  if (!current) return {};
  // An agent that is not installed has no model yet: the button names the engine.
  if (!current->kind || !current->available || !store) return {current->title, {}};
  const AIModels::Choice choice = store->currentChoice(*current->kind);
  ButtonLabel label;
  label.main = choice.model ? AIModels::claudeModelLabel(*current->kind, *choice.model, store->settings())
                            : AIModels::agentModelTitle(*current->kind, store->settings());
  if (choice.effort) label.effort = AIModels::effortLabel(*choice.effort);
  return label;
}

}  // namespace

QString pickerButtonTitle(const std::optional<AIPickerEngine>& current, const AIChoiceStore& store) {
  return labelFor(current, &store).main;
}

// Adds up the same steps that paintEvent takes along x. With a model text 60 wide, an effort 30
// wide and an arrow of side s, the sum is 10 + 16 + 7 + 60 + 7 + 30 + 7 + s + 10 = 147 + s, and
// the arrow is drawn at 137. A change to one method needs the same change in the other.
QSize AIPickerButton::sizeHint() const {
  const std::optional<AIPickerEngine> now = current();
  const ButtonLabel label = labelFor(now, in_.store);
  double w = 10 + gfx::symbolBoxForText(9) + 10;
  if (now) w += 16 + 7 + QFontMetricsF(gfx::uiFont(12.5, gfx::UiWeight::medium)).horizontalAdvance(label.main) + 7;
  if (!label.effort.isEmpty()) w += QFontMetricsF(gfx::uiFont(11.5)).horizontalAdvance(label.effort) + 7;
  return {static_cast<int>(std::ceil(w)), 26};
}

// Must run after each change to in_ or disabled_: the size is fixed, so a longer label would be
// cut off without it.
void AIPickerButton::refresh() {
  setToolTip(pickerHelp(current(), *in_.store));
  setEnabled(!disabled_);
  setFixedSize(sizeHint());
  update();
}

void AIPickerButton::toggle() {
  if (disabled_) return;
  if (isOpen()) {
    popover_->dismiss();
    return;
  }
  // The panel gets a copy of the inputs, with the same callback and store. Later changes reach it
  // through setSelected or by closing the popover.
  AIPickerInputs inputs = in_;
  auto* picker = new AIPicker(std::move(inputs));
  picker->setObjectName(QStringLiteral("aiPicker"));
  picker_ = picker;
  // The callback may run after the button is gone, so it holds a guarded pointer. The repaint
  // brings back the lighter fill of the closed state.
  popover_ = Popover::open(this, picker, Popover::Side::below, [self = QPointer<AIPickerButton>(this)] {
    if (self) self->update();
  });
}

void AIPickerButton::mouseReleaseEvent(QMouseEvent* event) {
  // Acting on release inside the button lets the user cancel a press by dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle();
}

void AIPickerButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  p.setOpacity(disabled_ ? 0.45 : 1.0);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  look::fillRounded(p, box, 7, Palette::primary(a, isOpen() ? 0.10 : 0.06));
  look::strokeInside(p, box, 7, Palette::primary(a, 0.12), 1);
  const std::optional<AIPickerEngine> now = current();
  const ButtonLabel label = labelFor(now, in_.store);
  double x = 10;
  const double mid = height() / 2.0;
  if (now) {
    AILogo::paint(p, QRectF(x, mid - 8, 16, 16), now->brand, Palette::primary(a),
                  in_.store ? &in_.store->settings() : nullptr);
    x += 16 + 7;
    p.setFont(gfx::uiFont(12.5, gfx::UiWeight::medium));
    p.setPen(Palette::primary(a));
    const double w = QFontMetricsF(p.font()).horizontalAdvance(label.main);
    // The extra pixel guards the last letter against rounding; it is not counted in x, so the
    // layout still agrees with sizeHint.
    p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label.main);
    x += w + 7;
    if (!label.effort.isEmpty()) {
      p.setFont(gfx::uiFont(11.5));
      p.setPen(Palette::secondary(a));
      const double ew = QFontMetricsF(p.font()).horizontalAdvance(label.effort);
      p.drawText(QRectF(x, 0, ew + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label.effort);
      x += ew + 7;
    }
  }
  const double side = gfx::symbolBoxForText(9);
  gfx::drawSymbol(p, QRectF(x, mid - side / 2, side, side), gfx::symbol("chevron.down"), Palette::secondary(a),
                  gfx::UiWeight::semibold);
}

}  // namespace pellavo
