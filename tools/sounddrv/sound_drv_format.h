// SOUND.DRV as a whole: the six sound-driver images, one per device of the set-up menu, back to
// back in one file. The program passes the engine the byte offset of the chosen device's image;
// the engine reads that image's header and shapes its output to the device it describes.
//
// File layout (device number n = 1..6 at driver_offsets[n]; entry 0 is the program's unset one):
//
//   n  device                offset  length  output                usual port, IRQ, DMA
//   1  Gravis Ultrasound          0   12278  44100 Hz stereo 16 bit  0x240, 11, 1
//   2  Sound Blaster 1.x      12278   10430  22050 Hz mono    8 bit  0x220,  7, 1
//   3  Sound Blaster 2.x      22708   10447  44100 Hz mono    8 bit  0x220,  5, 1 (high-speed mode)
//   4  Sound Blaster Pro      33155   11567  22050 Hz stereo  8 bit  0x220,  5, 1
//   5  Sound Blaster 16       44722   11416  44100 Hz stereo 16 bit  0x220,  5, 1
//   6  Pro Audio Spectrum     56138   10240  44100 Hz stereo 16 bit  0x388, 10, 3
//
// Each image reaches exactly to the next one (the last is last_image_length long) and begins
// with the image header of the engine's format (52 bytes, little-endian; its encoder and
// parser are in src/platform/sound_drv_format.h, the one description both sides use):
//
//   offset 0   4   signature "QSDV"
//   offset 4   4   int32 length of the image in bytes, header included
//   offset 8   1   device number 1..6
//   offset 9   1   channels: 1 mono, 2 stereo
//   offset 10  1   bits per sample: 8 or 16
//   offset 11  1   the card's usual IRQ
//   offset 12  4   int32 highest mixing rate in Hz
//   offset 16  2   int16 the card's usual port
//   offset 18  1   the card's usual DMA channel
//   offset 19  1   0
//   offset 20  32  device name, padded with zero bytes
//
// The rest of each image, the device's data, is zero bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/sound/sound_drv_format.h"

namespace sound_drv {

inline constexpr int device_count = 6;
inline constexpr std::int32_t last_image_length = 10240;

// Byte offset of each device's image (the program's driver table); entry 0 is never used.
inline constexpr std::array<std::int32_t, device_count + 1> driver_offsets = {
    0, 0, 12278, 22708, 33155, 44722, 56138};
inline constexpr std::int32_t file_size = 56138 + last_image_length;

// The length of device n's image (n = 1..6): up to the next image, or last_image_length.
constexpr std::int32_t image_length(int n) {
  return n < device_count ? driver_offsets[static_cast<std::size_t>(n) + 1] -
                                driver_offsets[static_cast<std::size_t>(n)]
                          : last_image_length;
}

// What each image says of its device, by device number (the table above).
struct Device {
  int number;
  int rate;
  int channels;
  int bits;
  int port;
  int irq;
  int dma;
  const char* name;
};

inline constexpr std::array<Device, device_count> devices = {{
    {1, 44100, 2, 16, 0x240, 11, 1, "Gravis Ultrasound"},
    {2, 22050, 1, 8, 0x220, 7, 1, "Sound Blaster 1.x"},
    {3, 44100, 1, 8, 0x220, 5, 1, "Sound Blaster 2.x"},
    {4, 22050, 2, 8, 0x220, 5, 1, "Sound Blaster Pro"},
    {5, 44100, 2, 16, 0x220, 5, 1, "Sound Blaster 16"},
    {6, 44100, 2, 16, 0x388, 10, 3, "Pro Audio Spectrum"},
}};

}  // namespace sound_drv
