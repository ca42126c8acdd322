// A device on a lean GStreamer pipeline: source ! audioconvert ! audioresample
// ! sink, where the source is our own MPEG audio source and decoder for a file
// that starts like MPEG audio, and filesrc ! decodebin for anything else. Bus
// messages are read only when the caller asks something, so no engine thread
// ever calls back into the caller.
//
// The sink is autoaudiosink unless the environment variable
// ZORVAK_AUDIO_SINK holds another sink description, e.g.
// "pulsesink server=unix:/tmp/x/native device=null" or "fakesink sync=true",
// for headless machines and tests. A sink so given is the user's choice and
// taken as it is; the automatic one must find a real output, or the open
// fails: its stand-in when none answers plays into nothing.
#include <gst/audio/gstaudiobasesink.h>
#include <gst/audio/gstaudiodecoder.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device.h"
#include "mp3_length.h"
#include "mp3_source.h"

namespace mci {
namespace {

// Bounds on every wait for the engine, so that no command can hang.
constexpr std::chrono::seconds kOpenTimeout{3};
// How long a command waits for a state change or a seek; tests shorten it.
GstClockTime state_wait_bound = 3 * GST_SECOND;
// The sink refills a buffer of kBufferTime in segments of kLatencyTime. Every
// buffer that reaches it is one write to the sound server, which the server
// answers with a release and, once per segment, a request: so the decoder
// gathers its output into segments too (one MP3 frame alone is 26 ms), and the
// sink, its sound-server thread and the server each wake a few times a second.
// Of the buffer, the server lets the output device run ahead by (buffer - two
// segments) / 2: 125 ms, which bounds how late a pause is heard where the
// device cannot take back what it holds (a sound server takes it back from a
// device that can rewind, as sound cards and its null sink do). Pause, stop and
// position stay exact because the server corks or flushes what it holds. Each
// segment costs about three wake-ups in this process: a quarter of a second
// keeps them few and that bound small.
constexpr gint64 kBufferTimeUs = 750 * 1000;
constexpr gint64 kLatencyTimeUs = 250 * 1000;
// An end of stream this close to the expected end is the end itself.
constexpr int64_t kEndSlackMs = 250;
constexpr const char* kSinkVariable = "ZORVAK_AUDIO_SINK";
constexpr const char* kNoAudio = "zorvak-no-audio";

bool EnsureEngine() {
  static const bool ok = gst_init_check(nullptr, nullptr, nullptr) == TRUE && RegisterMp3Source();
  return ok;
}

int64_t NsToMs(gint64 ns) { return ns / static_cast<gint64>(GST_MSECOND); }
gint64 MsToNs(int64_t ms) { return ms * static_cast<gint64>(GST_MSECOND); }

void TuneElement(GstElement* element) {
  if (GST_IS_AUDIO_DECODER(element)) {
    g_object_set(element, "min-latency", static_cast<gint64>(kLatencyTimeUs * GST_USECOND), nullptr);
  } else if (GST_IS_AUDIO_BASE_SINK(element)) {
    g_object_set(element, "buffer-time", kBufferTimeUs, "latency-time", kLatencyTimeUs, nullptr);
  } else if (GST_IS_BIN(element)) {
    // A sink description from the environment arrives as a bin already built.
    GstIterator* it = gst_bin_iterate_sinks(GST_BIN(element));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
      TuneElement(GST_ELEMENT(g_value_get_object(&item)));
      g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
  }
}

void OnDeepElementAdded(GstBin*, GstBin*, GstElement* element, gpointer) { TuneElement(element); }

// The element inside `element` that plays: itself, or the first sink down its bins. A new reference.
GstElement* LeafSink(GstElement* element) {
  gst_object_ref(element);
  while (GST_IS_BIN(element)) {
    GstIterator* it = gst_bin_iterate_sinks(GST_BIN(element));
    GValue item = G_VALUE_INIT;
    GstElement* child = nullptr;
    if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) child = GST_ELEMENT(g_value_dup_object(&item));
    g_value_unset(&item);
    gst_iterator_free(it);
    gst_object_unref(element);
    if (child == nullptr) return nullptr;
    element = child;
  }
  return element;
}

// Runs on a streaming thread: links the first audio stream, leaves others (video) unlinked.
void OnPadAdded(GstElement*, GstPad* pad, gpointer convert) {
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
  const GstStructure* s = caps != nullptr ? gst_caps_get_structure(caps, 0) : nullptr;
  const bool audio = s != nullptr && g_str_has_prefix(gst_structure_get_name(s), "audio/");
  if (caps != nullptr) gst_caps_unref(caps);
  if (!audio) return;
  GstPad* sink_pad = gst_element_get_static_pad(static_cast<GstElement*>(convert), "sink");
  if (!gst_pad_is_linked(sink_pad)) gst_pad_link(pad, sink_pad);
  gst_object_unref(sink_pad);
}

// Runs on a streaming thread: a file with no audio stream would never pre-roll.
void OnNoMorePads(GstElement* decoder, gpointer convert) {
  GstPad* sink_pad = gst_element_get_static_pad(static_cast<GstElement*>(convert), "sink");
  const bool linked = gst_pad_is_linked(sink_pad);
  gst_object_unref(sink_pad);
  if (!linked) {
    gst_element_post_message(decoder, gst_message_new_application(GST_OBJECT(decoder),
                                                                  gst_structure_new_empty(kNoAudio)));
  }
}

bool MadeBy(GstElement* element, const char* factory_name) {
  GstElementFactory* factory = gst_element_get_factory(element);
  return factory != nullptr && std::strcmp(GST_OBJECT_NAME(factory), factory_name) == 0;
}

bool HasElementOf(GstBin* bin, const char* factory_name) {
  bool found = false;
  GstIterator* it = gst_bin_iterate_recurse(bin);
  GValue item = G_VALUE_INIT;
  while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    found = MadeBy(GST_ELEMENT(g_value_get_object(&item)), factory_name);
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  return found;
}

GstElement* MakeSink(bool& automatic) {
  const char* description = std::getenv(kSinkVariable);
  automatic = description == nullptr || *description == '\0';
  if (automatic) return gst_element_factory_make("autoaudiosink", nullptr);
  GError* error = nullptr;
  GstElement* sink = gst_parse_bin_from_description(description, TRUE, &error);
  if (error != nullptr) {
    g_error_free(error);
    if (sink != nullptr) gst_object_unref(sink);
    return nullptr;
  }
  return sink;
}

// The automatic sink's pick, after it reached READY: a fake sink (its
// stand-in when no output answers) means nothing can be heard.
bool PlaysIntoNothing(GstElement* automatic_sink) {
  bool fake = false;
  GstIterator* it = gst_bin_iterate_elements(GST_BIN(automatic_sink));
  GValue item = G_VALUE_INIT;
  while (!fake && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
    fake = factory == nullptr || g_str_has_prefix(GST_OBJECT_NAME(factory), "fake");
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  return fake;
}

std::string OneLine(const char* text) {
  std::string line = text != nullptr ? text : "";
  for (char& c : line) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return line;
}

// What an error or warning message says, with a reason for people by its
// kind: a missing decoder, a damaged or foreign file, the file's storage, or
// the sound output (an error from inside the sink).
DeviceError Describe(GstMessage* msg, GstElement* sink, const std::string& missing_decoder) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_WARNING) {
    gst_message_parse_warning(msg, &error, &debug);
  } else {
    gst_message_parse_error(msg, &error, &debug);
  }
  DeviceError out;
  out.domain = error != nullptr ? g_quark_to_string(error->domain) : "";
  out.code = error != nullptr ? error->code : 0;
  out.message = OneLine(error != nullptr ? error->message : "");
  out.debug = debug != nullptr ? debug : "";
  const bool from_sink = sink != nullptr && GST_MESSAGE_SRC(msg) != nullptr &&
                         (GST_MESSAGE_SRC(msg) == GST_OBJECT(sink) ||
                          gst_object_has_as_ancestor(GST_MESSAGE_SRC(msg), GST_OBJECT(sink)));
  const bool no_decoder =
      !missing_decoder.empty() ||
      (error != nullptr && (g_error_matches(error, GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN) ||
                            g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND)));
  if (from_sink) {
    out.reason = "the sound output failed: " + out.message;
  } else if (no_decoder) {
    out.reason = "missing plug-in: " +
                 (missing_decoder.empty() ? std::string("a decoder for this format") : missing_decoder);
  } else if (error != nullptr && error->domain == GST_STREAM_ERROR) {
    out.reason = "not a sound file, or damaged: " + out.message;
  } else if (error != nullptr && error->domain == GST_RESOURCE_ERROR) {
    out.reason = "the file cannot be read: " + out.message;
  } else {
    out.reason = out.message.empty() ? "the audio engine failed" : out.message;
  }
  if (error != nullptr) g_error_free(error);
  g_free(debug);
  return out;
}

class GstDevice final : public Device {
 public:
  ~GstDevice() override {
    if (pipeline_ != nullptr) {
      if (sink_ != nullptr) gst_element_set_locked_state(sink_, FALSE);
      LetUpstreamGo();
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      gst_object_unref(pipeline_);
    }
    if (bus_ != nullptr) gst_object_unref(bus_);
    if (playing_sink_ != nullptr) gst_object_unref(playing_sink_);
    if (position_query_ != nullptr) gst_query_unref(position_query_);
  }

  ErrorCode Build(const char* path) {
    pipeline_ = gst_pipeline_new(nullptr);
    GstElement* source = MakeSource(path);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sink = MakeSink(automatic_sink_);
    if (pipeline_ == nullptr || source == nullptr || convert == nullptr || resample == nullptr ||
        sink == nullptr) {
      for (GstElement* e : {source, convert, resample, sink}) {
        if (e != nullptr) gst_object_unref(gst_object_ref_sink(e));
      }
      return kErrEngine;
    }
    g_signal_connect(pipeline_, "deep-element-added", G_CALLBACK(OnDeepElementAdded), nullptr);
    TuneElement(sink);
    g_object_set(source, "location", path, nullptr);
    gst_bin_add_many(GST_BIN(pipeline_), source, convert, resample, sink, nullptr);
    if (!gst_element_link_many(convert, resample, sink, nullptr) || !LinkDecoding(source, convert)) {
      return kErrEngine;
    }
    bus_ = gst_element_get_bus(pipeline_);
    sink_ = sink;
    path_ = path;
    return kSuccess;
  }

  // A file that starts like MPEG audio is read and decoded by our own source,
  // in buffers of one sink segment: the stock parser and decoder would carry
  // each 26 ms frame through the pipeline on its own, and decodebin would find
  // them after a type search, with more code loaded and kept while playing.
  // Anything else, or a file whose frames only begin after some junk, is left
  // to decodebin.
  static GstElement* MakeSource(const char* path) {
    if (SniffMpegAudio(path).frames) {
      // The streaming thread takes the element's name; the benchmarks read it.
      GstElement* source = gst_element_factory_make(kMp3SourceFactory, "mp3source");
      if (source != nullptr) {
        g_object_set(source, "buffer-time", kLatencyTimeUs, nullptr);
        return source;
      }
    }
    return gst_element_factory_make("filesrc", nullptr);
  }

  bool LinkDecoding(GstElement* source, GstElement* convert) {
    if (MadeBy(source, kMp3SourceFactory)) return gst_element_link(source, convert);
    GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
    if (decoder == nullptr) return false;
    gst_bin_add(GST_BIN(pipeline_), decoder);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(OnPadAdded), convert);
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(OnNoMorePads), convert);
    return gst_element_link(source, decoder);
  }

  ErrorCode Preroll(const char* path, DeviceError& why) {
    const GstStateChangeReturn started = gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    std::string missing_decoder;  // named by the decoder bin before its error
    std::string output_warning;   // the automatic sink's word on why no output answered
    // One bound for the whole open, the length scan included, whatever the file's size.
    const auto deadline = std::chrono::steady_clock::now() + kOpenTimeout;
    for (;;) {
      const int64_t left_us =
          started == GST_STATE_CHANGE_FAILURE
              ? 0
              : std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
      GstMessage* msg = left_us > 0 ? gst_bus_timed_pop(bus_, static_cast<GstClockTime>(left_us) * GST_USECOND)
                                    : gst_bus_pop(bus_);
      if (msg == nullptr) {
        if (started == GST_STATE_CHANGE_FAILURE) {
          why.reason = "the audio engine could not start the file";
          return kErrCannotPlay;
        }
        why.reason = "the audio engine did not answer in time";
        return kErrTimeout;
      }
      const GstMessageType type = GST_MESSAGE_TYPE(msg);
      if (type == GST_MESSAGE_ELEMENT && gst_is_missing_plugin_message(msg)) {
        gchar* description = gst_missing_plugin_message_get_description(msg);
        if (description != nullptr) missing_decoder = description;
        g_free(description);
      } else if (type == GST_MESSAGE_WARNING && automatic_sink_ && GST_MESSAGE_SRC(msg) == GST_OBJECT(sink_)) {
        output_warning = Describe(msg, nullptr, "").message;
      }
      const bool no_audio = type == GST_MESSAGE_APPLICATION && gst_message_has_name(msg, kNoAudio);
      if (type == GST_MESSAGE_ERROR) why = Describe(msg, sink_, missing_decoder);
      if (no_audio) why.reason = "no audio stream in the file";
      gst_message_unref(msg);
      if (type == GST_MESSAGE_ERROR || no_audio) return kErrCannotPlay;
      if (type == GST_MESSAGE_ASYNC_DONE) break;
    }
    if (automatic_sink_ && PlaysIntoNothing(sink_)) {
      why.reason = "no sound output" + (output_warning.empty() ? std::string() : ": " + output_warning);
      return kErrNoOutput;
    }
    gint64 duration_ns = 0;
    if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &duration_ns) && duration_ns > 0) {
      length_ms_ = NsToMs(duration_ns);
    }
    // The pipeline only estimates an MPEG audio stream without a frame-count
    // header; a frame walk is exact and takes milliseconds for a song. A walk
    // that cannot finish in the time left keeps the estimate.
    if (HasElementOf(GST_BIN(pipeline_), kMp3SourceFactory) ||
        HasElementOf(GST_BIN(pipeline_), "mpegaudioparse")) {
      if (auto scanned = ScanMp3LengthMs(path, deadline)) length_ms_ = *scanned;
    }
    ReleaseSink();
    return kSuccess;
  }

  ErrorCode Play(int64_t from_ms, int64_t to_ms) override {
    Drain();
    if (failed_) return kErrDeviceFailed;
    if (length_ms_ > 0 && (from_ms > length_ms_ || to_ms > length_ms_)) return kErrOutOfRange;
    if (from_ms < 0 && to_ms < 0 && !stop_set_) {
      // At the end of the stream "play" is accepted and the device stays
      // stopped there: it neither rewinds nor replays.
      if (mode_ == Mode::kPlaying || at_end_) return kSuccess;
      return GoPlaying();
    }
    const int64_t start_ms = from_ms >= 0 ? from_ms : PositionMs();
    if (ErrorCode e = GoPaused(); e != kSuccess) return e;
    if (length_ms_ > 0 && start_ms >= length_ms_) {
      MarkAtEnd(length_ms_);
      return kSuccess;
    }
    if (ErrorCode e = SeekPipeline(start_ms, to_ms); e != kSuccess) return e;
    return GoPlaying();
  }

  // "pause" acts only on a playing device; on a stopped or paused one it is
  // accepted and changes nothing, as "resume" on a device that is not paused.
  ErrorCode Pause() override {
    Drain();
    if (failed_) return kErrDeviceFailed;
    if (mode_ != Mode::kPlaying) return kSuccess;
    if (ErrorCode e = GoPaused(); e != kSuccess) return e;
    mode_ = Mode::kPaused;
    return kSuccess;
  }

  ErrorCode Resume() override {
    Drain();
    if (failed_) return kErrDeviceFailed;
    if (mode_ != Mode::kPaused) return kSuccess;
    return GoPlaying();
  }

  // Stops where it is; rewinding is a separate "seek to start".
  ErrorCode Stop() override {
    Drain();
    if (failed_) return kErrDeviceFailed;
    if (ErrorCode e = GoPaused(); e != kSuccess) return e;
    mode_ = Mode::kStopped;
    return kSuccess;
  }

  // A seek leaves the device stopped at the new position, even if it was playing.
  ErrorCode Seek(Position to) override {
    Drain();
    if (failed_) return kErrDeviceFailed;
    int64_t target_ms = to.kind == Position::Kind::kStart ? 0
                        : to.kind == Position::Kind::kEnd ? length_ms_
                                                           : to.ms;
    if (length_ms_ > 0 && target_ms > length_ms_) return kErrOutOfRange;
    if (ErrorCode e = GoPaused(); e != kSuccess) return e;
    mode_ = Mode::kStopped;
    if (target_ms >= length_ms_ && length_ms_ > 0) {
      MarkAtEnd(length_ms_);
      return kSuccess;
    }
    return SeekPipeline(target_ms, -1);
  }

  Mode CurrentMode() override {
    Drain();
    return mode_;
  }

  int64_t PositionMs() override {
    Drain();
    if (mode_ == Mode::kPlaying) ReadPosition();
    return position_ms_;
  }

  int64_t LengthMs() override {
    Drain();
    return length_ms_;
  }

  const DeviceError& LastError() const override { return last_error_; }

 private:
  // Asked of the sink that plays: the pipeline would walk its sinks and fold
  // their answers on every tick, for the same figure. One query serves every
  // tick: making and freeing one costs a fifth of the sink's answer. It is read
  // only when answered, so an old answer in it needs no clearing.
  bool QueryPosition(gint64& position_ns) {
    if (playing_sink_ == nullptr && sink_ != nullptr) playing_sink_ = LeafSink(sink_);
    if (playing_sink_ != nullptr) {
      if (position_query_ != nullptr && GST_MINI_OBJECT_REFCOUNT_VALUE(position_query_) != 1) {
        gst_query_unref(position_query_);  // an element kept it, so it cannot take an answer
        position_query_ = nullptr;
      }
      if (position_query_ == nullptr) position_query_ = gst_query_new_position(GST_FORMAT_TIME);
      if (gst_element_query(playing_sink_, position_query_)) {
        gst_query_parse_position(position_query_, nullptr, &position_ns);
        return true;
      }
    }
    return gst_element_query_position(pipeline_, GST_FORMAT_TIME, &position_ns);
  }

  // Every bus message goes through this one switch.
  void Dispatch(GstMessage* msg) {
    switch (GST_MESSAGE_TYPE(msg)) {
      case GST_MESSAGE_EOS:
        OnEndOfStream();
        break;
      case GST_MESSAGE_ERROR:
        OnError(Describe(msg, sink_, ""));
        break;
      case GST_MESSAGE_LATENCY:
        gst_bin_recalculate_latency(GST_BIN(pipeline_));
        break;
      case GST_MESSAGE_CLOCK_LOST:
        OnClockLost();
        break;
      default:
        break;
    }
  }

  void Drain() {
    while (GstMessage* msg = gst_bus_pop(bus_)) {
      Dispatch(msg);
      gst_message_unref(msg);
    }
  }

  // The position stands where the sound ended. A stream that ends within a
  // few frames of its end (the "play ... to" end or the length) stops exactly
  // there; one cut short (a file truncated while it plays) stops where it was
  // cut, not at the length.
  void OnEndOfStream() {
    if (mode_ != Mode::kPlaying) return;
    const int64_t end_ms = stop_set_ ? stop_ms_ : length_ms_;
    gint64 heard_ns = 0;
    int64_t heard_ms = end_ms;
    if (gst_element_query_position(pipeline_, GST_FORMAT_TIME, &heard_ns) && heard_ns >= 0) {
      heard_ms = NsToMs(heard_ns);
      if (end_ms > 0 && heard_ms >= end_ms - kEndSlackMs) heard_ms = end_ms;
    }
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    gst_element_get_state(pipeline_, nullptr, nullptr, state_wait_bound);
    MarkAtEnd(heard_ms);
  }

  // A decode error, a vanished file or a lost sound server: the device stops
  // and refuses commands until it is closed; the caller is never blocked. The
  // first error is kept and said once.
  void OnError(const DeviceError& error) {
    if (!failed_) {
      last_error_ = error;
      WriteErrorLine("cannot play", path_, error.reason);
    }
    failed_ = true;
    mode_ = Mode::kStopped;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
  }

  // A state change refused: the engine's own error, if it posted one, comes first.
  void FailUnexplained() {
    Drain();
    DeviceError error;
    error.reason = "the audio engine could not change state";
    OnError(error);
  }

  void OnClockLost() {
    if (mode_ != Mode::kPlaying) return;
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  }

  void MarkAtEnd(int64_t end_ms) {
    mode_ = Mode::kStopped;
    at_end_ = true;
    position_ms_ = end_ms;
  }

  // A change still under way when the wait ends goes on by itself (a busy
  // machine, a slow sound server): the device takes its target state, so what
  // it reports matches what is about to be heard, and an error on the way
  // arrives over the bus and fails the device.
  ErrorCode WaitFor(GstState state) {
    if (gst_element_set_state(pipeline_, state) == GST_STATE_CHANGE_FAILURE) {
      FailUnexplained();
      return kErrDeviceFailed;
    }
    if (gst_element_get_state(pipeline_, nullptr, nullptr, state_wait_bound) == GST_STATE_CHANGE_FAILURE) {
      FailUnexplained();
      return kErrDeviceFailed;
    }
    return kSuccess;
  }

  // Takes the pipeline's position when it has one, held to a known length.
  void ReadPosition() {
    gint64 position_ns = 0;
    if (QueryPosition(position_ns) && position_ns >= 0) {
      position_ms_ = length_ms_ > 0 ? std::min(NsToMs(position_ns), length_ms_) : NsToMs(position_ns);
    }
  }

  ErrorCode GoPaused() {
    if (mode_ != Mode::kPlaying) return kSuccess;
    ReadPosition();  // kept should the pipeline not answer once paused
    ErrorCode e = WaitFor(GST_STATE_PAUSED);
    if (e != kSuccess) return e;
    mode_ = Mode::kPaused;
    ReadPosition();  // what the listener heard last, now that the sink holds still
    return kSuccess;
  }

  // An output stream opened at preroll and left waiting can keep its clock
  // running while nothing is heard (a corked sound-server stream does): the
  // first samples would then be scheduled as late as the wait was long. So
  // once the file is known to play, the sink lets its output go, and takes a
  // fresh one just before the first play. A stream paused after playing holds
  // its clock still, so pause and stop keep the sink.
  //
  // While the sink is away, data from upstream is held at the pad that feeds
  // it: a buffer slipping in after the sink's return and before the seek
  // would reach it without the stream's opening events.
  void ReleaseSink() {
    HoldUpstream();
    gst_element_set_locked_state(sink_, TRUE);
    gst_element_set_state(sink_, GST_STATE_READY);
    sink_released_ = true;
  }

  void HoldUpstream() {
    GstPad* sink_pad = gst_element_get_static_pad(sink_, "sink");
    if (sink_pad == nullptr) return;
    feed_pad_ = gst_pad_get_peer(sink_pad);
    gst_object_unref(sink_pad);
    if (feed_pad_ == nullptr) return;
    hold_probe_ = gst_pad_add_probe(
        feed_pad_, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
        [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
  }

  void LetUpstreamGo() {
    if (feed_pad_ == nullptr) return;
    if (hold_probe_ != 0) gst_pad_remove_probe(feed_pad_, hold_probe_);
    hold_probe_ = 0;
    gst_object_unref(feed_pad_);
    feed_pad_ = nullptr;
  }

  // Pre-rolls the sink again from the position the device stands at.
  ErrorCode AcquireSink() {
    sink_released_ = false;
    gst_element_set_locked_state(sink_, FALSE);
    if (gst_element_set_state(sink_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
      FailUnexplained();
      return kErrDeviceFailed;
    }
    // The seek's flush wakes anything held; what follows it starts with a new segment.
    const int64_t stop_ms = stop_set_ ? stop_ms_ : -1;
    const bool sent = SendSeek(position_ms_, stop_ms);
    LetUpstreamGo();
    if (!sent) return kErrDeviceFailed;
    return SettleAt(position_ms_, stop_ms);
  }

  ErrorCode GoPlaying() {
    if (sink_released_) {
      if (ErrorCode e = AcquireSink(); e != kSuccess) return e;
    }
    ErrorCode e = WaitFor(GST_STATE_PLAYING);
    if (e != kSuccess) return e;
    mode_ = Mode::kPlaying;
    return kSuccess;
  }

  // With the sink released only the target is kept: the sink takes it when it comes back.
  ErrorCode SeekPipeline(int64_t start_ms, int64_t stop_ms) {
    if (sink_released_) {
      KeepTarget(start_ms, stop_ms);
      return kSuccess;
    }
    if (!SendSeek(start_ms, stop_ms)) return kErrDeviceFailed;
    return SettleAt(start_ms, stop_ms);
  }

  // The one seek the device sends: flushing and accurate, from `start_ms` to
  // `stop_ms` (-1: the end of the stream).
  bool SendSeek(int64_t start_ms, int64_t stop_ms) {
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    const gint64 stop_ns = stop_ms >= 0 ? MsToNs(stop_ms) : static_cast<gint64>(GST_CLOCK_TIME_NONE);
    return gst_element_seek(pipeline_, 1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, MsToNs(start_ms),
                            GST_SEEK_TYPE_SET, stop_ns) == TRUE;
  }

  // Waits for the pipeline to pre-roll at a seek sent, then stands there; a
  // pre-roll that outlasts the wait goes on there, as a state change does.
  ErrorCode SettleAt(int64_t start_ms, int64_t stop_ms) {
    if (gst_element_get_state(pipeline_, nullptr, nullptr, state_wait_bound) == GST_STATE_CHANGE_FAILURE) {
      FailUnexplained();
      return kErrDeviceFailed;
    }
    KeepTarget(start_ms, stop_ms);
    return kSuccess;
  }

  void KeepTarget(int64_t start_ms, int64_t stop_ms) {
    stop_set_ = stop_ms >= 0;
    stop_ms_ = stop_ms;
    at_end_ = false;
    position_ms_ = start_ms;
  }

  GstElement* pipeline_ = nullptr;
  GstBus* bus_ = nullptr;
  std::string path_;
  bool automatic_sink_ = false;  // autoaudiosink, not a sink the user named
  DeviceError last_error_;
  GstElement* sink_ = nullptr;  // owned by the pipeline
  GstElement* playing_sink_ = nullptr;  // sink_ or the sink inside it; a reference of ours
  GstQuery* position_query_ = nullptr;  // kept between ticks
  bool sink_released_ = false;
  GstPad* feed_pad_ = nullptr;  // the pad held while the sink is away
  gulong hold_probe_ = 0;
  Mode mode_ = Mode::kStopped;
  int64_t position_ms_ = 0;
  int64_t length_ms_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  bool stop_set_ = false;  // a "play ... to" end is in force
  int64_t stop_ms_ = -1;
};

}  // namespace

void SetStateWaitBound(std::chrono::milliseconds bound) {
  state_wait_bound = static_cast<GstClockTime>(bound.count()) * GST_MSECOND;
}

ErrorCode OpenDevice(const char* path, std::unique_ptr<Device>& out, DeviceError& why) {
  if (!EnsureEngine()) {
    why.reason = "the audio engine could not be set up";
    return kErrEngine;
  }
  auto device = std::make_unique<GstDevice>();
  if (ErrorCode e = device->Build(path); e != kSuccess) {
    why.reason = "the audio engine could not be set up (an element is missing, or the " +
                 std::string(kSinkVariable) + " sink does not parse)";
    return e;
  }
  if (ErrorCode e = device->Preroll(path, why); e != kSuccess) return e;
  out = std::move(device);
  return kSuccess;
}

void WriteErrorLine(const char* what, const std::string& path, const std::string& reason) {
  std::string line = "zorvak: ";
  line.append(what).append(" \"");
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      line += escaped;
    } else {
      line += static_cast<char>(c);
    }
  }
  line.append("\": ").append(OneLine(reason.c_str())).append("\n");
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace mci
