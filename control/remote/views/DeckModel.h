#pragma once
// What the pairing sheet shows, as plain values: the rows of its device list,
// which block of texts and actions it shows, and the last-seen phrases.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellavo {

enum class DeckPlace { popover, settings };
enum class DeckFlowStep { get, pair };

struct DeckPhase {
  enum class Kind { idle, connecting, failed, done };
  Kind kind = Kind::idle;
  QString device;  // the joined device, in `done`
  bool operator==(const DeckPhase&) const = default;
};

struct DeckRow {
  QString name;
  bool online = false;
  std::optional<QDateTime> seen;
  bool operator==(const DeckRow&) const = default;
};

struct DeckKnown {
  QString name;
  QDateTime seen;
};

// Connected devices first, then remembered ones not already listed; at most three.
std::vector<DeckRow> deckRows(const QStringList& devices, const std::vector<DeckKnown>& known);

struct DeckView {
  DeckPlace place = DeckPlace::popover;
  DeckFlowStep step = DeckFlowStep::get;
  DeckPhase phase;
  bool adding = false;
  bool serverEnabled = false;
  bool hasRows = false;
};

bool deckShowsList(const DeckView& view);
// "connecting", "failed", "done", "get", "pair" or "off".
QString deckTextKey(const DeckView& view);
// "get", "pair", "off" or "none".
QString deckActionKey(const DeckView& view);

// "az önce" under a minute; else the short relative phrase in the app's language.
QString seenText(const std::optional<QDateTime>& date, const QDateTime& now);

}  // namespace pellavo
