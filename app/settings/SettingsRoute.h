#pragma once
// The choice of the settings pane to show. Any screen opens the settings at
// a pane by writing it here; the studio's is one of its models.

#include "app/settings/SettingsPane.h"

#include <QHash>
#include <QObject>

namespace pellavo {

class SettingsRoute : public QObject {
  Q_OBJECT
 public:
  // Starts from the snapshot harness's "settings" option when that names a pane, else on output.
  explicit SettingsRoute(const QHash<QString, QString>& options, QObject* parent = nullptr);

  SettingsPane pane() const { return pane_; }
  // The harness named the pane: a pane calling for attention does not take its place.
  bool named() const { return named_; }
  // Assigning the pane already shown notifies nobody.
  void setPane(SettingsPane pane);

 signals:
  void paneChanged(pellavo::SettingsPane pane);

 private:
  SettingsPane pane_ = SettingsPane::output;
  bool named_ = false;
};

}  // namespace pellavo
