// The one-time set-up of the on-device speech model as it happens: download,
// preparation for this machine, a one-second try, with the buttons that
// start, retry or stop it or fall back to the built-in recogniser.

#include "platform/MediaClock.h"
#include "platform/gfx/Symbols.h"
#include "shorts/panel/ShortsHelpers.h"
#include "shorts/panel/ShortsPanel.h"
#include "shorts/panel/ShortsWhisperTexts.h"
#include "shorts/panel/ShortsWidgets.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/WhisperWave.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::shorts {

namespace {

using Phase = WhisperModel::Phase;

// Indexed by set-up step: download, prepare, try. The second colour also serves the ring of the
// running compile phase.
const QColor kStepColors[3] = {QColor::fromRgbF(0.25f, 0.52f, 1.0f), QColor::fromRgbF(0.58f, 0.36f, 0.98f),
                               QColor::fromRgbF(0.1f, 0.72f, 0.75f)};

// The download bar: a faint track and a gradient fill at least 6 wide.
class DownloadBar final : public QWidget {
 public:
  // The fraction is clamped once here, so painting can multiply it by the width without the fill
  // passing the track's end.
  DownloadBar(double fraction, const QColor& color, const PanelTones& p, QWidget* parent)
      : QWidget(parent), fraction_(clampedFraction(fraction)), color_(color), p_(p) {
    setObjectName(QStringLiteral("downloadBar"));
    setFixedHeight(6);
    setMaximumWidth(380);
    setMinimumWidth(160);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(faintColor(p_));
    p.drawRoundedRect(rect(), 3, 3);
    // Six is the bar's height and twice the corner radius, so even an empty download shows a round
    // dot. At a width of 380, 1 % would be 3.8 and is raised to 6.
    const QRectF fill(0, 0, std::max(6.0, width() * fraction_), 6);
    // The gradient spans the fill and not the track, so the full colour sits at the leading edge
    // whatever the progress.
    QLinearGradient g(fill.topLeft(), fill.topRight());
    QColor from = color_;
    from.setAlphaF(0.75f);
    g.setColorAt(0, from);
    g.setColorAt(1, color_);
    p.setBrush(g);
    p.drawRoundedRect(fill, 3, 3);
  }

 private:
  double fraction_;
  QColor color_;
  PanelTones p_;
};

// Shows the three parts of the compile as rows, judged by `d.step`: rows before it get a check,
// the row at it a spinning ring, later rows a dot. `now` must come from the same clock as the
// times in `d`, because the running durations are plain differences.
QWidget* compilePhases(const WhisperModel::Detail& d, double now, const PanelTones& p, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("compilePhases"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  auto* phases = new QVBoxLayout();
  phases->setSpacing(5);
  // The order is tied to the index: row `i` is compared with `d.step` and looks up its duration
  // under `i` in `d.stepTimes`.
  const QString names[3] = {localized("Ses özellikleri"), localized("Metin çözücü"), localized("Ses kodlayıcı (en uzunu)")};
  const int s = d.step;
  for (int i = 0; i < 3; ++i) {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    if (i < s) {
      auto* check = new SymbolLabel(gfx::symbol("checkmark"), QString(), 10, adaptiveGreen(p.dark()), box);
      check->setFixedWidth(12);
      row->addWidget(check);
    } else if (i == s) {
      auto* ring = new SpinRing(AdaptiveColor{kStepColors[1].rgba(), kStepColors[1].rgba()}, box);
      ring->setFixedSize(10, 10);
      row->addWidget(ring);
      // The ring is 10 wide where the check and the dot are 12; these 2 keep the names in one
      // column.
      row->addSpacing(2);
    } else {
      auto* dot = makeLabel(QStringLiteral("•"), 8, gfx::UiWeight::regular, faintColor(p), box);
      dot->setFixedWidth(12);
      row->addWidget(dot);
    }
    row->addWidget(makeLabel(names[i], 12, i == s ? gfx::UiWeight::semibold : gfx::UiWeight::regular,
                             i > s ? dimColor(p) : inkColor(p), box));
    row->addStretch(1);
    // A recorded duration wins over a running one. A row with neither, such as one not yet
    // started, shows no time.
    if (const auto took = d.stepTimes.find(i); took != d.stepTimes.end())
      row->addWidget(new DigitLabel(formatMinutesSeconds(took->second), 11, gfx::UiWeight::regular, dimColor(p), box));
    else if (i == s)
      row->addWidget(
          new DigitLabel(formatMinutesSeconds(now - d.stepStartedAt), 11, gfx::UiWeight::regular, secondaryColor(p), box));
    phases->addLayout(row);
  }
  col->addLayout(phases);
  const double idle = now - d.lastActive;
  auto* activity = new QHBoxLayout();
  activity->setSpacing(7);
  // The 30 seconds match the limit in compileActivityText, so the dot turns orange together with
  // the text that reports no work. The two must be changed together; at exactly 30 both still show
  // activity.
  QColor dotColor = idle > 30 ? standardOrange(p.dark()) : adaptiveGreen(p.dark());
  if (idle <= 30) dotColor.setAlphaF(0.9f);
  activity->addWidget(makeLabel(QStringLiteral("●"), 7, gfx::UiWeight::regular, dotColor, box));
  auto* text = makeLabel(compileActivityText(d, idle), 11.5, gfx::UiWeight::regular, secondaryColor(p), box, true);
  text->setObjectName(QStringLiteral("activity"));
  activity->addWidget(text, 1);
  col->addLayout(activity);
  if (s == 2)
    col->addWidget(makeLabel(
        localized("En uzun adım: modelin büyük kısmı burada derlenir; bilgisayarın hızına göre birkaç dakika sürer."), 11.5,
        gfx::UiWeight::regular, dimColor(p), box, true));
  return box;
}

// Returns the content under a step's title: the bar with its figures while downloading, the
// compile rows while preparing, and otherwise one line of text. A failed step gets the same dim
// text as a pending one, since the failure itself is told further down the page.
QWidget* stepDetail(int i, WhisperStepMark mark, const WhisperModel& m, double now, const PanelTones& p,
                    QWidget* parent) {
  const WhisperModel::Detail& d = m.detail();
  const bool active = mark == WhisperStepMark::active;
  const bool done = mark == WhisperStepMark::done;
  if (i == 0 && active && m.state().phase == Phase::downloading) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(new DownloadBar(m.state().fraction, kStepColors[0], p, box));
    auto* figures = new DigitLabel(downloadFigures(d), 11.5, gfx::UiWeight::regular, secondaryColor(p), box);
    figures->setObjectName(QStringLiteral("downloadFigures"));
    col->addWidget(figures);
    return box;
  }
  if (i == 1 && active) return compilePhases(d, now, p, parent);
  QString text;
  bool secondary = false;
  if (i == 0) {
    if (done) {
      // A finished step without a recorded duration is shown as 0 seconds.
      text = m.sizeText() + QStringLiteral(" · ") + formatMinutesSeconds(d.downloadTook.value_or(0));
      secondary = true;
    } else {
      text = m.sizeText() + QStringLiteral(", ") + WhisperModel::variant(m.defaults());
    }
  } else if (i == 1) {
    if (done) {
      // The processor named here follows `d.gpu`, the same flag that words the step's title and
      // the status line.
      text = (d.gpu ? localized("grafik işlemci") : localized("işlemci")) + QStringLiteral(" · ") +
             formatMinutesSeconds(d.prepareTook.value_or(0));
      secondary = true;
    } else {
      text = localized("Model bu bilgisayar için derlenir (bir kez; genelde 2–6 dk).");
    }
  } else {
    // Once the try is done the sentence stays the same as before it; the stronger colour is what
    // sets it apart.
    text = active ? localized("Bir saniyelik sesle deneniyor") : localized("Bir saniyelik sesle denenir; geçerse hazır.");
    secondary = done;
  }
  auto* label = makeLabel(text, 12, gfx::UiWeight::regular, secondary ? secondaryColor(p) : dimColor(p), parent, true);
  label->setObjectName(QStringLiteral("stepDetail"));
  return label;
}

}  // namespace

// Builds the page as a snapshot of the model at this moment. The texts, durations and buttons are
// fixed when made and nothing here listens for changes in the model, so new progress appears when
// the page is built again. The buttons act on the model directly.
QWidget* makeWhisperSetup(ShortsPanel& panel, QWidget* parent) {
  const PanelTones& p = panel.palette();
  WhisperModel& m = panel.whisper();
  const WhisperModel::State state = m.state();
  const WhisperModel::Detail& d = m.detail();
  const bool working = whisperWorking(state.phase);
  // One reading serves the whole page, so the total, the step and the compile times agree with
  // each other.
  const double now = MediaClock::now();
  const QColor stateColor = whisperStateColor(state, p.dark());

  const StartPage sheet = makeStartPage(QStringLiteral("whisperSetup"), 500, 22, parent);
  QWidget* page = sheet.page;
  QWidget* body = sheet.body;
  QVBoxLayout* col = sheet.column;

  // `stateColor` was already chosen for the dark or light palette, so both members of the pair get
  // the same value.
  auto* wave = new WhisperWave(AdaptiveColor{stateColor.rgba(), stateColor.rgba()}, working, body);
  wave->setFixedHeight(52);
  col->addWidget(wave);

  auto* heading = new QVBoxLayout();
  heading->setSpacing(6);
  const QString title = working ? localized("Whisper kuruluyor")
                        : state.phase == Phase::failed ? localized("Whisper kurulamadı")
                                                       : localized("Whisper kurulacak");
  auto* titleLabel = makeLabel(title, 22, gfx::UiWeight::semibold, inkColor(p), body);
  titleLabel->setObjectName(QStringLiteral("whisperTitle"));
  heading->addWidget(titleLabel);
  heading->addWidget(makeLabel(localized("Bir kerelik kurulum: model iner, bu bilgisayar için hazırlanır ve denenir. Bitince "
                                         "konuşma Whisper ile yazıya dökülür; o zamana kadar kısa video bulma bekler."),
                               12.5, gfx::UiWeight::regular, secondaryColor(p), body, true));
  col->addLayout(heading);

  auto* statusRow = new QHBoxLayout();
  // Shares its colour with the wave, so the two show the same state.
  auto* status = makeLabel(whisperStatusText(state, d, m.sizeText()), 16, gfx::UiWeight::semibold, stateColor, body);
  status->setObjectName(QStringLiteral("whisperStatus"));
  statusRow->addWidget(status);
  statusRow->addStretch(1);
  // This counts from the start of the whole set-up, while the time beside an active step counts
  // from the start of its phase.
  if (working)
    statusRow->addWidget(new DigitLabel(localized("Geçen %@", formatMinutesSeconds(now - d.startedAt)), 11.5,
                                        gfx::UiWeight::regular, dimColor(p), body),
                         0, Qt::AlignBottom);
  col->addLayout(statusRow);

  auto* steps = new QVBoxLayout();
  // The rows touch each other, and the gap between steps is the bottom margin inside each row's
  // right column. The step mark on the left therefore has the row's full height, gap included.
  steps->setSpacing(0);
  // The order must match the step numbers whisperStepMark understands: 0 download, 1 prepare, 2
  // try.
  const QString stepTitles[3] = {localized("İndir"),
                                 d.gpu ? localized("Bu bilgisayar için hazırla (grafik işlemci)") : localized("Bu bilgisayar için hazırla"),
                                 localized("Dene")};
  for (int i = 0; i < 3; ++i) {
    const WhisperStepMark mark = whisperStepMark(i, state.phase, d);
    auto* row = new QWidget(body);
    row->setObjectName(QStringLiteral("whisperStep%1").arg(i));
    // Together with the numbered object name this lets the row's state be read from outside
    // without looking into its widgets.
    row->setProperty("mark", int(mark));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    // The line is faint until its step is done, then green at half strength.
    QColor line = faintColor(p);
    if (mark == WhisperStepMark::done) {
      line = adaptiveGreen(p.dark());
      line.setAlphaF(0.5f);
    }
    const StepMark::Kind kind = mark == WhisperStepMark::done     ? StepMark::Kind::done
                                : mark == WhisperStepMark::failed ? StepMark::Kind::failed
                                : mark == WhisperStepMark::active ? StepMark::Kind::active
                                                                  : StepMark::Kind::pending;
    // Done and failed have fixed colours; active and pending both get the step's own colour, so
    // there the mark's kind makes the difference.
    const QColor markColor = mark == WhisperStepMark::done     ? adaptiveGreen(p.dark())
                             : mark == WhisperStepMark::failed ? standardOrange(p.dark())
                                                               : kStepColors[i];
    h->addWidget(new StepMark(kind, i == 2, line, markColor, p, row));
    auto* right = new QVBoxLayout();
    right->setSpacing(7);
    // The last step has no step below it to keep away from, so 4 replaces the gap of 22.
    right->setContentsMargins(0, 0, 0, i == 2 ? 4 : 22);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(8);
    const bool active = mark == WhisperStepMark::active;
    titleLine->addWidget(makeLabel(stepTitles[i], 14.5, active ? gfx::UiWeight::semibold : gfx::UiWeight::medium,
                                   active || mark == WhisperStepMark::done ? inkColor(p) : dimColor(p), row));
    titleLine->addStretch(1);
    // An active step exists only in a working phase, so a failed or waiting set-up shows no
    // running time here.
    if (active)
      titleLine->addWidget(new DigitLabel(formatMinutesSeconds(now - d.phaseStartedAt), 11.5, gfx::UiWeight::medium,
                                          secondaryColor(p), row),
                           0, Qt::AlignBottom);
    right->addLayout(titleLine);
    right->addWidget(stepDetail(i, mark, m, now, p, row));
    h->addLayout(right, 1);
    steps->addWidget(row);
  }
  col->addLayout(steps);

  // The note a failure was logged with is the failure's own sentence, shown once below.
  QStringList shownNotes = d.notes;
  // Removes only notes exactly equal to the failure's text, from a copy; the model's own notes
  // stay as they are, and other notes are still listed.
  if (state.phase == Phase::failed) shownNotes.removeAll(state.text);
  if (!shownNotes.isEmpty()) {
    auto* notes = new QVBoxLayout();
    notes->setSpacing(6);
    for (const QString& note : shownNotes)
      notes->addWidget(new SymbolLabel(gfx::symbol("arrow.triangle.2.circlepath"), note, 12, warningTextOrange(p.dark()), body,
                                       true));
    col->addLayout(notes);
  }
  if (state.phase == Phase::failed) {
    auto* failure = makeLabel(state.text, 12.5, gfx::UiWeight::regular, warningTextOrange(p.dark()), body, true);
    failure->setObjectName(QStringLiteral("whisperFailure"));
    col->addWidget(failure);
  }

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(10);
  // While work is under way the choices are to carry on without waiting or to stop; otherwise they
  // are to install or try again, and to go on with the built-in recogniser.
  if (working) {
    auto* keepGoing = new ShortsButton(ShortsButton::Look::bordered, QString(),
                                       localized("Kurulum Sürerken Yerleşik Tanımayla Devam Et"), p, body);
    keepGoing->setObjectName(QStringLiteral("continueWhileInstalling"));
    keepGoing->setMetrics(12.5, gfx::UiWeight::medium, 28, 12, 7);
    // There is no cancel here, unlike in the stop button: the model is switched off for now and
    // asked to be enabled once it is ready. With `m` as the context object the connection ends
    // with the model, so the captured reference is not used after it.
    QObject::connect(keepGoing, &QAbstractButton::clicked, &m, [&m] {
      m.setEnabled(false);
      m.setEnableWhenReady(true);
    });
    auto* stop = new ShortsButton(ShortsButton::Look::borderless, QString(), localized("Durdur"), p, body);
    stop->setObjectName(QStringLiteral("stop"));
    stop->setMetrics(12.5, gfx::UiWeight::medium, 28, 8, 7);
    // Stopping takes both calls: one cancels the work, the other switches the model off. No
    // request to enable it later is made.
    QObject::connect(stop, &QAbstractButton::clicked, &m, [&m] {
      m.cancel();
      m.setEnabled(false);
    });
    buttons->addWidget(keepGoing);
    buttons->addWidget(stop);
  } else {
    // Without an engine a second try fails the same way; after that failure only the way on is offered.
    if (state.phase != Phase::failed || m.engine().available()) {
      // A first install and a retry are the same button with the same action; the size is named
      // only before a first try.
      const QString text = state.phase == Phase::failed ? localized("Yeniden Dene") : localized("Kur (%@)", m.sizeText());
      auto* install = new ShortsButton(ShortsButton::Look::filled, QString(), text, p, body);
      install->setObjectName(QStringLiteral("install"));
      install->setMetrics(13, gfx::UiWeight::semibold, 34, 18, 9);
      install->setColors(p.dark() ? Qt::black : Qt::white,
                         p.dark() ? QColor::fromRgbF(1, 1, 1, 0.94f) : QColor::fromRgbF(0, 0, 0, 0.94f));
      QObject::connect(install, &QAbstractButton::clicked, &m, [&m] { m.prepare(); });
      buttons->addWidget(install);
    }
    // Offered whether the set-up is waiting or has failed, so this row is never without a button,
    // even when the install button is left out.
    auto* fallback = new ShortsButton(ShortsButton::Look::bordered, QString(), localized("Yerleşik Tanımayla Devam Et"), p, body);
    fallback->setObjectName(QStringLiteral("useBuiltIn"));
    fallback->setMetrics(12.5, gfx::UiWeight::medium, 28, 12, 7);
    QObject::connect(fallback, &QAbstractButton::clicked, &m, [&m] { m.setEnabled(false); });
    buttons->addWidget(fallback);
  }
  // The stretch takes the spare width, which keeps the buttons at their own size on the leading
  // side.
  buttons->addStretch(1);
  col->addLayout(buttons);
  return page;
}

}  // namespace pellavo::shorts
