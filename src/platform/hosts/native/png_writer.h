// Pictures of the display as indexed PNG files: the headless host's shots and the window
// host's screenshot key.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"

namespace machine {

// Writes an 8-bit palette PNG of w x h pixels (row by row, stride w) with the 256 colours of
// rgb8 (8-bit red, green, blue per colour), as every output is written (os/output_file.h): a
// file or a link at the path is replaced, never followed; a device is written in place. Throws
// RunTimeFailure naming the file when it cannot be written; what was at the path is then as it
// was.
void write_indexed_png(const std::string& path, int w, int h, const std::uint8_t* pixels,
                       const std::array<std::uint8_t, 768>& rgb8);

// Writes the picture a display shows: its framebuffer through its colour table, every colour
// black while it is blanked. The text screen has no picture of its own (its lines go to the
// terminal), so a display in text mode gives a black 640x400 picture, the size of the VGA's
// 80x25 text screen.
void write_display_png(const std::string& path, const Display& shown);

// Pictures of the display written as write_display_png writes them, but encoded on worker
// threads, so that a run that takes many goes on while they are made. Each file is put in place
// in the order the pictures were asked for, once every picture asked for before it is (so of two
// pictures of one path the later stays), with the very bytes write_display_png gives. The first
// picture that cannot be written ends the run as it would have: its failure is thrown from the
// next call of write() or check() (or finish()), and no picture asked for after it is written.
class PictureWriter {
 public:
  PictureWriter() = default;
  ~PictureWriter();  // waits for every picture; a failure not yet thrown is reported
  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  // Takes the picture the display shows now, to be written to the path. Waits while as many
  // pictures as there are workers, twice over, are still to be encoded.
  void write(const std::string& path, const Display& shown);
  // Throws the failure of a picture (RunTimeFailure naming its file), once, without waiting.
  void check();
  // Waits until every picture asked for is written, then as check().
  void finish();

 private:
  struct Picture {
    std::size_t number = 0;
    std::string path;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, 768> rgb8{};
  };
  void work();
  void put_in_place(const Picture& picture, const std::vector<std::uint8_t>& bytes,
                    const std::string& error);

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Picture> waiting_;
  std::vector<std::thread> workers_;
  std::size_t asked_ = 0;    // pictures asked for
  std::size_t written_ = 0;  // pictures put in place (or given up after a failure)
  bool stopping_ = false;
  std::string failure_;  // the first failure, until thrown
  std::atomic<bool> failure_waiting_{false};
  bool failed_ = false;
};

}  // namespace machine
