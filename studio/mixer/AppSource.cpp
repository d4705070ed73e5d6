/*
 * Collects candidate applications from the sound server's playback streams and, when an X display
 * is set, from open windows, then reduces them to the rows a list can show. The sound server query
 * is asynchronous inside but blocks its caller: a callback fills a local record and signals, while
 * the caller waits with a time limit. The gathered lists may hold duplicates and this process
 * itself; exclusionRows removes both.
 */
#include "studio/mixer/AppSource.h"

#include "audio/devices/PulseConnection.h"
#include "studio/mixer/WindowApps.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>

namespace pellavo {

std::vector<ListedApp> exclusionRows(std::vector<ListedApp> apps, qint64 ownPid, const QString& ownId) {
  std::vector<ListedApp> out;
  QSet<QString> seen;
  for (ListedApp& app : apps) {
    // An empty ownId is not compared, as it would match every application whose executable is
    // unknown.
    if (app.pid == ownPid || (!ownId.isEmpty() && app.id == ownId)) continue;
    // The first entry wins, so the order of the input decides whose name and icon are shown.
    // Entries without an identifier share the empty one and make a single row.
    if (seen.contains(app.id)) continue;
    seen.insert(app.id);
    out.push_back(std::move(app));
  }
  std::stable_sort(out.begin(), out.end(), [](const ListedApp& a, const ListedApp& b) {
    return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
  });
  return out;
}

namespace {

class SoundServerApps final : public AppSource {
 public:
  std::vector<ListedApp> apps() override {
    struct Query {
      PulseConnection* connection;
      std::vector<ListedApp> apps{};
      bool done = false;
      // PulseAudio calls this once per stream and then once more with a nonzero eol, positive at
      // the end of the list and negative on an error. Either ends the wait.
      static void each(pa_context*, const pa_sink_input_info* info, int eol, void* self) {
        auto* q = static_cast<Query*>(self);
        if (eol) {
          q->done = true;
          q->connection->signal();
          return;
        }
        if (!info || !info->proplist) return;
        auto text = [info](const char* key) {
          const char* v = pa_proplist_gets(info->proplist, key);
          return v ? QString::fromUtf8(v) : QString();
        };
        ListedApp app;
        app.id = text(PA_PROP_APPLICATION_PROCESS_BINARY);
        app.name = text(PA_PROP_APPLICATION_NAME);
        // A missing or unreadable process id becomes 0.
        app.pid = text(PA_PROP_APPLICATION_PROCESS_ID).toLongLong();
        const QString icon = text(PA_PROP_APPLICATION_ICON_NAME);
        if (!icon.isEmpty()) app.icon = QIcon::fromTheme(icon);
        q->apps.push_back(std::move(app));
      }
    };
    if (!connection_.ensureConnected(2)) return {};
    Query query{&connection_};
    // Calls on the context or on an operation are made with the connection locked, since its
    // callbacks may run on another thread.
    connection_.lock();
    pa_operation* op = pa_context_get_sink_input_info_list(connection_.context(), &Query::each, &query);
    connection_.unlock();
    if (!op) return {};
    const bool answered = connection_.waitFor([&] { return query.done; }, 2);
    connection_.lock();
    if (!answered) pa_operation_cancel(op);  // the callback must not run once `query` is gone
    pa_operation_unref(op);
    connection_.unlock();
    // After a timeout the streams received so far are dropped, so the caller gets a whole list or
    // an empty one.
    return answered ? std::move(query.apps) : std::vector<ListedApp>{};
  }

 private:
  PulseConnection connection_{"mixer-apps"};
};

}  // namespace

// The sound server's playing programs first, then those with a window.
class SystemApps final : public AppSource {
 public:
  std::vector<ListedApp> apps() override {
    std::vector<ListedApp> all = sound_.apps();
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
      std::vector<ListedApp> windows = windowApps();
      // Sound entries come first, so exclusionRows keeps them when a program also has a window.
      all.insert(all.end(), std::make_move_iterator(windows.begin()), std::make_move_iterator(windows.end()));
    }
    return all;
  }

 private:
  SoundServerApps sound_;
};

std::unique_ptr<AppSource> makeSoundServerApps() { return std::make_unique<SoundServerApps>(); }
std::unique_ptr<AppSource> makeSystemApps() { return std::make_unique<SystemApps>(); }

}  // namespace pellavo
