/*
 * Puts a two-file package, a script and an interaction document, in a temporary folder and
 * registers it with the wired models' interaction library. Construction does all the set-up and
 * leaves the outcome in `added`; destruction ends the running interactions and takes the entry out
 * again. The library is shared through wiredModels(), so the object must live as long as the test
 * uses the interaction.
 */
#pragma once
// An interaction installed for a wiring test, and gone again with it.

#include "app/tests/StudioWiringOnce.h"
#include "kits/interactions/InteractionLibrary.h"
#include "onair/interactions/InteractionCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo::test {

// An installed interaction, as the kit library holds it: a script with one action.
class TestInteraction {
 public:
  TestInteraction() {
    const QString package = folder.filePath(QStringLiteral("kutu"));
    write(package + QStringLiteral("/assets/a.js"),
          "function start(s) {}\nfunction view(box) { return {nodes: []}; }\nfunction action(id) {}\n");
    write(package + QStringLiteral("/interactions/oyun.json"),
          R"({"kit": 1, "type": "interaction", "name": "Oyun", "symbol": "gamecontroller.fill",
              "script": {"asset": "a.js"},
              "actions": [{"id": "sifirla", "name": "Sıfırla", "symbol": "arrow.counterclockwise"}]})");
    KitLibraryEntry entry;
    entry.id = id;
    entry.folder = package;
    entry.origin.package = QStringLiteral("kutu");
    entry.origin.item = QStringLiteral("interactions/oyun.json");
    // A constructor returns nothing, so a refused entry, which comes back as null, shows only in
    // `added`.
    added = wiredModels().interactionLibrary.add(entry, false) != nullptr;
  }
  // Interactions end before their entry goes. The folder is a member, so its files are deleted
  // after this body and outlast both steps.
  ~TestInteraction() {
    wiredModels().interactions.endAll();
    (void)wiredModels().interactionLibrary.remove(id);
  }

  const QString id = interaction::InteractionLibrary::kitID(QStringLiteral("kutu"), QStringLiteral("interactions/oyun.json"));
  bool added = false;

 private:
  // ASSERT_TRUE returns from this function alone: a file that cannot be opened marks the test as
  // failed, but the constructor carries on.
  static void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QTemporaryDir folder;
};

}  // namespace pellavo::test
