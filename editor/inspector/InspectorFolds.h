#pragma once
// Which inspector sections are folded shut, by their shown title: the studio
// has one for every editor window, so a section shut on one kind of item is
// shut on every kind that has a section of that title, and it stays shut
// across launches ("editor.inspector.closed", an array of titles).

#include <QObject>
#include <QSet>
#include <QString>

namespace pellavo {

class Defaults;

class InspectorFolds final : public QObject {
  Q_OBJECT
 public:
  // Reads the shut titles once from `defaults`; anything but an array of texts reads as none.
  explicit InspectorFolds(Defaults& defaults, QObject* parent = nullptr);

  const QSet<QString>& closed() const { return closed_; }
  bool isOpen(const QString& title) const { return forceOpen_ || !closed_.contains(title); }
  // Shuts an open title or opens a shut one, and stores the set.
  void toggle(const QString& title);
  // Pictures of the inspector show every section; never stored.
  bool forceOpen() const { return forceOpen_; }
  void setForceOpen(bool on);

 signals:
  void changed();

 private:
  Defaults& defaults_;
  QSet<QString> closed_;
  bool forceOpen_ = false;
};

}  // namespace pellavo
