#pragma once
// Switches of the diagnostic runs, read once from the environment.

#include <QHash>
#include <QString>

#include <optional>

namespace pellavo {

// PELLAVO_BENCH: a folder that takes the log files of a benchmark run.
const std::optional<QString>& benchFolder();

// PELLAVO_UIDO: "key=value;key2" options of the UI snapshot harness.
const QHash<QString, QString>& uiSnapshotOptions();
QHash<QString, QString> parseUiSnapshotOptions(const QString& text);

}  // namespace pellavo
