/*
 * Runs the shorts card over the editor: a header, a dark preview column and a body that changes
 * with the state of the search and the speech model. Signals from both models meet in
 * controllerChanged, which updates the preview through the functions in env_ and queues one
 * rebuildContent. That asks contentFor which view is due, records it in builtFor_, swaps the
 * widgets and calls relayout. relayout stores the card's rectangle in card_, which painting and
 * backdrop clicks then read. Stepping and selecting just change the centre and let its signal do
 * the rest, while closing goes through dismiss, which fades out before calling the host.
 */
#include "shorts/panel/ShortsPanel.h"

#include "agent/core/AgentSetup.h"
#include "platform/gfx/Symbols.h"
#include "shorts/panel/ShortsHeader.h"
#include "shorts/panel/ShortsHelpers.h"
#include "shorts/panel/ShortsWhisperTexts.h"
#include "shorts/panel/ShortsWidgets.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo::shorts {

namespace {

// The header's height, shared by relayout and paintEvent; a line one pixel high follows it.
constexpr double kHeader = 60;

// The dark pane the preview sits in, whatever the scheme.
class PreviewColumn final : public QWidget {
 public:
  PreviewColumn(ShortsPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), panel_.palette().dark() ? QColor::fromRgbF(0, 0, 0, 0.35f) : QColor::fromRgbF(0.11f, 0.11f, 0.11f));
    if (!player_.isEmpty()) {
      // The frame of the player: the preview area draws inside it.
      p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));
      p.setBrush(QColor::fromRgbF(1, 1, 1, 0.04f));
      // The half-pixel inset puts the one-pixel pen on whole pixels, so the frame stays sharp.
      p.drawRoundedRect(player_.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
  }

 public:
  // Written by relayout, in this column's own coordinates.
  QRectF player_;

 private:
  ShortsPanel& panel_;
};

// The round previous and next buttons beside the player.
ShortsButton* stepButton(ShortsPanel& panel, int by, QWidget* parent) {
  // The default tones do no harm here, since the colours are set by hand below: the pane is dark
  // in both schemes.
  auto* b = new ShortsButton(ShortsButton::Look::round, by < 0 ? gfx::symbol("chevron.left") : gfx::symbol("chevron.right"),
                             QString(), PanelTones{}, parent);
  b->setMetrics(13, gfx::UiWeight::semibold, 34, 0, 17);
  b->setColors(QColor::fromRgbF(1, 1, 1, 0.9f), QColor::fromRgbF(1, 1, 1, 0.1f));
  b->setToolTip(by < 0 ? localized("Önceki an") : localized("Sonraki an"));
  b->setObjectName(by < 0 ? QStringLiteral("previousCandidate") : QStringLiteral("nextCandidate"));
  QObject::connect(b, &QAbstractButton::clicked, &panel, [&panel, by] { panel.step(by); });
  return b;
}

// An invalid time counts as zero, and so does one that lies ahead of the clock, so a timer never
// shows a negative value. 2500 ms gives 2.5.
double secondsSince(const QDateTime& at) {
  return at.isValid() ? std::max(0.0, double(at.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0) : 0.0;
}

bool hasCover(const ShortsCenter& c) {
  const ShortFinder::Candidate* s = selectedCandidate(c);
  return s && c.thumbs.contains(s->id);
}

}  // namespace

// The initialisers after env_ read env_ and not the parameter, which has been moved from by then.
// Members are initialised in the order the class declares them, so env_ has to stay declared
// before the members that use it. The panel makes its own choice store just when neither the
// environment nor the centre brings one.
ShortsPanel::ShortsPanel(ShortsCenter& center, EditorPlayer* player, PanelTones palette,
                         std::function<void()> close, Environment environment, QWidget* parent)
    : QWidget(parent), center_(center), player_(player), p_(palette), close_(std::move(close)),
      env_(std::move(environment)),
      // Only a panel made without the studio (a lab's) has no speech model handed in: its own reads the settings
      // its centre was made with.
      ownWhisper_(env_.whisper ? nullptr
                               : std::make_unique<WhisperModel>(WhisperModel::studioOptions(center.defaults()))),
      whisper_(env_.whisper ? env_.whisper : ownWhisper_.get()),
      ownStore_(env_.store || center.choices()
                    ? nullptr
                    : std::make_unique<AIChoiceStore>(center.defaults(), AIChoiceStore::shortsKeys())) {
  setObjectName(QStringLiteral("shortsPanel"));
  setAttribute(Qt::WA_StyledBackground, false);
  AgentSetup* agents = env_.agents;
  // From here the functions the panel calls without a test get a default. Others, such as
  // loadPreview or seekPreview, may stay empty and are tested at each call.
  if (!env_.engines)
    env_.engines = [agents] { return availableShortEngines(agents ? agents->installs() : std::vector<AgentInstall>{}); };
  // The environment's store comes first, then the centre's, then the panel's own.
  if (!env_.store) env_.store = center_.choices() ? center_.choices() : ownStore_.get();
  if (!env_.openFolder)
    env_.openFolder = [&center = center_](const QString& folder) {
      if (center.openFolder) center.openFolder(folder);
    };
  if (!env_.run) env_.run = [](ShortsCenter& c) { c.run(); };
  if (!env_.agentVersion)
    env_.agentVersion = [agents](AgentKind kind) -> std::optional<QString> {
      if (!agents) return std::nullopt;
      const auto install = agents->findInstall(kind);
      if (!install || !install->version) return std::nullopt;
      return install->version;
    };

  // Qualified because the panel has a palette() of its own, which returns the tones and hides the
  // widget's.
  QPalette pal = QWidget::palette();
  pal.setColor(QPalette::WindowText, inkColor(p_));
  pal.setColor(QPalette::Text, inkColor(p_));
  setPalette(pal);

  // The header, the column and both step buttons must exist before the rebuildContent at the end,
  // because relayout uses them without a null test.
  header_ = new ShortsHeader(*this, this);
  previewColumn_ = new PreviewColumn(*this, this);
  previewColumn_->setObjectName(QStringLiteral("previewColumn"));
  // Made before the step buttons: relayout spreads this widget over the whole column, and siblings
  // made later stack above earlier ones, so the buttons stay on top.
  if (env_.previewArea) previewHost_ = env_.previewArea(center_, previewColumn_);
  previous_ = stepButton(*this, -1, previewColumn_);
  next_ = stepButton(*this, +1, previewColumn_);

  tick_.setInterval(1000);
  connect(&tick_, &QTimer::timeout, this, [this] {
    emit ticked();
    // Only the running times change each second; the rest follows the models' changes.
    if (builtFor_ == Content::progress && content_) {
      if (auto* timer = content_->findChild<DigitLabel*>(QStringLiteral("stepTimer")))
        timer->setText(formatMinutesSeconds(secondsSince(center_.stepStartedAt)));
      if (auto* total = content_->findChild<DigitLabel*>(QStringLiteral("total")))
        total->setText(localized("Toplam %@", formatMinutesSeconds(secondsSince(center_.startedAt))));
    } else if (builtFor_ == Content::whisperSetup) {
      // The set-up view has no labels updated in place, so it is rebuilt as a whole each second;
      // rebuildContent carries the scroll position over.
      rebuildContent();
    }
  });
  connect(&center_, &ShortsCenter::changed, this, &ShortsPanel::controllerChanged);
  connect(whisper_, &WhisperModel::stateChanged, this, &ShortsPanel::controllerChanged);
  connect(whisper_, &WhisperModel::detailChanged, this, &ShortsPanel::controllerChanged);
  connect(whisper_, &WhisperModel::enabledChanged, this, &ShortsPanel::controllerChanged);
  connect(&notifications_, &ShortsNotifications::previewSeek, this, [this](const QVariant& v) {
    // A value that is not a double is ignored rather than converted, as that could seek to 0.
    if (v.typeId() != QMetaType::Double) return;
    if (env_.seekPreview) env_.seekPreview(v.toDouble());
  });

  // Records the starting values so that the first signal is not taken for a change of everything.
  // The first preview load belongs to showEvent.
  lastSelected_ = center_.selected;
  lastState_ = center_.state;
  lastHasCover_ = hasCover(center_);
  lastCutSilences_ = center_.cutSilences;
  lastColdOpen_ = center_.coldOpen();
  lastPreset_ = center_.captionPreset();
  rebuildContent();
}

ShortsPanel::~ShortsPanel() = default;

// Picks the view from its arguments alone. An idle centre shows the introduction if Whisper is off
// or ready, and the set-up otherwise. A search that is working shows the set-up while an enabled
// model is downloading, preparing or being verified, and the progress view in any other phase. For
// example, working with Whisper off gives progress even if a download is going on.
ShortsPanel::Content ShortsPanel::contentFor(const ShortsState& state, bool hasResults, bool whisperEnabled,
                                             WhisperModel::Phase whisper) {
  using K = ShortsState::Kind;
  using P = WhisperModel::Phase;
  switch (state.kind) {
    case K::failed:
      return Content::failed;
    case K::done:
      return hasResults ? Content::results : Content::noResults;
    case K::idle:
      return !whisperEnabled || whisper == P::ready ? Content::intro : Content::whisperSetup;
    case K::working:
      if (whisperEnabled && (whisper == P::downloading || whisper == P::preparing || whisper == P::verifying))
        return Content::whisperSetup;
      return Content::progress;
  }
  return Content::intro;
}

// Answers for the models as they are now. builtFor_ can lag behind it until the queued rebuild has
// run, so layout and painting go by builtFor_.
ShortsPanel::Content ShortsPanel::content() const {
  return contentFor(center_.state, !center_.results.empty(), whisper_->enabled(), whisper_->state().phase);
}

bool ShortsPanel::resultsShown() const { return content() == Content::results; }

// Centres the card, at most 1240 by 800, and moves it 22 down. In a space of 1000 by 700 it is 960
// by 632 with its top at 34 + 22 = 56, which leaves 12 below. The outer max keeps a tiny window
// from giving negative sizes.
QRectF ShortsPanel::cardRect(const QSizeF& space) {
  const double w = std::max(0.0, std::min(space.width() - 40, 1240.0));
  const double h = std::max(0.0, std::min(space.height() - 44 - 24, 800.0));
  return QRectF((space.width() - w) / 2, (space.height() - h) / 2 + 22, w, h);
}

// The widths follow the card within limits. A card 1240 wide gives a list of 285.2, a detail
// column of 372 and, outside the results, a preview column of 420 instead of 496. At 960 the list
// and detail stop at their minimums, 232 and 304.
double ShortsPanel::listWidth(double c) { return std::clamp(0.23 * c, 232.0, 290.0); }
double ShortsPanel::detailWidth(double c) { return std::clamp(0.3 * c, 304.0, 372.0); }
double ShortsPanel::previewColumnWidth(double c) { return std::min(0.4 * c, 420.0); }
// Leaves 112 of the column's height for the controls and margins, but never goes under 200, even
// in a column shorter than that.
double ShortsPanel::playerHeight(double h) { return std::clamp(h - 112, 200.0, 640.0); }

// A column 739 high gives a player 627 high and, upright, about 353 wide. Landscape stays 120
// narrower than the column: each step button takes 18 + 34 = 52 beside the player, which fits in
// the 60 left on each side.
QSizeF ShortsPanel::playerSize(double w, double h, bool landscape) {
  const double ph = playerHeight(h);
  return {landscape ? std::min(16 * ph / 9, w - 120) : 9 * ph / 16, ph};
}

void ShortsPanel::pausePreview() {
  if (env_.pausePreview) env_.pausePreview();
}

void ShortsPanel::find() {
  pausePreview();
  env_.run(center_);
}

// Closes once: closing_ turns away further clicks on the backdrop while the fade runs. The host's
// close function is called from the frame that reaches zero, not from here.
void ShortsPanel::dismiss() {
  if (closing_) return;
  closing_ = true;
  pausePreview();
  // Fade and shrink back, then hand the close to the editor.
  if (!graphicsEffect()) setGraphicsEffect(new QGraphicsOpacityEffect(this));
  // The frames run after this method has returned, when the panel may be gone, so they hold a
  // guarded pointer.
  QPointer<ShortsPanel> self(this);
  animate(this, "appear", 1.0, 0.0, Motion{Motion::Kind::easeInOut, 0, 0, 0.18}, [self](const QVariant& v) {
    if (!self) return;
    const double t = v.toDouble();
    self->scale_ = 0.98 + 0.02 * t;
    if (auto* fx = qobject_cast<QGraphicsOpacityEffect*>(self->graphicsEffect())) fx->setOpacity(t);
    self->relayout();
    if (t <= 0 && self->close_) {
      // Called through a copy, because closing may delete the panel and with it the close_ member
      // that would still be running.
      auto close = self->close_;
      close();
    }
  });
}

// Starts from the candidate selectedCandidate resolves, not from the stored id, so stepping sets
// out from the same one loadSelected plays. Empty if there is none.
std::optional<int> ShortsPanel::selectedIndex() const {
  const ShortFinder::Candidate* s = selectedCandidate(center_);
  if (!s) return std::nullopt;
  for (size_t i = 0; i < center_.results.size(); ++i)
    if (center_.results[i].id == s->id) return int(i);
  return std::nullopt;
}

// Does not touch the preview itself: the signal reaches controllerChanged, which sees the new id
// and loads it.
void ShortsPanel::select(const QUuid& id) {
  center_.selected = id;
  emit center_.changed();
}

// The ends do not wrap. With three results and the last one selected, 2 + 1 < 3 fails and the next
// button is disabled.
bool ShortsPanel::canStep(int by) const {
  const auto i = selectedIndex();
  return i && *i + by >= 0 && *i + by < int(center_.results.size());
}

void ShortsPanel::step(int by) {
  if (!canStep(by)) return;
  // canStep has already shown that there is an index and that the sum is in range, which both the
  // dereference and the cast to size_t rely on.
  select(center_.results[size_t(*selectedIndex() + by)].id);
}

void ShortsPanel::loadSelected() {
  if (const ShortFinder::Candidate* s = selectedCandidate(center_); s && env_.loadPreview) env_.loadPreview(*s);
}

// The signals do not say what changed, so each value is compared with the one last seen and the
// preview is called just for a difference. The view itself is rebuilt later, once for a whole
// burst of signals.
void ShortsPanel::controllerChanged() {
  // The reactions keep the preview in step with the controller.
  if (center_.selected != lastSelected_) {
    lastSelected_ = center_.selected;
    loadSelected();
  }
  if (!(center_.state == lastState_)) {
    lastState_ = center_.state;
    // A finished search may bring new results, so the preview is loaded even if the selected id is
    // the same as before.
    if (center_.state.kind == ShortsState::Kind::done) loadSelected();
  }
  if (const bool cover = hasCover(center_); cover != lastHasCover_) {
    lastHasCover_ = cover;
    // Acts when the selected candidate goes from having no cover to having one. A true cover also
    // means that selectedCandidate is not null here.
    if (cover && env_.applyCover) env_.applyCover(center_.thumbs.value(selectedCandidate(center_)->id));
  }
  // Either switch needs the preview loaded again, while a new caption preset below just restyles
  // what is already there.
  if (center_.cutSilences != lastCutSilences_ || center_.coldOpen() != lastColdOpen_) {
    lastCutSilences_ = center_.cutSilences;
    lastColdOpen_ = center_.coldOpen();
    loadSelected();
  }
  if (center_.captionPreset() != lastPreset_) {
    lastPreset_ = center_.captionPreset();
    if (env_.restylePreview) env_.restylePreview(lastPreset_);
  }
  header_->refresh();
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  // Waiting for the event loop merges several signals into one rebuild, and keeps a view from
  // being replaced in the middle of its own button's handler. The flag is cleared first, so a
  // change made during the rebuild can queue another.
  QTimer::singleShot(0, this, [this] {
    rebuildQueued_ = false;
    rebuildContent();
  });
}

// Replaces the state's view with a new one, shows or hides the results widgets, sets the timer and
// lays everything out. It also runs when the kind of view is unchanged, as the values inside may
// have moved on.
void ShortsPanel::rebuildContent() {
  const Content now = content();
  const std::optional<Content> before = builtFor_;
  // True for the first build and for a move into or out of the results; a move from intro to
  // progress, say, does not count and is not faded.
  const bool layoutChanged = !builtFor_ || ((*builtFor_ == Content::results) != (now == Content::results));
  // A set-up view redrawn for its timers keeps where it was scrolled to.
  std::optional<int> scrolled;
  if (auto* old = qobject_cast<QScrollArea*>(content_.data()); old && builtFor_ == now)
    scrolled = old->verticalScrollBar()->value();
  builtFor_ = now;
  // Deletion is put off until control returns to the event loop, as code of the old view may still
  // be on the stack. Clearing the pointer keeps the rest of this method away from it.
  if (content_) content_->deleteLater();
  content_.clear();
  QWidget* inner = nullptr;
  switch (now) {
    case Content::failed: {
      auto* box = new QWidget(this);
      auto* col = new QVBoxLayout(box);
      col->setContentsMargins(24, 24, 24, 24);
      auto* message = new SymbolLabel(gfx::symbol("exclamationmark.triangle.fill"), center_.state.text, 12.5,
                                      warningTextOrange(p_.dark()), box, true);
      message->setObjectName(QStringLiteral("failure"));
      col->addWidget(message);
      if (center_.state.needsSpeechModel) {
        // The download starts the search again; the run waits for the model.
        auto* get = new ShortsButton(ShortsButton::Look::filled, QString(),
                                     localized("Konuşma modelini indir (%@)", whisper_->sizeText()), p_, box);
        get->setObjectName(QStringLiteral("getSpeechModel"));
        // As the speech model's own set-up draws its download.
        get->setMetrics(13, gfx::UiWeight::semibold, 34, 18, 9);
        get->setColors(p_.dark() ? Qt::black : Qt::white,
                       p_.dark() ? QColor::fromRgbF(1, 1, 1, 0.94f) : QColor::fromRgbF(0, 0, 0, 0.94f));
        // The model is enabled and its preparation begun before the search starts, so contentFor
        // can show the set-up for a working search instead of the progress view.
        connect(get, &QAbstractButton::clicked, this, [this] {
          whisper_->setEnabled(true);
          whisper_->prepare();
          find();
        });
        col->addSpacing(10);
        col->addWidget(get, 0, Qt::AlignLeft);
      } else {
        // Any other failure offers the run again, as the speech model's failed set-up does.
        auto* again = new ShortsButton(ShortsButton::Look::bordered, gfx::symbol("arrow.clockwise"),
                                       localized("Yeniden Dene"), p_, box);
        again->setObjectName(QStringLiteral("tryAgain"));
        connect(again, &QAbstractButton::clicked, this, &ShortsPanel::find);
        col->addSpacing(10);
        col->addWidget(again, 0, Qt::AlignLeft);
      }
      col->addStretch(1);
      inner = box;
      break;
    }
    case Content::noResults: {
      auto* box = new QWidget(this);
      auto* col = new QVBoxLayout(box);
      col->setContentsMargins(24, 24, 24, 24);
      auto* text = makeLabel(localized("Öne çıkan bir an bulunamadı. Uzunluğu değiştirip yeniden dene."), 12.5,
                             gfx::UiWeight::regular, secondaryColor(p_), box, true);
      text->setObjectName(QStringLiteral("noResults"));
      col->addWidget(text);
      // Why the device chose: the agent's failure must not hide behind an empty list.
      if (center_.note) {
        auto* why = new SymbolLabel(gfx::symbol("info.circle"), *center_.note, 11, warningTextOrange(p_.dark()), box, true);
        why->setObjectName(QStringLiteral("note"));
        col->addSpacing(8);
        col->addWidget(why);
      }
      col->addStretch(1);
      inner = box;
      break;
    }
    case Content::intro:
    case Content::whisperSetup: {
      auto* scroll = new QScrollArea(this);
      scroll->setFrameShape(QFrame::NoFrame);
      scroll->setWidgetResizable(true);
      scroll->viewport()->setAutoFillBackground(false);
      scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      scroll->setWidget(now == Content::intro ? makeIntro(*this, scroll) : makeWhisperSetup(*this, scroll));
      scroll->widget()->setAutoFillBackground(false);
      if (scrolled) {
        QPointer<QScrollArea> guard(scroll);
        // A new scroll bar has no range until its content is laid out, and a value set now would
        // be cut to that empty range. The timer waits for the layout; the guard covers a view
        // replaced in the meantime.
        QTimer::singleShot(0, scroll, [guard, value = *scrolled] {
          if (guard) guard->verticalScrollBar()->setValue(value);
        });
      }
      inner = scroll;
      break;
    }
    case Content::progress:
      // Moves the last shown figures to previousLive_ before taking the new ones. Coming from any
      // other view, the previous figures start empty, so nothing is carried over from an earlier
      // search. Both must be set before makeProgressView is given the panel.
      previousLive_ = before == Content::progress ? shownLive_ : ShortsLive{};
      shownLive_ = center_.live;
      inner = makeProgressView(*this, this);
      break;
    case Content::results: {
      inner = new QWidget(this);
      inner->setObjectName(QStringLiteral("resultsLayout"));
      break;
    }
  }
  if (now == Content::results) {
    // These three are made at the first results and afterwards just hidden and shown, unlike the
    // other views, so they keep their own state. A missing factory gives a plain widget, which
    // lets the layout go on without special cases.
    if (!list_) list_ = env_.candidateList ? env_.candidateList(center_, this) : new QWidget(this);
    if (!cardSlot_) cardSlot_ = env_.candidateCard ? env_.candidateCard(center_, this) : new QWidget(this);
    if (!map_) map_ = env_.videoMap ? env_.videoMap(center_, this) : new QWidget(this);
    list_->setObjectName(QStringLiteral("candidateList"));
    cardSlot_->setObjectName(QStringLiteral("candidateCard"));
    map_->setObjectName(QStringLiteral("videoMap"));
    for (QWidget* w : {list_.data(), cardSlot_.data(), map_.data()}) w->show();
  } else {
    for (QWidget* w : {list_.data(), cardSlot_.data(), map_.data()})
      if (w) w->hide();
  }
  if (inner->objectName().isEmpty()) inner->setObjectName(QStringLiteral("stateContent"));
  content_ = inner;
  content_->show();
  const bool running = (now == Content::progress) ||
                       (now == Content::whisperSetup && whisperWorking(whisper_->state().phase));
  // Starting a running timer would begin its second anew, and rebuilds that come faster than that
  // would hold the tick back for good.
  if (running && !tick_.isActive()) tick_.start();
  if (!running) tick_.stop();
  relayout();
  if (layoutChanged && isVisible() && !StudioMotion::instant()) {
    // The switch between the start and results layouts fades the card's content in.
    auto* fx = new QGraphicsOpacityEffect(content_);
    content_->setGraphicsEffect(fx);
    QPointer<QGraphicsOpacityEffect> guard(fx);
    QPointer<QWidget> shown(content_);
    animate(content_, "switch", 0.0, 1.0, Motion{Motion::Kind::easeInOut, 0, 0, 0.25}, [guard, shown](const QVariant& v) {
      // A further rebuild can delete the content during the fade, and its effect with it.
      if (!guard || !shown) return;
      guard->setOpacity(v.toDouble());
      if (v.toDouble() >= 1) shown->setGraphicsEffect(nullptr);  // drawn plainly once it is in
    });
  }
}

// Places each child from the panel's size, scale_ and builtFor_. It runs on a resize, after each
// rebuild and on each frame of the opening and closing animations.
void ShortsPanel::relayout() {
  const QRectF base = cardRect(size());
  const QPointF c = base.center();
  // Scales about the centre: a card of 1240 by 800 at 0.98 becomes 1215.2 by 784 and keeps its
  // middle.
  card_ = QRectF(c.x() - base.width() * scale_ / 2, c.y() - base.height() * scale_ / 2, base.width() * scale_,
                 base.height() * scale_);
  const QRectF r = card_;
  const double C = r.width();
  header_->setGeometry(QRectF(r.left(), r.top(), C, kHeader).toRect());
  const double top = r.top() + kHeader + 1;
  const double bodyH = std::max(0.0, r.bottom() - top);
  auto* column = static_cast<PreviewColumn*>(previewColumn_);
  const bool results = builtFor_ == Content::results;
  QRectF previewRect;
  if (!results) {
    const double pw = previewColumnWidth(C);
    previewRect = QRectF(r.left(), top, pw, bodyH);
    if (content_) content_->setGeometry(QRectF(r.left() + pw + 1, top, std::max(0.0, C - pw - 1), bodyH).toRect());
  } else {
    // For a card of 1240 by 800 the body is 739 high: the map takes 120 and the row above it 618,
    // with one pixel for the line between. The preview gets 1240 - 285.2 - 372 - 2 = 580.8 of the
    // width.
    const double L = listWidth(C), D = detailWidth(C), mapH = std::min(120.0, bodyH / 3);
    const double rowH = std::max(0.0, bodyH - mapH - 1);
    if (list_) list_->setGeometry(QRectF(r.left(), top, L, rowH).toRect());
    previewRect = QRectF(r.left() + L + 1, top, std::max(0.0, C - L - D - 2), rowH);
    if (cardSlot_) cardSlot_->setGeometry(QRectF(r.right() - D, top, D, rowH).toRect());
    // Begins 12 under the dividing line and is 22 less than its band, which leaves 10 free below
    // it.
    if (map_) map_->setGeometry(QRectF(r.left() + 18, top + rowH + 1 + 12, C - 36, std::max(0.0, mapH - 22)).toRect());
    if (content_) content_->setGeometry(QRect());
  }
  previewColumn_->setGeometry(previewRect.toRect());
  // The player sits centred; the controls row under it takes 14 + 34.
  // Landscape only for a candidate the preview plays as recorded (no vertical crop).
  const bool landscape = results && env_.previewLandscape && env_.previewLandscape();
  const QSizeF player = playerSize(previewRect.width(), previewRect.height(), landscape);
  const double blockH = player.height() + 14 + 34;
  // Centres player and controls as one block. In a body 739 high, 627 + 48 = 675 leaves 32 above;
  // a block taller than the column starts at the top.
  const double py = std::max(0.0, (previewRect.height() - blockH) / 2);
  column->player_ = QRectF((previewRect.width() - player.width()) / 2, py, player.width(), player.height());
  if (previewHost_) previewHost_->setGeometry(QRectF(0, 0, previewRect.width(), previewRect.height()).toRect());
  previous_->setVisible(results);
  next_->setVisible(results);
  // Each change of selection ends in a rebuild and so comes through here, which keeps the buttons
  // right at both ends of the list.
  previous_->setEnabled(canStep(-1));
  next_->setEnabled(canStep(+1));
  previous_->move(int(column->player_.left() - 18 - 34), int(column->player_.center().y() - 17));
  next_->move(int(column->player_.right() + 18), int(column->player_.center().y() - 17));
  previous_->resize(34, 34);
  next_->resize(34, 34);
  update();
}

void ShortsPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The backdrop darkens with the animation: scale 0.98 gives no dimming, 0.99 half of 0.45, and 1
  // all of it.
  p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.45f * float(scale_ >= 1 ? 1 : (scale_ - 0.98) / 0.02)));
  QPainterPath shape;
  shape.addRoundedRect(card_, 16, 16);
  p.fillPath(shape, p_.sidePanel());
  p.save();
  p.setClipPath(shape);
  const QColor line = faintColor(p_);
  p.fillRect(QRectF(card_.left(), card_.top() + kHeader, card_.width(), 1), line);
  // Works out the columns and the map band again by the same formulas as relayout. The two must be
  // changed together, or the lines no longer fall into the one-pixel gaps left between the
  // widgets.
  if (builtFor_ == Content::results) {
    const double L = listWidth(card_.width()), D = detailWidth(card_.width());
    const double mapH = std::min(120.0, (card_.height() - kHeader - 1) / 3);
    const double rowBottom = card_.bottom() - mapH - 1;
    p.fillRect(QRectF(card_.left() + L, card_.top() + kHeader + 1, 1, rowBottom - card_.top() - kHeader - 1), line);
    p.fillRect(QRectF(card_.right() - D - 1, card_.top() + kHeader + 1, 1, rowBottom - card_.top() - kHeader - 1), line);
    p.fillRect(QRectF(card_.left(), rowBottom, card_.width(), 1), line);
  } else {
    const double pw = previewColumnWidth(card_.width());
    p.fillRect(QRectF(card_.left() + pw, card_.top() + kHeader + 1, 1, card_.height() - kHeader - 1), line);
  }
  p.restore();
  // Drawn after the clip is lifted, since the clip would cut into the border's smoothed outer
  // edge.
  p.setPen(QPen(line, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(card_.adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
}

void ShortsPanel::resizeEvent(QResizeEvent*) { relayout(); }

void ShortsPanel::mousePressEvent(QMouseEvent* e) {
  // A click on the backdrop (outside the card) closes the panel.
  if (!card_.contains(e->position())) dismiss();
}

// Fades and grows the panel in from a scale of 0.98. The effect is removed at the end so that the
// panel is painted directly again, which is why dismiss may have to create a new one.
void ShortsPanel::animateIn() {
  auto* fx = new QGraphicsOpacityEffect(this);
  setGraphicsEffect(fx);
  QPointer<ShortsPanel> self(this);
  animate(this, "appear", 0.0, 1.0, Motion{Motion::Kind::easeInOut, 0, 0, 0.2}, [self](const QVariant& v) {
    if (!self) return;
    const double t = v.toDouble();
    self->scale_ = 0.98 + 0.02 * t;
    if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(self->graphicsEffect())) e->setOpacity(t);
    if (t >= 1) self->setGraphicsEffect(nullptr);
    self->relayout();
  });
}

// Binding, the first preview load and the opening animation belong to the first showing; showing
// the panel again after a hide repeats none of them.
void ShortsPanel::showEvent(QShowEvent*) {
  if (!bound_) {
    bound_ = true;
    center_.bind();
    loadSelected();
    if (!StudioMotion::instant()) animateIn();
  }
}

// Catches the ways of hiding that do not pass through dismiss, so that the preview does not play
// on unseen.
void ShortsPanel::hideEvent(QHideEvent*) { pausePreview(); }

}  // namespace pellavo::shorts
