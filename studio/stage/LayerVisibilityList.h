#pragma once
// The list of the on-air scene's layers and groups with a checkbox each, so
// the host can hide or show them from the stage. Topmost layer first; groups
// in the scene's order with their listed members; the rest after them.

#include "engine/model/StudioScene.h"

#include <QSet>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pellavo {

class Switcher;

class LayerVisibilityList : public QWidget {
  Q_OBJECT
 public:
  struct Section {
    LayerGroup group;
    std::vector<Layer> members;
    bool expanded = true;
  };
  struct Listing {
    std::vector<Section> groups;
    std::vector<Layer> ungrouped;
    bool allShown = true;
    int layerCount = 0;
  };
  // What the list shows for the scene (none: nothing), the search text and the collapsed groups.
  static Listing listing(const std::optional<StudioScene>& scene, const QString& query, const QSet<QUuid>& closed);

  LayerVisibilityList(Switcher& sw, QUuid sceneID, QWidget* parent = nullptr);
  QUuid sceneID() const { return sceneID_; }

  QLineEdit* searchField() const { return search_; }
  bool searchShown() const;
  QPushButton* showAllButton() const { return showAll_; }
  void setQuery(const QString& query);
  void toggleGroup(const QUuid& groupID);
  // Names of the rows as shown, groups first ("▸ name" for a group header).
  QStringList rowNames() const { return rowNames_; }

 private:
  void rebuild();

  Switcher& sw_;
  QUuid sceneID_;
  QString query_;
  QSet<QUuid> closed_;
  QLineEdit* search_ = nullptr;
  QPushButton* showAll_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QStringList rowNames_;
};

}  // namespace pellavo
