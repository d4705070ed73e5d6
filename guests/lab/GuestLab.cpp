/*
 * Runs simulated guest calls against the studio's own audio mix and guest peers in one process,
 * then prints who hears whom, how late sound and pictures arrive, and what the load is. The mix
 * clock calls a render function that feeds a host tone and a marker tone into the mix and records
 * the program and the host's ear, while each simulated guest records what reaches it. The main
 * flow sets up the entries and the clock before it starts the peers, waits for every guest to
 * connect or give up, and then measures. The two sides meet only through locked captures, atomics
 * and one state mutex.
 */
#include "guests/lab/GuestLab.h"

#include "audio/devices/MixClock.h"
#include "audio/dsp/MasterProcessor.h"
#include "audio/engine/ChannelSettings.h"
#include "audio/guestline/GuestTalk.h"
#include "audio/mix/AudioMix.h"
#include "audio/mix/MixState.h"
#include "guests/lab/GuestLabTools.h"
#include "guests/lab/SimGuest.h"
#include "guests/model/GuestCard.h"
#include "guests/peer/GuestPeer.h"
#include "guests/peer/GuestReturn.h"
#include "guests/peer/GuestVideoSink.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "support/CommandLine.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <numbers>

namespace pellavo {

namespace {

void say(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

// A pause that keeps the main thread's events served.
void pause(double seconds) {
  // The deadline is fixed once, so time spent serving events counts towards the pause instead of
  // lengthening it.
  const double until = MediaClock::now() + seconds;
  while (MediaClock::now() < until) {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Sleeps for the rest of the pause in milliseconds, held between 1 and 20: 0.05 s left gives
    // 20, so events are served again soon, and 0.0004 s left gives 1. The lower bound also keeps a
    // deadline passed meanwhile from turning into a negative number before the cast to unsigned.
    QThread::msleep(static_cast<unsigned long>(std::clamp((until - MediaClock::now()) * 1000, 1.0, 20.0)));
  }
}

// User and system time of all the process's threads together, so a difference divided by elapsed
// time can exceed 100% on several cores.
double cpuSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Both ends of one call: line, sinks and peer are the studio's side, sim is the guest at the far
// end.
struct LabGuest {
  int k = 0;
  std::shared_ptr<GuestLine> line;
  std::shared_ptr<GuestVideoSink> camera;
  std::shared_ptr<GuestVideoSink> screen;
  std::shared_ptr<GuestPeer> peer;
  std::unique_ptr<SimGuest> sim;
  // Kept in seconds, filled by the camera's tap and read by the final report, both under its own
  // lock.
  guestlab::Latency videoLat;
  // Set once and never cleared, so a guest that connected and dropped later still counts as
  // connected.
  std::atomic<bool> connected{false};
  bool settled = false;  // connected or given up; under Run::stateLock
};

// run() blocks until enough sound has been rendered, so renderBlock has to be called from another
// thread than the one run() is on.
struct Run {
  int n = 2;
  double seconds = 12;
  bool printSdp = false;
  std::shared_ptr<AudioInput> hostInput = std::make_shared<AudioInput>();
  // A bed that every guest hears whatever the talk, sounding from the first
  // block mixed in private talk on: in what a guest receives, everything from
  // its onset on was mixed after the switch, however late it arrives.
  static constexpr double kMarkTone = 5200;
  std::shared_ptr<AudioInput> markInput = std::make_shared<AudioInput>();
  std::shared_ptr<GuestLine> backstageLine;
  double markPhase = 0;
  int64_t privateFrom = -1;  // the program capture's position of the first marked block; under program.lock
  MixState mix;
  MasterProcessor master;
  std::shared_ptr<AudioRing> guestRing = std::make_shared<AudioRing>(1, 48000);
  FrameStore frames;  // the lab's own pictures: the guests' cameras and the host's card
  // Built from the frame store, so it must stay declared after it: members are made in this order
  // and destroyed in reverse.
  GuestReturn returns{frames};
  std::vector<std::unique_ptr<LabGuest>> guests;
  guestlab::Capture program;
  guestlab::Capture ear;
  MixClock clock;
  std::mutex stateLock;
  std::condition_variable stateChanged;
  double phase = 0;
  // Interleaved stereo, room for 480 frames: a block handed to renderBlock must not be longer. The
  // host tone and the marker take turns in it.
  float scratch[960] = {};
  float earBlock[960] = {};

  // With two or more guests the last one waits backstage: of three, 0 and 1 are on air and 2 is
  // not. A single guest is on air.
  bool onAir(int k) const { return n < 2 || k != n - 1; }

  // Makes one block: both inputs are written to their rings before the mix runs, and the ear is
  // read after it, from the ring the mix was given.
  void renderBlock(float* out, int64_t frames) {
    for (int64_t i = 0; i < frames; ++i) {
      // The phase counts cycles and runs on across blocks, so the tone has no jump at a block's
      // edge.
      phase += 440.0 / guestlab::kRate;
      scratch[2 * i] = scratch[2 * i + 1] = static_cast<float>(std::sin(2 * std::numbers::pi * phase) * 0.2);
    }
    hostInput->processor.process(scratch, frames);
    hostInput->ring.write(scratch, frames);
    hostInput->notifyListeners(scratch, frames);
    // Once both flags read true here the mix below reads them true as well:
    // the phase sets them before it waits and clears them only after.
    const bool marking = backstageLine && backstageLine->talk.load() && mix.talk().isPrivate();
    for (int64_t i = 0; i < frames; ++i) {
      float v = 0;
      if (marking) {
        markPhase += kMarkTone / guestlab::kRate;
        v = static_cast<float>(std::sin(2 * std::numbers::pi * markPhase) * 0.1);
      }
      // Zeros are written while nothing is marked, so this input gets as many frames as the host's
      // in each block.
      scratch[2 * i] = scratch[2 * i + 1] = v;
    }
    markInput->ring.write(scratch, frames);
    const MixState::Snapshot snap = mix.snapshot();
    AudioMix::renderMix(*snap.entries, snap.guestRingOrNull(), mix, master, out, frames, nullptr, false);
    // One time for both captures, so program and ear can be compared on the same clock.
    const double now = MediaClock::now();
    {
      std::lock_guard guard(program.lock);
      // Must come before the append: the total is then still the position of this block's first
      // frame. Only the first marked block sets it.
      if (marking && privateFrom < 0) privateFrom = program.total;
      program.append(out, frames, 2, now);
    }
    guestRing->read(earBlock, frames, 0);
    // The program's lock is already released here, so the two capture locks are never held
    // together.
    std::lock_guard guard(ear.lock);
    ear.append(earBlock, frames, 2, now);
  }

  // The flags say which voices ought to be heard, host first and then guests in order, so each
  // list needs n + 1 entries. The sound judged is the last second of each capture.
  void printRows(const std::vector<bool>& programCols, const std::vector<bool>& earCols,
                 const std::function<std::vector<bool>(int k)>& guestCols) {
    std::vector<double> freqs{440};
    QStringList names{QStringLiteral("yayıncı")};
    for (int k = 0; k < n; ++k) {
      freqs.push_back(SimGuest::kTones[k]);
      names.append(QStringLiteral("konuk%1").arg(k + 1));
    }
    say(guestlab::hearingRow(QStringLiteral("yayın  "), program.recent(1.0), programCols, freqs, names));
    say(guestlab::hearingRow(QStringLiteral("kulak  "), ear.recent(1.0), earCols, freqs, names));
    for (int k = 0; k < n; ++k)
      say(guestlab::hearingRow(QStringLiteral("konuk%1 ").arg(k + 1), guests[k]->sim->heard.recent(1.0), guestCols(k),
                               freqs, names));
  }

  // Joins the two ends: the peer's answer and candidates go to the simulated guest, whose offer
  // and candidates go to the peer. run() starts them only once all guests are made.
  void makeGuest(int k) {
    auto g = std::make_unique<LabGuest>();
    g->k = k;
    g->line = std::make_shared<GuestLine>();
    g->line->input = std::make_shared<AudioInput>();
    g->line->slot = k + 1;
    g->line->onAir.store(onAir(k));
    g->camera = std::make_shared<GuestVideoSink>(false, frames);
    g->screen = std::make_shared<GuestVideoSink>(true, frames);
    // The same name is used in run() for the tiles of the other guests' return pictures; change
    // both together.
    g->camera->setTargets({QStringLiteral("labg%1").arg(k)});
    // A bare pointer serves the callbacks because the object stays where it is when its owner
    // moves into the guests list.
    LabGuest* raw = g.get();
    g->camera->setTap([raw](const PixelBufferRef& picture, double time) {
      const auto code = guestlab::readTimeCode(*picture);
      // Pictures without a readable code or a usable delay are left out, so the average covers
      // measured pictures only.
      if (!code) return;
      const auto d = guestlab::codeDelay(*code, time);
      if (!d) return;
      std::lock_guard guard(raw->videoLat.lock);
      // From milliseconds to seconds; a delay of 85 is added as 0.085 and the report multiplies it
      // back.
      raw->videoLat.sum += static_cast<double>(*d) / 1000;
      raw->videoLat.n += 1;
      raw->videoLat.worst = std::max(raw->videoLat.worst, static_cast<double>(*d) / 1000);
    });
    const bool sdp = printSdp && k == 0;
    const auto settle = [this, raw] {
      {
        // Setting the flag under the lock keeps the waiter from checking it, missing the change
        // and then sleeping through the notice.
        std::lock_guard guard(stateLock);
        raw->settled = true;
      }
      stateChanged.notify_all();
    };
    g->peer = GuestPeer::make(g->line, g->camera, g->screen, [raw, sdp, settle](const GuestPeerEvent& e) {
      const int label = raw->k + 1;
      if (const auto* l = std::get_if<guestpeer::Local>(&e)) {
        if (sdp) say(l->sdp);
        raw->sim->setAnswer(l->sdp);
      } else if (const auto* c = std::get_if<guestpeer::Candidate>(&e)) {
        raw->sim->addCandidate(c->candidate);
      } else if (const auto* s = std::get_if<guestpeer::StateChange>(&e)) {
        say(QStringLiteral("konuk%1: %2").arg(label).arg(guestpeer::toString(s->state)));
        // Set before settle(), so whoever wakes on the settled flag already sees the right
        // connection state.
        if (s->state == GuestPeer::State::connected) raw->connected = true;
        // Failing or closing settles a guest too, otherwise the wait for all guests would not end
        // when one cannot connect.
        if (s->state == GuestPeer::State::connected || s->state == GuestPeer::State::failed ||
            s->state == GuestPeer::State::closed)
          settle();
      } else if (const auto* d = std::get_if<guestpeer::Data>(&e)) {
        say(QStringLiteral("konuk%1 veri: %2").arg(label).arg(QString::fromUtf8(QJsonDocument(d->m).toJson(QJsonDocument::Compact))));
      } else if (const auto* f = std::get_if<guestpeer::Failed>(&e)) {
        say(QStringLiteral("konuk%1 HATA: %2").arg(label).arg(f->text));
        settle();
      } else if (std::holds_alternative<guestpeer::ChannelOpen>(e)) {
        say(QStringLiteral("konuk%1: veri kanalı açık").arg(label));
      }
    });
    // Held by the wire's two functions, so the peer lives at least as long as the simulated guest
    // that calls it.
    std::shared_ptr<GuestPeer> peer = g->peer;
    g->sim = std::make_unique<SimGuest>(k, SimGuest::Wire{[peer](const QString& offer) { peer->setOffer(offer); },
                                                          [peer](const GuestCandidate& c) { peer->addCandidate(c); }});
    guests.push_back(std::move(g));
  }

  void run() {
    say(QStringLiteral("konuk denemesi: %1 konuk, %2 sn").arg(n).arg(static_cast<long long>(seconds)));
    MixState::Entries entries;
    entries.push_back({hostInput, 0, false, nullptr, true});
    entries.push_back({markInput, 0, false, nullptr, false});
    for (int k = 0; k < n; ++k) {
      makeGuest(k);
      // With the cushion the studio gives a guest's channel.
      entries.push_back({guests[k]->line->input, delayFrames(0, true), false, guests[k]->line, false});
    }
    // Set before the clock starts, since renderBlock reads it without a lock. With one guest it
    // stays null and the marker stays silent.
    if (n >= 2) backstageLine = guests[n - 1]->line;
    mix.setEntries(std::move(entries));
    mix.setGuestRing(guestRing);
    clock.setRender([this](float* out, int64_t frames) { renderBlock(out, frames); });
    clock.start();

    for (auto& g : guests) {
      // The peer is started first, so that it is there to take the offer the guest makes on
      // connecting.
      g->peer->start({}, false);
      g->sim->connect();
    }
    const double t0 = MediaClock::now();
    {
      // How long it takes is the machine's to say; that each guest ends up
      // connected is the run's.
      std::unique_lock guard(stateLock);
      stateChanged.wait(guard, [this] {
        return std::all_of(guests.begin(), guests.end(), [](const auto& g) { return g->settled; });
      });
    }
    QStringList words;
    for (auto& g : guests) words.append(g->connected ? QStringLiteral("bağlı") : QStringLiteral("yok"));
    say(QString::asprintf("bağlantı: %.2f sn  durumlar: ", MediaClock::now() - t0) + words.join(QLatin1Char(' ')));

    // Return pictures: the host's card and the other guests' cameras.
    if (PixelBufferRef card = guestCardBuffer(QStringLiteral("Host"))) frames.put(card, QStringLiteral("labhost"));
    QList<GuestReturn::Job> jobs;
    for (auto& g : guests) {
      // Each guest is sent the host's card and every camera but its own: of three guests, the
      // second gets labhost, labg0 and labg2.
      GuestReturn::Job job{g->peer, false, {{QStringLiteral("labhost"), QStringLiteral("Host"), QStringLiteral("H"), true}}};
      for (auto& other : guests)
        if (other != g) job.tiles.append({QStringLiteral("labg%1").arg(other->k), QStringLiteral("g"), QStringLiteral("g"), true});
      jobs.append(job);
    }
    returns.setJobs(jobs);
    // The host card is re-stamped so that it stays fresh.
    pause(seconds / 2);
    // Only the second half is measured, which keeps the cost of connecting out. With 12 s asked, 3
    // s of processor time over the last 6 s prints 50%.
    const double cpu0 = cpuSeconds();
    const double t1 = MediaClock::now();
    pause(seconds / 2);
    const double use = (cpuSeconds() - cpu0) / (MediaClock::now() - t1) * 100;
    say(QString::asprintf("işlemci: %.0f%% (%d konuğun kodlayıcısı dahil, tek süreçte)", use, n));

    say(QStringLiteral("kim kimi duyuyor:"));
    // The host belongs in the program but not in their own ear; guests on air belong in both.
    std::vector<bool> programCols{true}, earCols{false};
    for (int j = 0; j < n; ++j) {
      programCols.push_back(onAir(j));
      earCols.push_back(onAir(j));
    }
    printRows(programCols, earCols, [this](int k) {
      std::vector<bool> cols{true};
      // A guest hears the host and those on air, never itself: of three, the first expects host
      // and second, the backstage one host, first and second.
      for (int j = 0; j < n; ++j) cols.push_back(j != k && onAir(j));
      return cols;
    });

    if (n >= 2) {
      const int backstage = n - 1;
      std::vector<int64_t> heardFrom;
      for (auto& g : guests) {
        std::lock_guard guard(g->sim->heard.lock);
        // Noted before the switch below, so the search for the marker starts ahead of its onset
        // and cannot miss it.
        heardFrom.push_back(g->sim->heard.total);
      }
      // The marker sounds only once both this flag and the private one are set.
      guests[backstage]->line->talk.store(true);
      mix.talk().privateTalk.store(true);
      // The rows below read the last second: a second of sound mixed after
      // the switch, in the program and in what each guest received. A guest
      // hears the switch as late as its sound runs, and what came before it
      // was said in the open.
      int64_t switched = 0;
      double switchedAt = 0;
      program.waitUntil([&](guestlab::Capture& c) {
        if (privateFrom < 0 || c.total < privateFrom + static_cast<int64_t>(guestlab::kRate)) return false;
        // Copied out here, where the program capture's lock guards privateFrom.
        switched = privateFrom;
        switchedAt = c.timeOf(privateFrom).value_or(0);
        return true;
      });
      // Program and ear gain the same number of frames per block, so a position in one holds for
      // the other.
      ear.waitUntil([&](guestlab::Capture& c) { return c.total >= switched + static_cast<int64_t>(guestlab::kRate); });
      QStringList lateness;
      for (auto& g : guests) {
        int64_t from = heardFrom[static_cast<size_t>(g->k)];
        std::optional<int64_t> onset;
        double heardAt = 0;
        g->sim->heard.waitUntil([&](guestlab::Capture& c) {
          // Once found, the onset is kept, and later calls only wait for enough sound after it.
          if (!onset) onset = c.toneStart(from, kMarkTone);
          if (!onset) return false;
          heardAt = c.timeOf(*onset).value_or(0);
          // From the block after the onset's: nothing in it is older than the switch.
          return c.total >= *onset + 480 + static_cast<int64_t>(guestlab::kRate);
        });
        lateness.append(QStringLiteral("konuk%1 %2 ms").arg(g->k + 1).arg((heardAt - switchedAt) * 1000, 0, 'f', 0));
      }
      say(QStringLiteral("geçiş konuklara: ") + lateness.join(QStringLiteral(", ")));
      say(QStringLiteral("kulisle özel konuşma (konuk%1):").arg(n));
      // In private talk the host leaves the program, while their ear hears every guest, the
      // backstage one included.
      std::vector<bool> p{false}, e{false};
      for (int j = 0; j < n; ++j) {
        p.push_back(onAir(j));
        e.push_back(true);
      }
      printRows(p, e, [this, backstage](int k) {
        // Only the backstage guest still hears the host; the others keep hearing the guests on
        // air.
        std::vector<bool> cols{k == backstage};
        for (int j = 0; j < n; ++j) cols.push_back(j != k && onAir(j));
        return cols;
      });
      // Cleared only after the rows are printed, because the marker stops as soon as either flag
      // falls.
      mix.talk().privateTalk.store(false);
      guests[backstage]->line->talk.store(false);
    }

    QStringList delays;
    for (int pass = 0; pass < 5; ++pass) {
      // The silence lets the guest's earlier tone run out of the mix, so the onset found is the
      // new one. A pass without an onset adds no figure, so fewer than five may be printed.
      guests[0]->sim->silent = true;
      pause(0.9);
      // Read before the tone is let go, so the delay is not made to look shorter. Mouth at 100.00
      // and onset at 100.18 print 180 ms.
      const double mouth = MediaClock::now();
      guests[0]->sim->silent = false;
      pause(0.7);
      std::lock_guard guard(program.lock);
      if (const auto onset = program.onset(mouth, SimGuest::kTones[0]))
        delays.append(QString::asprintf("%.0f ms", (*onset - mouth) * 1000));
    }
    say(QStringLiteral("ses gecikmesi (konuk ağzı → yayın karışımı): ") + delays.join(QStringLiteral(", ")));

    for (auto& g : guests) {
      double avg = 0, worst = 0;
      {
        std::lock_guard guard(g->videoLat.lock);
        // With no picture measured there is nothing to divide by, and the average stays 0.
        if (g->videoLat.n >= 1) avg = g->videoLat.sum / static_cast<double>(g->videoLat.n) * 1000;
        worst = g->videoLat.worst * 1000;
      }
      say(QString::asprintf("konuk%d görüntü: %lld kare, gecikme ortalama %.0f ms (en çok %.0f), geri gelen %lld kare",
                            g->k + 1, static_cast<long long>(g->camera->count()), avg, worst,
                            static_cast<long long>(g->sim->returnFrames.load())));
      // The peer is live: its statistics always come back.
      auto done = std::make_shared<bool>(false);  // under stateLock
      // Each guest has its own flag, shared with the callback, which sets it only after printing;
      // the guests' lines therefore keep their order.
      g->peer->stats([this, done](GuestPeerStats s) {
        say(QString::asprintf("   %s rtt %.1f ms kayıp %.1f%% %lldx%lld@%.0f %s titreşim tamponu %.0f ms gelen %.1f MB "
                              "giden %.1f MB",
                              s.direct.toUtf8().constData(), s.rtt.value_or(0) * 1000, s.lossIn * 100,
                              static_cast<long long>(s.width), static_cast<long long>(s.height), s.fpsIn,
                              s.codec.toUtf8().constData(), s.jitterBufferMs, static_cast<double>(s.bytesIn) / 1e6,
                              static_cast<double>(s.bytesOut) / 1e6));
        {
          std::lock_guard guard(stateLock);
          *done = true;
        }
        stateChanged.notify_all();
      });
      // Taken only after stats() has returned: the callback locks the same mutex, and would block
      // for good if it ran inside that call with the lock held.
      std::unique_lock guard(stateLock);
      stateChanged.wait(guard, [&done] { return *done; });
    }

    // The return pictures are taken off first, so no job names a peer while the peers are being
    // closed.
    returns.setJobs({});
    for (auto& g : guests) {
      g->sim->stop();
      g->peer->close(false);
    }
    clock.stop();
    // Gives events still queued from closing a chance to be served before the run's objects go.
    pause(0.6);
    say(QStringLiteral("kapandı"));
  }
};

}  // namespace

// Gives nothing when the flag is absent, 2 for a refused guest count and 0 after a run, whatever
// was heard in it. Count and seconds follow the flag by position: "--guestlab 3 20" is three
// guests for 20 s. A missing or unreadable value keeps its default, 2 guests or 12 s.
std::optional<int> guestLabFlags(const CommandLine& line) {
  const QStringList args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--guestlab"));
  if (at < 0) return std::nullopt;
  // Unbuffered, so each line shows at once even when the output goes to a pipe.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  Run run;
  bool ok = false;
  const int n = args.value(at + 1).toInt(&ok);
  if (ok) run.n = n;
  const double s = args.value(at + 2).toDouble(&ok);
  // The text "inf" reads as a valid number, and an endless duration would make the pauses never
  // finish.
  if (ok && std::isfinite(s) && s > 0) run.seconds = s;
  if (run.n < 1 || run.n > 4) {
    // Four tones, and the delay test needs a first guest.
    std::fprintf(stderr, "--guestlab: konuk sayısı 1 ile 4 arasında olmalı\n");
    return 2;
  }
  run.printSdp = args.contains(QStringLiteral("--sdp"));
  // Everything runs in this process: ICE stays on loopback.
  if (qEnvironmentVariableIsEmpty("PELLAVO_ICE_ADDRESSES")) qputenv("PELLAVO_ICE_ADDRESSES", "127.0.0.1");
  // The ICE setting has to be in the environment by now, as the peers are made inside; a value
  // already set from outside is kept.
  run.run();
  return 0;
}

}  // namespace pellavo
