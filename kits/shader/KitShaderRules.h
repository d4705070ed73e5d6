#pragma once
// The rules every kit shader source passes before any compiler sees it: no
// preprocessor, no attributes, no reserved names, no reach into the host,
// counted loops with literal bounds and a bounded amount of loop work per
// pixel. Pure text analysis; every problem is one English sentence.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace pellavo {

// The source with block comments, then line comments, each replaced by one blank.
QString stripShaderComments(const QString& source);

namespace kitrules {

constexpr int kMaxSourceCharacters = 16000;
constexpr int64_t kMaxLoopRuns = 256;
constexpr int64_t kMaxLoopSteps = 16384;
constexpr int64_t kStepCap = int64_t{1} << 30;

// Every problem of the source, in the order of the rules; empty when it passes.
QStringList checkSource(const QString& source, const QString& entryName, const QString& entrySignature);

// Whether the entry function's parameter list ends with a `KitSet` parameter.
bool takesKitSet(const QString& strippedSource, const QString& entryName);

// Function name → parameter positions through which a call can change the
// caller's variable (the built-ins with out parameters and the source's own).
using ReferenceParameters = QHash<QString, QSet<int>>;
ReferenceParameters referenceParameters(const QString& stripped);

// The first reference member of a struct, or empty.
QString structReference(const QString& stripped);

// The body of a loop whose header ends just before `position`.
QString loopBody(const QString& text, int position);

// A change of the loop counter inside the body, or empty.
QString counterChange(const QString& body, const QString& counter, const ReferenceParameters& table);

// Loop steps one pixel of the entry can run (0 to kStepCap).
int64_t loopSteps(const QString& stripped, const QString& entryName);

// Runs read from one loop header (1 to 256).
int64_t loopCount(const QString& header);

}  // namespace kitrules
}  // namespace pellavo
