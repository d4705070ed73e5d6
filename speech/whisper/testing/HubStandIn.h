#pragma once
// A stand-in of the model hub on 127.0.0.1 and a free port, on a thread of
// its own so that a blocking download on the test's thread can reach it. It
// serves a repository's file listing, answers each file's resolve route with
// a redirect to a download route, and can spoil a file's next answers.

#include "speech/whisper/WhisperEngine.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QObject;
class QThread;

namespace pellavo::hubtest {

enum class Fault {
  none,
  truncated,   // half the bytes, announced as half
  wrongBytes,  // the right length, one byte changed
  announceTooLarge,  // a length past the listed size announced
  stall,       // the headers and a few bytes, then nothing
  badRedirect, // a redirect to a plain-http address on another machine
  unauthorized,  // 401, as the hub answers a gated model without a token
  notFound,      // 404
};

class HubStandIn {
 public:
  HubStandIn();
  ~HubStandIn();

  // "http://127.0.0.1:<port>": the endpoint to give the client.
  QString endpoint() const;
  // Serves `repo` with these files (name → bytes); large files are listed with
  // their SHA-256, small ones with their git blob id, as the hub lists them.
  void serve(const QString& repo, const std::map<QString, QByteArray>& files);
  // The next `times` answers for the file are spoilt this way.
  void spoil(const QString& file, Fault fault, int times = 1);
  // Download-route requests per file so far.
  int fetches(const QString& file) const;
  // The Authorization header of every request, in order.
  std::vector<QByteArray> authorizations() const;
  // Lets every stalled answer go (closes it).
  void releaseStalls();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  QThread* thread_ = nullptr;
  QObject* server_ = nullptr;  // lives on thread_
  quint16 port_ = 0;
};

// The studio's engine fetching from the hub, its model loaded and tested by
// the real engine when `realModel` is set, else by a script whose load works
// and whose transcription hears nothing.
class HubEngine final : public WhisperEngine {
 public:
  explicit HubEngine(HubAccess access) : real(std::move(access)) {}
  OnnxWhisperEngine real;
  bool realModel = false;
  bool available() const override { return real.available(); }
  Result<QString> download(const QString& variant, const QString& folder, const std::function<void(int64_t, int64_t)>& progress,
                           const CancelFlag& cancel) override {
    return real.download(variant, folder, progress, cancel);
  }
  Result<int64_t> downloadSize(const QString& variant, const CancelFlag& cancel) override {
    return real.downloadSize(variant, cancel);
  }
  Result<std::shared_ptr<WhisperLoaded>> load(const QString& folder, const WhisperLoadConfig& config) override {
    if (realModel) return real.load(folder, config);
    return std::make_shared<WhisperLoaded>();
  }
  Result<std::vector<WhisperWord>> transcribe(WhisperLoaded& model, const std::vector<float>& samples,
                                              const WhisperOptions& options,
                                              const std::function<void(double, const QString&)>& progress,
                                              const CancelFlag& cancel) override {
    if (realModel) return real.transcribe(model, samples, options, progress, cancel);
    return std::vector<WhisperWord>{};
  }
  void setLog(std::function<void(const QString&)> log) override { real.setLog(std::move(log)); }
};

// The stand-in's endpoint for a client, with a socket timeout long enough
// that a stall is the caller's to notice.
HubAccess standInAccess(const HubStandIn& hub);

// Files shaped like a Whisper model's (not a working model): every file the
// engine asks for, the weights big enough to be listed as a large file.
std::map<QString, QByteArray> modelLikeFiles();

}  // namespace pellavo::hubtest
