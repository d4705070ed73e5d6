// preview_scene with format "both" as an agent calls it: a lower third with
// different Turkish and English texts and a looping layer, so the answer
// carries the landscape, the portrait, the English picture and the motion
// strip. The tool server runs as the real `pellavo --mcp` process; the figure
// is seconds per call. Run it on two cores (taskset -c 2,3); the target is
// under 4 s a call.
//   kit_tools_bench [rounds] [pellavo binary]   (default 5, bin/pellavo beside this one)

#include "bench/BenchFigures.h"
#include "kits/previews/KitCost.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace pellavo;

namespace {

const char* const kScene = R"({"kit": 1, "name": {"tr": "Konuk Bandı", "en": "Guest Band"}, "layers": [
  {"type": "camera", "slot": 1, "frame": {"x": 0, "y": 0, "w": 1, "h": 1}},
  {"type": "shape", "fill": "#1E2A44", "cornerRadius": 12, "frame": {"x": 0.05, "y": 0.76, "w": 0.45, "h": 0.14},
   "animate": {"loop": 4, "x": [{"t": 0, "v": 0}, {"t": 2, "v": 0.01}, {"t": 4, "v": 0}]}},
  {"type": "text", "text": {"tr": "Konuğumuz: Ayşe Yılmaz", "en": "Our guest: Ayşe Yılmaz"},
   "frame": {"x": 0.07, "y": 0.78, "w": 0.41, "h": 0.1}}]})";

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const QString binary = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pellavo"));
  if (!QFileInfo(binary).isExecutable()) {
    std::fprintf(stderr, "no pellavo binary at %s\n", qPrintable(binary));
    return 1;
  }
  QTemporaryDir root;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("PELLAVO_KIT_ROOT"), root.filePath(QStringLiteral("Packages")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
  QProcess server;
  server.setProcessEnvironment(environment);
  server.setProcessChannelMode(QProcess::SeparateChannels);
  server.setStandardErrorFile(QProcess::nullDevice());
  server.start(binary, {QStringLiteral("--mcp")});
  if (!server.waitForStarted()) return 1;

  int id = 0;
  auto ask = [&](const QJsonObject& params) -> QJsonObject {
    const QJsonObject request{{"jsonrpc", "2.0"}, {"id", ++id}, {"method", "tools/call"}, {"params", params}};
    server.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    while (!server.canReadLine())
      if (!server.waitForReadyRead(60'000)) return {};
    return QJsonDocument::fromJson(server.readLine()).object();
  };
  const QJsonObject call{{"name", "preview_scene"},
                         {"arguments", QJsonObject{{"scene", QString::fromUtf8(kScene)}, {"format", "both"}}}};
  // Fonts, stand-ins and the GL device are made by the first call.
  const QJsonObject first = ask(call)[QLatin1String("result")].toObject();
  const QJsonArray content = first[QLatin1String("content")].toArray();
  if (first[QLatin1String("isError")].toBool(true) || content.size() != 5) {
    std::fprintf(stderr, "preview_scene failed: %s\n", qPrintable(content.first().toObject()[QLatin1String("text")].toString()));
    return 1;
  }
  std::vector<double> seconds;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (ask(call)[QLatin1String("result")].toObject()[QLatin1String("isError")].toBool(true)) return 1;
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  server.closeWriteChannel();
  server.waitForFinished(10'000);

  std::printf("preview_scene both (4 pictures): n=%zu p50=%.2f s max=%.2f s (target under 4 s on 2 cores)\n",
              seconds.size(), percentile(seconds, 0.5), percentile(seconds, 1.0));
  std::printf("kit speed reference of this computer: %.2f ms per 1080p frame (the benchmark effect)\n",
              measureMacSpeed());
  return 0;
}
