/*
 * Provides test items, a counting script and two harnesses for running interactions without the
 * real application around them. TestCenter wires a centre to plain containers: a test puts a
 * script under an item id, starts the item and reads what the hooks collected. TestLibrary writes
 * a package to a temporary folder and loads its documents into a library, and serve lets a centre
 * take its scripts from there. Both depend on the order of their members, since later ones are
 * built from earlier ones.
 */
#pragma once
// Small interaction items with their scripts for the centre and engine tests.

#include "onair/interactions/InteractionCenter.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/library/ItemSettings.h"
#include "support/Defaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QHash>
#include <QSet>
#include <QString>

namespace pellavo::interaction::testing {

// The fixed place gives each test item a known box, so a test can compute the expected size from
// item.place. Without permissions given, the item allows nothing.
inline InteractionItem testItem(const QString& id, QSet<QString> permissions = {}) {
  InteractionItem item;
  item.id = id;
  item.title = id;
  item.permissions = std::move(permissions);
  item.place = InteractionPlace{QStringLiteral("right"), 0.32, 0.5, 0.035};
  return item;
}

// A script that counts what reaches it and publishes the counts.
inline QString countingScript() {
  // Each action id triggers one kind of output, and "throw" raises a script error. The view
  // returns the counts and the box it was given, so a test sees both through the run's data; votes
  // stays -1 until a poll update arrives.
  return QStringLiteral(R"JS(
var messages = 0, supports = 0, follows = 0, last = null, poll = null;
function start(s) {}
function message(e) { messages++; last = e.text; }
function support(e) { supports++; }
function follow(e) { follows++; }
function platformPoll(p) { poll = p; }
function action(id) {
  if (id === "say") S.say("merhaba");
  if (id === "moment") S.moment("zoom");
  if (id === "end") S.end();
  if (id === "throw") throw new Error("bozuk");
}
function view(box) {
  return {nodes: [], data: {messages: messages, supports: supports, last: last,
                            votes: poll ? poll.choices[0].votes : -1, w: box.w, h: box.h, at: box.at}};
}
)JS");
}

// A centre whose library holds the given scripts by item id and that keeps
// what it would send, fire and publish; the items' values are its own, never saved.
struct TestCenter {
  QHash<QString, QString> scripts;
  QStringList said, fired;
  DataValues values;
  bool onAir = false;
  QTemporaryDir home;
  Defaults store{home.filePath(QStringLiteral("defaults.json")), {}};
  ItemSettings settings{store, false};
  QTemporaryDir packages;
  InteractionLibrary library{packages.path()};  // nothing installed: the scripts above answer
  // Declared last and so destroyed first, while the library, the settings and the containers its
  // hooks write to still exist.
  InteractionCenter center;

  TestCenter() : center(library, services(), &settings) { settings.transient = true; }
  InteractionCenter::Services services() {
    InteractionCenter::Services l;
    // The map is read at each call, so a script may be added after the centre is built. An unknown
    // id gives nullopt, which differs from a script with empty text.
    l.script = [this](const QString& id) -> std::optional<QString> {
      if (!scripts.contains(id)) return std::nullopt;
      return scripts.value(id);
    };
    l.say = [this](const QString& text) { said << text; };
    l.fireMoment = [this](const QString& id) { fired << id; };
    // Replaces the whole map, so a value missing from the latest publication disappears here too.
    l.values = [this](const DataValues& v) { values = v; };
    l.onAir = [this] { return onAir; };
    return l;
  }
};

// A kit package with interaction documents over one small script, and a
// library that holds them.
struct TestLibrary {
  QTemporaryDir dir;
  QString root = dir.filePath("Packages");
  QString package = dir.filePath("Packages/drafts/local.test");
  std::unique_ptr<InteractionLibrary> library;

  // Writes one shared script and the given number of documents. With items = 2 they are oyun0.json
  // and oyun1.json, each found under the kitID of "local.test" and its path below the package.
  explicit TestLibrary(int items, QJsonArray actions = {}, QJsonArray permissions = {"chat"}, QJsonObject place = {}) {
    QDir().mkpath(package + "/interactions");
    QDir().mkpath(package + "/assets");
    write(package + "/assets/a.js", countingScript().toUtf8());
    library = std::make_unique<InteractionLibrary>(root);
    for (int i = 0; i < items; ++i) {
      const QString name = QStringLiteral("oyun%1").arg(i);
      QJsonObject doc{{"kit", 1},
                                      {"type", "interaction"},
                                      {"name", QStringLiteral("Oyun %1").arg(i)},
                                      {"note", "Bir deneme oyunu."},
                                      {"symbol", "gamecontroller.fill"},
                                      {"actions", actions},
                                      {"permissions", permissions},
                                      {"script", QJsonObject{{"asset", "a.js"}}}};
      // An empty place is left out of the document altogether, so the library sees an item that
      // names none.
      if (!place.isEmpty()) doc.insert("place", place);
      write(package + "/interactions/" + name + ".json", QJsonDocument(doc).toJson());
      KitLibraryEntry e;
      e.id = InteractionLibrary::kitID("local.test", "interactions/" + name + ".json");
      e.origin.package = "local.test";
      e.origin.item = "interactions/" + name + ".json";
      e.folder = package;
      library->add(e, false);
    }
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // The file is flushed and closed as it leaves scope, so the document is complete on disk
    // before the library adds its entry.
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }
  void serve(InteractionCenter& center) {
    // Replaces the centre's script hook with one that refers to this object, which must therefore
    // outlive the centre's use of it.
    center.services().script = [this](const QString& id) { return library->script(id); };
  }
};

}  // namespace pellavo::interaction::testing
