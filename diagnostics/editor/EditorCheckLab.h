#pragma once
// `--editorcheck <take folder> [output folder]`: draws every logged frame of a
// take through the editor's frame renderer and through the take's own redraw,
// and prints how alike they are (PSNR of small thumbnails).

#include "support/CommandLine.h"

#include <QString>

#include <optional>

namespace pellavo {

struct EditorLibraries;

// None when the flag is absent or has nothing after it. The take's document
// asks the kit libraries through `libraries`.
std::optional<int> editorCheckFlags(const CommandLine& line, const EditorLibraries& libraries);

// The run itself; the take's own edit is set aside for it and put back on
// every way out, and an edit left aside by an interrupted run is put back first.
int editorCheck(const QString& take, const std::optional<QString>& output, const EditorLibraries& libraries);

}  // namespace pellavo
