// The control API's actions: "run", "hold", "dial" and "set", each checked
// here and carried out by the remote-control model's one executor.

#include "control/api/ControlServer.h"

#include "control/remote/RemoteServer.h"
#include "platform/MediaClock.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QJsonValue>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

using Result = ControlServer::Result;

// These codes go unchanged into the reply's "error" field through handleMessage, and the rows in
// commands() list the same spellings per operation, so a code renamed here has to be renamed there
// too.
const QString kBad = QStringLiteral("bad_request");
const QString kUnknownTarget = QStringLiteral("unknown_target");
const QString kAmbiguous = QStringLiteral("ambiguous_target");
const QString kNotReady = QStringLiteral("not_ready");

// Lower-casing both sides with the app's locale ignores case by that language's rules; in Turkish
// "I" pairs with "ı" and not with "i". The whole name has to match, and spaces are not trimmed.
bool sameName(const QString& a, const QString& b) { return appLocale().toLower(a) == appLocale().toLower(b); }

// A missing member and one of another type both give nullopt: {"value": 5} reads as if value had
// been left out, so callers have one case to refuse.
std::optional<QString> stringMember(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

// JSON true and false count as flags; 1 and "true" give nullopt, the same as leaving the member
// out.
std::optional<bool> flagMember(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

// The finite test keeps NaN and infinities out of the step arithmetic in applyDial.
std::optional<double> numberMember(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isDouble() && std::isfinite(v.toDouble()) ? std::optional(v.toDouble()) : std::nullopt;
}

QString quotedName(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Chat values in this list pass without allowLive_. Those in kManagedChat, and a valid timeout,
// need that permission; a value that is none of these is refused as unknown.
const QStringList kFreeChat{QStringLiteral("show"), QStringLiteral("hide"), QStringLiteral("remove")};
const QStringList kManagedChat{QStringLiteral("delete"), QStringLiteral("ban"),   QStringLiteral("undo"),
                               QStringLiteral("mod"),    QStringLiteral("unmod"), QStringLiteral("pin"),
                               QStringLiteral("unpin")};

// Checks the form "timeout:MINUTES", whose prefix is eight characters long. "timeout:10" passes;
// "timeout:", "timeout:0", "timeout:ten" and a number too big for 64 bits do not. The minutes are
// not kept: runAction passes the whole text on.
bool isTimeout(const QString& value) {
  if (!value.startsWith(QLatin1String("timeout:"))) return false;
  bool ok = false;
  const qint64 minutes = value.mid(8).toLongLong(&ok);
  return ok && minutes > 0;
}

}  // namespace

// Turns what the client wrote, an id or a name, into an action of the given kind by rebuilding the
// catalogue and searching it with resolveIn.
ControlServer::Resolution ControlServer::resolveTarget(const QString& kind, const QString& target) {
  // Never an older catalogue: a thing made a moment ago is found.
  catalog_ = remote_.buildCatalog();
  // The catalogue and its time are written as a pair wherever the catalogue is rebuilt, so the
  // stamp always belongs to what catalog_ holds.
  catalogAt_ = MediaClock::now();
  return resolveIn(catalog_, kind, target);
}

// Searches in two passes: an exact id within the kind's group first, then names without regard to
// case. A name has to fit exactly one entry, while an id settles the matter at once.
ControlServer::Resolution ControlServer::resolveIn(const RemoteCatalog& catalog, const QString& kind,
                                                   const QString& target) {
  const RemoteCatalog::Group* group = nullptr;
  for (const auto& g : catalog.actions)
    if (g.id == kind) {
      group = &g;
      break;
    }
  // Ids are compared letter for letter and win over names, so another entry whose title equals
  // this id cannot make the request ambiguous.
  if (group)
    for (const auto& item : group->items)
      if (item.action.target && *item.action.target == target) return {Resolution::Outcome::found, item.action};

  std::vector<RemoteAction> found;
  // Names for "mute" are looked up among the volume dials. A dial titled "Mic" with target t
  // yields the action {"mute", t}, so a channel can be muted by the title its knob shows.
  if (kind == QLatin1String("mute")) {
    for (const auto& knob : catalog.dials)
      if (knob.dial.kind == QLatin1String("volume") && sameName(knob.title, target))
        found.push_back({QStringLiteral("mute"), knob.dial.target, std::nullopt});
  } else if (group) {
    for (const auto& item : group->items) {
      // A layer can also be written as note/title, which tells apart layers of the same title:
      // with notes "Intro" and "Main", "main/logo" picks the second "Logo" where plain "logo"
      // would be ambiguous.
      const bool byNote = kind == QLatin1String("layer") &&
                          sameName(item.note.value_or(QString()) + QLatin1Char('/') + item.title, target);
      // One test covers both spellings, so an entry that fits both is still added once and does
      // not count as two matches.
      if (sameName(item.title, target) || byNote) found.push_back(item.action);
    }
  }
  // The action is filled in for "found" alone; callers have to look at the outcome before using
  // it.
  if (found.size() == 1) return {Resolution::Outcome::found, found.front()};
  return {found.empty() ? Resolution::Outcome::none : Resolution::Outcome::ambiguous, {}};
}

// A layer's state is read straight from the switcher's scene list; other kinds, and a layer that
// cannot be found there, are looked up by key among the active entries of a fresh snapshot.
bool ControlServer::isOn(const RemoteAction& action) {
  if (action.kind == QLatin1String("layer") && action.target && sw) {
    QList<QUuid> ids;
    // A layer's target is two UUIDs joined by a slash, scene first and layer second. Pieces that
    // do not parse become null ids and are dropped, so a malformed target fails the count of two
    // below.
    for (const QString& piece : action.target->split(QLatin1Char('/'), Qt::SkipEmptyParts))
      if (const QUuid id(piece); !id.isNull()) ids << id;
    if (ids.size() == 2)
      for (const StudioScene& scene : sw->sceneList().scenes())
        if (scene.id == ids[0])
          for (const Layer& layer : scene.layers)
            if (layer.id == ids[1]) return layer.visible;
  }
  return remote_.snapshotState().active.contains(action.key());
}

// Reads the state, performs the action and reads the state again. With wanted equal to the current
// state nothing is performed, so sending "on": true twice answers "changed": true and then
// "changed": false. Without wanted the switch flips.
ControlServer::Result ControlServer::toggle(const RemoteAction& action, std::optional<bool> wanted) {
  const bool cur = isOn(action);
  if (wanted && *wanted == cur) return Result::okay({{QStringLiteral("on"), cur}, {QStringLiteral("changed"), false}});
  remote_.perform(action);
  // What the studio shows now, not what was asked: a switch whose service is
  // missing stays as it was, and saying it changed would be untrue.
  const bool now = isOn(action);
  // The second reading follows perform directly, so the action counts as carried out only when its
  // effect shows by then.
  if (now == cur) return Result::fail(kNotReady, QStringLiteral("That cannot be switched here."));
  return Result::okay({{QStringLiteral("on"), now}, {QStringLiteral("changed"), true}});
}

// A live camera is recognised by an active key that starts with "backdrop:". Lens, look and
// backdrop requests rely on this, so a change to how those keys are spelled would turn them all
// into not_ready.
bool ControlServer::liveCamera() {
  const QStringList active = remote_.snapshotState().active;
  return std::any_of(active.begin(), active.end(), [](const QString& k) { return k.startsWith(QLatin1String("backdrop:")); });
}

// Takes the kinds one after another; each branch checks its own members before it performs
// anything, so a refused request changes nothing. A kind that no branch takes ends in
// unknown_kind.
ControlServer::Result ControlServer::runAction(const QJsonObject& request) {
  const auto kind = stringMember(request, "kind");
  if (!kind) return Result::fail(kBad, QStringLiteral("run needs kind."));
  const auto target = textMember(request.value(QLatin1String("target")));
  const auto value = stringMember(request, "value");
  const auto wanted = flagMember(request, "on");
  const QString& k = *kind;

  // The common way to a catalogue entry: a target, found by id or by name.
  const auto resolve = [&](RemoteAction& out) -> std::optional<Result> {
    // On success this returns nullopt and fills out; a Result that comes back is the refusal,
    // which the branch returns as its answer.
    if (!target) return Result::fail(kBad, k + QStringLiteral(" needs target."));
    const Resolution r = resolveTarget(k, *target);
    if (r.outcome == Resolution::Outcome::none)
      return Result::fail(kUnknownTarget, QStringLiteral("No such ") + k + QStringLiteral(". The catalog lists what can be controlled."));
    if (r.outcome == Resolution::Outcome::ambiguous)
      return Result::fail(kAmbiguous, QStringLiteral("More than one ") + k + QStringLiteral(" has that name; use its id from the catalog."));
    out = r.action;
    return std::nullopt;
  };
  const Result noCamera = Result::fail(kNotReady, QStringLiteral("The live scene has no camera."));
  RemoteAction a;

  // These four switches have no target, so one that is sent along is ignored.
  if (k == QLatin1String("blur") || k == QLatin1String("guard") || k == QLatin1String("captions") ||
      k == QLatin1String("cameras"))
    return toggle({k, std::nullopt, std::nullopt}, wanted);
  if (k == QLatin1String("scene")) {
    if (auto fail = resolve(a)) return *fail;
    // A scene that is already on is not performed again, and "changed" tells the client whether
    // anything was done. The "on" member plays no part here.
    const bool on = isOn(a);
    if (!on) remote_.perform(a);
    return Result::okay({{QStringLiteral("changed"), !on}});
  }
  // A moment has no state to compare with, so each request performs it again.
  if (k == QLatin1String("moment")) {
    if (auto fail = resolve(a)) return *fail;
    remote_.perform(a);
    return Result::okay();
  }
  if (k == QLatin1String("page") || k == QLatin1String("mute") || k == QLatin1String("layer")) {
    if (auto fail = resolve(a)) return *fail;
    return toggle(a, wanted);
  }
  if (k == QLatin1String("interaction")) {
    // With a value the request triggers one action of a running interaction; without one it falls
    // to the toggle below, which switches the interaction itself.
    if (value) {
      const Result none = Result::fail(kUnknownTarget, QStringLiteral("No such interaction."));
      if (!target || !services_) return none;
      const auto all = services_->interactions();
      const auto it = std::find_if(all.begin(), all.end(), [&](const ControlServices::Interaction& i) {
        return i.id == *target || sameName(i.title, *target);
      });
      if (it == all.end()) return none;
      // An action the interaction does not offer is a bad request even while it is stopped; the
      // running test comes after, so not_ready means the request itself was well formed.
      if (!it->actions.contains(*value))
        return Result::fail(kBad, QStringLiteral("That interaction has no action ") + quotedName(*value) + QLatin1Char('.'));
      if (!it->running) return Result::fail(kNotReady, QStringLiteral("The interaction is not running."));
      // The id that was found is passed on, not the client's text, which may have been the title.
      remote_.perform({QStringLiteral("interaction"), it->id, *value});
      return Result::okay();
    }
    if (auto fail = resolve(a)) return *fail;
    // The action is built anew with the resolved target and no value, so a value in the catalogue
    // entry cannot turn this switch into one of the interaction's actions.
    return toggle({QStringLiteral("interaction"), a.target, std::nullopt}, wanted);
  }
  if (k == QLatin1String("lens") || k == QLatin1String("look")) {
    // The camera is tested before the name, so without one the answer is not_ready even for an
    // unknown lens or look.
    if (!liveCamera()) return noCamera;
    if (auto fail = resolve(a)) return *fail;
    return toggle(a, wanted);
  }
  if (k == QLatin1String("backdrop")) {
    // The target is one of three fixed words, not a catalogue id, so resolve is not used. The
    // chosen word is performed as it is, without the comparison toggle makes.
    if (!target || !QStringList{"keep", "blur", "remove"}.contains(*target))
      return Result::fail(kBad, QStringLiteral("backdrop target is keep, blur or remove."));
    if (!liveCamera()) return noCamera;
    remote_.perform({QStringLiteral("backdrop"), *target, std::nullopt});
    return Result::okay();
  }
  if (k == QLatin1String("guest")) {
    if (!target) return Result::fail(kBad, QStringLiteral("guest needs target: a seat (1…4) or all."));
    // "all" is handled before the number is parsed and goes out without a value, so one in the
    // request has no effect.
    if (*target == QLatin1String("all")) {
      remote_.perform({QStringLiteral("guest"), QStringLiteral("all"), std::nullopt});
      return Result::okay();
    }
    bool whole = false;
    // toInt leaves whole false for text such as "two" or "1.5". Seat "5" is then unknown_target,
    // while "3" with nobody in it is not_ready further down.
    const int seat = target->toInt(&whole);
    if (!whole || seat < 1 || seat > 4) return Result::fail(kUnknownTarget, QStringLiteral("No such seat."));
    if (value && !QStringList{"live", "off", "mute", "toggle"}.contains(*value))
      return Result::fail(kBad, QStringLiteral("guest value is live, off, mute or toggle."));
    if (!services_ || !services_->guestSeats().contains(seat))
      return Result::fail(kNotReady, QStringLiteral("No guest in that seat."));
    remote_.perform({QStringLiteral("guest"), *target, value});
    return Result::okay();
  }
  if (k == QLatin1String("live")) {
    // The permission comes before the value is looked at, so a client without it gets the same
    // answer for any live request.
    if (!allowLive_) return notAllowed();
    RemoteServices* s = remote_.services();
    const RemoteServices::Live live = s ? s->live() : RemoteServices::Live{};
    // An absent value compares unequal to both words, so it needs no test of its own and ends in
    // the bad_request below.
    if (value == QStringLiteral("start")) {
      // canStart alone decides whether to start; the phase then just picks the wording of the
      // refusal.
      if (live.canStart) {
        remote_.perform({QStringLiteral("live"), std::nullopt, QStringLiteral("start")});
        return Result::okay();
      }
      return Result::fail(kNotReady, live.phase == QLatin1String("idle")
                                         ? QStringLiteral("Nothing to go live with: choose a destination and connect it.")
                                         : QStringLiteral("A stream is already running."));
    }
    if (value == QStringLiteral("stop")) {
      if (live.phase != QLatin1String("live")) return Result::fail(kNotReady, QStringLiteral("Not live."));
      remote_.perform({QStringLiteral("live"), std::nullopt, QStringLiteral("stop")});
      return Result::okay();
    }
    return Result::fail(kBad, QStringLiteral("live needs value: start or stop."));
  }
  if (k == QLatin1String("chat")) {
    if (!value) return Result::fail(kBad, QStringLiteral("chat needs value."));
    // The checks run from the value to the permission, then the target, then the message, so an
    // unknown value is reported as such even to a client without permission.
    if (!kFreeChat.contains(*value)) {
      if (!kManagedChat.contains(*value) && !isTimeout(*value))
        return Result::fail(kBad, QStringLiteral("Unknown chat value."));
      if (!allowLive_) return notAllowed();
    }
    if (*value != QLatin1String("hide") && !target)
      return Result::fail(kBad, QStringLiteral("chat needs target (a message id)."));
    // "undo" and "remove" go through with an id that hasMessage does not know, and "hide" needs no
    // id at all. For the rest, "pin" for example, an unknown id is answered with unknown_target.
    if (*value != QLatin1String("hide") && *value != QLatin1String("undo") && *value != QLatin1String("remove")) {
      RemoteServices* s = remote_.services();
      if (!s || !s->hasMessage(*target)) return Result::fail(kUnknownTarget, QStringLiteral("No such message."));
    }
    remote_.perform({QStringLiteral("chat"), target, value});
    return Result::okay();
  }
  return Result::fail(QStringLiteral("unknown_kind"), QStringLiteral("Unknown kind ") + quotedName(k) + QLatin1Char('.'));
}

// Presses or releases a sustained moment. Here "on" is required, unlike in run, because a press
// and its release must be told apart and not flipped.
ControlServer::Result ControlServer::hold(const QJsonObject& request, const Peer& peer) {
  const QString kind = stringMember(request, "kind").value_or(QStringLiteral("moment"));
  const auto target = textMember(request.value(QLatin1String("target")));
  const auto on = flagMember(request, "on");
  if (kind != QLatin1String("moment") || !target || !on)
    return Result::fail(kBad, QStringLiteral("hold needs target (a moment) and on (true or false)."));
  const Resolution r = resolveTarget(QStringLiteral("moment"), *target);
  if (r.outcome == Resolution::Outcome::none) return Result::fail(kUnknownTarget, QStringLiteral("No such moment."));
  if (r.outcome == Resolution::Outcome::ambiguous)
    return Result::fail(kAmbiguous, QStringLiteral("More than one moment has that name; use its id."));
  // The resolved action does not say whether the moment can be held, so its catalogue entry is
  // fetched for the sustain flag. A missing entry or flag counts as not held.
  const auto entry = RemoteCatalog::entryFor(r.action, cachedCatalog(false).actions);
  if (entry && entry->sustain.value_or(false)) {
    // peer.holder goes along with the press and the release, so the service is told which client
    // is holding.
    if (RemoteServices* s = remote_.services()) s->holdMoment(r.action.target.value_or(*target), *on, peer.holder);
    return Result::okay();
  }
  return Result::fail(kNotReady, QStringLiteral("That moment is not a held one; use run."));
}

// turnDial takes a number of steps, so a wanted position is turned into the distance from the
// current one. The dial is read before and after the turn, and the reply gives the position
// reached.
ControlServer::Result ControlServer::applyDial(const QJsonObject& request) {
  const auto kind = stringMember(request, "kind");
  if (!kind) return Result::fail(kBad, QStringLiteral("dial needs kind: volume, moments, lens or look."));
  const auto target = textMember(request.value(QLatin1String("target")));
  RemoteDial dial;
  if (*kind == QLatin1String("volume")) {
    if (!target) return Result::fail(kBad, QStringLiteral("volume needs target: master or a channel."));
    catalog_ = remote_.buildCatalog();
    catalogAt_ = MediaClock::now();
    // The target is tried through knobFor first; titles are compared only when that finds nothing,
    // and then exactly one volume dial has to match.
    if (const auto knob = RemoteCatalog::knobFor(QStringLiteral("volume"), *target, catalog_.dials)) {
      dial = knob->dial;
    } else {
      std::vector<RemoteDial> named;
      for (const auto& k : catalog_.dials)
        if (k.dial.kind == QLatin1String("volume") && sameName(k.title, *target)) named.push_back(k.dial);
      if (named.size() != 1)
        return Result::fail(named.empty() ? kUnknownTarget : kAmbiguous, QStringLiteral("No such audio channel."));
      dial = named.front();
    }
  } else if (*kind == QLatin1String("moments") || *kind == QLatin1String("lens") || *kind == QLatin1String("look")) {
    // These kinds have a single dial each, so the target is dropped and the kind alone makes the
    // key.
    dial = {*kind, std::nullopt};
  } else {
    return Result::fail(QStringLiteral("unknown_kind"), QStringLiteral("Unknown dial ") + quotedName(*kind) + QLatin1Char('.'));
  }
  const RemoteState before = remote_.snapshotState();
  // The dial has to be in the current state, since both absolute forms are measured from its value
  // there.
  const auto cur = before.dials.find(dial.key());
  if (cur == before.dials.end())
    return Result::fail(kNotReady, dial.kind == QLatin1String("lens") || dial.kind == QLatin1String("look")
                                       ? QStringLiteral("Nothing is applied to the live camera.")
                                       : QStringLiteral("Not available."));
  // A volume step is 1/144 of a range of 72 decibels, which is half a decibel; for the other dials
  // a step is 2% of the range.
  const double step = dial.kind == QLatin1String("volume") ? 1.0 / 144.0 : 0.02;
  double change = 0;
  // delta is taken before db, and db before value; db on another dial than volume is passed over.
  // Decibels map −60 to 0 and +12 to 1, so 0 dB is 60/72 = 0.833; from 0.75 that is 0.083 × 144 =
  // 12 steps. A value of 0.75 on a lens standing at 0.5 is 0.25 / 0.02 = 12.5 steps.
  if (const auto delta = numberMember(request, "delta")) change = *delta;
  else if (const auto db = numberMember(request, "db"); db && dial.kind == QLatin1String("volume"))
    change = ((*db + 60) / 72 - cur->second.value) / step;
  else if (const auto value = numberMember(request, "value"))
    change = (std::clamp(*value, 0.0, 1.0) - cur->second.value) / step;
  else
    return Result::fail(kBad, QStringLiteral("dial needs delta, value (0…1) or db."));
  // A request for the position the dial already has leaves only rounding noise, which is not sent
  // on as a turn.
  if (std::fabs(change) > 0.000001) remote_.turnDial(dial.kind, dial.target, change);
  const RemoteState after = remote_.snapshotState();
  const auto now = after.dials.find(dial.key());
  // Should the dial be gone after the turn, the reading from before it is answered.
  const RemoteState::Dial d = now == after.dials.end() ? cur->second : now->second;
  return Result::okay({{QStringLiteral("value"), d.value}, {QStringLiteral("text"), d.text}, {QStringLiteral("off"), d.off}});
}

// Tests the permission, the key and the stream's phase in that order before any setting is looked
// at, then hands each key to its own check of the value.
ControlServer::Result ControlServer::applySetting(const QJsonObject& request) {
  if (!allowLive_) return notAllowed();
  const auto key = stringMember(request, "key");
  if (!key) return Result::fail(kBad, QStringLiteral("set needs key."));
  RemoteServices* s = remote_.services();
  if (s && s->live().phase != QLatin1String("idle"))
    return Result::fail(kNotReady, QStringLiteral("Stream settings change only before going live."));
  // "value" is read both as text and as a flag. A JSON value has one type, so at most one of the
  // two is filled, and each key below asks for the one it needs.
  const auto text = stringMember(request, "value");
  const auto flag = flagMember(request, "value");
  const QString& k = *key;
  if (k == QLatin1String("title")) {
    if (!text) return Result::fail(kBad, QStringLiteral("title needs a text value."));
    // The title goes directly to the services, cut by graphemePrefix with a limit of 140; the
    // other keys go through applyLiveSetting.
    if (s) s->setTitle(RemoteServer::graphemePrefix(*text, 140));
    return Result::okay();
  }
  if (k == QLatin1String("details")) {
    if (!text) return Result::fail(kBad, QStringLiteral("details needs a text value."));
    remote_.applyLiveSetting(k, text, std::nullopt);
    return Result::okay();
  }
  if (k == QLatin1String("privacy")) {
    // The words are compared with their case, so "Public" is refused; the same holds for format
    // below.
    if (!text || !QStringList{"public", "unlisted", "private"}.contains(*text))
      return Result::fail(kBad, QStringLiteral("privacy is public, unlisted or private."));
    remote_.applyLiveSetting(k, text, std::nullopt);
    return Result::okay();
  }
  if (k == QLatin1String("format")) {
    if (!text || !QStringList{"wide", "tall", "both"}.contains(*text))
      return Result::fail(kBad, QStringLiteral("format is wide, tall or both."));
    remote_.applyLiveSetting(k, text, std::nullopt);
    return Result::okay();
  }
  if (k == QLatin1String("record") || k == QLatin1String("announce")) {
    if (!flag) return Result::fail(kBad, k + QStringLiteral(" needs true or false."));
    // applyLiveSetting takes the text and the flag as separate optionals; the one that does not
    // apply stays empty.
    remote_.applyLiveSetting(k, std::nullopt, flag);
    return Result::okay();
  }
  return Result::fail(kBad, QStringLiteral("Unknown key ") + quotedName(k) + QLatin1Char('.'));
}

}  // namespace pellavo
