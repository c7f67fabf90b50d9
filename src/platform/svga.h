// The SuperVGA graphics kit: video modes, detection, drawing, blocks and sprites, palettes,
// PCX pictures, extended memory and the mouse.
//
// Every operation keeps the name, the argument order and the results that the program was
// written against. Integers are 16-bit signed, longs 32-bit signed; an output argument is a
// reference. Coordinates are pixels of the current mode, (0, 0) top left, rectangles with
// inclusive corners.
//
// Shared rules:
// - Put mode, the first argument of the drawing operations: 0 draws nothing, 1 copies,
//   2 XORs with the screen, 3 ORs, 4 (and any other value) ANDs.
// - All drawing is clipped to the clip window. Every mode switch resets the clip window to
//   the whole screen and first ends an active mouse handling.
// - Block: 16-bit width - 1, 16-bit height - 1, then width x height pixel bytes row by row.
//   Blocks live in tables of 16-bit words; the caller passes the address of the first word
//   and guarantees the table is long enough.
// - Palette text: 768 bytes, red, green and blue of colours 0..255. The display takes 6-bit
//   components (0..63); palettes read from PCX files keep their 8-bit components.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

using PaletteText = std::array<std::uint8_t, 768>;
// Byte 0 hot-spot x (0..15), byte 1 hot-spot y (0..23), then 16 x 24 pixels row by row;
// colour 255 is transparent.
using PointerImage = std::array<std::uint8_t, 386>;

// --- Detection and modes --------------------------------------------------------------------

// Chipset number 1..20, 0 = no SuperVGA. Also measures the video memory and installs the
// kit's own 8x14 text font. Later calls give the first answer.
std::int16_t svga_detect_chipset();
// Video memory in KB, as measured by svga_detect_chipset (0 before it).
std::int16_t svga_video_memory_kb();
// 640x480 with 256 colours. 1, or 0 when no chipset was detected, the video memory is below
// 512 KB or the card refuses the mode.
std::int16_t svga_set_mode_640x480();
// 320x200 with 256 colours. 1, or 0 when the card refuses the mode.
std::int16_t svga_set_mode_320x200();
// 80x25 text. 1.
std::int16_t svga_set_text_mode();
// Blank and unblank the display. Drawing and palette writes go on while it is blank.
void svga_screen_off();
void svga_screen_on();
// Returns at the end of the n-th vertical retrace from now; n <= 0 returns at once.
void svga_wait_retrace(std::int16_t n);

// --- Clip window and drawing ----------------------------------------------------------------

// 1, or 0 with the window unchanged, unless 0 <= x1 <= x2 <= max x and 0 <= y1 <= y2.
std::int16_t svga_set_clip(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
std::int16_t svga_fill_screen(std::int16_t colour);
void svga_draw_point(std::int16_t mode, std::int16_t colour, std::int16_t x, std::int16_t y);
// Colour index of the pixel; no range check against the clip window (0 off the screen).
std::int16_t svga_get_point(std::int16_t x, std::int16_t y);
// One-pixel outline; corners in any order.
void svga_draw_box(std::int16_t mode, std::int16_t colour, std::int16_t x1, std::int16_t y1,
                   std::int16_t x2, std::int16_t y2);
void svga_fill_box(std::int16_t mode, std::int16_t colour, std::int16_t x1, std::int16_t y1,
                   std::int16_t x2, std::int16_t y2);
void svga_fill_ellipse(std::int16_t mode, std::int16_t colour, std::int16_t cx, std::int16_t cy,
                       std::int16_t rx, std::int16_t ry);
// The kit's 8x14 font: set glyph bits take the foreground colour, clear bits the background
// colour, both through the put mode. 1 when drawn.
std::int16_t svga_draw_text(std::int16_t mode, std::int16_t foreground, std::int16_t background,
                            std::string_view text, std::int16_t x, std::int16_t y);
// Move the rectangle's content up (down) by rows; the rows left free take the fill colour.
// 1 when done; nothing is done unless rows > 0, 0 <= x1 < x2 <= max x, 0 <= y1 < y2 <= max y.
std::int16_t svga_scroll_up(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                            std::int16_t rows, std::int16_t fill);
std::int16_t svga_scroll_down(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                              std::int16_t rows, std::int16_t fill);

// --- Blocks and sprites ---------------------------------------------------------------------

// Screen -> block. 1; 0 (nothing written) when the rectangle is not inside the clip window.
std::int16_t svga_block_get(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                            std::int16_t* block);
// Block -> screen with its top-left corner at (x, y), clipped. 1.
std::int16_t svga_block_put(std::int16_t mode, std::int16_t x, std::int16_t y,
                            const std::int16_t* block);
// As svga_block_put, pixels of the transparent colour left out. 1.
std::int16_t svga_sprite_put(std::int16_t mode, std::int16_t transparent, std::int16_t x,
                             std::int16_t y, const std::int16_t* block);

// --- Palettes -------------------------------------------------------------------------------

// Display colours first..last -> palette text from byte 3*first on. 1; 0 unless
// 0 <= first <= last <= 255.
std::int16_t svga_palette_get(PaletteText& palette, std::int16_t first, std::int16_t last);
// Palette text -> display, in two halves, each right after a vertical retrace. 1 or 0 as above.
std::int16_t svga_palette_set(const PaletteText& palette, std::int16_t first, std::int16_t last);
// Steps k = 256 - speed, 256 - 2*speed, ... down to 0, one per retrace; each colour becomes
// to + floor((from - to) * k / 256). Speed 16 gives 16 steps. 1; 0 on a bad range or a speed
// outside 1..128. Neither text changes.
std::int16_t svga_palette_morph(const PaletteText& from, const PaletteText& to, std::int16_t first,
                                std::int16_t last, std::int16_t speed);
// Display = value * (256 - level) / 256, truncated, after one retrace: 0 unchanged, 256 black.
// 1; 0 on a bad range or a level outside 0..256. The text does not change.
std::int16_t svga_palette_dim(const PaletteText& palette, std::int16_t first, std::int16_t last,
                              std::int16_t level);

// --- PCX pictures ---------------------------------------------------------------------------

// Result codes of the PCX operations.
constexpr std::int16_t pcx_ok = 1;
constexpr std::int16_t pcx_cannot_open = 0;
constexpr std::int16_t pcx_not_version_5 = -1;
constexpr std::int16_t pcx_read_error = -2;  // also: not run-length encoded
constexpr std::int16_t pcx_no_palette = -3;  // no 256-colour palette at the end

// Size (maximum - minimum + 1 of each axis), colour count and the file's 768 palette bytes,
// 8-bit and unchanged. 1, 0, -1, -2 or -3.
std::int16_t svga_pcx_info(std::string_view file_name, std::int16_t& width, std::int16_t& height,
                           std::int16_t& colours, PaletteText& palette);
// Decodes the picture onto the screen with its top-left corner at (x, y), through the put mode
// and the clip window; the display palette is not touched. 1, 0, -1 or -2.
std::int16_t svga_pcx_draw(std::int16_t mode, std::int16_t x, std::int16_t y,
                           std::string_view file_name);

// --- Extended memory ------------------------------------------------------------------------

// Largest free block in KB and free handles. 1 when extended memory is usable (a driver answers
// and a 1 KB test allocation succeeds), else 0.
std::int16_t svga_xms_detect(std::int16_t& largest_kb, std::int16_t& free_handles);
// Handle of a new block of size_kb KB; 0 on failure.
std::int16_t svga_xms_alloc(std::int16_t size_kb);
// 1; 0 on failure (no such handle).
std::int16_t svga_xms_free(std::int16_t handle);
// Memory -> extended memory and back. The byte count must be even and > 0 and the range must
// lie inside the block. 1; 0 on failure.
std::int16_t svga_xms_put(const void* source, std::int16_t handle, std::int32_t offset,
                          std::int32_t count);
std::int16_t svga_xms_get(std::int16_t handle, std::int32_t offset, void* destination,
                          std::int32_t count);
// The rectangle (inside the clip window) as a block in a new extended-memory block: its handle,
// 0 on failure.
std::int16_t svga_block_get_xms(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// As svga_block_put, from extended memory; the handle stays allocated. 1; 0 when the read fails.
std::int16_t svga_block_put_xms(std::int16_t mode, std::int16_t x, std::int16_t y,
                                std::int16_t handle);
// The whole screen with a header (16-bit max x, 16-bit max y, 32-bit byte count) in a new
// block: its handle, 0 on failure.
std::int16_t svga_screen_to_xms();
// The whole screen back: the handle on success; -1 the block cannot be read; -2 / -3 its width /
// height differ from the current mode.
std::int16_t svga_xms_to_screen(std::int16_t handle);

// --- Mouse ----------------------------------------------------------------------------------

// Non-zero when a mouse driver answers, 0 otherwise. Resets the driver.
std::int16_t svga_mouse_detect();
// Starts the kit's mouse handling: events recorded, movement range the whole screen, the kit's
// default pointer image, pointer hidden. Non-zero on success.
std::int16_t svga_mouse_enter();
// Ends the mouse handling and hides the pointer. 1 when it was active.
std::int16_t svga_mouse_exit();
// The 16x24 software pointer: drawn into the screen with the pixels under it saved, and those
// pixels put back when it is hidden or moves. Showing a shown pointer or hiding a hidden one
// does nothing.
void svga_mouse_show();
void svga_mouse_hide();
// 1; 0 on a bad hot spot or while the mouse handling is not active. A visible pointer is
// redrawn.
std::int16_t svga_mouse_set_cursor(const PointerImage& image);
// Position and button bits (1 left, 2 right); all 0 while the mouse handling is not active.
void svga_mouse_status(std::int16_t& x, std::int16_t& y, std::int16_t& buttons);
// For button 1 (left) or 2 (right): place of its last release, releases since the previous
// query of that button (the query resets the count) and the current buttons.
void svga_mouse_release_info(std::int16_t button, std::int16_t& x, std::int16_t& y,
                             std::int16_t& releases, std::int16_t& buttons);
