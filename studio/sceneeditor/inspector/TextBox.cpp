/*
 * Shows a bound string in a plain-text editor and lets the user append a live data token to it.
 * The binding holds the stored form: typed text passes through tokensStored() before it is
 * written, and refresh() passes the bound text through tokensShown() before it is displayed. The
 * button opens one picker popover at a time; its pick lands in insertPick(), which changes the
 * binding first and then has refresh() bring the editor in line.
 */
#include "studio/sceneeditor/inspector/TextBox.h"

#include "engine/livedata/DataTokenNames.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/dataviews/LiveDataPicker.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// The editing area: the field fill behind, the 8 % inner border over it.
class TextWell : public QWidget {
 public:
  explicit TextWell(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    QPainterPath shape;
    // Half a pixel of inset keeps the 1-pixel pen, which is centred on the path, inside the widget
    // instead of clipped at its edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(shape, Palette::inputWell.in(a));
    p.setPen(QPen(Palette::primary(a, 0.08 / 0.85), 1));
    p.drawPath(shape);
  }
};

// "Canlı Veri Ekle": the bolt and the title in ink, without a frame.
class DataButton : public QAbstractButton {
 public:
  explicit DataButton(QWidget* parent) : QAbstractButton(parent) {
    setText(localized("Canlı Veri Ekle"));
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override {
    // Symbol width 10 and gap 4 match the text offset of 14 in paintEvent(), which must also use
    // the same font. A title 80.3 wide gives ceil(94.3) + 2 = 97.
    return {int(std::ceil(10 + 4 + QFontMetricsF(gfx::uiFont(11, gfx::UiWeight::semibold)).horizontalAdvance(text()))) + 2,
            18};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Palette::ink.of(this, isDown() ? 0.7 : 1.0);
    gfx::drawSymbol(p, QRectF(0, height() / 2.0 - 5, 10, 10), gfx::symbol("bolt.horizontal.fill"), ink);
    p.setFont(gfx::uiFont(11, gfx::UiWeight::semibold));
    p.setPen(ink);
    p.drawText(QRectF(14, 0, width() - 14, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }
};

}  // namespace

QString TextBox::withToken(const QString& text, const QString& token) {
  // Only a space or a line break counts as a separator, so text ending in a tab still gets a blank
  // before the token.
  const bool joined = text.isEmpty() || text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('\n'));
  return text + (joined ? QString() : QStringLiteral(" ")) + token;
}

TextBox::TextBox(ValueBinding<QString> text, int height, std::optional<QString> hint, DataSources& ds,
                 const Defaults& settings, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), ds_(ds), settings_(settings) {
  setObjectName(QStringLiteral("textBox"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* well = new TextWell(this);
  // The extra 14 are the layout's margins of 7 above and 7 below the editor: a height of 60 makes
  // a well of 74.
  well->setFixedHeight(height + 14);
  auto* wellLayout = new QVBoxLayout(well);
  wellLayout->setContentsMargins(7, 7, 7, 7);
  edit_ = new QPlainTextEdit(well);
  edit_->setFrameShape(QFrame::NoFrame);
  edit_->setFont(gfx::uiFont(13));
  edit_->viewport()->setAutoFillBackground(false);
  QPalette clear = edit_->palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  clear.setColor(QPalette::Text, Palette::primary(appearanceOf(this)));
  edit_->setPalette(clear);
  edit_->setFixedHeight(height);
  wellLayout->addWidget(edit_);
  column->addWidget(well);
  connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
    const QString now = tokensStored(edit_->toPlainText());
    // An edit that leaves the stored form unchanged causes no write.
    if (text_.get() != now) text_.set(now);
  });
  auto* row = new QHBoxLayout;
  if (hint) {
    hint_ = noteLabel(*hint, 10.5, this);
    row->addWidget(hint_, 1);
  } else {
    row->addStretch(1);
  }
  button_ = new DataButton(this);
  button_->setObjectName(QStringLiteral("liveDataButton"));
  connect(button_, &QAbstractButton::clicked, this, &TextBox::openPicker);
  row->addWidget(button_);
  column->addLayout(row);
  refresh();
}

void TextBox::refresh() {
  const QString now = text_.get();
  // A key typed as its path reads back the same, so it stays as typed.
  if (tokensStored(edit_->toPlainText()) == now) return;
  // Without the blocker, setPlainText() would emit textChanged and send the text just read back
  // through the binding. It also resets the cursor and the undo history, which the early return
  // above avoids for equal text.
  const QSignalBlocker quiet(edit_);
  edit_->setPlainText(tokensShown(now));
}

void TextBox::insertPick(const DataPick& pick) {
  if (const auto* value = std::get_if<pick::Value>(&pick)) {
    // The token goes after the whole bound text, wherever the cursor stands in the editor.
    text_.set(withToken(text_.get(), dataToken(value->path, value->format)));
    refresh();
  }
  if (popover_) popover_->dismiss();
}

LiveDataPicker* TextBox::picker() const {
  return popover_ ? qobject_cast<LiveDataPicker*>(popover_->content()) : nullptr;
}

void TextBox::openPicker() {
  if (popover_) return;
  // The QPointer turns a pick or a close that arrives after this box is gone into a no-op. The
  // close callback clears popover_, which lets the next click open a picker again.
  const PickHandler handler = [self = QPointer<TextBox>(this)](const DataPick& pick) {
    if (self) self->insertPick(pick);
  };
  popover_ = Popover::open(button_, new LiveDataPicker(PickMode::token, handler, handler, ds_, settings_), Popover::Side::leading, [self = QPointer<TextBox>(this)] {
    if (self) self->popover_ = nullptr;
  });
}

}  // namespace pellavo
