#pragma once
// The records through which outside controllers (the phone remote, the local
// control API) see and drive the studio: buttons, knobs, the catalogue and
// the state snapshot, with their JSON form.

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace pellavo {

// Texts compare after canonical composition, so the same word typed on two
// keyboards is one text.
bool sameText(const QString& a, const QString& b);
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b);
// Doubles compare as numbers: a NaN never equals anything, itself included.
bool sameNumber(const std::optional<double>& a, const std::optional<double>& b);

struct RemoteAction {
  QString kind;
  std::optional<QString> target;
  std::optional<QString> value;

  QString key() const;
  bool operator==(const RemoteAction& o) const;
};

struct RemoteDial {
  QString kind;
  std::optional<QString> target;

  QString key() const;
  bool operator==(const RemoteDial& o) const;
};

size_t qHash(const RemoteAction& a, size_t seed = 0);
size_t qHash(const RemoteDial& d, size_t seed = 0);

struct RemoteCatalog {
  struct Entry {
    RemoteAction action;
    QString title;
    QString symbol;
    std::optional<QString> tint;
    std::optional<QString> note;
    std::optional<bool> sustain;
    bool operator==(const Entry& o) const;
  };
  struct Group {
    QString id;
    QString title;
    QString symbol;
    std::vector<Entry> items;
    bool operator==(const Group& o) const;
  };
  struct Knob {
    RemoteDial dial;
    QString title;
    QString symbol;
    std::optional<QString> tint;
    bool operator==(const Knob& o) const;
  };

  QString mac;  // this computer's name; the key is what clients read
  std::vector<Group> actions;
  std::vector<Knob> dials;

  bool operator==(const RemoteCatalog& o) const;

  static std::optional<Entry> entryFor(const RemoteAction& action, const std::vector<Group>& groups);
  static std::optional<Knob> knobFor(const QString& kind, const std::optional<QString>& target,
                                     const std::vector<Knob>& knobs);
};

struct RemoteState {
  struct Platform {
    QString id;
    QString title;
    bool enabled = false;
    bool ready = false;
    bool vertical = false;
    std::optional<QString> text;
    bool ok = false;
    bool failed = false;
    std::optional<int64_t> viewers;
    std::optional<QString> account;
    std::optional<QString> layout;
    std::optional<bool> dualOK;
    bool operator==(const Platform& o) const;
  };
  struct Dial {
    double value = 0;
    QString text;
    bool off = false;
    bool operator==(const Dial& o) const;
  };

  QString phase = QStringLiteral("idle");
  std::optional<QString> phaseNote;
  std::optional<double> since;
  std::optional<int64_t> viewers;
  bool canStart = false;
  QString title;
  std::optional<QString> details;
  std::optional<QString> privacy;
  std::optional<QString> format;
  std::optional<bool> record;
  std::optional<bool> announceX;
  std::optional<QString> error;
  std::vector<Platform> platforms;
  QStringList active;
  std::optional<QString> preview;
  std::map<QString, Dial> dials;
  int64_t masks = 0;
  std::optional<QString> highlighted;
  std::optional<std::map<QString, QString>> mod;
  std::optional<QString> modNotice;
  std::optional<bool> modFailed;
  std::optional<QString> modUndo;
  std::optional<QString> pinned;
  std::optional<QStringList> say;
  std::optional<QString> sayBlocked;
  std::optional<int64_t> sayMax;

  bool operator==(const RemoteState& o) const;
};

// JSON form. Readers return nothing when a required member is missing or of
// the wrong type; unknown members are ignored and null reads as absent.
QJsonObject toJson(const RemoteAction& a);
QJsonObject toJson(const RemoteDial& d);
QJsonObject toJson(const RemoteCatalog& c);
QJsonObject toJson(const RemoteState& s);
std::optional<RemoteAction> remoteActionFromJson(const QJsonValue& v);
std::optional<RemoteDial> remoteDialFromJson(const QJsonValue& v);
std::optional<RemoteCatalog> remoteCatalogFromJson(const QJsonValue& v);
std::optional<RemoteState> remoteStateFromJson(const QJsonValue& v);

// True when every double of the state is finite (JSON cannot carry the others).
bool isFinite(const RemoteState& s);

}  // namespace pellavo
