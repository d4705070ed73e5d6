#include "guests/rtc/RtcConnection.h"

#include "platform/picture/BandWorkers.h"
#include "platform/picture/PixelConversion.h"
#include "support/LogLine.h"

#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <QUrl>

#include <atomic>
#include <cstring>
#include <mutex>

namespace pellavo::rtc {

namespace {

const char* const kNeeded[] = {"webrtcbin", "nicesrc",      "opusenc",   "opusdec",     "rtpopuspay", "rtpopusdepay",
                               "x264enc",   "rtph264pay",   "rtph264depay", "avdec_h264", "videoconvert", "videorate",
                               "appsrc",    "appsink",      "audioconvert", "audioresample"};

bool startEngine() {
  static const bool ok = [] {
    gst_init(nullptr, nullptr);
    for (const char* name : kNeeded) {
      GstElementFactory* f = gst_element_factory_find(name);
      if (!f) {
        logLine(QStringLiteral("[konuk] WebRTC motoru eksik: ") + QLatin1String(name));
        return false;
      }
      gst_object_unref(f);
    }
    return true;
  }();
  return ok;
}

// "stun:host:port" → "stun://host:port"; "turn:host:port?transport=udp" with
// user and credential → "turn://user:credential@host:port?transport=udp".
QString engineUrl(const QString& url, const std::optional<QString>& user, const std::optional<QString>& secret) {
  const qsizetype colon = url.indexOf(QLatin1Char(':'));
  if (colon < 0) return {};
  const QString scheme = url.left(colon);
  QString rest = url.mid(colon + 1);
  while (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
  QString auth;
  if (user || secret)
    auth = QString::fromUtf8(QUrl::toPercentEncoding(user.value_or(QString()))) + QLatin1Char(':') +
           QString::fromUtf8(QUrl::toPercentEncoding(secret.value_or(QString()))) + QLatin1Char('@');
  return scheme + QStringLiteral("://") + auth + rest;
}

IceState iceStateOf(GstWebRTCICEConnectionState s) {
  switch (s) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_NEW: return IceState::fresh;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING: return IceState::checking;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED: return IceState::connected;
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED: return IceState::completed;
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED: return IceState::failed;
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED: return IceState::disconnected;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED: return IceState::closed;
  }
  return IceState::fresh;
}

QString camel(const char* key) {
  QString out;
  bool up = false;
  for (const char* p = key; *p; ++p) {
    if (*p == '-') {
      up = true;
      continue;
    }
    out.append(up ? QChar::fromLatin1(*p).toUpper() : QChar::fromLatin1(*p));
    up = false;
  }
  return out;
}

QString statsType(GstWebRTCStatsType t) {
  switch (t) {
    case GST_WEBRTC_STATS_CODEC: return QStringLiteral("codec");
    case GST_WEBRTC_STATS_INBOUND_RTP: return QStringLiteral("inbound-rtp");
    case GST_WEBRTC_STATS_OUTBOUND_RTP: return QStringLiteral("outbound-rtp");
    case GST_WEBRTC_STATS_REMOTE_INBOUND_RTP: return QStringLiteral("remote-inbound-rtp");
    case GST_WEBRTC_STATS_REMOTE_OUTBOUND_RTP: return QStringLiteral("remote-outbound-rtp");
    case GST_WEBRTC_STATS_TRANSPORT: return QStringLiteral("transport");
    case GST_WEBRTC_STATS_CANDIDATE_PAIR: return QStringLiteral("candidate-pair");
    case GST_WEBRTC_STATS_LOCAL_CANDIDATE: return QStringLiteral("local-candidate");
    case GST_WEBRTC_STATS_REMOTE_CANDIDATE: return QStringLiteral("remote-candidate");
    default: return QStringLiteral("other");
  }
}

QVariant valueOf(const GValue* v) {
  const GType t = G_VALUE_TYPE(v);
  if (t == G_TYPE_STRING) return QString::fromUtf8(g_value_get_string(v));
  if (t == G_TYPE_DOUBLE) return g_value_get_double(v);
  if (t == G_TYPE_FLOAT) return static_cast<double>(g_value_get_float(v));
  if (t == G_TYPE_INT) return static_cast<qlonglong>(g_value_get_int(v));
  if (t == G_TYPE_UINT) return static_cast<qlonglong>(g_value_get_uint(v));
  if (t == G_TYPE_INT64) return static_cast<qlonglong>(g_value_get_int64(v));
  if (t == G_TYPE_UINT64) return static_cast<qlonglong>(g_value_get_uint64(v));
  if (t == G_TYPE_BOOLEAN) return static_cast<bool>(g_value_get_boolean(v));
  if (G_TYPE_IS_ENUM(t)) {
    GEnumClass* c = static_cast<GEnumClass*>(g_type_class_ref(t));
    GEnumValue* e = g_enum_get_value(c, g_value_get_enum(v));
    QString nick = e ? QString::fromUtf8(e->value_nick) : QString();
    g_type_class_unref(c);
    return nick;
  }
  return {};
}

// The engine's report in the published model's names; figures the engine
// keeps elsewhere are filled in where the model expects them.
QList<StatsEntry> convertStats(const GstStructure* reply) {
  QList<StatsEntry> out;
  if (!reply) return out;
  const int n = gst_structure_n_fields(reply);
  for (int i = 0; i < n; ++i) {
    const char* name = gst_structure_nth_field_name(reply, i);
    const GValue* v = gst_structure_get_value(reply, name);
    if (!v || G_VALUE_TYPE(v) != GST_TYPE_STRUCTURE) continue;
    const GstStructure* s = gst_value_get_structure(v);
    StatsEntry e;
    GstWebRTCStatsType type{};
    if (!gst_structure_get(s, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr)) continue;
    e.type = statsType(type);
    const char* id = gst_structure_get_string(s, "id");
    e.id = QString::fromUtf8(id ? id : name);
    const int m = gst_structure_n_fields(s);
    for (int j = 0; j < m; ++j) {
      const char* key = gst_structure_nth_field_name(s, j);
      if (!std::strcmp(key, "type") || !std::strcmp(key, "id")) continue;
      const QVariant value = valueOf(gst_structure_get_value(s, key));
      if (value.isValid()) e.values.insert(camel(key), value);
    }
    out.append(e);
  }
  // Pair totals from the streams when the pair does not count bytes itself.
  double in = 0, out_ = 0;
  QString pairId;
  for (const StatsEntry& e : out) {
    if (e.type == QLatin1String("inbound-rtp")) in += e.values.value(QStringLiteral("bytesReceived")).toDouble();
    if (e.type == QLatin1String("outbound-rtp")) out_ += e.values.value(QStringLiteral("bytesSent")).toDouble();
    if (e.type == QLatin1String("candidate-pair") && pairId.isEmpty()) pairId = e.id;
  }
  for (StatsEntry& e : out) {
    if (e.type == QLatin1String("candidate-pair")) {
      if (!e.values.contains(QStringLiteral("bytesReceived"))) e.values.insert(QStringLiteral("bytesReceived"), in);
      if (!e.values.contains(QStringLiteral("bytesSent"))) e.values.insert(QStringLiteral("bytesSent"), out_);
    }
  }
  bool hasTransport = false;
  for (StatsEntry& e : out)
    if (e.type == QLatin1String("transport")) {
      hasTransport = true;
      if (!e.values.contains(QStringLiteral("selectedCandidatePairId")) && !pairId.isEmpty())
        e.values.insert(QStringLiteral("selectedCandidatePairId"), pairId);
    }
  if (!hasTransport && !pairId.isEmpty())
    out.append({QStringLiteral("transport"), QStringLiteral("transport"),
                {{QStringLiteral("selectedCandidatePairId"), pairId}}});
  return out;
}

}  // namespace

struct RtcConnection::Impl : std::enable_shared_from_this<Impl> {
  RtcSetup setup;
  Callbacks cb;
  GstElement* pipeline = nullptr;
  GstElement* webrtc = nullptr;
  GstAppSrc* audioSrc = nullptr;
  GstAppSrc* videoSrc = nullptr;
  std::mutex lock;  // channel, sources, closed
  GstWebRTCDataChannel* channel = nullptr;
  std::atomic<bool> closed{false};
  std::atomic<bool> linked{false};
  std::mutex poolLock;
  std::shared_ptr<PixelBufferPool> pools[4];
  std::shared_ptr<PixelBufferPool> outgoing;  // 4:2:0 pictures for the encoder

  ~Impl() { teardown(); }

  bool build() {
    pipeline = gst_pipeline_new(nullptr);
    webrtc = gst_element_factory_make("webrtcbin", "webrtc");
    if (!pipeline || !webrtc) return false;
    gst_bin_add(GST_BIN(pipeline), webrtc);
    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    bool stunSet = false;
    for (const RtcIceServer& server : setup.ice)
      for (const QString& url : server.urls) {
        if (url.startsWith(QLatin1String("stun:")) && !stunSet) {
          stunSet = true;
          g_object_set(webrtc, "stun-server", engineUrl(url, {}, {}).toUtf8().constData(), nullptr);
        } else if (url.startsWith(QLatin1String("turn:")) || url.startsWith(QLatin1String("turns:"))) {
          gboolean added = FALSE;
          g_signal_emit_by_name(webrtc, "add-turn-server",
                                engineUrl(url, server.username, server.credential).toUtf8().constData(), &added);
        }
      }
    if (setup.relayOnly) g_object_set(webrtc, "ice-transport-policy", GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY, nullptr);
    confineIce();
    g_signal_connect(webrtc, "on-ice-candidate", G_CALLBACK(&Impl::onCandidate), this);
    g_signal_connect(webrtc, "notify::ice-connection-state", G_CALLBACK(&Impl::onIceState), this);
    g_signal_connect(webrtc, "on-data-channel", G_CALLBACK(&Impl::onDataChannel), this);
    g_signal_connect(webrtc, "pad-added", G_CALLBACK(&Impl::onPadAdded), this);
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
    gst_bus_set_sync_handler(bus, &Impl::onBus, nullptr, nullptr);
    gst_object_unref(bus);
    return true;
  }

  // Test runs keep ICE on the addresses they name (loopback).
  void confineIce() {
    const QByteArray env = qgetenv("PELLAVO_ICE_ADDRESSES");
    if (env.isEmpty()) return;
    GObject* ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (!ice) return;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
      NiceAgent* agent = nullptr;
      g_object_get(ice, "agent", &agent, nullptr);
      if (agent) {
        for (const QByteArray& a : env.split(',')) {
          NiceAddress address;
          nice_address_init(&address);
          if (nice_address_set_from_string(&address, a.trimmed().constData()))
            nice_agent_add_local_address(agent, &address);
        }
        g_object_unref(agent);
      }
    }
    g_object_unref(ice);
  }

  static GstBusSyncReply onBus(GstBus*, GstMessage* message, gpointer) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      logLine(QStringLiteral("[konuk] WebRTC hatası: ") + QString::fromUtf8(error ? error->message : "?"));
      if (error) g_error_free(error);
    }
    return GST_BUS_DROP;
  }

  bool play() { return gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE; }

  void teardown() {
    closed = true;
    GstElement* p = nullptr;
    GstWebRTCDataChannel* ch = nullptr;
    {
      std::lock_guard guard(lock);
      p = std::exchange(pipeline, nullptr);
      ch = std::exchange(channel, nullptr);
      audioSrc = nullptr;
      videoSrc = nullptr;
    }
    if (ch) {
      g_signal_handlers_disconnect_by_data(ch, this);
      gst_webrtc_data_channel_close(ch);
      g_object_unref(ch);
    }
    if (p) {
      if (webrtc) g_signal_handlers_disconnect_by_data(webrtc, this);
      gst_element_set_state(p, GST_STATE_NULL);
      gst_object_unref(p);
    }
    webrtc = nullptr;
  }

  // --- Outgoing branches --------------------------------------------------------

  GstElement* sendBranch(const QString& description, const char* srcName, GstAppSrc** src) {
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!bin) {
      logLine(QStringLiteral("[konuk] WebRTC dalı kurulamadı: ") + QString::fromUtf8(error ? error->message : "?"));
      if (error) g_error_free(error);
      return nullptr;
    }
    GstElement* s = gst_bin_get_by_name(GST_BIN(bin), srcName);
    *src = GST_APP_SRC(s);
    gst_object_unref(s);  // the bin keeps it
    return bin;
  }

  // The source takes pushes only once its branch plays in the pipeline: a
  // buffer pushed before that was stamped without the pipeline's base time,
  // i.e. with the clock's absolute time (the machine's uptime), and the
  // engine held it back that long with every later buffer queued behind it:
  // that direction was never heard.
  bool addSendBranch(const QString& description, const char* srcName, const char* padName, GstAppSrc* Impl::*slot) {
    GstAppSrc* src = nullptr;
    GstElement* bin = sendBranch(description, srcName, &src);
    if (!bin) return true;
    const bool ok = linkBranch(bin, padName);
    std::lock_guard guard(lock);
    if (!closed) this->*slot = src;
    return ok;
  }

  // The sources hold and drop the oldest themselves (0.2 s of sound, two
  // pictures): a queue behind them was one more thread and one more wake-up
  // for every block of every guest.
  QString audioSendText(int pt) const {
    return QStringLiteral(
               "appsrc name=asrc is-live=true do-timestamp=true format=time max-buffers=20 max-bytes=0 "
               "leaky-type=downstream caps=audio/x-raw,format=S16LE,layout=interleaved,channels=1,rate=48000 ! "
               "opusenc bitrate=64000 frame-size=10 ! rtpopuspay pt=%1")
        .arg(pt);
  }

  // The source states its nominal rate: with a variable rate (0/1) the rate
  // limiter fixed its output to the gap between the first two pictures (the
  // dark starting picture and the first real one), and a guest got five
  // pictures a second for good. It only drops, so a pause is no burst of
  // copies. Pictures arrive as 4:2:0 already (converted by our own vector
  // code, a fraction of the generic converter's cost), in the encoder's own
  // layout; one encoder thread each (x264's pool per encoder woke a dozen
  // threads for every small picture); trellis off, as the ultrafast preset
  // has it (GStreamer turns it on).
  QString videoSendText(int pt) const {
    return QStringLiteral(
               "appsrc name=vsrc is-live=true do-timestamp=true format=time max-buffers=2 max-bytes=0 "
               "leaky-type=downstream caps=video/x-raw,format=NV12,width=%1,height=%2,framerate=%3/1,colorimetry=bt709 "
               "! videorate max-rate=%3 drop-only=true ! x264enc tune=zerolatency "
               "speed-preset=ultrafast threads=1 trellis=false bitrate=%4 key-int-max=40 ! "
               "video/x-h264,profile=constrained-baseline ! rtph264pay pt=%5 config-interval=-1 aggregate-mode=zero-latency")
        .arg(setup.videoWidth)
        .arg(setup.videoHeight)
        .arg(setup.videoMaxRate)
        .arg(setup.videoKbps)
        .arg(pt);
  }

  bool linkBranch(GstElement* bin, const char* padName) {
    gst_bin_add(GST_BIN(pipeline), bin);
    GstPad* src = gst_element_get_static_pad(bin, "src");
    GstPad* sink = gst_element_request_pad_simple(webrtc, padName);
    const bool ok = src && sink && gst_pad_link(src, sink) == GST_PAD_LINK_OK;
    if (src) gst_object_unref(src);
    if (sink) gst_object_unref(sink);
    gst_element_sync_state_with_parent(bin);
    return ok;
  }

  // Caps reach the engine with the first buffers; one block of silence and
  // one dark picture start both at once, so negotiation never waits for the mix.
  void primeSources() {
    std::vector<int16_t> silence(480, 0);
    pushAudio(silence.data(), 480);
    if (auto pool = PixelBufferPool::create(setup.videoWidth, setup.videoHeight, PixelFormat::bgra))
      if (PixelBufferRef b = pool->make()) {
        b->clear();
        pushVideo(b);
      }
  }

  void pushAudio(const int16_t* samples, int count) {
    std::lock_guard guard(lock);
    if (!audioSrc || closed) return;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(count) * 2, nullptr);
    gst_buffer_fill(buffer, 0, samples, static_cast<gsize>(count) * 2);
    gst_app_src_push_buffer(audioSrc, buffer);
  }

  // The converted picture's own memory goes down the pipeline when its planes
  // lie as GStreamer lays them out (the encoder reads it, nobody writes it);
  // the buffer is held until then.
  void pushVideo(const PixelBufferRef& picture) {
    const int w = setup.videoWidth;
    const int h = setup.videoHeight;
    if (!picture || picture->format() != PixelFormat::bgra || picture->width() != w || picture->height() != h) return;
    {
      std::lock_guard guard(poolLock);
      if (!outgoing)
        outgoing = PixelBufferPool::create(w, h, PixelFormat::nv12Video, ColorTags::defaultsFor(PixelFormat::nv12Video));
    }
    PixelBufferRef yuv = outgoing ? outgoing->make() : nullptr;
    if (!yuv || !convertBgraToNv12(*picture, *yuv, BandWorkers::forThreads(1))) return;
    GstVideoInfo info;
    if (!gst_video_info_set_format(&info, GST_VIDEO_FORMAT_NV12, static_cast<guint>(w), static_cast<guint>(h)))
      return;
    GstBuffer* buffer = nullptr;
    const bool inPlace = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0) == yuv->bytesPerRow(0) &&
                         GST_VIDEO_INFO_PLANE_STRIDE(&info, 1) == yuv->bytesPerRow(1) &&
                         yuv->plane(0) + GST_VIDEO_INFO_PLANE_OFFSET(&info, 1) == yuv->plane(1);
    if (inPlace) {
      auto* held = new PixelBufferRef(yuv);
      buffer = gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, yuv->plane(0), GST_VIDEO_INFO_SIZE(&info), 0,
                                           GST_VIDEO_INFO_SIZE(&info), held,
                                           [](gpointer p) { delete static_cast<PixelBufferRef*>(p); });
    } else {
      buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
      GstMapInfo map;
      if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(buffer);
        return;
      }
      for (int plane = 0; plane < 2; ++plane) {
        const gsize stride = static_cast<gsize>(GST_VIDEO_INFO_PLANE_STRIDE(&info, plane));
        uint8_t* to = map.data + GST_VIDEO_INFO_PLANE_OFFSET(&info, plane);
        for (int y = 0; y < yuv->planeHeight(plane); ++y)
          std::memcpy(to + stride * static_cast<gsize>(y),
                      yuv->plane(plane) + static_cast<ptrdiff_t>(y) * yuv->bytesPerRow(plane),
                      static_cast<size_t>(yuv->planeRowBytes(plane)));
      }
      gst_buffer_unmap(buffer, &map);
    }
    std::lock_guard guard(lock);
    if (!videoSrc || closed) {
      gst_buffer_unref(buffer);
      return;
    }
    gst_app_src_push_buffer(videoSrc, buffer);
  }

  // --- Incoming branches ----------------------------------------------------------

  static void onPadAdded(GstElement*, GstPad* pad, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC || self->closed) return;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const char* media = gst_structure_get_string(s, "media");
    const char* encoding = gst_structure_get_string(s, "encoding-name");
    const bool audio = media && !std::strcmp(media, "audio");
    const bool h264 = encoding && !g_ascii_strcasecmp(encoding, "H264");
    const bool opus = encoding && !g_ascii_strcasecmp(encoding, "OPUS");
    int line = -1;
    GObject* trans = nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "transceiver")) {
      g_object_get(pad, "transceiver", &trans, nullptr);
      if (trans) {
        guint index = 0;
        g_object_get(trans, "mlineindex", &index, nullptr);
        line = static_cast<int>(index);
        g_object_unref(trans);
      }
    }
    gst_caps_unref(caps);
    QString text;
    // Decoding sound is light: it runs on the jitter buffer's thread.
    if (audio && opus)
      text = QStringLiteral(
          "rtpopusdepay ! opusdec plc=true ! audioconvert ! audioresample ! "
          "audio/x-raw,format=S16LE,layout=interleaved,channels=1,rate=48000 ! appsink name=out sync=false");
    else if (!audio && h264)
      text = QStringLiteral(
          // One decoding thread: the decoder's own pool adds wake-ups
          // (and, threading by frames, a frame of delay each) per guest.
          "queue ! rtph264depay ! avdec_h264 max-threads=1 ! videoconvert ! video/x-raw,format=BGRA ! appsink name=out "
          "sync=false max-buffers=2 drop=true");
    else
      text = QStringLiteral("fakesink sync=false");
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(text.toUtf8().constData(), TRUE, &error);
    if (!bin) {
      if (error) g_error_free(error);
      return;
    }
    if (GstElement* out = gst_bin_get_by_name(GST_BIN(bin), "out")) {
      GstAppSinkCallbacks callbacks{};
      callbacks.new_sample = audio ? &Impl::onAudioSample : &Impl::onVideoSample;
      auto* route = new Route{self, line};
      gst_app_sink_set_callbacks(GST_APP_SINK(out), &callbacks, route, [](gpointer r) { delete static_cast<Route*>(r); });
      gst_object_unref(out);
    }
    gst_bin_add(GST_BIN(self->pipeline), bin);
    gst_element_sync_state_with_parent(bin);
    GstPad* sink = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
  }

  struct Route {
    Impl* self;
    int line;
  };

  static GstFlowReturn onAudioSample(GstAppSink* sink, gpointer data) {
    auto* route = static_cast<Route*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && !route->self->closed && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      if (route->self->cb.audioIn)
        route->self->cb.audioIn(reinterpret_cast<const int16_t*>(map.data), static_cast<int>(map.size / 2));
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  }

  static GstFlowReturn onVideoSample(GstAppSink* sink, gpointer data) {
    auto* route = static_cast<Route*>(data);
    Impl* self = route->self;
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoFrame frame;
    if (buffer && !self->closed && gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
        gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
      const int w = GST_VIDEO_INFO_WIDTH(&info);
      const int h = GST_VIDEO_INFO_HEIGHT(&info);
      if (PixelBufferRef out = self->pictureBuffer(route->line, w, h)) {
        const auto* src = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
        for (int y = 0; y < h; ++y)
          std::memcpy(out->row(y), src + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(w) * 4);
        out->setOpaque(true);
        if (self->cb.videoIn) self->cb.videoIn(route->line, std::move(out));
      }
      gst_video_frame_unmap(&frame);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  }

  PixelBufferRef pictureBuffer(int line, int w, int h) {
    std::lock_guard guard(poolLock);
    auto& pool = pools[std::clamp(line, 0, 3)];
    if (!pool || pool->width() != w || pool->height() != h) pool = PixelBufferPool::create(w, h, PixelFormat::bgra);
    return pool ? pool->make() : nullptr;
  }

  // --- Signals ----------------------------------------------------------------------

  static void onCandidate(GstElement*, guint line, gchar* candidate, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (!self->closed && self->cb.candidate) self->cb.candidate(static_cast<int>(line), QString::fromUtf8(candidate));
  }

  static void onIceState(GstElement* webrtc, GParamSpec*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    GstWebRTCICEConnectionState state{};
    g_object_get(webrtc, "ice-connection-state", &state, nullptr);
    if (!self->closed && self->cb.iceState) self->cb.iceState(iceStateOf(state));
  }

  static void onDataChannel(GstElement*, GstWebRTCDataChannel* channel, gpointer data) {
    static_cast<Impl*>(data)->adopt(channel);
  }

  void adopt(GstWebRTCDataChannel* ch) {
    if (closed) return;
    g_object_ref(ch);
    GstWebRTCDataChannel* old = nullptr;
    {
      std::lock_guard guard(lock);
      old = std::exchange(channel, ch);
    }
    if (old) {
      g_signal_handlers_disconnect_by_data(old, this);
      g_object_unref(old);
    }
    g_signal_connect(ch, "on-open", G_CALLBACK(&Impl::onChannelOpen), this);
    g_signal_connect(ch, "on-message-string", G_CALLBACK(&Impl::onChannelString), this);
    if (channelIsOpen() && cb.channelOpen) cb.channelOpen();
  }

  static void onChannelOpen(GstWebRTCDataChannel*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (!self->closed && self->cb.channelOpen) self->cb.channelOpen();
  }

  static void onChannelString(GstWebRTCDataChannel*, gchar* text, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (!self->closed && self->cb.channelText && text) self->cb.channelText(QByteArray(text));
  }

  bool channelIsOpen() {
    std::lock_guard guard(lock);
    if (!channel) return false;
    GstWebRTCDataChannelState state{};
    g_object_get(channel, "ready-state", &state, nullptr);
    return state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN;
  }

  // --- Promises -----------------------------------------------------------------------

  // Runs `then` with the promise's reply on the engine's thread.
  static GstPromise* promise(std::function<void(const GstStructure*)> then) {
    auto* fn = new std::function<void(const GstStructure*)>(std::move(then));
    return gst_promise_new_with_change_func(
        [](GstPromise* p, gpointer data) {
          auto* f = static_cast<std::function<void(const GstStructure*)>*>(data);
          const GstStructure* reply = gst_promise_wait(p) == GST_PROMISE_RESULT_REPLIED ? gst_promise_get_reply(p)
                                                                                          : nullptr;
          (*f)(reply);
          gst_promise_unref(p);
        },
        fn, [](gpointer data) { delete static_cast<std::function<void(const GstStructure*)>*>(data); });
  }

  static QString replyError(const GstStructure* reply, const char* fallback) {
    GError* error = nullptr;
    if (reply && gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr) && error) {
      QString text = QString::fromUtf8(error->message);
      g_error_free(error);
      return text;
    }
    return QString::fromLatin1(fallback);
  }

  // Sets a description from its text by `signal`; `done` gets what went wrong, or nothing.
  void setText(const char* signal, const QString& sdp, bool offer, std::function<void(QString)> done) {
    if (!webrtc || closed) return;
    GstWebRTCSessionDescription* desc = description(offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
    if (!desc) {
      done(QStringLiteral("SDP okunamadı"));
      return;
    }
    setDescription(signal, desc, std::move(done));
  }

  // Asks the engine for the local description `kind` ("offer" or "answer")
  // by `signal`, and hands its text, or why there is none, to `done`.
  void createDescription(const char* kind, const char* signal, Done done) {
    GstPromise* p = promise([weak = weak_from_this(), kind, done](const GstStructure* reply) {
      auto self = weak.lock();
      if (!self || self->closed) return;
      GstWebRTCSessionDescription* made = nullptr;
      if (reply) gst_structure_get(reply, kind, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &made, nullptr);
      if (!made) {
        done(std::nullopt, replyError(reply, kind));
        return;
      }
      gchar* text = gst_sdp_message_as_text(made->sdp);
      const QString sdp = QString::fromUtf8(text);
      g_free(text);
      gst_webrtc_session_description_free(made);
      done(sdp, {});
    });
    g_signal_emit_by_name(webrtc, signal, nullptr, p);
  }

  static GstWebRTCSessionDescription* description(GstWebRTCSDPType type, const QString& text) {
    GstSDPMessage* sdp = nullptr;
    if (gst_sdp_message_new(&sdp) != GST_SDP_OK) return nullptr;
    const QByteArray bytes = text.toUtf8();
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(bytes.constData()),
                                      static_cast<guint>(bytes.size()), sdp) != GST_SDP_OK) {
      gst_sdp_message_free(sdp);
      return nullptr;
    }
    return gst_webrtc_session_description_new(type, sdp);
  }

  void setDescription(const char* signal, GstWebRTCSessionDescription* desc, std::function<void(QString error)> then) {
    auto weak = weak_from_this();
    GstPromise* p = promise([weak, then](const GstStructure* reply) {
      auto self = weak.lock();
      if (!self || self->closed) return;
      QString error;
      if (reply && gst_structure_has_field(reply, "error")) error = replyError(reply, "sdp");
      then(error);
    });
    g_signal_emit_by_name(webrtc, signal, desc, p);
    gst_webrtc_session_description_free(desc);
  }
};

bool RtcConnection::available() { return startEngine(); }

RtcConnection::RtcConnection(RtcSetup setup, Callbacks callbacks) : impl_(std::make_shared<Impl>()) {
  impl_->setup = std::move(setup);
  impl_->cb = std::move(callbacks);
  if (!startEngine() || !impl_->build() || !impl_->play()) {
    logLine("[konuk] WebRTC bağlantısı kurulamadı");
    impl_->teardown();
  }
}

RtcConnection::~RtcConnection() { close(); }

void RtcConnection::close() {
  if (impl_) impl_->teardown();
}

void RtcConnection::setRemote(const QString& sdp, bool offer, std::function<void(QString)> done) {
  impl_->setText("set-remote-description", sdp, offer, std::move(done));
}

void RtcConnection::setLocal(const QString& sdp, bool offer, std::function<void(QString)> done) {
  impl_->setText("set-local-description", sdp, offer, std::move(done));
}

void RtcConnection::prepareAnswer(const QString& offer) {
  Impl& im = *impl_;
  if (!im.webrtc || im.closed) return;
  // The transceivers by position: the guest offers microphone, camera, screen.
  for (int i = 0; i < 3; ++i) {
    GstWebRTCRTPTransceiver* t = nullptr;
    g_signal_emit_by_name(im.webrtc, "get-transceiver", i, &t);
    if (!t) continue;
    GstWebRTCKind kind{};
    g_object_get(t, "kind", &kind, nullptr);
    const bool fits = (i == 0 && kind != GST_WEBRTC_KIND_VIDEO) || (i > 0 && kind != GST_WEBRTC_KIND_AUDIO);
    if (fits)
      g_object_set(t, "direction",
                   i < 2 ? GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV : GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY,
                   nullptr);
    gst_object_unref(t);
  }
  if (im.linked.exchange(true)) return;
  const OfferPayloads pt = offerPayloads(offer);
  bool ok = true;
  if (pt.opus >= 0) ok = im.addSendBranch(im.audioSendText(pt.opus), "asrc", "sink_0", &Impl::audioSrc) && ok;
  if (pt.h264 >= 0) ok = im.addSendBranch(im.videoSendText(pt.h264), "vsrc", "sink_1", &Impl::videoSrc) && ok;
  if (!ok) logLine("[konuk] WebRTC gönderme dalı bağlanamadı");
  im.primeSources();
}

void RtcConnection::createAnswer(Done done) {
  Impl& im = *impl_;
  if (!im.webrtc || im.closed) return;
  im.createDescription("answer", "create-answer", std::move(done));
}

void RtcConnection::createOffer(Done done) {
  Impl& im = *impl_;
  if (!im.webrtc || im.closed || im.linked.exchange(true)) return;
  bool ok = true;
  ok = im.addSendBranch(im.audioSendText(111), "asrc", "sink_0", &Impl::audioSrc) && ok;
  ok = im.addSendBranch(im.videoSendText(102), "vsrc", "sink_1", &Impl::videoSrc) && ok;
  GstCaps* screen = gst_caps_from_string(
      "application/x-rtp,media=video,encoding-name=H264,payload=103,clock-rate=90000,packetization-mode=(string)1");
  GstWebRTCRTPTransceiver* t = nullptr;
  g_signal_emit_by_name(im.webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, screen, &t);
  gst_caps_unref(screen);
  if (t) gst_object_unref(t);
  GstWebRTCDataChannel* ch = nullptr;
  g_signal_emit_by_name(im.webrtc, "create-data-channel", "c", nullptr, &ch);
  if (ch) {
    im.adopt(ch);
    g_object_unref(ch);
  }
  if (!ok) logLine("[konuk] WebRTC gönderme dalı bağlanamadı");
  im.primeSources();
  im.createDescription("offer", "create-offer", std::move(done));
}

void RtcConnection::addCandidate(int line, const QString& candidate) {
  if (!impl_->webrtc || impl_->closed || line < 0) return;
  g_signal_emit_by_name(impl_->webrtc, "add-ice-candidate", static_cast<guint>(line), candidate.toUtf8().constData());
}

bool RtcConnection::sendText(const QByteArray& text) {
  GstWebRTCDataChannel* ch = nullptr;
  {
    std::lock_guard guard(impl_->lock);
    if (impl_->channel) ch = GST_WEBRTC_DATA_CHANNEL(g_object_ref(impl_->channel));
  }
  if (!ch) return false;
  GstWebRTCDataChannelState state{};
  g_object_get(ch, "ready-state", &state, nullptr);
  const bool open = state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN;
  if (open) gst_webrtc_data_channel_send_string(ch, text.constData());
  g_object_unref(ch);
  return open;
}

bool RtcConnection::channelIsOpen() const { return impl_->channelIsOpen(); }

void RtcConnection::pushAudio(const int16_t* samples, int count) { impl_->pushAudio(samples, count); }

void RtcConnection::pushVideo(const PixelBufferRef& picture) { impl_->pushVideo(picture); }

void RtcConnection::stats(std::function<void(QList<StatsEntry>)> done) {
  if (!impl_->webrtc || impl_->closed) return;
  auto weak = std::weak_ptr<Impl>(impl_);
  GstPromise* p = Impl::promise([weak, done](const GstStructure* reply) {
    auto self = weak.lock();
    if (!self || self->closed) return;
    done(convertStats(reply));
  });
  g_signal_emit_by_name(impl_->webrtc, "get-stats", nullptr, p);
}

}  // namespace pellavo::rtc
