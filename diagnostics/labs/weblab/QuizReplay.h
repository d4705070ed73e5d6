#pragma once
// The quiz interaction as the same moving content on both sides of the
// comparison: a deterministic offline replay of the store's quiz item with
// simulated chat, and its frames written as a display list (the frames
// file) that a page can draw without the studio.

#include "kits/interactions/InteractionNode.h"
#include "kits/interactions/InteractionReplay.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace pellavo::WebLayerLab {

// Relative to the current folder.
inline constexpr char kQuizDocument[] = "resources/store/interactions/bilgi-yarismasi/bilgi-yarismasi.json";

// folder/name when a file is there; a name that would lead out of the
// folder gives none.
std::optional<QString> existingFile(const QString& name, const QString& folder);

// The replay of the quiz ("lab:quiz", script seed 42, time 0, started with
// its setting values); none when the document cannot be read or is refused,
// or its script machine cannot be made. A script error is kept in it.
std::unique_ptr<interaction::InteractionReplay> quizReplay(const QString& document = QString::fromLatin1(kQuizDocument));

// One node as a shape of the frames file: only the keys that say something.
QJsonObject shapeDictionary(const interaction::InteractionNode& node);

// ⌊seconds × 30⌋ frames, the first at 1/30 s, written to `file` and reported
// as "N kare, K KB → path"; "yarışma yüklenemedi" without a quiz.
void dumpQuiz(const QString& file, double seconds, const QString& document = QString::fromLatin1(kQuizDocument));

}  // namespace pellavo::WebLayerLab
