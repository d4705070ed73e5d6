#pragma once
// The panel under the update button: the offered release with its notes,
// where the update stands, and the buttons of the next step. It shows the
// release it was opened with; status and buttons follow the centre.

#include "app/updater/UpdateRelease.h"

#include <QFrame>

#include <functional>
#include <optional>

class QHBoxLayout;
class QShortcut;

namespace pellavo::updater {

class UpdateCenter;

struct PrimaryAction {
  QString title;
  bool enabled = false;
  std::function<void()> action;
};
// The one primary button for the centre's state; none while downloading or preparing.
std::optional<PrimaryAction> updatePrimaryAction(UpdateCenter& center);

// Hands the primary button's title, availability and action to the owner's
// button maker; null when there is no primary button.
using PrimaryButtonMaker = std::function<QWidget*(const QString& title, bool enabled, std::function<void()> action)>;
QWidget* updatePrimary(UpdateCenter& center, const PrimaryButtonMaker& button);

// "Şu an 0.1.0 · 48,2 MB · 12 Aralık"
QString updateSubtitle(const Release& release, const QString& runningVersion);

class UpdatePanel : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kWidth = 340;

  UpdatePanel(Release release, UpdateCenter& center, QWidget* anchor = nullptr);

  // The visible button titles of the row, secondary first.
  QStringList buttonTitles() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuildButtons();

  Release release_;
  UpdateCenter& center_;
  QWidget* note_;
  QHBoxLayout* buttons_;
  QShortcut* returnKey_;
};

}  // namespace pellavo::updater
