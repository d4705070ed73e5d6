#pragma once
// Gives the vision features their downloadable models. A caller asks by the
// model's record and gets the local file of a usable model, or none while a
// download starts in the background (one per model at a time, none within 60
// seconds of a failed one); a later call finds the model.
//
// A model in the studio's model folder (share/pellavo/models/<name>.onnx)
// wins and is never downloaded. Otherwise the archive comes from the download
// base (the setting "models.base" of the settings the store reads: https, or
// http on the loopback address for a local stand-in; empty or no settings
// means no download), its SHA-256 must equal the
// record's, and it is unpacked with libarchive into a work folder in the
// temporary folder: only regular files and folders whose paths stay inside
// it. The first ".onnx" inside is checked by reading it with OpenCV and kept
// as <data>/Pellavo/Models/<name>-<12 hex>.model/model.onnx; other versions of
// the model are removed.

#include "support/Result.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class Defaults;
class ModelStore;
class SerialQueue;

struct ModelRecord {
  QString name;    // key, stem of the bundled file and of the installed folder
  QString file;    // archive below the base: the first 16 hex of sha256, "/", the archive's name
  QString sha256;  // 64 lower-case hexadecimal digits
  int64_t bytes = 0;

  // The record of the face-landmark network; its digest is the setting
  // "models.FaceLandmarks.sha256" that `models` reads (empty: none to download).
  static ModelRecord faceLandmarks(const ModelStore& models);
};

class ModelStore {
 public:
  struct Options {
    QString base;           // download base; empty: no download
    QString bundleFolder;   // models shipped with the studio
    QString installFolder;  // installed models
    QString tempFolder;     // work folders and downloads
    std::function<double()> now;  // seconds; the media clock when unset
  };
  using Done = std::function<void(std::optional<QString>)>;

  // The studio's store: the model folder of the resources, the data folder's
  // Pellavo/Models and the system's temporary folder; its base and the
  // digests come from the settings start-up hands it (readSettings).
  // Process-wide: a cache of downloaded models on disk, since a model is fetched and checked once whichever feature needs it.
  static ModelStore& shared();
  explicit ModelStore(Options options);
  ~ModelStore();

  // The settings the models' digests are read from from now on, and their
  // "models.base" in place of the base so far (one baseAllowed() refuses: none).
  void readSettings(const Defaults& settings);
  // A model's digest setting, "models.<key>.sha256"; empty without settings.
  QString digest(QStringView key) const;

  // The usable model file, or none; none may start a download, whose end
  // calls `done` once (on the download's thread) with the file or none.
  std::optional<QString> availableModel(const ModelRecord& record, Done done = {});
  // The bundled file, else the installed one when its model.onnx exists.
  std::optional<QString> localURL(const ModelRecord& record) const;
  // The installed folder (whether or not it exists).
  QString installedURL(const ModelRecord& record) const;
  // The whole download on the calling thread: the installed model file, or why not.
  Result<QString> download(const ModelRecord& record);
  static void removeQuietly(const QString& path);

  // Whether a download base may be used: https, or http to the loopback address.
  static bool baseAllowed(const QString& base);
  // Unpacks a zip archive into `folder`; refuses links, special files,
  // absolute paths and "..".
  static Result<void> unpackZip(const QString& archive, const QString& folder);

  // Downloads running now (tests).
  int inFlight() const;

 private:
  QString base() const;

  Options options_;
  mutable std::mutex lock_;  // also over options_.base
  const Defaults* settings_ = nullptr;  // under lock_
  std::map<QString, int> inFlight_;
  std::map<QString, double> lastFailure_;
  std::unique_ptr<SerialQueue> queue_;
};

}  // namespace pellavo
