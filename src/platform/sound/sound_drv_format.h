// The driver images of "SOUND.DRV", in the engine's own format: six images at fixed byte
// offsets, each beginning with this header (little-endian); the rest of an image is the
// device's data or padding. The engine reads the image's length from the header itself.
//
//   offset 0   4   signature "QSDV"
//   offset 4   4   int32 length of the image in bytes, header included
//   offset 8   1   device number 1..6 (Gravis Ultrasound, Sound Blaster 1.x, 2.x, Pro, 16,
//                  Pro Audio Spectrum)
//   offset 9   1   channels: 1 mono, 2 stereo
//   offset 10  1   bits per sample: 8 or 16
//   offset 11  1   the card's usual IRQ
//   offset 12  4   int32 highest mixing rate in Hz
//   offset 16  2   int16 the card's usual port
//   offset 18  1   the card's usual DMA channel
//   offset 19  1   0
//   offset 20  32  device name, padded with zero bytes
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct SoundDriverImage {
  int device = 0;
  int channels = 2;
  int bits = 16;
  int rate = 44100;
  int default_port = 0x220;
  int default_irq = 5;
  int default_dma = 1;
  std::string name;
  std::int32_t length = 0;
};

constexpr std::size_t sound_driver_header_size = 52;
constexpr char sound_driver_signature[4] = {'Q', 'S', 'D', 'V'};

// Reads the image that starts at byte offset of the file's bytes; false when it is not a whole
// image of this format (wrong signature, a length shorter than the header or past the end,
// values out of range).
inline bool parse_sound_driver_image(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                                     SoundDriverImage& image) {
  if (offset > bytes.size() || bytes.size() - offset < sound_driver_header_size) return false;
  const std::uint8_t* h = bytes.data() + offset;
  if (std::memcmp(h, sound_driver_signature, 4) != 0) return false;
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(h[at]) | static_cast<std::uint32_t>(h[at + 1]) << 8 |
           static_cast<std::uint32_t>(h[at + 2]) << 16 |
           static_cast<std::uint32_t>(h[at + 3]) << 24;
  };
  const std::uint32_t length = u32(4);
  if (length < sound_driver_header_size || length > bytes.size() - offset) return false;
  image.length = static_cast<std::int32_t>(length);
  image.device = h[8];
  image.channels = h[9];
  image.bits = h[10];
  image.default_irq = h[11];
  image.rate = static_cast<int>(u32(12));
  image.default_port = h[16] | h[17] << 8;
  image.default_dma = h[18];
  image.name.assign(reinterpret_cast<const char*>(h + 20), 32);
  image.name.erase(image.name.find('\0') == std::string::npos ? image.name.size()
                                                              : image.name.find('\0'));
  return image.device >= 1 && image.device <= 6 && (image.channels == 1 || image.channels == 2) &&
         (image.bits == 8 || image.bits == 16) && image.rate >= 4000 && image.rate <= 49170;
}

// The header of an image, for the writer of SOUND.DRV.
inline std::vector<std::uint8_t> encode_sound_driver_header(const SoundDriverImage& image) {
  std::vector<std::uint8_t> h(sound_driver_header_size, 0);
  std::memcpy(h.data(), sound_driver_signature, 4);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      h[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(4, static_cast<std::uint32_t>(image.length));
  h[8] = static_cast<std::uint8_t>(image.device);
  h[9] = static_cast<std::uint8_t>(image.channels);
  h[10] = static_cast<std::uint8_t>(image.bits);
  h[11] = static_cast<std::uint8_t>(image.default_irq);
  put32(12, static_cast<std::uint32_t>(image.rate));
  h[16] = static_cast<std::uint8_t>(image.default_port & 0xFF);
  h[17] = static_cast<std::uint8_t>(image.default_port >> 8);
  h[18] = static_cast<std::uint8_t>(image.default_dma);
  std::memcpy(h.data() + 20, image.name.data(), std::min<std::size_t>(image.name.size(), 31));
  return h;
}
