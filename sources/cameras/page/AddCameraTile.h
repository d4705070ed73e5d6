#pragma once
// The last cell of the cameras page: a tile that pops up a menu of the action
// and photo cameras that can still be added. Choosing one adds it and tells
// the page, which opens that camera's set-up guide.

#include "studio/widgets/PressButton.h"

#include <QHash>

class QMenu;

namespace pellavo {

class Switcher;

class AddCameraTile : public PressButton {
  Q_OBJECT
 public:
  explicit AddCameraTile(Switcher& sw, QWidget* parent = nullptr);
  // The second line of each kind's row; a kind without one has none.
  static const QHash<QString, QString>& subtitles();
  // The menu's rows: the addable kinds not added yet, in the catalogue's order.
  QStringList rowIDs() const;
  // The menu as the tile pops it up, owned by `parent`.
  QMenu* buildMenu(QWidget* parent);
  // Pops the menu up at (12, middle) of the tile; a tile not on screen pops nothing. The menu, or null.
  QMenu* openMenu();
  // Adds the camera of a row and announces it.
  void choose(const QString& id);
  QSize sizeHint() const override { return {240, 190}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int) const override { return 190; }

 signals:
  void added(const QString& id);

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  Switcher& sw_;
};

}  // namespace pellavo
