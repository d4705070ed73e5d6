#pragma once
// Writes encoded packets into a container file (MP4, fragmented MP4, FLV,
// MPEG-TS…). Packets are written in the order given; not thread-safe.

#include "platform/media/MediaTypes.h"
#include "support/Result.h"

#include <QString>

#include <memory>

namespace pellavo {

struct MuxerVideoTrack {
  QString codec = QStringLiteral("h264");
  int width = 0;
  int height = 0;
  int fps = 0;              // 0 when unknown
  QByteArray extradata;     // avcC for H.264 in MP4
  // The track's four-character code ("hvc1"); empty: the container's own choice.
  QByteArray tag;
  MediaRational timeBase{1, 90000};
  ColorTags colors;
};

struct MuxerAudioTrack {
  QString codec = QStringLiteral("aac");
  int sampleRate = 48000;
  int channels = 2;
  int bitRate = 0;          // bit/s, informative
  QByteArray extradata;     // AudioSpecificConfig for AAC
  int initialPadding = 0;   // encoder delay in samples, recorded for players
  MediaRational timeBase{1, 48000};
};

class Muxer {
 public:
  struct Options {
    QString format = QStringLiteral("mp4");  // the library's short format name
    // MP4 written as an empty movie followed by fragments that the caller
    // closes with flushFragment(); a file cut short plays up to its last fragment.
    bool fragmented = false;
    // A file already at the path is replaced only when this says so; otherwise
    // creating fails (the check and the creation are one step).
    bool replace = false;
    // The movie header moved before the media when the file is finished, so a
    // player can start while it downloads (not with `fragmented`).
    bool faststart = false;
  };

  // Creates the file at once; a path that cannot be written, or that names an
  // existing file while `replace` is off, fails here.
  static Result<std::unique_ptr<Muxer>> create(const QString& path, const Options& options);
  ~Muxer();
  Muxer(const Muxer&) = delete;
  Muxer& operator=(const Muxer&) = delete;

  // Before start(); the returned index is the packets' stream.
  int addVideoTrack(const MuxerVideoTrack& track);
  int addAudioTrack(const MuxerAudioTrack& track);

  Result<void> start();
  // Times in the packet's own time base; converted to the track's.
  Result<void> write(int track, const EncodedPacket& packet);
  // Closes the current fragment and pushes it to the disk (fragmented only).
  Result<void> flushFragment();
  // Writes the trailer and closes the file; a fragmented movie's header
  // then tells its length.
  Result<void> finish();
  // Closes the file without a trailer (what is on disk stays as it is).
  void abandon();

  const QString& path() const { return path_; }

 private:
  struct Impl;
  Muxer(QString path, const Options& options);
  // A fragmented movie's header goes to the file ready to take its length;
  // the length goes in when the movie ends.
  int writeHeader();
  Result<void> writeLength();

  QString path_;
  Options options_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pellavo
