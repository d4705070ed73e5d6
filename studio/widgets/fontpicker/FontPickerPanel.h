#pragma once
// The panel of the font picker: a search field, the families (the default,
// the added, the recent and all installed ones, or the search results), and
// under "Gelişmiş" adding font files and removing added families.

#include "engine/text/FontLibrary.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class QVBoxLayout;

namespace pellavo {

// The face in which the button and the default row show a family: the
// family's own face when it can show "Aa", else the interface font.
QFont pickerFont(const std::optional<QString>& family, double pixelSize);

class FontPickerPanel : public QWidget {
  Q_OBJECT
 public:
  // Roles of the list's items.
  enum Role { familyRole = Qt::UserRole + 1, noteRole, selectedRole, headerRole, identityRole };

  FontPickerPanel(FontLibrary& library, std::optional<QString> family, QWidget* parent = nullptr);

  // Replaced by tests: the file chooser and the removal confirmation.
  std::function<QStringList()> pickFiles;
  std::function<bool(const QString& family)> confirmRemoval;

  std::optional<QString> family() const { return family_; }
  QString query() const;
  void setQuery(const QString& text);
  bool advanced() const { return advanced_; }
  void setAdvanced(bool on);
  std::optional<QString> error() const { return error_; }

  QListWidget* list() const { return list_; }
  // The identity of the list row that is centred after opening, if any.
  std::optional<QString> scrolledTo() const { return scrolledTo_; }

  void choose(const std::optional<QString>& family);
  void addFontFiles();
  void requestRemoval(const QString& family);

 signals:
  // A choice was made (none: the interface font); the popover closes.
  void chosen(std::optional<QString> family);
  // The binding changed while the panel stays open (added or removed fonts).
  void familyChanged(std::optional<QString> family);

 private:
  void rebuildList();
  void rebuildFooter();
  void addHeader(const QString& title);
  void addRow(const FontLibrary::Family& family, const QString& identity);
  void scrollToSelection();

  FontLibrary& library_;
  std::optional<QString> family_;
  bool advanced_ = false;
  std::optional<QString> error_;
  std::optional<QString> scrolledTo_;
  QLineEdit* search_ = nullptr;
  QToolButton* clear_ = nullptr;
  QListWidget* list_ = nullptr;
  QWidget* footer_ = nullptr;
  QVBoxLayout* footerLayout_ = nullptr;
};

}  // namespace pellavo
