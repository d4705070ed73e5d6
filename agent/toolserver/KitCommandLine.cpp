/*
 * Runs the studio's headless kit modes from its command-line flags. The dispatcher tests the flags
 * in a fixed order and the first that applies decides the exit status; it packs archives and
 * checks the guide itself, and hands rendering and serving to other modules. The guide check pulls
 * fenced examples out of the manual text and sends them through the scene, shader and moment
 * readers, printing a verdict for each. Sample previews are published before the modes that call
 * for them here.
 */
#include "agent/toolserver/KitCommandLine.h"

#include "agent/toolserver/ToolServerLoop.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "kits/moments/Moment.h"
#include "kits/overlays/archive/KitArchive.h"
#include "kits/overlays/guide/KitDocs.h"
#include "agent/toolserver/kinds/MomentTools.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitRenderJobs.h"
#include "kits/scenes/KitScene.h"
#include "kits/shader/KitShader.h"
#include "kits/validation/KitReport.h"
#include "support/CommandLine.h"
#include "support/HexDigest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace pellavo {

namespace {

// Flushes after each line, so a program reading the output through a pipe sees it while the mode
// is still running.
void printLine(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// The arguments right behind the first argument equal to `flag`, when there
// are at least `count` of them, whatever they look like.
std::optional<QStringList> after(const QStringList& args, const char* flag, int count) {
  const qsizetype at = args.indexOf(QLatin1String(flag));
  // For "--kitpack a" in a list of three, at is 1 and 1 + 2 >= 3, so there is no match; one more
  // argument makes it 3 >= 4 and both are returned.
  if (at < 0 || at + count >= args.size()) return std::nullopt;
  return args.mid(at + 1, count);
}

void writePicture(const QString& folder, const QString& name, const std::optional<QByteArray>& jpeg) {
  if (!jpeg) return;
  QDir().mkpath(folder);
  QFile file(QDir(folder).filePath(name));
  if (file.open(QIODevice::WriteOnly)) file.write(*jpeg);
}

// Reads the first code block under the heading as JSON. A missing topic, a missing section or text
// that is no JSON object or array gives Undefined, which goes on to the reader, so the example
// still gets its verdict line.
QJsonValue exampleDocument(const QString& topic, const char* heading) {
  const QStringList blocks = guideSectionBlocks(KitDocs::text(topic).value_or(QString()), QString::fromLatin1(heading));
  if (blocks.isEmpty()) return QJsonValue(QJsonValue::Undefined);
  const QJsonDocument document = QJsonDocument::fromJson(blocks.first().toUtf8());
  if (document.isObject()) return document.object();
  if (document.isArray()) return document.array();
  return QJsonValue(QJsonValue::Undefined);
}

}  // namespace

// Walks the text line by line with two states, inside the wanted section and inside a block. The
// next "## " heading ends the search, while deeper headings such as "### " belong to the section.
// A block without a closing fence is not returned.
QStringList guideSectionBlocks(const QString& text, const QString& heading) {
  QStringList blocks;
  bool inSection = false;
  std::optional<QStringList> block;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    // This test comes before the heading test, so a line of code beginning with "## " is kept as
    // code and does not end the section.
    if (block) {
      if (line.startsWith(QLatin1String("```"))) {
        blocks << block->join(QLatin1Char('\n'));
        block.reset();
      } else {
        *block << line;
      }
      continue;
    }
    if (line.startsWith(QLatin1String("## "))) {
      if (inSection) break;
      inSection = line == heading;
      continue;
    }
    if (inSection && line.startsWith(QLatin1String("```"))) block = QStringList();
  }
  return blocks;
}

int packKit(const QString& folder, const QString& archive) {
  const auto packed = KitArchive::pack(folder);
  if (!packed) {
    printLine(QStringLiteral("arşivlenemedi: ") + packed.failure().message);
    return 1;
  }
  const QByteArray& bytes = packed.value();
  // The process id keeps two runs packing the same archive from sharing a temporary file. It lies
  // in the archive's own folder because rename(2) cannot move a file across file systems.
  const QString temporary = archive + QStringLiteral(".tmp-") + QString::number(::getpid());
  QFile file(temporary);
  // The order matters: flush hands Qt's buffer to the system and fsync brings it to disk, so the
  // rename below does not put a name on data still unwritten. A short write counts as a failure.
  bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
                 file.flush() && ::fsync(file.handle()) == 0;
  // Read before close, which can reset the file's error text.
  QString why = file.errorString();
  file.close();
  // rename(2) replaces the archive in one step; QFile::rename would refuse an existing file.
  if (written && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(archive).constData()) != 0) {
    written = false;
    why = QString::fromLocal8Bit(std::strerror(errno));
  }
  if (!written) {
    // An archive that was already there is untouched at this point, since it is replaced by the
    // rename alone.
    QFile::remove(temporary);
    printLine(QStringLiteral("arşivlenemedi: ") + why);
    return 1;
  }
  printLine(QStringLiteral("arşiv: ") + QString::number(bytes.size()) + QStringLiteral(" bayt · sha256 ") +
            hexDigest(sha256(bytes)));
  return 0;
}

void checkGuideExamples(const std::optional<QString>& folder, KitPreviews& previews) {
  // Buffering is switched off before the first output, since setvbuf has to come before other
  // operations on the stream.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  publishKitSamples(previews);

  const auto sceneReport = std::make_shared<KitReport>();
  const auto scene = KitSceneResult::parse(exampleDocument(QStringLiteral("start"), "## A complete scene"),
                                           placeholderBinding(previews), sceneReport);
  printLine(QStringLiteral("kılavuzdaki örnek: ") + sceneReport->summary());

  // The guide's two shader examples, under the names their pictures take.
  const QStringList shaders =
      guideSectionBlocks(KitDocs::text(QStringLiteral("shaders")).value_or(QString()), QStringLiteral("## Examples"));
  const char* names[] = {"dalga", "bulut"};
  for (int i = 0; i < 2; ++i) {
    const QString name = QString::fromLatin1(names[i]);
    // If the guide has fewer than two blocks, an empty source takes the place of the missing one,
    // so both names still get a line.
    const QString source = i < shaders.size() ? shaders[i] : QString();
    const KitShader::Compiled compiled = KitShader::compile(source);
    if (const auto* failure = std::get_if<QString>(&compiled)) {
      printLine(QStringLiteral("kılavuzdaki örnek shader (") + name + QStringLiteral("): HATA\n") + *failure);
      continue;
    }
    const KitShaderPreview preview = KitPreview::renderScene(previews, *std::get<std::shared_ptr<const KitShader>>(compiled));
    printLine(QStringLiteral("kılavuzdaki örnek shader (") + name + QStringLiteral("): derlendi · ") +
              QString::number(preview.cost, 'f', 1) + QStringLiteral(" ms/kare"));
    if (folder) writePicture(*folder, QStringLiteral("ornek-shader-") + name + QStringLiteral(".jpg"), preview.jpeg);
  }

  // The moment is read and checked as the moment tools do, by its kind's documents.
  const KitKindDocument moments = momentDocuments();
  const auto momentReport = std::make_shared<KitReport>();
  const KitKindItem read = moments.read(exampleDocument(QStringLiteral("moments"), "## A complete moment"),
                                        QStringLiteral("kit:ornek/vay"), nullptr, momentReport);
  const auto* moment = read.as<KitMomentResult>();
  // The second check runs only on a moment that was read without errors. It adds to the same
  // report, so the line below sums up both steps.
  if (moment && momentReport->errors().empty()) (void)moments.check(read, {}, *momentReport);
  printLine(QStringLiteral("kılavuzdaki örnek an: ") + momentReport->summary());
  if (folder && moment && momentReport->errors().empty())
    if (const auto& sheet = previews.services.momentSheet)
      writePicture(*folder, QStringLiteral("ornek-an.jpg"), sheet(moment->moment));

  // Stills are drawn only from a scene that parsed without errors. The verdicts are printed by
  // now, so leaving here costs pictures alone.
  if (!folder || !scene || !sceneReport->errors().empty()) return;
  writePicture(*folder, QStringLiteral("ornek.jpg"), KitPreview::sceneStill(previews, scene->scene, false, 1280));
  writePicture(*folder, QStringLiteral("ornek-9x16.jpg"), KitPreview::sceneStill(previews, scene->scene, true, 540));
  printLine(QStringLiteral("önizlemeler: ") + *folder);
}

std::optional<int> runKitCommandLine(const CommandLine& line, KitPreviews& previews,
                                     const KitLibraryServices& kitServices, Defaults& defaults,
                                     const std::vector<KindTools>& kinds) {
  const QStringList& args = line.arguments();
  // The folder is optional, so this flag bypasses after(); whatever argument follows it is taken
  // as the folder. The status is 0 whatever the verdicts say, so a caller has to read the printed
  // lines.
  if (const qsizetype at = args.indexOf(QLatin1String("--kitcheck")); at >= 0) {
    checkGuideExamples(at + 1 < args.size() ? std::optional<QString>(args[at + 1]) : std::nullopt, previews);
    return 0;
  }
  // after() serves here just to test that enough arguments follow; kitModeFlags gets the whole
  // command line and its result is returned, even if it is none.
  if (after(args, "--kitrender", 1)) return kitModeFlags(line, previews);
  if (const auto a = after(args, "--kitpack", 2)) return packKit(a->at(0), a->at(1));
  if (after(args, "--kitpromo", 2)) return kitModeFlags(line, previews);
  if (after(args, "--kitpreviews", 2)) {
    publishKitSamples(previews);
    return kitModeFlags(line, previews);
  }
  if (args.contains(QLatin1String("--mcp"))) {
    publishKitSamples(previews);
    // Agents write both languages; a one-language text is reported to them.
    KitObject::setRequireBothLanguages(true);
    return runToolServer(previews, kitServices, defaults, kinds);
  }
  return std::nullopt;
}

}  // namespace pellavo
