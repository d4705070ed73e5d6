#pragma once
// The values the user chose for the settings of kit items, for every item,
// kept under the user default "kit.settings" (item id → {key → value}), plus
// the two keys every item with sound has: "#sound" (its sounds play) and
// "#level" (how loud, 1 = as authored).
//
// The kit tool server runs as a second process of the same executable. After
// it stores values it calls announce(): the settings file is flushed, then a
// D-Bus session signal (kitSettingsChanged) tells every other studio process
// to take the new "kit.settings" from the file. The studio's instance is on
// the shared defaults and listens on the session bus, from the main thread.

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QDBusMessage;

namespace pellavo {

class Defaults;
class ItemSettings;

// What a reader that may outlive the settings keeps (interaction engines on
// their queues, which the 3D host also makes from render threads): it reads
// them while they exist, and nothing once they have ended.
class ItemSettingsHold {
 public:
  explicit ItemSettingsHold(const ItemSettings& settings) : settings_(&settings) {}
  // Runs `read` over the settings, with the hold's lock held (the settings'
  // own may be taken inside); false, without running it, once they ended.
  bool read(const std::function<void(const ItemSettings&)>& read) const;

 private:
  friend class ItemSettings;
  void release();  // waits for a read under way

  mutable std::mutex lock_;
  const ItemSettings* settings_;
};

class ItemSettings : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kSoundKey = "#sound";
  static constexpr const char* kLevelKey = "#level";
  static constexpr const char* kBusPath = "/io/pellavo/Pellavo";
  static constexpr const char* kBusInterface = "io.pellavo.Pellavo";
  static constexpr const char* kBusSignal = "kitSettingsChanged";

  // `listen` joins the session bus for other processes' changes.
  ItemSettings(Defaults& defaults, bool listen, QObject* parent = nullptr);
  // The store the values live in; the items' places and chat switches are kept there too.
  Defaults& defaults() const { return defaults_; }
  // Lets go of the hold first, so that no reader through it sees these settings end.
  ~ItemSettings() override;

  // For readers on other threads that may outlive these settings.
  std::shared_ptr<const ItemSettingsHold> hold() const { return hold_; }

  // Guards the values; never held while onChange runs.
  mutable std::mutex lock;
  // Called after every change, outside the lock, on the changing thread (the
  // main thread for other processes' changes).
  std::function<void()> onChange;
  // Diagnostic and demonstration runs: changes stay in memory.
  std::atomic<bool> transient{false};

  // A copy of the item's values, or empty. Takes the lock.
  QJsonObject values(const QString& itemID) const;
  // The stored value or undefined; the caller holds `lock`.
  QJsonValue value(const QString& itemID, const QString& key) const;
  bool soundOn(const QString& itemID) const;
  double level(const QString& itemID) const;

  // set under the lock, then onChange.
  void change(const QString& itemID, const QString& key, const std::optional<QJsonValue>& value);
  // With `lock` held: none removes the key; an item left empty goes.
  void set(const QString& itemID, const QString& key, const std::optional<QJsonValue>& value);
  // With `lock` held: the item's values all go.
  void clear(const QString& itemID);

  // Writes the settings file now and tells the other studio processes; the
  // bus has the news when it returns.
  void announce();
  // Takes "kit.settings" from the file again, then onChange.
  void settingsChanged();

 private slots:
  void busSignal(const QDBusMessage& message);

 private:
  void reload();  // with `lock` held
  void save();    // with `lock` held

  Defaults& defaults_;
  std::map<QString, QJsonObject> values_;
  QString ownBusName_;
  std::shared_ptr<ItemSettingsHold> hold_ = std::make_shared<ItemSettingsHold>(*this);
};

}  // namespace pellavo
