#pragma once
// The stage's row of cards: one per camera that is on, then one per scene
// kept on the stage, then a tile leading to the Scenes section. A click or a
// digit 1–9 takes the card's scene (onto the preview in studio mode); each
// card's menu brings it on air, edits, renames, makes a scene from a camera
// or hides the card. Everything it changes lives in the switcher.

#include "studio/stage/StageLayout.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QLineEdit;
class QMenu;
class QScrollArea;
class QShortcut;

namespace pellavo {

class FilmCard;
class FrameStore;
class Switcher;
struct CameraInfo;

class FilmStrip : public QWidget {
  Q_OBJECT
 public:
  FilmStrip(Switcher& sw, double cardWidth = stage::kCardWidth, double inset = stage::kStripInset,
            QWidget* parent = nullptr);
  ~FilmStrip() override;

  // Thumbnail height plus the title row and padding.
  int stripHeight() const;

  // Cards in order (cameras, then scenes).
  const std::vector<FilmCard*>& cards() const { return cards_; }
  std::vector<QUuid> cardIDs() const;
  bool hasDivider() const { return divider_ != nullptr; }
  bool showsEmptyState() const;
  QWidget* allScenesTile() const { return tile_; }

  // Puts the scene on program (preview in studio mode).
  void take(const QUuid& id);
  // The card's context menu; the caller owns it.
  QMenu* menuForCard(int index, QWidget* parent = nullptr);

  // Rename, as the alert does it.
  void startRename(const QUuid& id);
  std::optional<QUuid> renaming() const { return renaming_; }
  QLineEdit* renameField() const { return renameField_; }
  void commitRename();
  void cancelRename();

  void sceneFromCamera(const CameraInfo& camera);
  void showScenes();

  stage::StripMetrics metrics() const;
  void scroll(int direction);
  void scrollTo(double offset);
  bool backArrowShown() const;
  bool forwardArrowShown() const;

  // The UI-snapshot hook: each time the row comes on screen with the
  // directive "stripscroll" holding a number, the row is scrolled to that
  // offset `delay` seconds later. The directives default to the harness's.
  static constexpr double kScrollHookDelay = 2.0;
  void setSnapshotDirectives(QHash<QString, QString> directives, double delay = kScrollHookDelay);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void placeOverlays();
  void updateEdges();
  void noticeRowInView();

  Switcher& sw_;
  double cardWidth_;
  double inset_;
  QScrollArea* scroll_ = nullptr;
  QWidget* row_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* divider_ = nullptr;
  QWidget* tile_ = nullptr;
  QWidget* backFade_ = nullptr;
  QWidget* forwardFade_ = nullptr;
  QWidget* backArrow_ = nullptr;
  QWidget* forwardArrow_ = nullptr;
  std::vector<FilmCard*> cards_;
  std::vector<QUuid> cardScenes_;  // the scene each card takes, in step with cards_
  std::vector<QShortcut*> keys_;
  std::optional<QUuid> renaming_;
  QPointer<QWidget> renameOverlay_;
  QLineEdit* renameField_ = nullptr;
  bool rebuildQueued_ = false;
  QHash<QString, QString> directives_;
  double hookDelay_ = kScrollHookDelay;
  bool rowSeen_ = false;  // the row was on screen at the last look
  // Each edge's arrow and fade: shown or not, and how far they have come in.
  bool backShown_ = false, forwardShown_ = false;
  double backAmount_ = 0, forwardAmount_ = 0;
};

}  // namespace pellavo
