#pragma once
// A text field that searches a platform's categories while the user types
// and offers up to six matches under it. Picking one fills in its name and
// hands its id to the caller; editing the name afterwards withdraws the id.
// The search starts only after a 0.35 s pause in typing, and an answer for a
// text that has changed since is dropped.

#include "platforms/account/Platform.h"
#include "platforms/webapi/CategoryItem.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace pellavo {

class SwitcherTimers;

class CategoryField : public QWidget {
  Q_OBJECT
 public:
  using Search = std::function<QCoro::Task<QList<CategoryItem>>(QString query)>;
  using Pick = std::function<void(std::optional<QString> id)>;
  static constexpr double kPause = 0.35;
  static constexpr int kMostShown = 6;

  struct Setup {
    QString title;
    QString placeholder;
    bool connected = false;
    std::optional<Platform> glyph;
    Search search;
    Pick pick;
    // Called with every edit of the name: the caller stores it.
    std::function<void(const QString&)> textEdited;
  };

  CategoryField(Setup setup, QString text, SwitcherTimers& timers, QWidget* parent = nullptr);

  // The caller's stored name changed elsewhere; the field follows without searching.
  void setText(const QString& text);
  QString text() const;
  void setConnected(bool connected) { setup_.connected = connected; }

  // Types `text` as if the user had (tests, and the field's own edits).
  void edit(const QString& text);
  // Picks the shown match at `index`.
  void pickShown(int index);

  const QList<CategoryItem>& results() const { return results_; }
  QList<CategoryItem> shown() const { return results_.mid(0, kMostShown); }
  const std::optional<QString>& picked() const { return picked_; }
  bool waiting() const { return job_.has_value(); }

 private:
  void textChanged(const QString& text);
  void setResults(QList<CategoryItem> results);
  QCoro::Task<void> runSearch(uint64_t generation, QString query);

  Setup setup_;
  SwitcherTimers& timers_;
  QLineEdit* field_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  QList<CategoryItem> results_;
  std::optional<uint64_t> job_;
  uint64_t generation_ = 0;
  std::optional<QString> picked_;
  bool following_ = false;
};

// Characters as a reader counts them (a letter with its accents is one).
int perceivedLength(const QString& text);

}  // namespace pellavo
