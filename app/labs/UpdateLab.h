#pragma once
// The labs of the updater and settings views, started by one table of flags:
// each renders real views in chosen states into PNG files, or fetches and
// loads the vision models, and ends the process. Report lines are Turkish, on
// standard output.

#include "support/CommandLine.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace pellavo {
class AlertLibrary;
class ChatHub;
class DataSources;
class Defaults;
class ItemSettings;
class KitLibrary;
class LiveWidget;
class MomentCenter;
class MomentLibrary;
struct MomentRowServices;
class MomentTriggers;
class StoreCenter;
}

namespace pellavo::UpdateLab {

// The studio's models that the settings and removal labs show and change,
// handed by the studio's wiring.
struct LabModels {
  MomentCenter& moments;
  MomentTriggers& triggers;  // the stream events bound to the centre's moments
  ChatHub& chat;  // whose alert setting the live page shows
  LiveWidget& liveWindow;  // whose opening with the broadcast the live page shows
  KitLibrary& kits;  // whose drafts the removal lab deletes and lists again
  StoreCenter& store;  // whose packages the store, settings and removal labs read
  DataSources& data;  // whose sources the moments page's live-data pickers list
  AlertLibrary& alerts;  // whose looks the live page offers
  MomentLibrary& momentLibrary;  // the installed moments the settings pages list, order and hide
  const MomentRowServices& momentRows;  // what the studio puts into the moments page's rows
  ItemSettings& itemSettings;  // the kit items' values, which the settings lab's cards show and change
  Defaults& defaults;  // the settings store the live page reads
};

// One flag of the table: its arguments, and the lab; null for a lab not built
// yet, whose flag is passed over.
struct LabFlag {
  const char* flag;
  int arguments;
  std::function<int(const QStringList& arguments)> run;
};

// The flags in the order they are looked for: --modelfetch, --removelab,
// --fxlab, --storelab, --settingslab, --decklab, --updatelab.
std::vector<LabFlag> labFlags(const LabModels& models);

// The first flag of `table` present with its arguments runs; its status is
// the answer. Only a flag's first occurrence counts: without its arguments it
// is ignored and the next flag is looked for. None: the studio starts.
std::optional<int> runFlagTable(const CommandLine& line, std::span<const LabFlag> table);
std::optional<int> runFlags(const CommandLine& line, const LabModels& models);

// Creates `folder` with its parents (a failure leaves every write to fail and
// say so), runs `lab` on it and answers 0, or the lab's own status.
int runFolderLab(const QString& folder, const std::function<int(const QString&)>& lab);

// Every state of the update button, panel, Wi-Fi sheet and update-required
// screen; returns how many pictures it wrote.
int updateLab(const QString& folder);

// Fetches and loads each vision model the model store knows; one line each.
int modelFetch();

}  // namespace pellavo::UpdateLab
