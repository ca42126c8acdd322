// The element is a base source in time format: libmpg123 reads the file
// through a window, finds the frames, skips the tags and trims the encoder's
// delay and padding, and seeks to the sample; each buffer is one segment of
// decoded audio, timed by its first sample.
#include "mp3_source.h"

#include <fcntl.h>
#include <gst/audio/audio.h>
#include <gst/base/gstbasesrc.h>
#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <string>

#include "mpg123_reader.h"

namespace mci {
namespace {

// A window covers a few seconds at common bit rates: a file cut short while it
// plays still plays about as far as it had been read.
constexpr size_t kReadWindowBytes = 64 * 1024;
constexpr gint64 kDefaultBufferUs = 200 * 1000;
// Frames decoded and dropped before a seek's target, so that its first samples
// are what a decode from the start gives: the bit reservoir of a low-rate
// frame reaches back several frames (the library's default of 4 falls short
// on VBR files).
constexpr long kSeekPreframes = 12;

// What one open file needs; touched by the streaming thread, or by a seek
// while that thread is held.
struct Decoding {
  ~Decoding() { Close(); }
  void Close() {
    if (handle != nullptr) {
      mpg123_close(handle);
      mpg123_delete(handle);
      handle = nullptr;
    }
    reader.reset();
    if (fd >= 0) close(fd);
    fd = -1;
  }

  int fd = -1;
  std::unique_ptr<WindowReader> reader;
  mpg123_handle* handle = nullptr;
  long rate = 0;  // 0 until the first frame is found
  int channels = 0;
  bool caps_due = false;  // the format changed since the caps were set
  bool ended = false;
  // No buffer since the last seek: the base class sends the segment only with one.
  bool segment_due = true;
  bool decoded_any = false;  // since the file was opened
  // Buffers are timed from the last seek or change of format.
  int64_t base_sample = 0;
  GstClockTime base_time = 0;
  int64_t next_sample = 0;
};

}  // namespace
}  // namespace mci

struct ZvMp3Src {
  GstBaseSrc parent;
  gchar* location;
  gint64 buffer_us;
  std::atomic<gint64>* duration_ns;  // for queries from any thread; -1 when unknown
  mci::Decoding* decoding;
};

struct ZvMp3SrcClass {
  GstBaseSrcClass parent_class;
};

G_DEFINE_TYPE(ZvMp3Src, zv_mp3_src, GST_TYPE_BASE_SRC)

GST_DEBUG_CATEGORY_STATIC(zv_mp3_src_debug);
#define GST_CAT_DEFAULT zv_mp3_src_debug

namespace mci {
namespace {

enum { kPropLocation = 1, kPropBufferTime };

ZvMp3Src* Self(gpointer object) { return reinterpret_cast<ZvMp3Src*>(object); }

GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) " GST_AUDIO_NE(S16) ", layout = (string) interleaved, "
                    "rate = (int) [ 1, MAX ], channels = (int) [ 1, 2 ]"));

GstCaps* CapsOf(const Decoding& d) {
  GstAudioInfo info;
  gst_audio_info_set_format(&info, GST_AUDIO_FORMAT_S16, static_cast<gint>(d.rate), d.channels, nullptr);
  return gst_audio_info_to_caps(&info);
}

void PostReadError(ZvMp3Src* self, int error) {
  GST_ELEMENT_ERROR(self, RESOURCE, READ, (nullptr), ("%s", g_strerror(error)));
}

// Where the first frame and its format are found: on the streaming thread, so
// that a file that takes long to search never holds up a state change.
bool FindFormat(ZvMp3Src* self) {
  Decoding& d = *self->decoding;
  int encoding = 0;
  long rate = 0;
  int channels = 0;
  if (mpg123_getformat(d.handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0) {
    if (d.reader->read_error() != 0) {
      PostReadError(self, d.reader->read_error());
    } else {
      // As the stock parser says it.
      GST_ELEMENT_ERROR(self, STREAM, WRONG_TYPE, ("No valid frames found before end of stream"),
                        ("%s", mpg123_strerror(d.handle)));
    }
    return false;
  }
  d.rate = rate;
  d.channels = channels;
  d.caps_due = true;
  const off_t samples = mpg123_length(d.handle);
  self->duration_ns->store(samples > 0 ? static_cast<gint64>(gst_util_uint64_scale_int(
                                             static_cast<guint64>(samples), GST_SECOND, static_cast<gint>(rate)))
                                       : -1);
  return true;
}

gboolean Start(GstBaseSrc* src) {
  ZvMp3Src* self = Self(src);
  delete self->decoding;
  self->decoding = new Decoding();
  Decoding& d = *self->decoding;
  self->duration_ns->store(-1);
  if (self->location == nullptr) {
    GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, (nullptr), ("no file given"));
    return FALSE;
  }
  // The path's bytes as they are: names need not be UTF-8. A file swapped for
  // a pipe since it was checked must not block the state change.
  d.fd = open(self->location, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (d.fd < 0) {
    const int error = errno;
    if (error == ENOENT) {
      GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, (nullptr), ("%s", g_strerror(error)));
    } else {
      GST_ELEMENT_ERROR(self, RESOURCE, OPEN_READ, (nullptr), ("%s", g_strerror(error)));
    }
    return FALSE;
  }
  d.reader = std::make_unique<WindowReader>(d.fd, kReadWindowBytes);
  d.handle = mpg123_new(nullptr, nullptr);
  bool ok = d.handle != nullptr;
  if (ok) {
    // Damaged stretches are skipped however long, as a parser would; tags are
    // skipped unread, however large they say they are.
    mpg123_param(d.handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0);
    mpg123_param(d.handle, MPG123_RESYNC_LIMIT, -1, 0);
    mpg123_param(d.handle, MPG123_PREFRAMES, kSeekPreframes, 0);
    mpg123_format_none(d.handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) {
      mpg123_format(d.handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    ok = WindowReader::Attach(d.handle) && mpg123_open_handle(d.handle, d.reader.get()) == MPG123_OK;
  }
  if (!ok) {
    GST_ELEMENT_ERROR(self, LIBRARY, INIT, (nullptr), ("the MPEG audio decoder could not start"));
    d.Close();
    return FALSE;
  }
  return TRUE;
}

gboolean Stop(GstBaseSrc* src) {
  Self(src)->decoding->Close();
  return TRUE;
}

// Caps wait for the first frame; create() sets them.
gboolean Negotiate(GstBaseSrc* src) {
  Decoding& d = *Self(src)->decoding;
  if (d.rate <= 0) return TRUE;
  GstCaps* caps = CapsOf(d);
  const gboolean ok = gst_base_src_set_caps(src, caps);
  gst_caps_unref(caps);
  if (ok) d.caps_due = false;
  return ok;
}

gboolean IsSeekable(GstBaseSrc*) { return TRUE; }

// Opens the file again on the same decoder settings: 0, or -1 if it fails.
off_t Restart(Decoding& d) {
  mpg123_close(d.handle);
  if (d.reader->Seek(0, SEEK_SET) != 0 || mpg123_open_handle(d.handle, d.reader.get()) != MPG123_OK) return -1;
  return 0;
}

// libmpg123 seeks to the sample: from an index of the frames it has seen,
// decoding a few frames ahead of the target so the first sample is as a
// straight decode gives it, but for the last bit (below).
gboolean DoSeek(GstBaseSrc* src, GstSegment* segment) {
  ZvMp3Src* self = Self(src);
  Decoding& d = *self->decoding;
  if (d.handle == nullptr || segment->format != GST_FORMAT_TIME) return FALSE;
  const guint64 start = segment->start;
  if (d.rate <= 0) {
    // The opening seek to the start of a file not yet searched.
    if (start == 0) return TRUE;
    if (!FindFormat(self)) return FALSE;
  }
  const auto target = static_cast<off_t>(gst_util_uint64_scale_int(start, static_cast<gint>(d.rate), GST_SECOND));
  // A seek reads the file anew: one cut short since shows only what is left.
  d.reader->Forget();
  d.segment_due = true;
  // The synthesis filter keeps its state through a seek, and at 24 kHz and
  // below (one granule a frame) what it held shows in the last bit of every
  // sample after it. Back at the start, the decoder starts afresh, so a play
  // from the start gives the samples a first play gives.
  const off_t at = target == 0 ? Restart(d) : mpg123_seek(d.handle, target, SEEK_SET);
  d.ended = at < 0;  // beyond the end, or where nothing more decodes
  d.base_sample = at >= 0 ? at : target;
  d.next_sample = d.base_sample;
  d.base_time = gst_util_uint64_scale_int(static_cast<guint64>(d.base_sample), GST_SECOND, static_cast<gint>(d.rate));
  GST_DEBUG_OBJECT(self, "seek to sample %" G_GINT64_FORMAT ": %" G_GINT64_FORMAT, static_cast<gint64>(target),
                   static_cast<gint64>(at));
  return TRUE;
}

gboolean Query(GstBaseSrc* src, GstQuery* query) {
  ZvMp3Src* self = Self(src);
  if (GST_QUERY_TYPE(query) == GST_QUERY_DURATION) {
    GstFormat format = GST_FORMAT_UNDEFINED;
    gst_query_parse_duration(query, &format, nullptr);
    const gint64 duration = self->duration_ns->load();
    if (format == GST_FORMAT_TIME && duration > 0) {
      gst_query_set_duration(query, GST_FORMAT_TIME, duration);
      return TRUE;
    }
  }
  return GST_BASE_SRC_CLASS(zv_mp3_src_parent_class)->query(src, query);
}

// An end right after a seek: the segment goes first, so that downstream
// stands at the seek's target and answers for its position.
GstFlowReturn EndOfStream(GstBaseSrc* src) {
  Decoding& d = *Self(src)->decoding;
  // Frame headers with nothing to hear behind them: a damaged file, not a silent success.
  if (!d.decoded_any) {
    GST_ELEMENT_ERROR(src, STREAM, DECODE, ("No valid frames decoded before end of stream"),
                      ("no audio before the end of the file"));
    return GST_FLOW_ERROR;
  }
  if (d.segment_due) {
    d.segment_due = false;
    GST_OBJECT_LOCK(src);
    GstEvent* segment = gst_event_new_segment(&src->segment);
    GST_OBJECT_UNLOCK(src);
    gst_pad_push_event(GST_BASE_SRC_PAD(src), segment);
  }
  return GST_FLOW_EOS;
}

GstFlowReturn Create(GstBaseSrc* src, guint64, guint, GstBuffer** out) {
  ZvMp3Src* self = Self(src);
  Decoding& d = *self->decoding;
  if (d.rate <= 0 && !FindFormat(self)) return GST_FLOW_ERROR;
  if (d.caps_due && !Negotiate(src)) return GST_FLOW_NOT_NEGOTIATED;
  if (d.ended) return EndOfStream(src);

  const size_t frame_bytes = static_cast<size_t>(d.channels) * sizeof(gint16);
  const auto frames = static_cast<size_t>(
      std::max<guint64>(1, gst_util_uint64_scale_int(static_cast<guint64>(self->buffer_us), static_cast<gint>(d.rate),
                                                      1000000)));
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, frames * frame_bytes, nullptr);
  if (buffer == nullptr) return GST_FLOW_ERROR;
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  size_t filled = 0;
  int result = MPG123_OK;
  long new_rate = 0;
  int new_channels = 0;
  while (filled < map.size) {
    size_t done = 0;
    result = mpg123_read(d.handle, map.data + filled, map.size - filled, &done);
    filled += done;
    if (result == MPG123_OK) continue;
    if (result == MPG123_NEW_FORMAT) {
      // What was gathered is of the old format; the new one starts the next buffer.
      int encoding = 0;
      mpg123_getformat(d.handle, &new_rate, &new_channels, &encoding);
      if (new_rate == d.rate && new_channels == d.channels) continue;
      break;
    }
    // A read that finds the file shorter than when it was opened (cut while
    // it plays) ends the stream where the data ended.
    GST_DEBUG_OBJECT(self, "read: %s", mpg123_plain_strerror(result));
    if (result == MPG123_DONE ||
        (mpg123_errcode(d.handle) == MPG123_ERR_READER && d.reader->read_error() == 0)) {
      d.ended = true;
      result = MPG123_DONE;
    }
    break;
  }
  gst_buffer_unmap(buffer, &map);
  if (result != MPG123_OK && result != MPG123_NEW_FORMAT && result != MPG123_DONE) {
    gst_buffer_unref(buffer);
    if (d.reader->read_error() != 0) {
      PostReadError(self, d.reader->read_error());
    } else {
      GST_ELEMENT_ERROR(self, STREAM, DECODE, (nullptr), ("%s", mpg123_strerror(d.handle)));
    }
    return GST_FLOW_ERROR;
  }
  filled -= filled % frame_bytes;
  const int64_t first = d.next_sample;
  d.next_sample += static_cast<int64_t>(filled / frame_bytes);
  // The stream ends at a seek's stop, to the sample, as a decoder's output is
  // clipped: whatever sink plays it.
  GST_OBJECT_LOCK(src);
  const guint64 stop = src->segment.stop;
  GST_OBJECT_UNLOCK(src);
  if (GST_CLOCK_TIME_IS_VALID(stop)) {
    // Counted on the same grid as the base: its time is rounded down from its sample.
    auto samples_at = [&d](guint64 t) {
      return static_cast<int64_t>(gst_util_uint64_scale_int_ceil(t, static_cast<gint>(d.rate), GST_SECOND));
    };
    const int64_t stop_sample =
        d.base_sample + (stop > d.base_time ? samples_at(stop) - samples_at(d.base_time) : 0);
    if (d.next_sample >= stop_sample) {
      d.next_sample = std::max(first, stop_sample);
      filled = static_cast<size_t>(d.next_sample - first) * frame_bytes;
      d.ended = true;
    }
  }
  auto time_of = [&d](int64_t sample) {
    return d.base_time + gst_util_uint64_scale_int(static_cast<guint64>(sample - d.base_sample), GST_SECOND,
                                                   static_cast<gint>(d.rate));
  };
  const GstClockTime pts = time_of(first);
  const GstClockTime end = time_of(d.next_sample);
  if (result == MPG123_NEW_FORMAT) {
    d.rate = new_rate;
    d.channels = new_channels;
    d.caps_due = true;
    d.base_sample = d.next_sample;
    d.base_time = end;
  }
  if (filled == 0) {
    gst_buffer_unref(buffer);
    if (d.ended) return EndOfStream(src);
    // Only a change of format gathers nothing: the next call starts with it.
    return Create(src, 0, 0, out);
  }
  gst_buffer_set_size(buffer, static_cast<gssize>(filled));
  GST_BUFFER_PTS(buffer) = pts;
  GST_BUFFER_DURATION(buffer) = end - pts;
  GST_BUFFER_OFFSET(buffer) = static_cast<guint64>(first);
  GST_BUFFER_OFFSET_END(buffer) = static_cast<guint64>(d.next_sample);
  d.segment_due = false;
  d.decoded_any = true;
  GST_LOG_OBJECT(self, "samples %" G_GINT64_FORMAT " to %" G_GINT64_FORMAT, first, d.next_sample);
  *out = buffer;
  return GST_FLOW_OK;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  ZvMp3Src* self = Self(object);
  switch (id) {
    case kPropLocation:
      GST_OBJECT_LOCK(self);
      g_free(self->location);
      self->location = g_value_dup_string(value);
      GST_OBJECT_UNLOCK(self);
      break;
    case kPropBufferTime:
      self->buffer_us = g_value_get_int64(value);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  ZvMp3Src* self = Self(object);
  switch (id) {
    case kPropLocation:
      GST_OBJECT_LOCK(self);
      g_value_set_string(value, self->location);
      GST_OBJECT_UNLOCK(self);
      break;
    case kPropBufferTime:
      g_value_set_int64(value, self->buffer_us);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
  }
}

void Finalize(GObject* object) {
  ZvMp3Src* self = Self(object);
  delete self->decoding;
  delete self->duration_ns;
  g_free(self->location);
  G_OBJECT_CLASS(zv_mp3_src_parent_class)->finalize(object);
}

}  // namespace
}  // namespace mci

static void zv_mp3_src_class_init(ZvMp3SrcClass* klass) {
  GST_DEBUG_CATEGORY_INIT(zv_mp3_src_debug, mci::kMp3SourceFactory, 0, "MPEG audio file source");
  GObjectClass* object_class = G_OBJECT_CLASS(klass);
  object_class->set_property = mci::SetProperty;
  object_class->get_property = mci::GetProperty;
  object_class->finalize = mci::Finalize;
  g_object_class_install_property(
      object_class, mci::kPropLocation,
      g_param_spec_string("location", "Location", "The file to play: a path of any bytes", nullptr,
                          static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  g_object_class_install_property(
      object_class, mci::kPropBufferTime,
      g_param_spec_int64("buffer-time", "Buffer time", "Microseconds of audio per buffer", 1000, 10 * 1000 * 1000,
                         mci::kDefaultBufferUs,
                         static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));

  GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
  gst_element_class_add_static_pad_template(element_class, &mci::src_template);
  gst_element_class_set_static_metadata(element_class, "MPEG audio file source", "Source/Audio",
                                        "Reads and decodes an MPEG audio file", "Zorvak");

  GstBaseSrcClass* base_class = GST_BASE_SRC_CLASS(klass);
  base_class->start = mci::Start;
  base_class->stop = mci::Stop;
  base_class->negotiate = mci::Negotiate;
  base_class->is_seekable = mci::IsSeekable;
  base_class->do_seek = mci::DoSeek;
  base_class->query = mci::Query;
  base_class->create = mci::Create;
}

static void zv_mp3_src_init(ZvMp3Src* self) {
  self->location = nullptr;
  self->buffer_us = mci::kDefaultBufferUs;
  self->duration_ns = new std::atomic<gint64>(-1);
  self->decoding = new mci::Decoding();
  gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
}

namespace mci {

bool RegisterMp3Source() {
  static const bool ok = gst_element_register(nullptr, kMp3SourceFactory, GST_RANK_NONE, zv_mp3_src_get_type()) == TRUE;
  return ok;
}

}  // namespace mci
