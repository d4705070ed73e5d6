#pragma once
// Switches of the diagnostic runs, read once from the environment.

#include <QHash>
#include <QString>

#include <optional>

namespace pellavo {

// PELLAVO_BENCH: a folder that takes the log files of a benchmark run.
const std::optional<QString>& benchFolder();

// PELLAVO_UIDO: "key=value;key2" options of the UI snapshot harness. Empty
// unless the harness is active: PELLAVO_BENCH set, PELLAVO_KEYCHAIN exactly
// "off" and PELLAVO_UIDO present.
const QHash<QString, QString>& uiSnapshotOptions();
// Empty items are dropped; "streamto" stays only for a loopback server.
QHash<QString, QString> parseUiSnapshotOptions(const QString& text);
QHash<QString, QString> harnessOptions(const char* bench, const char* keychain, const char* uido);

// PELLAVO_FRONT: a snapshot run asks for the studio's window in front a few
// seconds after start; only "1", and only in bench mode.
bool frontRequested(const char* bench, const char* front);
// The same for this process: the bench folder as read once, PELLAVO_FRONT now.
bool frontRequested();

}  // namespace pellavo
