// The three steps of a working run as a timeline: a mark per step joined by a
// line, the titles, the running step's timer, the reading step's model and
// effort, each finished step's note and the running step's live block, with
// the total time under them.

#include "platform/gfx/Symbols.h"
#include "shorts/panel/ShortsHelpers.h"
#include "shorts/panel/ShortsPanel.h"
#include "shorts/panel/ShortsWidgets.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::shorts {

namespace {

// The view is a snapshot: makeProgressView reads the controller once and builds the whole widget
// tree from it, and only the stop button is connected to anything. Each of the three rows takes
// its look from comparing its index with the controller's phase, and the current row also gets a
// timer and the live block. Movement across rebuilds comes from the panel's previous live line: a
// text that differs from it fades in, and the bar grows from its old fraction. Times are measured
// from the controller's start stamps, and a missing or future stamp counts as zero.
double progressSecondsSince(const QDateTime& at) {
  return at.isValid() ? std::max(0.0, double(at.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0) : 0.0;
}

// NaN, infinity and negative values all become 0, and anything above 1 becomes 1. Infinity is
// therefore an empty bar and not a full one.
double clampFraction(double f) { return std::isfinite(f) && f >= 0 ? std::min(f, 1.0) : 0.0; }

// The thin bar of the live block: a track and a fill at least 4 wide; the
// fill grows from where the last drawing left it.
class ProgressBar final : public QWidget {
 public:
  // Both ends are clamped before they are compared, so going from 1.0 to 1.2 starts no animation.
  // Without an earlier fraction the bar stands at its value at once. The "fraction" property holds
  // the target, not the width shown midway.
  ProgressBar(double fraction, std::optional<double> from, const PanelTones& p, QWidget* parent)
      : QWidget(parent), fraction_(clampFraction(fraction)), p_(p) {
    setObjectName(QStringLiteral("progressBar"));
    setFixedHeight(4);
    setMaximumWidth(360);
    setMinimumWidth(120);
    setProperty("fraction", fraction_);
    if (from && clampFraction(*from) != fraction_) {
      // Set before the animation's first step, so that a paint in between shows the old width and
      // doesn't flash an empty bar.
      shown_ = clampFraction(*from);
      animate(this, "fill", shown_, fraction_, Motion{Motion::Kind::easeOut, 0, 0, 0.3}, [this](const QVariant& v) {
        shown_ = v.toDouble();
        update();
      });
    } else {
      shown_ = fraction_;
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(faintColor(p_));
    p.drawRoundedRect(rect(), 2, 2);
    p.setBrush(shade(p_, 0.85, 0.85));
    // The minimum equals the bar's height, so a tiny fraction still shows as a round dot: 0.01 of
    // 200 would be 2 wide and is drawn as 4. A fraction of zero shows the dot too.
    p.drawRoundedRect(QRectF(0, 0, std::max(4.0, width() * shown_), 4), 2, 2);
  }

 private:
  double fraction_, shown_ = 0;
  PanelTones p_;
};

// A text that replaced another fades in over `seconds`.
void fadeIn(QWidget* w, double seconds) {
  // With instant motion no effect is installed, and the text is simply opaque from the start.
  if (StudioMotion::instant()) return;
  auto* fx = new QGraphicsOpacityEffect(w);
  w->setGraphicsEffect(fx);
  // The widget owns the effect and deletes it when it is removed or replaced, so the animation
  // must check both pointers before each step.
  QPointer<QGraphicsOpacityEffect> guard(fx);
  QPointer<QWidget> shown(w);
  animate(w, "fade", 0.0, 1.0, Motion{Motion::Kind::easeInOut, 0, 0, seconds}, [guard, shown](const QVariant& v) {
    if (!guard || !shown) return;
    guard->setOpacity(v.toDouble());
    // The effect is dropped at full opacity, so the label goes back to being painted directly.
    // This deletes the effect, and any later step stops at the guard above.
    if (v.toDouble() >= 1) shown->setGraphicsEffect(nullptr);
  });
}

// Each part is added only when its text or fraction is there, so the block can be empty. `before`
// only decides what moves; the content comes from the controller's current live line.
QWidget* liveBlock(const ShortsCenter& c, const ShortsLive& before, const PanelTones& p, QWidget* parent) {
  auto* block = new QWidget(parent);
  block->setObjectName(QStringLiteral("liveBlock"));
  auto* col = new QVBoxLayout(block);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  const ShortsLive& live = c.live;
  if (!live.sub.isEmpty()) {
    auto* sub = makeLabel(live.sub, 12.5, gfx::UiWeight::regular, secondaryColor(p), block, true);
    sub->setObjectName(QStringLiteral("liveSub"));
    if (live.sub != before.sub) fadeIn(sub, 0.2);
    col->addWidget(sub);
  }
  // The fraction decides the form: without one the detail is a plain label of its own, and with
  // one it sits close under the bar in a digit label.
  if (!live.fraction) {
    if (!live.detail.isEmpty()) {
      auto* detail = makeLabel(live.detail, 11.5, gfx::UiWeight::regular, dimColor(p), block);
      detail->setObjectName(QStringLiteral("liveDetail"));
      col->addWidget(detail);
    }
  } else {
    auto* measured = new QVBoxLayout();
    measured->setSpacing(5);
    // When the last drawing had no fraction, `before.fraction` is empty and the bar appears at its
    // value without growing.
    measured->addWidget(new ProgressBar(*live.fraction, before.fraction, p, block));
    if (!live.detail.isEmpty()) {
      auto* detail = new DigitLabel(live.detail, 11, gfx::UiWeight::regular, dimColor(p), block);
      detail->setObjectName(QStringLiteral("liveDetail"));
      measured->addWidget(detail);
    }
    col->addLayout(measured);
  }
  if (!live.heard.isEmpty()) {
    // The leading dots are added in phase 0 only; in the later phases the same text stands between
    // plain quotation marks.
    const QString quote = (c.phase == 0 ? QStringLiteral("“…") : QStringLiteral("“")) + live.heard + QStringLiteral("”");
    auto* heard = makeLabel(quote, 13, gfx::UiWeight::regular, shade(p, 0.96, 0.9, 0.78), block, true);
    heard->setObjectName(QStringLiteral("liveHeard"));
    if (live.heard != before.heard) fadeIn(heard, 0.25);
    heard->setMaximumWidth(400);
    // At most two lines.
    heard->setMaximumHeight(QFontMetrics(heard->font()).lineSpacing() * 2 + 2);
    col->addWidget(heard);
  }
  return block;
}

QWidget* stepRow(const ShortsCenter& c, const AIChoiceStore* choices, const ShortsLive& before, const PanelTones& p,
                 int i, const QString& title, QWidget* parent) {
  // In phase 1, step 0 is done, step 1 is current and step 2 is pending. A phase of 3 makes all
  // rows done and none current, so no timer or live block is built. `last` is tied to exactly
  // three steps and must change along with the title arrays in makeProgressView.
  const bool done = i < c.phase, current = i == c.phase, last = i == 2;
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("step%1").arg(i));
  row->setProperty("done", done);
  row->setProperty("current", current);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(16);
  const QColor line = done ? [&] {
    QColor g = adaptiveGreen(p.dark());
    g.setAlphaF(0.5f);
    return g;
  }()
                           : faintColor(p);
  const StepMark::Kind kind = done ? StepMark::Kind::done : current ? StepMark::Kind::active : StepMark::Kind::pending;
  auto* mark = new StepMark(kind, last, line, done ? adaptiveGreen(p.dark()) : inkColor(p), p, row);
  mark->setObjectName(QStringLiteral("mark"));
  h->addWidget(mark);
  auto* col = new QVBoxLayout();
  col->setSpacing(7);
  // The space between steps is inside the row because the list itself has no spacing. The rows
  // then touch, and the mark's column can run from one to the next.
  col->setContentsMargins(0, 0, 0, last ? 8 : 26);
  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(8);
  auto* titleLabel = makeLabel(title, 14.5, current ? gfx::UiWeight::semibold : gfx::UiWeight::medium,
                               done || current ? inkColor(p) : dimColor(p), row);
  titleLabel->setObjectName(QStringLiteral("title"));
  titleRow->addWidget(titleLabel);
  titleRow->addStretch(1);
  if (current) {
    auto* timer = new DigitLabel(formatMinutesSeconds(progressSecondsSince(c.stepStartedAt)), 11.5, gfx::UiWeight::medium,
                                 secondaryColor(p), row);
    timer->setObjectName(QStringLiteral("stepTimer"));
    titleRow->addWidget(timer, 0, Qt::AlignBottom);
  }
  col->addLayout(titleRow);
  const ShortEngine engine = c.activeEngine();
  // The model line belongs to the middle step and is shown while that step is pending or running.
  // The device engine has no model or effort to name, and once the step is done its note takes
  // this place.
  if (i == 1 && !done && engine != ShortEngine::device) {
    // With the device engine ruled out, whatever isn't claude is labelled as codex, so a further
    // engine would need its own case here.
    const AgentKind agent = engine == ShortEngine::claude ? AgentKind::claude : AgentKind::codex;
    const AIModels::Choice choice = shortsAIChoice(choices, engine);
    auto* engineLine = makeLabel(AIModels::choiceLabel(agent, choice.model, choice.effort, localized("otomatik efor"), c.defaults()),
                                 11.5, gfx::UiWeight::regular, dimColor(p), row);
    engineLine->setObjectName(QStringLiteral("engineLine"));
    col->addWidget(engineLine);
  }
  if (done) {
    // Notes are keyed by step index, and a finished step without one just shows its title.
    if (const auto note = c.stepNotes.find(i); note != c.stepNotes.end()) {
      auto* noteLabel = makeLabel(note->second, 12, gfx::UiWeight::regular, secondaryColor(p), row, true);
      noteLabel->setObjectName(QStringLiteral("note"));
      col->addWidget(noteLabel);
    }
  }
  if (current) col->addWidget(liveBlock(c, before, p, row));
  h->addLayout(col, 1);
  return row;
}

}  // namespace

// The engine is read once for the titles, so the running and finished wording name the same one.
// The page belongs to `parent`, and everything inside it goes with the page.
QWidget* makeProgressView(ShortsPanel& panel, QWidget* parent) {
  const ShortsCenter& c = panel.center();
  const PanelTones& p = panel.palette();
  const ShortEngine engine = c.activeEngine();
  const QString name = shortsEngineName(engine);
  // The index is the step's number, so the order here must match the phases and the checks on 1
  // and 2 in stepRow.
  const QString running[3] = {
      localized("Konuşma yazıya dökülüyor"),
      engine == ShortEngine::device ? localized("Adaylar puanlanıyor") : localized("%@ metni okuyor", name),
      localized("Kapaklar hazırlanıyor"),
  };
  const QString finished[3] = {
      localized("Konuşma yazıya döküldü"),
      engine == ShortEngine::device ? localized("Adaylar puanlandı") : localized("%@ metni okudu", name),
      localized("Kapaklar hazır"),
  };
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("progressView"));
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(32, 32, 32, 32);
  outer->addStretch(1);
  auto* list = new QWidget(page);
  list->setMaximumWidth(480);
  list->setMinimumWidth(std::min(480, 360));
  auto* col = new QVBoxLayout(list);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  // A title changes from its running to its finished wording as soon as the phase has passed its
  // index; a pending step already shows the running wording in a dimmer colour.
  for (int i = 0; i < 3; ++i)
    col->addWidget(stepRow(c, panel.environment().store, panel.previousLive(), p, i,
                           i < c.phase ? finished[i] : running[i], list));
  col->addSpacing(4);
  // Counted from the start of the run, while the row's timer counts from the start of its step, so
  // this one doesn't begin again when the phase moves on.
  auto* total = new DigitLabel(localized("Toplam %@", formatMinutesSeconds(progressSecondsSince(c.startedAt))), 11.5,
                               gfx::UiWeight::regular, dimColor(p), list);
  total->setObjectName(QStringLiteral("total"));
  auto* totalRow = new QHBoxLayout();
  totalRow->setContentsMargins(36, 0, 0, 0);
  totalRow->addWidget(total);
  totalRow->addStretch(1);
  // A find with an agent may run for many minutes; the user can end it here.
  ShortsCenter& center = panel.center();
  auto* stop = new ShortsButton(ShortsButton::Look::bordered, QString(), localized("Aramayı Durdur"), p, list);
  stop->setObjectName(QStringLiteral("stopFind"));
  stop->setMetrics(12, gfx::UiWeight::medium, 26, 10, 7);
  // The controller is the connection's context, so the captured reference can't be used after the
  // controller is destroyed.
  QObject::connect(stop, &QAbstractButton::clicked, &center, [&center] { center.cancel(); });
  totalRow->addWidget(stop);
  col->addLayout(totalRow);
  auto* centre = new QHBoxLayout();
  centre->addStretch(1);
  // The list gets ten parts of the width to one on each side until its maximum stops it: of 540 it
  // takes about 450, of 600 it takes 480 and the margins share the rest.
  centre->addWidget(list, 10);
  centre->addStretch(1);
  outer->addLayout(centre);
  outer->addStretch(1);
  return page;
}

}  // namespace pellavo::shorts
