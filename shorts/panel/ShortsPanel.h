#pragma once
// The shorts panel: the large card the editor lays over its window to turn
// the open recording into short vertical clips. It holds the header (topic,
// length, engine, options, find, close), and either the start layout (the
// dark preview column beside the intro, the progress steps, the speech-model
// set-up or the run's failure) or the results layout (the candidate list, the
// preview, the candidate card and the video map). It only observes and
// commands the document's shorts controller. Main thread.

#include "agent/core/AIModels.h"
#include "agent/core/AgentKind.h"
#include "shorts/engine/ShortsCenter.h"
#include "speech/whisper/WhisperModel.h"
#include "studio/widgets/Palette.h"

#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace pellavo {
class EditorPlayer;
}

namespace pellavo::shorts {

class ShortsHeader;

// "pellavo.shorts.previewSeek": the sections move the short preview by a time
// in seconds; the panel seeks. Anything but a double is ignored. Each panel
// owns its own, which its sections reach through it.
class ShortsNotifications final : public QObject {
  Q_OBJECT
 signals:
  void previewSeek(const QVariant& seconds);
};

// What the panel needs beyond its controller; the studio's own when unset, the
// agent members from `agents` (none known without it).
struct ShortsPanelEnvironment {
  WhisperModel* whisper = nullptr;                                     // the studio's speech model; else the panel's own
  std::function<std::vector<ShortEngine>()> engines;                   // the usable engines, in order
  std::function<std::optional<QString>(AgentKind)> agentVersion;       // the installed tool's version
  AIChoiceStore* store = nullptr;                                      // the shorts choices; else the controller's
  std::function<void(const QString& folder)> openFolder;               // a made short's editor window; else the centre's
  // The preview column's content (the next sections' player and controls),
  // and what the panel asks of the preview: pause, load a candidate, seek.
  std::function<QWidget*(ShortsCenter&, QWidget* parent)> previewArea;
  std::function<void()> pausePreview;
  std::function<void(const ShortFinder::Candidate&)> loadPreview;
  std::function<void(EditorEdit::CaptionStyle::Preset)> restylePreview;
  std::function<void(const QImage& cover)> applyCover;  // the selected candidate's cover, once it has one
  std::function<void(double)> seekPreview;
  std::function<bool()> previewLandscape;  // the candidate plays as recorded, without a crop
  // The results layout's candidate list, card and video map.
  std::function<QWidget*(ShortsCenter&, QWidget* parent)> candidateList, candidateCard, videoMap;
  std::function<void(ShortsCenter&)> run;  // ShortsCenter::run when unset
  AgentSetup* agents = nullptr;             // the outside agents found
};

class ShortsPanel final : public QWidget {
  Q_OBJECT
 public:
  using Environment = ShortsPanelEnvironment;

  ShortsPanel(ShortsCenter& center, EditorPlayer* player, PanelTones palette, std::function<void()> close,
              Environment environment = {}, QWidget* parent = nullptr);
  ~ShortsPanel() override;

  ShortsCenter& center() const { return center_; }
  ShortsNotifications& notifications() { return notifications_; }
  const PanelTones& palette() const { return p_; }
  WhisperModel& whisper() const { return *whisper_; }
  const Environment& environment() const { return env_; }

  // What the card shows under its header.
  enum class Content { failed, noResults, intro, whisperSetup, progress, results };
  static Content contentFor(const ShortsState& state, bool hasResults, bool whisperEnabled,
                            WhisperModel::Phase whisper);
  Content content() const;
  bool resultsShown() const;

  // ---- Sizes of the frame.
  static QRectF cardRect(const QSizeF& space);
  static double listWidth(double cardWidth);
  static double detailWidth(double cardWidth);
  static double previewColumnWidth(double cardWidth);
  static double playerHeight(double columnHeight);
  static QSizeF playerSize(double columnWidth, double columnHeight, bool landscape);
  QRectF card() const { return card_; }

  // ---- Actions.
  void find();     // pauses the preview, then starts a run
  void dismiss();  // pauses the preview, then closes
  std::optional<int> selectedIndex() const;
  void select(const QUuid& id);
  void step(int by);
  bool canStep(int by) const;

  // ---- Parts, for tests and snapshots.
  ShortsHeader* header() const { return header_; }
  QWidget* contentWidget() const { return content_.data(); }
  QWidget* previewColumn() const { return previewColumn_; }
  // The one-second tick the running times redraw on.
  QTimer& tick() { return tick_; }
  // The live line the steps showed before this drawing, so that what changed can move.
  const ShortsLive& previousLive() const { return previousLive_; }

 signals:
  void ticked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void controllerChanged();
  void rebuildContent();
  void relayout();
  void pausePreview();
  void loadSelected();
  void animateIn();

  ShortsCenter& center_;
  EditorPlayer* player_;
  PanelTones p_;
  std::function<void()> close_;
  Environment env_;
  std::unique_ptr<WhisperModel> ownWhisper_;  // a panel opened outside the studio (tests)
  WhisperModel* whisper_;
  std::unique_ptr<AIChoiceStore> ownStore_;  // a panel over a controller without choices (tests)
  ShortsNotifications notifications_;
  ShortsHeader* header_ = nullptr;
  QWidget* previewColumn_ = nullptr;
  QWidget* previewHost_ = nullptr;
  QWidget* previous_ = nullptr;
  QWidget* next_ = nullptr;
  QPointer<QWidget> content_;
  QPointer<QWidget> list_, cardSlot_, map_;
  std::optional<Content> builtFor_;
  QTimer tick_;
  QRectF card_;
  double scale_ = 1;  // the card's scale while it comes in
  bool rebuildQueued_ = false;
  ShortsLive previousLive_, shownLive_;
  bool bound_ = false;
  bool closing_ = false;
  // What the reactions compare with.
  std::optional<QUuid> lastSelected_;
  ShortsState lastState_;
  bool lastHasCover_ = false, lastCutSilences_ = true, lastColdOpen_ = true;
  EditorEdit::CaptionStyle::Preset lastPreset_ = EditorEdit::CaptionStyle::Preset::classic;
};

// The sections, each built for the panel's current state.
QWidget* makeIntro(ShortsPanel& panel, QWidget* parent);
QWidget* makeProgressView(ShortsPanel& panel, QWidget* parent);
QWidget* makeWhisperSetup(ShortsPanel& panel, QWidget* parent);
// The small upper-case heading above the panel's lists.
QWidget* makeSectionHeader(const QString& title, const PanelTones& p, QWidget* parent);

}  // namespace pellavo::shorts
