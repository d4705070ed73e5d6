/*
 * Builds a drop-down that unfolds in place: a field showing the current choice and, under it, a
 * framed list of rows. The store holds the choice; a clicked row writes to it through choose(),
 * and the store's choicesChanged signal runs rebuild(), which refills both the field and the list.
 * The open state passes through applyOpen(), so that the field's border and chevron, the list's
 * visibility and the size reported to the layout change together.
 */
#include "agent/views/ModelSelect.h"

#include "agent/views/AILogo.h"
#include "agent/views/AgentMotion.h"
#include "agent/views/AgentParts.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/MotionSteps.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {
namespace {

// Shared by the field's border and chevron and by the list's fade, so that they move in step.
constexpr Motion kOpening{Motion::Kind::easeOut, 0, 0, 0.18};

QColor accentColor() { return QColor(10, 132, 255); }

class ModelRowButton : public PressButton {
 public:
  ModelRowButton(ModelSelect::Row row, bool current, QWidget* parent)
      : PressButton(0.95, parent), row_(std::move(row)), current_(current) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Set once here, since a button never changes its row: rebuild() makes new buttons instead.
    setFixedHeight(heightFor());
  }
  bool current() const { return current_; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    if (current_) look::fillRounded(painter, box, 8, Palette::primary(a, 0.06));
    else if (hovered()) look::fillRounded(painter, box, 8, Palette::primary(a, 0.03));
    // The 30 on the right keeps the text clear of the check mark. The 7 above and below and the 18
    // down to the detail are the same numbers heightFor() adds up, so change them together.
    const QRectF text = box.adjusted(10, 7, -30, -7);
    painter.setPen(Palette::primary(a));
    painter.setFont(gfx::uiFont(12.5, current_ ? gfx::UiWeight::semibold : gfx::UiWeight::regular));
    painter.drawText(QRectF(text.left(), text.top(), text.width(), 17), Qt::AlignLeft | Qt::AlignVCenter, row_.title);
    painter.setPen(Palette::secondary(a));
    painter.setFont(gfx::uiFont(10.5));
    painter.drawText(QRectF(text.left(), text.top() + 18, text.width(), text.height() - 18),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, row_.detail);
    if (current_) {
      const double side = gfx::symbolBoxForText(11);
      gfx::drawSymbol(painter, QRectF(box.right() - 10 - side, text.top() + 1, side, side), gfx::symbol("checkmark"),
                      accentColor(), gfx::UiWeight::semibold);
    }
  }

 private:
  // Adds the two paddings of 7, the title's 18 and the detail wrapped at an assumed width of 290,
  // counted as two lines at most. With a line spacing of 13, one line gives 14 + 18 + 13 = 45, and
  // two or more give 58.
  int heightFor() const {
    const QFontMetrics detail(gfx::uiFont(10.5));
    const QRect two = detail.boundingRect(QRect(0, 0, 290, 200), Qt::TextWordWrap, row_.detail);
    return 14 + 18 + std::min(two.height(), detail.lineSpacing() * 2);
  }
  ModelSelect::Row row_;
  bool current_;
};

}  // namespace

class AgentModelField : public PressButton {
 public:
  AgentModelField(AgentKind kind, const Defaults& settings, QWidget* parent)
      : PressButton(0.95, parent), kind_(kind), settings_(settings) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(26 + 16);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  ModelSelect::Row row;
  // The height is fitted again because the new detail may need another number of lines.
  void setRow(ModelSelect::Row shown) {
    row = std::move(shown);
    fitHeight();
    update();
  }
  bool open = false;
  double opening = 0;  // the border's and the chevron's way from closed (0) to open (1)

  // `open` takes the new state at once, while `opening` follows it and is what the painting reads.
  void setOpen(bool on, bool animated) {
    open = on;
    if (!animated) {
      // A motion still running would go on writing `opening` over the value set below.
      stopMotion(this, "open");
      opening = on ? 1 : 0;
      update();
      return;
    }
    // Starts from the present `opening`, so a field closed again at 0.4 goes from 0.4 back to 0
    // without a jump.
    animate(this, "open", opening, on ? 1.0 : 0.0, kOpening, [this](const QVariant& v) {
      opening = v.toDouble();
      update();
    });
  }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
    look::fillRounded(painter, r, 11, Palette::primary(a, 0.05));
    // The border's opacity grows with the opening: 0.10 closed, 0.20 halfway, 0.30 open.
    look::strokeInside(painter, r, 11, Palette::primary(a, 0.10 + (0.30 - 0.10) * opening), 1);
    AILogo::paint(painter, QRectF(10, box.center().y() - 13, 26, 26),
                  kind_ == AgentKind::codex ? AIBrand::chatgpt : AIBrand::claude, Palette::primary(a), &settings_);
    const double textLeft = 10 + 26 + 10;
    const double chevron = gfx::symbolBoxForText(10.5);
    const double textWidth = detailWidth();
    painter.setPen(Palette::primary(a));
    painter.setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
    painter.drawText(QRectF(textLeft, 5, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, row.title);
    painter.setPen(Palette::secondary(a));
    painter.setFont(gfx::uiFont(11));
    painter.drawText(QRectF(textLeft, 23, textWidth, box.height() - 23 - 4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     row.detail);
    painter.save();
    const QPointF c(box.right() - 10 - chevron / 2, box.center().y());
    // The origin moves to the chevron's centre first, so that it turns on the spot, from pointing
    // down to pointing up.
    painter.translate(c);
    painter.rotate(180 * opening);
    gfx::drawSymbol(painter, QRectF(-chevron / 2, -chevron / 2, chevron, chevron), gfx::symbol("chevron.down"),
                    Palette::secondary(a), gfx::UiWeight::semibold);
    painter.restore();
  }
  // The width decides whether the detail wraps. Setting the height here may bring another resize,
  // but detailWidth() doesn't depend on the height, so the second pass finds the same result and
  // it settles.
  void resizeEvent(QResizeEvent* event) override {
    PressButton::resizeEvent(event);
    fitHeight();
  }

 private:
  // What the logo and its margins (46), the right margin (10), the chevron and a gap of 8 leave
  // over. With a width of 328 and a chevron of 12 that is 252. Painting and fitHeight() both use
  // it, so the measured and the drawn text agree.
  double detailWidth() const { return width() - (10 + 26 + 10) - 10 - gfx::symbolBoxForText(10.5) - 8; }
  // The detail names the agent's own model; a long name (and the Turkish
  // sentence) takes a second line rather than losing its end.
  void fitHeight() {
    const QFontMetricsF metrics(gfx::uiFont(11));
    const bool twoLines = width() > 0 && metrics.horizontalAdvance(row.detail) > detailWidth();
    setFixedHeight(26 + 16 + (twoLines ? static_cast<int>(std::ceil(metrics.lineSpacing())) : 0));
  }

  AgentKind kind_;
  // Held by reference, so the settings must outlive the field.
  const Defaults& settings_;
};

namespace {

class ListBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    look::fillRounded(p, r, 11, Palette::primary(a, 0.03));
    look::strokeInside(p, r, 11, Palette::primary(a, 0.10), 1);
  }
};

class Separator : public QWidget {
 public:
  // Three pixels above and three below the one pixel line.
  explicit Separator(QWidget* parent) : QWidget(parent) { setFixedHeight(7); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRectF(8, 3, width() - 16, 1), Palette::primary(appearanceOf(this), 0.08));
  }
};

}  // namespace

// The automatic row comes first and is the only one without an id. The result is therefore never
// empty, and index 0 is valid even when an agent offers no models.
std::vector<ModelSelect::Row> ModelSelect::rows(AgentKind kind, const Defaults& settings) {
  std::vector<Row> rows;
  rows.push_back({std::nullopt, localized("Otomatik"),
                  localized("Komutun kendi ayarı · şu an %@", AIModels::agentModelTitle(kind, settings))});
  for (const AIModels::Model& model : AIModels::models(kind))
    rows.push_back({model.id, AIModels::claudeModelLabel(kind, model.id, settings), model.detail});
  return rows;
}

// Two empty optionals compare equal, so no stored model matches the automatic row directly. A
// stored id that is no longer among the rows ends there too, through the final return.
int ModelSelect::currentRow(const std::vector<Row>& rows, const std::optional<QString>& stored) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id == stored) return static_cast<int>(i);
  return 0;
}

// `startOpen` is only remembered here and acted on in showEvent(). The store is kept by reference
// and must outlive the widget. The first rebuild() comes last, as it needs the field and the
// list's layout.
ModelSelect::ModelSelect(AgentKind kind, AIChoiceStore& store, bool startOpen, QWidget* parent)
    : QWidget(parent), kind_(kind), store_(store), startOpen_(startOpen) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* header = new AgentLabel(localized("Model").toUpper(), 10.5, gfx::UiWeight::semibold,
                                AgentLabel::Tone::tertiary, this);
  QFont spaced = header->font();
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  header->setFont(spaced);
  header->setContentsMargins(2, 0, 0, 0);
  column->addWidget(header);
  field_ = new AgentModelField(kind, store.settings(), this);
  field_->setObjectName(QStringLiteral("modelField"));
  connect(field_, &QAbstractButton::clicked, this, [this] { setOpen(!open_); });
  column->addWidget(field_);
  list_ = new ListBox(this);
  listRows_ = new QVBoxLayout(list_);
  listRows_->setContentsMargins(4, 4, 4, 4);
  listRows_->setSpacing(0);
  list_->hide();
  column->addWidget(list_);
  connect(&store_, &AIChoiceStore::choicesChanged, this, [this] { rebuild(); });
  rebuild();
}

// Only the first showing opens the list; hiding and showing the widget again keeps whatever state
// it was left in.
void ModelSelect::showEvent(QShowEvent*) {
  if (shownOnce_) return;
  shownOnce_ = true;
  if (startOpen_) applyOpen(true, false);
}

void ModelSelect::setOpen(bool open) { applyOpen(open, true); }

// Asking for the present state does nothing, so a repeated call doesn't restart the motion.
void ModelSelect::applyOpen(bool open, bool animated) {
  if (open_ == open) return;
  open_ = open;
  field_->setOpen(open, animated);
  // The list fades in; closing takes it away at once, as the popover around it shrinks at once.
  list_->setVisible(open);
  if (open && animated) motionEnter(list_, {}, kOpening, this);
  // The size hint changes with the list's visibility, so the surrounding layout has to ask for it
  // again.
  updateGeometry();
}

// An index out of range is ignored and leaves the list open. Row 0 passes an empty id, which
// stores the automatic choice.
void ModelSelect::choose(int index) {
  if (index < 0 || index >= rowCount()) return;
  store_.setModel(rows_[static_cast<size_t>(index)].id, kind_);
  setOpen(false);
}

// Replaces all rows rather than updating them, so titles, details and the check mark come from one
// reading of the store.
void ModelSelect::rebuild() {
  rows_ = rows(kind_, store_.settings());
  const int current = currentRow(rows_, store_.currentChoice(kind_).model);
  field_->setRow(rows_[static_cast<size_t>(current)]);
  while (QLayoutItem* item = listRows_->takeAt(0)) {
    // A row may be the sender of the click that rebuilds the list.
    if (QWidget* old = item->widget()) {
      // Deletion waits for the event loop; without hiding, the old row would stay visible over the
      // new ones until then.
      old->hide();
      old->deleteLater();
    }
    // takeAt() hands the item to the caller, and deleting the item doesn't delete its widget.
    delete item;
  }
  for (int i = 0; i < rowCount(); ++i) {
    auto* button = new ModelRowButton(rows_[static_cast<size_t>(i)], i == current, list_);
    button->setObjectName(QStringLiteral("modelRow%1").arg(i));
    connect(button, &QAbstractButton::clicked, this, [this, i] { choose(i); });
    listRows_->addWidget(button);
    // The separator also takes a place in the layout, so row 1 sits at layout position 2. Use the
    // row index `i`, not the layout position, to address rows.
    if (i == 0) listRows_->addWidget(new Separator(list_));
  }
}

}  // namespace pellavo
