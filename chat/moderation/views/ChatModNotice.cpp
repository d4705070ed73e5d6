/*
 * Shows the moderation model's current notice in a row that fades, and with springing on also
 * grows and shrinks. Each noticeChanged leads to follow(), which either fades the row by itself or
 * hands over to spring(). The icon reads the model while painting, whereas the text and the undo
 * button are set when a notice arrives and keep their last state while the row fades out. Both
 * ways of closing hide the row only if the model still has no notice at the end.
 */
#include "chat/moderation/views/ChatModNotice.h"

#include "chat/moderation/views/ModerationControls.h"
#include "platform/gfx/Symbols.h"
#include "support/Localized.h"

#include "studio/widgets/MotionSteps.h"
#include "studio/widgets/StudioMotion.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

class NoticeIcon : public QWidget {
 public:
  NoticeIcon(ChatModeration& mod, double px, QWidget* parent) : QWidget(parent), mod_(mod) {
    const int side = int(std::ceil(gfx::symbolBoxForText(px)));
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The row goes on painting while it fades out after the notice is gone, so the optional can be
    // empty here.
    if (!mod_.notice()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool failed = mod_.notice()->failed;
    gfx::drawSymbol(p, QRectF(rect()),
                    failed ? gfx::symbol("exclamationmark.triangle.fill") : gfx::symbol("checkmark.circle.fill"),
                    (failed ? Palette::warning : Palette::success).of(this));
  }

 private:
  ChatModeration& mod_;
};

// Text wrapped to at most `lines` lines, the last one elided when more would be needed.
class NoticeText : public QLabel {
 public:
  NoticeText(int lines, QWidget* parent) : QLabel(parent), lines_(lines) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  bool hasHeightForWidth() const override { return true; }
  // Height follows the lines really laid out, so a short text takes one line's height and a long
  // one stops at lines_ of them.
  int heightForWidth(int width) const override { return int(laidOut(width).size()) * lineHeight(); }
  QSize sizeHint() const override { return {200, heightForWidth(width() > 0 ? width() : 200)}; }
  QSize minimumSizeHint() const override { return {40, lineHeight()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(Palette::primary(appearanceOf(this)));
    const QStringList shown = laidOut(width());
    // Centres the block of lines: two lines of 15 in a height of 40 start at 5.
    const double top = (height() - double(shown.size()) * lineHeight()) / 2;
    for (qsizetype i = 0; i < shown.size(); ++i)
      p.drawText(QRectF(0, top + double(i) * lineHeight(), width(), lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                 shown[i]);
  }

 private:
  int lineHeight() const { return QFontMetrics(font()).lineSpacing(); }
  // Breaks the text at the given width and returns the lines to draw. heightForWidth() and
  // paintEvent() both use it, so the measured and the painted lines agree.
  QStringList laidOut(int width) const {
    QStringList out;
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      // The last allowed line takes all the remaining text and is elided if that is too wide. With
      // two lines, a text needing three gives its first line whole and the rest cut with an
      // ellipsis. simplified() turns line breaks into spaces, as this must stay one line.
      if (out.size() == lines_ - 1) {
        out.append(QFontMetrics(font()).elidedText(text().mid(line.textStart()).simplified(), Qt::ElideRight, width));
        break;
      }
      out.append(text().mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return out;
  }
  int lines_;
};

}  // namespace

ChatModNotice::ChatModNotice(ChatModeration& mod, bool compact, QWidget* parent)
    : QWidget(parent), mod_(mod) {
  auto* row = new QHBoxLayout(this);
  // The extra pixel at the bottom is for the divider that paintEvent() draws there.
  row->setContentsMargins(compact ? 12 : 16, 8, compact ? 12 : 16, 8 + 1);
  row->setSpacing(8);
  icon_ = new NoticeIcon(mod, compact ? 11 : 12.5, this);
  label_ = new NoticeText(compact ? 3 : 2, this);
  label_->setFont(gfx::uiFont(compact ? 11 : 12));
  undo_ = new QPushButton(localized("Geri Al"), this);
  undo_->setFont(gfx::uiFont(11));
  undo_->setCursor(Qt::PointingHandCursor);
  close_ = new SymbolButton(QSize(20, 20), 7.2, [](Appearance a) {
    return SymbolButton::Look{gfx::symbol("xmark"), Palette::secondary(a), 1};
  }, 1.0, this);
  close_->setAccessibleName(localized("Kapat"));
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  row->addWidget(label_, 1, Qt::AlignVCenter);
  row->addSpacing(4);
  row->addWidget(undo_, 0, Qt::AlignVCenter);
  row->addWidget(close_, 0, Qt::AlignVCenter);
  connect(undo_, &QPushButton::clicked, this, [this] {
    // Checked at the click, because the button can still be pressed while the row fades out and
    // the notice is already gone.
    if (mod_.notice() && mod_.notice()->undo) mod_.undo(*mod_.notice()->undo);
  });
  connect(close_, &QAbstractButton::clicked, this, [this] { mod_.closeNotice(); });
  fade_ = new QGraphicsOpacityEffect(this);
  fade_->setOpacity(0);
  setGraphicsEffect(fade_);
  setVisible(false);
  connect(&mod_, &ChatModeration::noticeChanged, this, &ChatModNotice::follow);
  // Picks up a notice the model already holds. springs_ is still false here, so this first call
  // takes the plain fade.
  follow();
}

QString ChatModNotice::text() const { return label_->text(); }
// Asks for the button's own flag, so the answer does not depend on whether the row or its window
// is on screen.
bool ChatModNotice::offersUndo() const { return !undo_->isHidden(); }

void ChatModNotice::follow() {
  const auto& notice = mod_.notice();
  // Fades in and out; the last text stays while it fades away.
  const auto fade = [this](double to) {
    // Starts from the present opacity, so a notice that arrives halfway through a fade-out does
    // not make the row jump.
    animate(this, "fade", fade_->opacity(), to, StudioMotion::quick, [this](const QVariant& v) {
      fade_->setOpacity(v.toDouble());
      if (v.toDouble() <= 0 && !mod_.notice()) hide();
    });
  };
  if (springs_) return spring();
  if (!notice) {
    fade(0);
    return;
  }
  show();
  fade(1);
  label_->setText(notice->text);
  undo_->setVisible(notice->undo.has_value());
  icon_->update();
  update();
}

// Moves the row from its present height and opacity to those the new state needs, by driving the
// maximum height. The steps depend on their order: the start values are read first, then the text
// is set so that the target height is measured from it.
void ChatModNotice::spring() {
  const auto& notice = mod_.notice();
  const int from = isVisible() ? height() : 0;
  const double fadeFrom = fade_->opacity();
  if (notice) {
    label_->setText(notice->text);
    undo_->setVisible(notice->undo.has_value());
    icon_->update();
    // Holds the row at its old height before it is shown; otherwise it would take its full room at
    // once and the spring would have nothing to open.
    setMaximumHeight(from);
    show();
  }
  const int w = width() > 0 ? width() : parentWidget() ? parentWidget()->width() : 320;
  const int to = notice ? (layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : layout()->totalSizeHint().height()) : 0;
  const auto pose = [this, from, to, fadeFrom, shown = notice.has_value()](double t) {
    // An overshoot is clamped away. Closing from opacity 0.4, t = 0.5 gives 0.4 + (0 - 0.4) * 0.5
    // = 0.2; for the height below, opening from 0 to 40 gives 20 at t = 0.5 and stays at 40 for t
    // = 1.05.
    fade_->setOpacity(std::clamp(fadeFrom + ((shown ? 1.0 : 0.0) - fadeFrom) * t, 0.0, 1.0));
    // The spring passes 1 on its way; it has settled only when it ends there.
    if (t != 1.0) return setMaximumHeight(std::max(0, int(std::lround(from + (to - from) * std::min(t, 1.0)))));
    // Settled: a shown row takes the height its width asks for from now on.
    setMaximumHeight(QWIDGETSIZE_MAX);
    if (!mod_.notice()) hide();
  };
  // With the window hidden there is no one to animate for: a running motion is stopped so that it
  // cannot overwrite the result, and the end pose is set directly.
  if (!window()->isVisible()) {
    stopMotion(this, "fade");
    return pose(1);
  }
  animate(this, "fade", 0.0, 1.0, StudioMotion::snappy, [pose](const QVariant& v) { pose(v.toDouble()); });
}

void ChatModNotice::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Appearance a = appearanceOf(this);
  p.fillRect(rect(), Palette::ink.in(a, 0.05));
  p.fillRect(QRectF(0, height() - 1, width(), 1), Palette::track.in(a));
}

}  // namespace pellavo
