#pragma once
// The headless kit modes of the studio executable, tried in this order:
//   --kitcheck [folder]             the guide's worked examples checked (and drawn into folder)
//   --kitrender <job file>          render-job frames
//   --kitpack <package> <archive>   the package's archive, its size and SHA-256
//   --kitpromo <package> <video>    the package's promotional video
//   --kitpreviews <package> <out>   one preview clip per item
//   --mcp                           the kit tool server on standard input and output
// A flag with fewer arguments behind it than it needs is passed over.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellavo {

class CommandLine;
class Defaults;
struct KindTools;
struct KitLibraryServices;
struct KitPreviews;

// The mode's exit status, or none when no kit mode applies; the previews
// draw with `previews`; the tool server checks assets with `kitServices`,
// reads the settings the studio shares on `defaults` and serves the tools of `kinds`.
std::optional<int> runKitCommandLine(const CommandLine& line, KitPreviews& previews,
                                     const KitLibraryServices& kitServices, Defaults& defaults,
                                     const std::vector<KindTools>& kinds);

// Packs `folder` into `archive` (through a temporary file beside it, so a
// failure leaves neither) and prints the outcome line; the exit status.
int packKit(const QString& folder, const QString& archive);

// Prints one verdict line per worked example of the guide (scene, the two
// shaders, moment); with a folder also writes their pictures there.
void checkGuideExamples(const std::optional<QString>& folder, KitPreviews& previews);

// The fenced code blocks of the guide text's section under `heading` (a
// "## " line), in order; empty when the section is missing.
QStringList guideSectionBlocks(const QString& text, const QString& heading);

}  // namespace pellavo
