#pragma once
// The project's imported media: the import button, a two-column grid of
// media tiles, the placement bar for the selected items, and drops of files
// from the desktop. Every change goes through the document's operations.

#include "studio/widgets/Palette.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace pellavo {

class EditorDocument;
class MediaTile;

class EditorMediaShelf final : public QWidget {
  Q_OBJECT
 public:
  EditorMediaShelf(EditorDocument& doc, PanelTones p, QWidget* parent = nullptr);

  void setDark(bool dark);
  const std::vector<QUuid>& selected() const { return selected_; }
  // The selected ids that still name an item, in selection order.
  std::vector<QUuid> chosen() const;
  void select(const QUuid& id, bool command);
  // The items a tile's menu acts on: the selection when it holds the tile, else the tile alone.
  std::vector<QUuid> menuTargets(const QUuid& id) const;
  // Removes an item no clip, overlay or music uses; false (nothing removed) otherwise.
  bool remove(const QUuid& id);
  // The drop: imports the files; the new ids become the selection, or it beeps.
  void dropPaths(const QStringList& paths);
  // The tile menu of an item, filled (tests read its entries).
  QMenu* buildMenu(const QUuid& id, QWidget* parent);
  std::vector<MediaTile*> tiles() const;
  bool dropTarget() const { return dropTarget_; }
  // Tests draw the drop frame.
  void setDropTarget(bool on);

 signals:
  void selectionChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void rebuild();
  void refreshSelection();
  void place(const std::vector<QUuid>& ids, int how);

  QPointer<EditorDocument> doc_;
  PanelTones p_;
  std::vector<QUuid> selected_;
  bool dropTarget_ = false;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* bar_ = nullptr;
};

}  // namespace pellavo
