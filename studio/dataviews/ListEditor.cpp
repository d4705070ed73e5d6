/*
 * Builds the inspector panel for one DataList and keeps it in step with the data store. Edits flow
 * one way: a control's handler changes the list through the list_ binding. The other way is
 * refresh(), which reads the list and the store and sets the widgets without triggering those
 * handlers again. Picking a source runs chooseList(), which also replaces the template and image
 * field with guesses from the array's members. The chips and image choices are rebuilt only when
 * the source differs from membersFor_ or membersBuilt_ has been cleared.
 */
#include "studio/dataviews/ListEditor.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/TextStyleEditor.h"
#include "engine/livedata/DataFormats.h"
#include "engine/livedata/DataSources.h"
#include "engine/livedata/ListGuesses.h"
#include "engine/livedata/LiveSnapshot.h"
#include "studio/dataviews/PickControls.h"
#include "studio/dataviews/SheetView.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// The order is shared by index with symbols[] in the constructor and with layouts_ in refresh(). A
// new layout needs an entry here, a symbol at the same index, and a higher bound in both loops
// that run to 5.
constexpr DataList::Layout kLayouts[] = {DataList::Layout::vertical, DataList::Layout::horizontal,
                                         DataList::Layout::grid, DataList::Layout::rotate, DataList::Layout::ticker};

QString countedList(const QString& shown, int64_t count) {
  // int64_t is a plain long on some platforms, so the cast gives %lld the exact type it expects.
  return localized("%@ · %lld öğe", shown, static_cast<long long>(count));
}

// The source menu's face: one line at the leading edge, a chevron at the end.
class MenuFace : public QToolButton {
 public:
  using QToolButton::QToolButton;
  // The hint ignores the text, so a long array path cannot widen the panel; paintEvent() elides it
  // instead.
  QSize sizeHint() const override { return {200, 28}; }

 protected:
  // The base class is not called, so the style's own button frame and menu arrow never appear
  // under this face.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    // The half-pixel inset centres the one-pixel border on whole pixels, which keeps it sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Palette::primary(a, (isDown() || underMouse() ? 0.1 : 0.06) / 0.85));
    p.setPen(QPen(Palette::primary(a, 0.08 / 0.85), 1));
    p.drawRoundedRect(box, 7, 7);
    p.setFont(font());
    p.setPen(Palette::primary(a));
    // Leaves out both 8-pixel margins, the 10-pixel chevron and a 6-pixel gap: a 200-pixel button
    // has 168 pixels for its text.
    const double room = width() - 8 - 8 - 10 - 6;
    p.drawText(QRectF(8, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, int(room)));
    gfx::drawSymbol(p, QRectF(width() - 8 - 10, height() / 2.0 - 6, 10, 12), gfx::symbol("chevron.up.chevron.down"),
                    Palette::secondary(a));
  }
};

// The template's well: black at 28 % with a faint inner border.
class TemplateWell : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  // The well goes under the text, so it is painted before the base class runs. The inner scope
  // ends this painter first, because Qt allows only one active painter on the viewport at a time.
  void paintEvent(QPaintEvent* event) override {
    {
      QPainter p(viewport());
      p.setRenderHint(QPainter::Antialiasing);
      const QRectF box = QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
      p.setBrush(QColor(0, 0, 0, int(0.28 * 255)));
      p.setPen(QPen(Palette::primary(appearanceOf(this), 0.08 / 0.85), 1));
      p.drawRoundedRect(box, 8, 8);
    }
    QPlainTextEdit::paintEvent(event);
  }
};

}  // namespace

Stepper::Stepper(int64_t lower, int64_t upper, std::function<QString(int64_t)> text, QWidget* parent)
    : QWidget(parent), lower_(lower), upper_(upper), text_(std::move(text)) {
  // The closing setValue(lower) uses the label, both buttons and text_, so it has to stay last.
  // text is called right there and must not be empty, and lower must not exceed upper or
  // std::clamp is undefined.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  label_ = viewLabel(QString(), 12, gfx::UiWeight::regular, 0, this);
  row->addWidget(label_, 1);
  minus_ = new QPushButton(QStringLiteral("−"), this);
  plus_ = new QPushButton(QStringLiteral("+"), this);
  for (QPushButton* b : {minus_, plus_}) {
    b->setFixedSize(26, 20);
    b->setFont(gfx::uiFont(12, gfx::UiWeight::semibold));
    row->addWidget(b);
  }
  connect(minus_, &QPushButton::clicked, this, [this] { step(-1); });
  connect(plus_, &QPushButton::clicked, this, [this] { step(1); });
  setValue(lower);
}

// Emits nothing, which lets refresh() show a stored value without writing it back. Out-of-range
// input is clamped for display: with a range of 1 to 50, a stored 80 shows as 50 while the list
// keeps 80 until a button is pressed.
void Stepper::setValue(int64_t value) {
  value_ = std::clamp(value, lower_, upper_);
  label_->setText(text_(value_));
  minus_->setEnabled(value_ > lower_);
  plus_->setEnabled(value_ < upper_);
}

// Only a real change is announced: at 50 of 50, a step of +1 clamps back to 50 and returns. The
// value is set before the signal, so a slot that reads value() already sees the new number.
void Stepper::step(int64_t by) {
  const int64_t next = std::clamp(value_ + by, lower_, upper_);
  if (next == value_) return;
  setValue(next);
  emit stepped(next);
}

// With the token {{#}}, an empty template gives "{{#}}", while "No" and "No " both give "No
// {{#}}". Only a space counts as a separator, so after a line break a space is still added.
QString ListEditor::appendToken(const QString& templateText, const QString& token) {
  if (templateText.isEmpty()) return token;
  if (templateText.endsWith(QLatin1Char(' '))) return templateText + token;
  return templateText + QLatin1Char(' ') + token;
}

// Holds ds by reference, so the store must outlive the editor. The call to refresh() comes last
// because it touches nearly every widget made here.
ListEditor::ListEditor(ValueBinding<DataList> list, DataSources& ds, Switcher* sw, QWidget* parent)
    : QWidget(parent), list_(std::move(list)), ds_(ds) {
  setObjectName(QStringLiteral("listEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto section = [this, column](const QString& title) { return PanelSection::addTo(column, this, title); };

  // Where the rows come from.
  QVBoxLayout* body = section(localized("Liste Kaynağı"));
  sourceMenu_ = new MenuFace(this);
  sourceMenu_->setObjectName(QStringLiteral("listSourceMenu"));
  sourceMenu_->setPopupMode(QToolButton::InstantPopup);
  sourceMenu_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  sourceMenu_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  sourceMenu_->setFont(gfx::uiFont(12));
  // The menu is attached empty; refresh() fills it through sourceMenu_->menu() and relies on it
  // being there.
  sourceMenu_->setMenu(new QMenu(sourceMenu_));
  sourceMenu_->setFixedHeight(28);
  body->addWidget(sourceMenu_);
  body->addSpacing(2);
  body->addWidget(viewLabel(localized("Satır şablonu"), 11, gfx::UiWeight::regular, 1, this));
  template_ = new TemplateWell(this);
  template_->setFont(gfx::uiFont(12.5));
  template_->setFrameShape(QFrame::NoFrame);
  // Together with the transparent Base colour below, this keeps the text edit from filling over
  // the well that TemplateWell paints.
  template_->viewport()->setAutoFillBackground(false);
  QPalette clear = template_->palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  clear.setColor(QPalette::Text, Palette::primary(appearanceOf(this)));
  template_->setPalette(clear);
  // This margin, top and bottom, is the 16 that fitTemplate() adds to the height.
  template_->document()->setDocumentMargin(8);
  // Runs on each keystroke. The comparison skips the write when the list already holds this text,
  // so an unchanged template causes no edit.
  connect(template_, &QPlainTextEdit::textChanged, this, [this] {
    fitTemplate();
    const QString text = template_->toPlainText();
    if (list_.get().templateText != text) list_.edit([&text](DataList& l) { l.templateText = text; });
  });
  body->addWidget(template_);
  chipBox_ = new QWidget(this);
  flow_ = new FlowLayout(6, chipBox_);
  body->addWidget(chipBox_);

  // Layout.
  body = section(localized("Liste Düzeni"));
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(4);
  const QString symbols[] = {gfx::symbol("list.bullet"), gfx::symbol("rectangle.split.3x1"),
                             gfx::symbol("square.grid.2x2"), gfx::symbol("rectangle.stack"),
                             gfx::symbol("text.line.first.and.arrowtriangle.forward")};
  // Each tile keeps its own copy of layout. The handler ends in refresh() because the choice moves
  // the selection and decides which of the settings below are visible.
  for (int i = 0; i < 5; ++i) {
    const DataList::Layout layout = kLayouts[i];
    auto* tile = new IconChoice(symbols[i], title(layout), false, [this, layout] {
      list_.edit([layout](DataList& l) { l.layout = layout; });
      refresh();
    }, this);
    tiles->addWidget(tile);
    layouts_.push_back(tile);
  }
  body->addLayout(tiles);
  // A Stepper updates its own label before it emits, so this handler and the one for columns only
  // write and need no refresh().
  limit_ = new Stepper(1, 50, [](int64_t n) { return localized("En fazla %lld öğe", static_cast<long long>(n)); }, this);
  connect(limit_, &Stepper::stepped, this, [this](int64_t n) { list_.edit([n](DataList& l) { l.limit = n; }); });
  body->addWidget(limit_);
  columns_ = new Stepper(1, 6, [](int64_t n) { return localized("%lld sütun", static_cast<long long>(n)); }, this);
  connect(columns_, &Stepper::stepped, this, [this](int64_t n) { list_.edit([n](DataList& l) { l.columns = n; }); });
  body->addWidget(columns_);
  // The member pointer lets one helper serve three settings. body is captured by value, so the
  // sliders stay in the layout section although body is reassigned further down. refresh() is
  // needed after an edit because the value text is set there.
  auto slider = [this, body](const QString& label, double lower, double upper, double DataList::*member) {
    auto* s = new StudioSlider(label, lower, upper, this);
    s->setTint(Palette::ink.of(this));
    s->setMinimumHeight(s->sizeHint().height());
    connect(s, &StudioSlider::valueEdited, this, [this, member](double v) {
      list_.edit([&](DataList& l) { l.*member = v; });
      refresh();
    });
    body->addWidget(s);
    return s;
  };
  interval_ = slider(localized("Geçiş Süresi"), 1, 15, &DataList::interval);
  speed_ = slider(localized("Kayma Hızı"), 20, 400, &DataList::speed);
  spacing_ = slider(localized("Satır Aralığı"), 0, 60, &DataList::spacing);

  // The rows' look.
  body = section(localized("Satır Görünümü"));
  auto* backgroundRow = new QHBoxLayout;
  rowBackground_ = new SwitchRow(localized("Satır Zemini"), this);
  rowBackground_->setCheckable(true);
  connect(rowBackground_, &SwitchRow::clicked, this, [this](bool on) {
    // Turning it on always starts from black at half opacity.
    list_.edit([on](DataList& l) { l.rowBackground = on ? std::optional<RGBA>(RGBA{0, 0, 0, 0.5}) : std::nullopt; });
    refresh();
  });
  backgroundRow->addWidget(rowBackground_, 1);
  // The getter falls back to the same half-opaque black the switch starts from, because the field
  // exists, though hidden, while the list has no row background.
  rowColor_ = new ColorField(QString(),
                             ColorBinding{[this] { return list_.get().rowBackground.value_or(RGBA{0, 0, 0, 0.5}); },
                                          [this](const RGBA& c) { list_.edit([&c](DataList& l) { l.rowBackground = c; }); }},
                             true, sw, this);
  backgroundRow->addWidget(rowColor_);
  body->addLayout(backgroundRow);
  imageRow_ = new QWidget(this);
  auto* imageLayout = new QHBoxLayout(imageRow_);
  imageLayout->setContentsMargins(0, 0, 0, 0);
  imageLayout->addWidget(viewLabel(localized("Görsel Alanı"), 12, gfx::UiWeight::regular, 0, imageRow_));
  imageField_ = new QComboBox(imageRow_);
  imageField_->setFont(gfx::uiFont(12));
  // activated fires only for a choice by the user, so refilling the box or setting its index from
  // code does not write to the list. The first entry carries an empty string, which is stored as
  // no image field.
  connect(imageField_, &QComboBox::activated, this, [this](int index) {
    const QString member = imageField_->itemData(index).toString();
    list_.edit([&member](DataList& l) { l.imageField = member.isEmpty() ? std::nullopt : std::optional<QString>(member); });
  });
  imageLayout->addWidget(imageField_, 1);
  body->addWidget(imageRow_);
  style_ = new TextStyleEditor(
      ValueBinding<TextStyle>{[this] { return list_.get().style; },
                              [this](const TextStyle& s) { list_.edit([&s](DataList& l) { l.style = s; }); }},
      false, sw, this);
  body->addWidget(style_);

  // Members and counts follow every poll.
  connect(&ds_, &DataSources::valuesChanged, this, [this] {
    membersBuilt_ = false;
    refresh();
  });
  connect(&ds_, &DataSources::arraysChanged, this, &ListEditor::refresh);
  connect(&ds_, &DataSources::sourcesChanged, this, &ListEditor::refresh);
  refresh();
}

// The source is written first, then the template and image field are overwritten with guesses,
// including text the user typed. Clearing membersBuilt_ forces a rebuild even if the same array is
// picked again.
void ListEditor::chooseList(const QString& arrayPath) {
  list_.edit([&arrayPath](DataList& l) { l.source = arrayPath; });
  const std::vector<PathValue> members = ds_.fieldPaths(arrayPath);
  const std::optional<QString> text = guessTextFieldIn(members);
  // A guessed member "name" gives the template "{{name}}"; with no guess the template becomes
  // empty.
  list_.edit([&text](DataList& l) { l.templateText = text ? QStringLiteral("{{") + *text + QStringLiteral("}}") : QString(); });
  const std::optional<QString> image = guessImageFieldIn(members);
  list_.edit([&image](DataList& l) { l.imageField = image; });
  membersBuilt_ = false;
  refresh();
}

// Changes the stored list, not the text field; refresh() then brings the field up to date with its
// signals blocked.
void ListEditor::insertToken(const QString& token) {
  list_.edit([&token](DataList& l) { l.templateText = appendToken(l.templateText, token); });
  refresh();
}

// Counts blocks, meaning lines split by a line break, so wrapped text does not add height. With a
// line spacing of 15, three lines give 3 * 15 + 20 = 65 pixels, and seven lines are held at four,
// giving 80.
void ListEditor::fitTemplate() {
  const int lines = std::clamp(template_->document()->blockCount(), 1, 4);
  const int line = QFontMetrics(template_->font()).lineSpacing();
  template_->setFixedHeight(lines * line + 16 + 4);
}

// Notes the source it builds for, so refresh() can tell when the chips are out of date. Deleting a
// chip also takes it out of its layout, and pointers from chips() are invalid afterwards.
void ListEditor::rebuildMembers() {
  const DataList l = list_.get();
  membersFor_ = l.source;
  membersBuilt_ = true;
  for (Chip* chip : chips_) delete chip;
  chips_.clear();
  const std::vector<PathValue> members = ds_.fieldPaths(l.source);
  auto addChip = [this](const QString& title, const QString& value, const QString& token) {
    auto* chip = new Chip(title, value, [this, token] { insertToken(token); }, chipBox_);
    flow_->addWidget(chip);
    chips_.push_back(chip);
  };
  // The row number comes first and is not counted against kMemberChips, so there can be one chip
  // more than that limit.
  addChip(localized("Sıra no"), QStringLiteral("1, 2"), QStringLiteral("{{#}}"));
  QStringList images;
  int shown = 0;
  for (const auto& [path, sample] : members) {
    // Non-string samples give a null pointer here and become chips. A string that is an image
    // address goes to the picture choice and gets no chip.
    const auto* text = std::get_if<QString>(&sample);
    if (text && isImageAddress(*text)) {
      images << path;
      continue;
    }
    // Skips instead of stopping, since members past the chip limit may still be image addresses
    // for the choice below.
    if (shown >= kMemberChips) continue;
    addChip(displayPath(path), formatDataValue(sample, DataFormat::plain), QStringLiteral("{{") + path + QStringLiteral("}}"));
    ++shown;
  }
  // Index 0 must remain the "none" entry, because refresh() selects 0 when the list has no image
  // field. Clearing loses the current index, which refresh() sets again right after this call.
  imageField_->clear();
  imageField_->addItem(localized("Yok"), QString());
  for (const QString& path : images) imageField_->addItem(displayPath(path), path);
  imageRow_->setVisible(!images.isEmpty());
  chipBox_->updateGeometry();
}

void ListEditor::refresh() {
  const DataList l = list_.get();
  sourceMenu_->setText(countedList(displayPath(l.source), ds_.live()->arrayCount(l.source)));
  QMenu* menu = sourceMenu_->menu();
  menu->clear();
  for (const DataSource& source : ds_.sources()) {
    menu->addSection(source.key);
    for (const auto& [path, count] : ds_.lists(source)) {
      QAction* item = menu->addAction(countedList(displayPath(path, source.key), count));
      item->setData(path);
      // The init-capture copies the path: the loop's binding is gone by the time the action fires,
      // and structured bindings could not be captured directly before C++20.
      connect(item, &QAction::triggered, this, [this, path = path] { chooseList(path); });
    }
  }
  // Setting the text would reset the cursor and undo history, so it happens only when the field
  // differs, which is not the case while the user types. Blocking the signal keeps the textChanged
  // handler from running, hence the explicit fitTemplate() below.
  if (template_->toPlainText() != l.templateText) {
    const QSignalBlocker quiet(template_);
    template_->setPlainText(l.templateText);
  }
  fitTemplate();
  // This test also protects a clicked chip: insertToken() runs inside that chip's callback, and a
  // rebuild would delete it. Inserting a token changes neither the source nor the flag.
  if (!membersBuilt_ || membersFor_ != l.source) rebuildMembers();
  // An image member kept from another array matches no choice until one is chosen.
  imageField_->setCurrentIndex(l.imageField ? imageField_->findData(*l.imageField) : 0);

  for (int i = 0; i < 5; ++i) layouts_[i]->setSelected(l.layout == kLayouts[i]);
  limit_->setValue(l.limit);
  columns_->setValue(l.columns);
  // Settings shown per layout: vertical and horizontal have spacing, grid has columns and spacing,
  // rotate has interval, ticker has speed. Hidden ones keep their stored values.
  columns_->setVisible(l.layout == DataList::Layout::grid);
  interval_->setValue(l.interval);
  // Only the text is rounded: an interval of 4.6 reads as 5 and stays 4.6 in the list.
  interval_->setValueText(localized("%@ sn", QString::asprintf("%.0f", l.interval)));
  interval_->setVisible(l.layout == DataList::Layout::rotate);
  speed_->setValue(l.speed);
  speed_->setValueText(QString::asprintf("%.0f", l.speed));
  speed_->setVisible(l.layout == DataList::Layout::ticker);
  spacing_->setValue(l.spacing);
  spacing_->setValueText(QString::asprintf("%.0f px", l.spacing));
  spacing_->setVisible(l.layout != DataList::Layout::rotate && l.layout != DataList::Layout::ticker);
  rowBackground_->setChecked(l.rowBackground.has_value());
  rowColor_->setVisible(l.rowBackground.has_value());
  rowColor_->refresh();
  style_->refresh();
}

}  // namespace pellavo
