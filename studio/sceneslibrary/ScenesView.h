#pragma once
// The scenes library: every scene as a card, in the group on the stage strip
// ("ÖNİZLEME'DE") and the others ("DİĞER SAHNELER"), with search, the
// new-scene gallery, rename and delete overlays, and reordering by drag. The
// screen keeps no scene data: it reads the Switcher and changes scenes only
// through it.

#include "engine/model/StudioScene.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMimeData;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace pellavo {

class HeaderButton;
class SceneLibraryCard;
class SceneTemplateSource;
class SearchField;
class Switcher;
class TemplateGallery;

class ScenesView : public QWidget {
  Q_OBJECT

 public:
  // `templates` is where the gallery finds kit layouts; none: only the blank scene.
  explicit ScenesView(Switcher& sw, SceneTemplateSource* templates = nullptr, QWidget* parent = nullptr);
  ~ScenesView() override;

  // What a group shows (for tests and snapshots).
  struct Group {
    QString title;
    int count = 0;
    QString hint;  // empty: none
    bool hairlineAbove = false;
    QString emptyText;  // shown instead of cards
    std::vector<QUuid> cards;
  };
  enum class Body { empty, noResult, groups };

  QString query() const;
  void setQuery(const QString& query);
  QString subtitle() const;
  Body body() const { return body_; }
  std::vector<Group> groups() const { return groups_; }
  QString noResultTitle() const;
  bool searchShown() const;
  SearchField* searchField() const { return search_; }
  SceneLibraryCard* card(const QUuid& id) const;
  std::optional<QUuid> dragging() const { return dragging_; }
  // The data of the drag in progress (what the system drag carries); none without one.
  std::unique_ptr<QMimeData> dragData() const;
  // Clears the search from the no-result state.
  void clearSearch();

  // Rename overlay.
  void requestRename(const QUuid& id);
  bool renameOpen() const;
  QLineEdit* nameField() const;
  void saveRename();
  void cancelRename();
  // Delete overlay.
  void requestDelete(const StudioScene& scene);
  bool deleteOpen() const;
  QString deleteTitle() const;
  QString deleteMessage() const;
  void confirmDelete();
  void cancelDelete();
  // The new-scene gallery.
  void openGallery();
  TemplateGallery* gallery() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  void buildGroups(const std::vector<StudioScene>& strip, const std::vector<StudioScene>& other, bool searching);
  SceneLibraryCard* cardFor(const StudioScene& scene, bool searching);
  void beginDrag(const QUuid& id);
  void runDrag();
  void endDrag();
  void showDimming();
  QWidget* openOverlay(QWidget* panel, std::function<void()> cancel);
  void closeOverlay();

  Switcher& sw_;
  SceneTemplateSource* templates_;
  std::shared_ptr<SceneTemplateSource> ownTemplates_;
  QLabel* subtitle_;
  SearchField* search_;
  HeaderButton* newScene_;
  QWidget* emptyState_;
  QWidget* noResult_;
  QLabel* noResultTitle_;
  QScrollArea* scroll_;
  QWidget* groupsHost_ = nullptr;
  QWidget* cardsHome_;
  QHash<QUuid, SceneLibraryCard*> cards_;
  Body body_ = Body::groups;
  std::vector<Group> groups_;
  std::optional<QUuid> dragging_;
  QByteArray dragToken_;
  std::optional<QUuid> renaming_;
  std::optional<StudioScene> deleting_;
  QPointer<QWidget> overlay_;
  QPointer<QLineEdit> nameField_;
  QPointer<QLabel> deleteTitle_;
  QPointer<QLabel> deleteMessage_;
  QPointer<TemplateGallery> gallery_;
};

}  // namespace pellavo
