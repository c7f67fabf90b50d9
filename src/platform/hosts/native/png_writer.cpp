// Indexed PNG files through libpng.
#include "platform/hosts/native/png_writer.h"

#include <png.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/os/output_file.h"

namespace machine {
namespace {

// libpng reports errors by longjmp; this keeps the message for the caller.
struct PngErrorText {
  char text[200];
};

void png_error_to_text(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

void png_warning_ignored(png_structp, png_const_charp) {}

// The encoded bytes go to memory: the file is written whole, as every output is.
void append_to_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + length);
}

void nothing_to_flush(png_structp) {}

// Encodes into bytes. Only trivially destructible objects live in this frame, since an error
// longjmps back into it. False with error->text set on failure.
bool encode_png(std::vector<std::uint8_t>* bytes, int w, int h, png_bytep* rows,
                const std::array<std::uint8_t, 768>& rgb8, PngErrorText* error) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, error, png_error_to_text, png_warning_ignored);
  if (png == nullptr) {
    std::snprintf(error->text, sizeof error->text, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(error->text, sizeof error->text, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i].red = rgb8[static_cast<std::size_t>(3 * i)];
    palette[i].green = rgb8[static_cast<std::size_t>(3 * i + 1)];
    palette[i].blue = rgb8[static_cast<std::size_t>(3 * i + 2)];
  }
  png_set_write_fn(png, bytes, append_to_bytes, nothing_to_flush);
  // Deflate's level 6, measured on the whole tour's 173 pictures written on the workers: levels 1
  // and 3 take 0.09 s where 6 takes 0.13 s, but their pictures are 21 % and 13 % larger; 9 takes
  // 0.48 s for 3 % less. The tour is far past its goal at 6, and its pictures stay as they were.
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

namespace {

// The encoded picture, or the reason it cannot be ("it has no pixels", libpng's message).
bool encoded_png(int w, int h, const std::uint8_t* pixels,
                 const std::array<std::uint8_t, 768>& rgb8, std::vector<std::uint8_t>& bytes,
                 std::string& error) {
  if (w <= 0 || h <= 0 || pixels == nullptr) {
    error = "it has no pixels";
    return false;
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(pixels + static_cast<std::ptrdiff_t>(y) * w);
  PngErrorText text{};
  if (!encode_png(&bytes, w, h, rows.data(), rgb8, &text)) {
    error = text.text;
    return false;
  }
  return true;
}

// What a display shows as an indexed picture: its size, its pixels (null for the black text
// screen) and its 8-bit colours; false with the reason when the framebuffer cannot hold it.
struct DisplayPicture {
  int width = 640, height = 400;
  const std::uint8_t* pixels = nullptr;
  std::array<std::uint8_t, 768> rgb8{};
};
bool display_picture(const Display& shown, DisplayPicture& picture, std::string& error) {
  picture = DisplayPicture{};
  if (shown.mode == VideoMode::text || shown.width <= 0 || shown.height <= 0) return true;
  if (shown.pixels.size() <
      static_cast<std::size_t>(shown.width) * static_cast<std::size_t>(shown.height)) {
    error = "the framebuffer is smaller than its mode";
    return false;
  }
  picture.width = shown.width;
  picture.height = shown.height;
  picture.pixels = shown.pixels.data();
  if (!shown.blanked)
    for (std::size_t i = 0; i < picture.rgb8.size(); ++i)
      picture.rgb8[i] = dac_to_8bit(shown.colours[i]);
  return true;
}

}  // namespace

void write_indexed_png(const std::string& path, int w, int h, const std::uint8_t* pixels,
                       const std::array<std::uint8_t, 768>& rgb8) {
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!encoded_png(w, h, pixels, rgb8, bytes, why))
    run_time_failure("write the picture", path, why);
  if (!os::write_file(path, bytes, why)) run_time_failure("write the picture", path, why);
}

void write_display_png(const std::string& path, const Display& shown) {
  DisplayPicture picture;
  std::string why;
  if (!display_picture(shown, picture, why)) run_time_failure("write the picture", path, why);
  if (picture.pixels != nullptr) {
    write_indexed_png(path, picture.width, picture.height, picture.pixels, picture.rgb8);
    return;
  }
  const std::vector<std::uint8_t> black(static_cast<std::size_t>(picture.width * picture.height),
                                        0);
  write_indexed_png(path, picture.width, picture.height, black.data(), picture.rgb8);
}

// --- Pictures written on worker threads ---------------------------------------------------------

namespace {

// Workers enough to keep up with a run that takes a picture every few milliseconds, and no more
// than the machine has to spare.
std::size_t worker_count() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
}

}  // namespace

PictureWriter::~PictureWriter() {
  try {
    finish();
  } catch (const RunTimeFailure& failure) {
    report_failure(failure.what());
  }
  {
    const std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void PictureWriter::write(const std::string& path, const Display& shown) {
  check();
  Picture picture;
  picture.path = path;
  DisplayPicture shows;
  std::string why;
  if (!display_picture(shown, shows, why)) run_time_failure("write the picture", path, why);
  picture.width = shows.width;
  picture.height = shows.height;
  picture.rgb8 = shows.rgb8;
  const auto count = static_cast<std::size_t>(shows.width) * static_cast<std::size_t>(shows.height);
  if (shows.pixels != nullptr) picture.pixels.assign(shows.pixels, shows.pixels + count);
  else picture.pixels.assign(count, 0);
  if (workers_.empty()) {
#ifdef __GLIBC__
    // The workers take their memory from the run's one heap, not each from a heap of its own:
    // the run's memory does not grow with the number of workers that happened to be busy at once.
    mallopt(M_ARENA_MAX, 1);
#endif
    const std::size_t n = worker_count();
    for (std::size_t i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
  }
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [&] { return waiting_.size() < 2 * workers_.size(); });
  picture.number = asked_++;
  waiting_.push_back(std::move(picture));
  guard.unlock();
  changed_.notify_all();
}

void PictureWriter::check() {
  if (!failure_waiting_) return;
  const std::lock_guard<std::mutex> guard(lock_);
  failure_waiting_ = false;
  throw RunTimeFailure(std::exchange(failure_, std::string()));
}

void PictureWriter::finish() {
  {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] { return written_ == asked_; });
  }
  check();
}

void PictureWriter::work() {
  for (;;) {
    Picture picture;
    {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [&] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      picture = std::move(waiting_.front());
      waiting_.pop_front();
    }
    changed_.notify_all();
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!encoded_png(picture.width, picture.height, picture.pixels.data(), picture.rgb8, bytes,
                     error))
      error = "cannot write the picture " + picture.path + ": " + error;
    put_in_place(picture, bytes, error);
  }
}

// Each picture in its turn: after every picture asked for before it. The file is written outside
// the lock: until this picture counts as written, no other is put in place.
void PictureWriter::put_in_place(const Picture& picture, const std::vector<std::uint8_t>& bytes,
                                 const std::string& error) {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [&] { return written_ == picture.number; });
  const bool given_up = failed_;
  guard.unlock();
  std::string why = error;
  if (!given_up && why.empty() && !os::write_file(picture.path, bytes, why))
    why = "cannot write the picture " + picture.path + ": " + why;
  guard.lock();
  if (!given_up && !why.empty()) {
    failed_ = true;
    failure_ = why;
    failure_waiting_ = true;
  }
  ++written_;
  guard.unlock();
  changed_.notify_all();
}

}  // namespace machine
