#pragma once
// The folder the broadcast's recording goes to: the folder in use, a warning
// when the chosen one is missing, a menu to return to the default, choose
// another or show it, and the free space with the recording time it allows.
// A folder that cannot be written is refused and the choice stays. The free
// space is read on a worker and kept for two seconds, so a hung network mount
// cannot freeze the window.

#include "live/golive/LiveTypes.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QToolButton;

namespace pellavo {

class InWindowSheet;
class LiveCenter;
struct LiveWindowServices;

// Whether a new file can be made (and removed again) in the folder.
bool folderIsWritable(const QString& path);
// The path with the home folder written as "~".
QString homeAbbreviated(const QString& path);

class RecordFolderRow : public QWidget {
  Q_OBJECT
 public:
  // `readFreeBytes` runs on a worker thread; none when the volume cannot be read.
  using ReadFreeBytes = std::function<std::optional<int64_t>(const QString& folder)>;
  RecordFolderRow(LiveCenter& lc, const LiveWindowServices& links, ReadFreeBytes read = {}, QWidget* parent = nullptr);
  ~RecordFolderRow() override;

  // The choice from the folder chooser: stored when writable (none for the
  // default folder itself), else refused with the folder's name.
  void chooseFolder(const QString& path);
  void useDefault();
  void showInFileManager();

  // What is shown, for tests.
  QString menuLabel() const;
  QStringList menuEntries();
  bool folderMissing() const;
  std::optional<QString> freeSpaceLine() const;
  bool freeSpaceShort() const;
  std::optional<QString> refused() const { return refused_; }
  bool menuEnabled() const;
  // Free-space reads started (a read answers for two seconds).
  int reads() const { return reads_; }

 private:
  void refresh();
  void readSpace();
  void fillMenu(QMenu& menu);

  LiveCenter& lc_;
  const LiveWindowServices& links_;
  ReadFreeBytes read_;
  QLabel* warning_;
  QToolButton* menu_;
  QLabel* space_;
  std::optional<QString> refused_;
  InWindowSheet* alert_ = nullptr;
  struct Cache {
    QString folder;
    std::optional<int64_t> bytes;
    double readAt = -1e9;
    bool pending = false;
    int ticket = 0;  // the read whose answer counts: an older one's comes too late
  };
  std::shared_ptr<Cache> cache_;
  std::shared_ptr<bool> alive_;
  int reads_ = 0;
};

}  // namespace pellavo
