/*
 * Makes the folder if it is missing, then checks what stands at that path, because mkdir's EEXIST
 * says nothing about type, owner or mode.
 */
#include "camera-extension/CameraPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace pellavo::camera {

Result<QString> runtimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const QString folder = runtime && *runtime ? QString::fromUtf8(runtime) + QStringLiteral("/pellavo")
                                             : QStringLiteral("/tmp/pellavo-%1").arg(geteuid());
  const QByteArray path = folder.toUtf8();
  if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
    return makeFailure(QString(), QStringLiteral("folder"), QStringLiteral("cannot make ") + folder);
  // lstat does not follow links, so a symbolic link fails here even when it points to a folder.
  struct stat info{};
  if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
    return makeFailure(QString(), QStringLiteral("folder"), folder + QStringLiteral(" is not a folder"));
  if (info.st_uid != geteuid())
    return makeFailure(QString(), QStringLiteral("folder"), folder + QStringLiteral(" belongs to another user"));
  // Mode 0755 & 077 leaves 055, so our own folder is narrowed to 0700; only a failing chmod
  // refuses it.
  if ((info.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0)
    return makeFailure(QString(), QStringLiteral("folder"), folder + QStringLiteral(" is open to others"));
  return folder;
}

}  // namespace pellavo::camera
