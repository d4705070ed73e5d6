#pragma once
// The system channel's list of applications kept out of the broadcast sound:
// one switch per running application, ticked when its identifier is in the
// channel's `excludedApps`. A change hands the whole new list to the engine.
// The applications are taken when the list is made.

#include "studio/mixer/AppSource.h"

#include <QWidget>

namespace pellavo {

class AudioCenter;
class AudioChannel;

class AppExclusionList : public QWidget {
  Q_OBJECT
 public:
  AppExclusionList(AudioCenter& ac, AudioChannel& ch, AppSource& source, QWidget* parent = nullptr);

  const std::vector<ListedApp>& rows() const { return rows_; }
  bool isExcluded(const QString& id) const;
  void setExcluded(const QString& id, bool on);
  // The list after ticking (`on`) or unticking `id`: every copy removed,
  // then appended at the end when ticked.
  static QStringList withExcluded(QStringList list, const QString& id, bool on);

 private:
  AudioCenter& ac_;
  AudioChannel& ch_;
  std::vector<ListedApp> rows_;
};

}  // namespace pellavo
