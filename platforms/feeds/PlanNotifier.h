#pragma once
// Desktop notifications of plan reminders. The studio decides when a reminder
// is due; the notifier only shows, withdraws and reports clicks. The D-Bus
// form speaks org.freedesktop.Notifications on the session bus.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace pellavo {

class PlanNotifier {
 public:
  struct Note {
    QString title;
    QString body;
    QList<QPair<QString, QString>> actions;  // action id, label
  };
  virtual ~PlanNotifier() = default;
  // The notification's id, or none when nothing could show it.
  virtual std::optional<uint> show(const Note& note) = 0;
  virtual void withdraw(uint id) = 0;
  // Whether a notification service answers.
  virtual bool available() = 0;
  // Called with the notification id and the action id ("default" for a click on the body).
  std::function<void(uint id, const QString& action)> onAction;
};

class DBusPlanNotifier : public QObject, public PlanNotifier {
  Q_OBJECT

 public:
  explicit DBusPlanNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
  std::optional<uint> show(const Note& note) override;
  void withdraw(uint id) override;
  bool available() override;

 private slots:
  void actionInvoked(uint id, const QString& action);

 private:
  QDBusConnection bus_;
};

}  // namespace pellavo
