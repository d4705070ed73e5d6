#pragma once
// The editor window's left panel: the tabs "Medya", "Yazı", "Efektler" and,
// for a recording, "Kayıt". The effects tab has a category rail (scrolled
// with faded ends when it does not fit), a search field for the four effect
// kinds and the grid of effect tiles, page views, stream cards or sounds.
// The panel keeps only view state: the tab, the category, the search text.

#include "editor/panels/EditorEffects.h"
#include "editor/panels/HoverVideo.h"
#include "studio/widgets/Palette.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace pellavo {

class EditorDocument;
class EditorLibraryRequests;
class EditorMediaShelf;
class FadingScroll;

class EditorLibraryPanel final : public QWidget {
  Q_OBJECT
 public:
  enum class Category { transition, moment, look, lens, page, chat, audio };
  static constexpr std::array<Category, 7> kCategories = {Category::transition, Category::moment, Category::look,
                                                          Category::lens,       Category::page,   Category::chat,
                                                          Category::audio};
  static QString title(Category category);
  // The tabs: 0 media, 1 effects, 2 recording, 3 titles.
  enum Tab { media = 0, effects = 1, recording = 2, titles = 3 };

  EditorLibraryPanel(EditorDocument& doc, PanelTones p, EditorEffects& fx, EditorKitItems& items,
                     EditorLibraryRequests& requests, QWidget* parent = nullptr);

  void setDark(bool dark);
  int tab() const { return tab_; }
  void setTab(int tab);
  Category category() const { return category_; }
  void setCategory(Category category);
  QString query() const;
  void setQuery(const QString& query);
  // The tabs offered, in bar order.
  std::vector<int> tabs() const;
  EditorMediaShelf* mediaShelf() const { return shelf_; }
  // The text shown instead of tiles (empty while tiles show), and the offline note.
  QString emptyText() const;
  bool offlineShown() const;
  bool railScrolls() const;
  FadingScroll* rail() const { return railScroll_; }
  bool searchShown() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class TabBar;
  class Chip;
  void buildEffects();
  void rebuildCategory();
  void fitRail();
  void refreshChips();
  void styleSearch();

  QPointer<EditorDocument> doc_;
  PanelTones p_;
  EditorEffects& fx_;
  HoverVideo hover_;  // the tiles' preview loop
  EditorKitItems& items_;
  EditorLibraryRequests& requests_;
  int tab_ = 0;
  Category category_ = Category::transition;

  TabBar* bar_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  EditorMediaShelf* shelf_ = nullptr;
  QWidget* titlesPage_ = nullptr;
  QWidget* effectsPage_ = nullptr;
  QWidget* recordingPage_ = nullptr;
  QWidget* railRow_ = nullptr;
  FadingScroll* railScroll_ = nullptr;
  QVBoxLayout* railHolder_ = nullptr;
  std::vector<Chip*> chips_;
  QLineEdit* search_ = nullptr;
  QLabel* problem_ = nullptr;
  QScrollArea* contentScroll_ = nullptr;
  QWidget* content_ = nullptr;
  QString emptyText_;
  bool offlineShown_ = false;
};

}  // namespace pellavo
