#include "edition_media.h"

#include <openssl/evp.h>
#include <png.h>
#include <vorbis/vorbisenc.h>
#include <xmp.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "formats/cp437.h"
#include "logo_icon.h"
#include "platform/os/output_file.h"

namespace edition {
namespace {

constexpr int mixing_rate = 44100;
constexpr int channels = 2;
// The engine's volume 64 (a module's start) is libxmp's 100.
constexpr int engine_volume = 100;
// Vorbis quality: about 112 kbit/s for stereo at 44100 Hz.
constexpr float vorbis_quality = 0.3f;

void append_png(png_structp png, png_bytep data, png_size_t length) {
  // The pointer is the address of picture_png's out, handed over in png_set_write_fn.
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The encoder's state, released whatever way the rendering ends.
struct VorbisEncoder {
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_stream_state stream{};
  bool started = false;

  VorbisEncoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~VorbisEncoder() {
    // The constructor sets up only info and comment; dsp, block and stream exist once started is
    // set, so an early return must not clear them. info goes last because dsp refers to it.
    if (started) {
      ogg_stream_clear(&stream);
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  VorbisEncoder(const VorbisEncoder&) = delete;
  VorbisEncoder& operator=(const VorbisEncoder&) = delete;

  static void append_page(Bytes& out, const ogg_page& page) {
    // The page points into libogg's own memory, which the next call on the stream may reuse, so
    // its bytes are copied at once.
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  }

  // The packets of the blocks analysed so far, as pages.
  void drain(Bytes& out) {
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      // With no packet passed to vorbis_analysis, the packets come from the bitrate manager
      // instead. pageout gives a page only when enough has gathered, so a remainder stays in the
      // stream until render_music flushes it.
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) append_page(out, page);
      }
    }
  }
};

// Each flag is set only after its step has succeeded, and the destructor undoes the steps in
// reverse order.
struct XmpContext {
  xmp_context context = xmp_create_context();
  bool loaded = false, playing = false;
  ~XmpContext() {
    if (playing) xmp_end_player(context);
    if (loaded) xmp_release_module(context);
    xmp_free_context(context);
  }
};

}  // namespace

// A NUL-padded text field of a GDM header, as UTF-8.
std::string gdm_text(const Bytes& module, std::size_t at) {
  constexpr std::size_t field = 32;
  if (module.size() < at + field || std::memcmp(module.data(), "GDM\xFE", 4) != 0) return {};
  std::string bytes(reinterpret_cast<const char*>(module.data() + at), field);
  bytes.resize(std::min(bytes.find('\0'), bytes.size()));
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  return cp437::to_utf8(bytes);
}

std::string gdm_title(const Bytes& module) { return gdm_text(module, 4); }
std::string gdm_musician(const Bytes& module) { return gdm_text(module, 36); }

Bytes picture_png(const pcx::Picture& picture) {
  Bytes out;
  std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
  // The rows point into the picture itself, one byte per pixel, so pixels must hold width * height
  // bytes. The const is cast away only because libpng's row type lacks it.
  auto* pixels = const_cast<png_bytep>(picture.pixels.data());
  for (std::size_t y = 0; y < rows.size(); ++y)
    rows[y] = pixels + y * static_cast<std::size_t>(picture.width);
  png_color colours[256];
  for (std::size_t i = 0; i < 256; ++i)
    colours[i] = {picture.palette[3 * i], picture.palette[3 * i + 1], picture.palette[3 * i + 2]};

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  // libpng reports later errors by jumping back here. The vectors are declared above this point,
  // so the jump skips no destructor.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("the PNG encoder failed");
  }
  png_set_write_fn(png, &out, append_png, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes icon_png(const pcx::Picture& title) {
  constexpr int size = 64;
  std::vector<std::uint8_t> rgb;
  try {
    rgb = logo_icon::icon_rgb(title, size);
  } catch (const std::runtime_error&) {
    return {};
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = size;
  image.height = size;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t length = 0;
  if (png_image_write_to_memory(&image, nullptr, &length, 0, rgb.data(), 0, nullptr) == 0)
    return {};
  Bytes out(length);
  if (png_image_write_to_memory(&image, out.data(), &length, 0, rgb.data(), 0, nullptr) == 0)
    return {};
  out.resize(length);
  return out;
}

namespace {

// The module loaded and playing in xmp; false with the reason when it cannot be.
bool start_player(XmpContext& xmp, const Bytes& module, std::string& error) {
  if (xmp.context == nullptr) {
    error = "the music player cannot start";
    return false;
  }
  if (xmp_load_module_from_memory(xmp.context, module.data(), static_cast<long>(module.size())) !=
      0) {
    error = "not a module the music player can load";
    return false;
  }
  xmp.loaded = true;
  if (xmp_start_player(xmp.context, mixing_rate, 0) != 0) {
    error = "the music player cannot play it";
    return false;
  }
  xmp.playing = true;
  xmp_set_player(xmp.context, XMP_PLAYER_VOLUME, engine_volume);
  return true;
}

// The encoder started with the tags; false with the reason when it cannot be.
bool start_encoder(VorbisEncoder& encoder, const MusicTags& tags, std::string& error) {
  if (vorbis_encode_init_vbr(&encoder.info, channels, mixing_rate, vorbis_quality) != 0) {
    error = "the Vorbis encoder cannot start";
    return false;
  }
  const std::pair<const char*, std::string> tag_values[] = {
      {"TITLE", tags.title},
      {"ARTIST", tags.artist},
      {"ALBUM", tags.album},
      {"TRACKNUMBER", tags.track_number > 0 ? std::to_string(tags.track_number) : std::string()},
      {"DATE", tags.date},
      {"COMMENT", tags.comment}};
  for (const auto& [name, value] : tag_values)
    if (!value.empty()) vorbis_comment_add_tag(&encoder.comment, name, value.c_str());
  vorbis_analysis_init(&encoder.dsp, &encoder.info);
  vorbis_block_init(&encoder.dsp, &encoder.block);
  // A fixed serial number: the same module gives the same file.
  ogg_stream_init(&encoder.stream, 0x51324544);
  encoder.started = true;
  return true;
}

// The stream's headers, the first pages of the file.
void write_headers(VorbisEncoder& encoder, Bytes& ogg) {
  ogg_packet identification, comments, codebooks;
  vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &identification, &comments, &codebooks);
  ogg_stream_packetin(&encoder.stream, &identification);
  ogg_stream_packetin(&encoder.stream, &comments);
  ogg_stream_packetin(&encoder.stream, &codebooks);
  for (ogg_page page; ogg_stream_flush(&encoder.stream, &page) != 0;)
    VorbisEncoder::append_page(ogg, page);
}

// Plays the module through once into the encoder, fading it out as it goes round again; the
// frames encoded (music.cut_short when it went on past the longest render).
long encode_play(XmpContext& xmp, VorbisEncoder& encoder, RenderedMusic& music) {
  const long longest_frames = static_cast<long>(longest_render_seconds * mixing_rate);
  const long fade_frames = static_cast<long>(loop_fade_seconds * mixing_rate);
  long frames = 0;
  long faded = -1;  // frames of the fade made, from the loop on; -1 before it
  for (;;) {
    if (faded >= fade_frames || xmp_play_frame(xmp.context) != 0) break;
    xmp_frame_info info;
    xmp_get_frame_info(xmp.context, &info);
    // A frame without samples ends it, as it ends the engine's music; back at a place it has
    // played, it has gone once through, and fades as it goes round again.
    if (info.buffer == nullptr || info.buffer_size <= 0) break;
    if (info.loop_count > 0 && faded < 0) faded = 0;
    if (frames >= longest_frames) {
      music.cut_short = true;
      break;
    }
    const auto* samples = static_cast<const std::int16_t*>(info.buffer);
    int count = info.buffer_size / static_cast<int>(channels * sizeof(std::int16_t));
    if (faded >= 0) count = static_cast<int>(std::min<long>(count, fade_frames - faded));
    float** buffer = vorbis_analysis_buffer(&encoder.dsp, count);
    for (int i = 0; i < count; ++i) {
      // The fade: the gain falls from 1 to 0 as the square of the time left, as a fader does.
      float gain = 1.0f;
      if (faded >= 0) {
        const float left =
            1.0f - static_cast<float>(faded + i + 1) / static_cast<float>(fade_frames);
        gain = left * left;
      }
      for (int c = 0; c < channels; ++c) buffer[c][i] = gain * samples[channels * i + c] / 32768.0f;
    }
    if (faded >= 0) faded += count;
    vorbis_analysis_wrote(&encoder.dsp, count);
    encoder.drain(music.ogg);
    frames += count;
  }
  return frames;
}

}  // namespace

bool render_music(const Bytes& module, const MusicTags& tags, RenderedMusic& music,
                  std::string& error) {
  XmpContext xmp;
  if (!start_player(xmp, module, error)) return false;
  VorbisEncoder encoder;
  if (!start_encoder(encoder, tags, error)) return false;
  music = RenderedMusic{};
  write_headers(encoder, music.ogg);
  const long frames = encode_play(xmp, encoder, music);
  vorbis_analysis_wrote(&encoder.dsp, 0);
  encoder.drain(music.ogg);
  for (ogg_page page; ogg_stream_flush(&encoder.stream, &page) != 0;)
    VorbisEncoder::append_page(music.ogg, page);
  music.seconds = static_cast<double>(frames) / mixing_rate;
  return true;
}

namespace {

// --- Rendered music kept between builds --------------------------------------------------------

constexpr std::size_t digest_size = 32;  // SHA-256
// The first line of an entry; a new form of entry, or a change in how music is rendered, takes
// a new one.
constexpr std::string_view kept_music_mark = "quintral rendered music 1\n";

bool sha256(const std::vector<std::string_view>& parts, unsigned char (&digest)[digest_size]) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr) return false;
  bool ok = EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
  for (const std::string_view part : parts)
    ok = ok && EVP_DigestUpdate(context, part.data(), part.size()) == 1;
  unsigned int length = 0;
  ok = ok && EVP_DigestFinal_ex(context, digest, &length) == 1 && length == digest_size;
  EVP_MD_CTX_free(context);
  return ok;
}

std::string_view as_text(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The entry's name: the SHA-256, in hex, of everything that decides what is rendered. Each text
// goes in with its length, so that no two sets of them read alike.
std::string kept_music_name(const Bytes& module, const MusicTags& tags) {
  char settings[200];
  std::snprintf(settings, sizeof settings, "%d %d %d %.3f %.3f %.3f %d\n", mixing_rate, channels,
                engine_volume, static_cast<double>(vorbis_quality), longest_render_seconds,
                loop_fade_seconds, tags.track_number);
  std::string texts;
  for (const std::string* t : {&tags.title, &tags.artist, &tags.album, &tags.date, &tags.comment})
    texts += std::to_string(t->size()) + ":" + *t + "\n";
  unsigned char digest[digest_size];
  if (!sha256({kept_music_mark, settings, texts, as_text(module)}, digest)) return {};
  std::string hex;
  for (const unsigned char b : digest) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex + ".music";
}

// An entry: the mark, a line "SECONDS CUT_SHORT OGG_SIZE", the Ogg bytes, then the SHA-256 of
// all before it.
Bytes kept_music_entry(const RenderedMusic& music) {
  char line[80];
  std::snprintf(line, sizeof line, "%.17g %d %zu\n", music.seconds, music.cut_short ? 1 : 0,
                music.ogg.size());
  Bytes entry(kept_music_mark.begin(), kept_music_mark.end());
  entry.insert(entry.end(), line, line + std::strlen(line));
  entry.insert(entry.end(), music.ogg.begin(), music.ogg.end());
  unsigned char digest[digest_size];
  if (!sha256({as_text(entry)}, digest)) return {};
  entry.insert(entry.end(), digest, digest + digest_size);
  return entry;
}

// The music an entry holds; false when it is not a whole, undamaged entry.
bool read_kept_music(const std::string& path, RenderedMusic& music) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const Bytes entry((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (entry.size() < kept_music_mark.size() + digest_size) return false;
  const std::string_view text = as_text(entry);
  if (text.substr(0, kept_music_mark.size()) != kept_music_mark) return false;
  unsigned char digest[digest_size];
  const std::string_view body = text.substr(0, entry.size() - digest_size);
  if (!sha256({body}, digest) || std::memcmp(digest, entry.data() + body.size(), digest_size) != 0)
    return false;
  const std::size_t line_end = body.find('\n', kept_music_mark.size());
  if (line_end == std::string_view::npos) return false;
  const std::string line(body.substr(kept_music_mark.size(), line_end - kept_music_mark.size()));
  double seconds = 0;
  int cut_short = 0;
  std::size_t size = 0;
  if (std::sscanf(line.c_str(), "%lf %d %zu", &seconds, &cut_short, &size) != 3) return false;
  if (size != body.size() - line_end - 1 || (cut_short != 0 && cut_short != 1) || !(seconds >= 0))
    return false;
  music = RenderedMusic{};
  music.ogg.assign(entry.begin() + static_cast<std::ptrdiff_t>(line_end + 1),
                   entry.begin() + static_cast<std::ptrdiff_t>(body.size()));
  music.seconds = seconds;
  music.cut_short = cut_short == 1;
  return true;
}

}  // namespace

bool render_music_kept(const Bytes& module, const MusicTags& tags, const std::string& folder,
                       RenderedMusic& music, std::string& error) {
  const std::string name = folder.empty() ? std::string() : kept_music_name(module, tags);
  if (name.empty()) return render_music(module, tags, music, error);
  const std::string path = (std::filesystem::path(folder) / name).string();
  if (read_kept_music(path, music)) return true;
  if (!render_music(module, tags, music, error)) return false;
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  std::string unused;
  const Bytes entry = kept_music_entry(music);
  if (!made && !entry.empty()) os::write_file(path, entry, unused);
  return true;
}

}  // namespace edition
