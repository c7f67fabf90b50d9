// The extended-memory store: capacity and handles, the copy rules, fault injection, and the
// kit's block and screen saves.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/graphics/kit_state.h"
#include "platform/machine.h"
#include "platform/svga.h"
#include "support/virtual_host.h"

namespace {

// These tests drive the store through its `svga_` calls and check return values, free memory and
// pixels against an emulated machine. Most build a MachineFixture from a Profile that sets the
// memory size, the handle count and which counted call is to fail. The fixture has to exist before
// the first call, and tests that save pixels enter a graphics mode and fill the screen first.
// Memory, handles and the display are shared state behind the calls, so the order of calls within
// a test matters: it decides handle numbers and which call a fault hits.
machine::Profile xms_profile(int kb, int handles = 32) {
  machine::Profile p;
  p.xms_kb = kb;
  p.xms_handles = handles;
  return p;
}

// Reads free memory from the detect call's first output and ignores its result. The output is
// still meaningful when detect reports failure, as with a full store, where it is 0.
std::int16_t free_kb() {
  std::int16_t kb = 0, handles = 0;
  svga_xms_detect(kb, handles);
  return kb;
}

// 640x480 with every pixel a function of its place, so that a misplaced byte shows.
void enter_640_with_pattern() {
  // Detection precedes the first mode set in the tests that draw. The pattern steps by 7 per
  // column and 13 per row, so pixel (10, 20) is 330 % 251 = 79 and its right neighbour is 86.
  svga_detect_chipset();
  ASSERT_EQ(svga_set_mode_640x480(), 1);
  machine::Display& d = machine::display();
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x)
      d.pixels[static_cast<std::size_t>(y * d.width + x)] =
          static_cast<std::uint8_t>((x * 7 + y * 13) % 251);
}

// Rows lie one after another, d.width bytes each, so x and y must be inside the current mode.
std::uint8_t pixel(int x, int y) {
  const machine::Display& d = machine::display();
  return d.pixels[static_cast<std::size_t>(y * d.width + x)];
}

TEST(XmsStore, DetectReportsFreeMemoryAndHandles) {
  struct Case {
    int kb, handles;
    std::int16_t result, largest, free_handles;
  };
  // Success needs both memory and a handle. With 1024 KB but no handles, the largest block is
  // reported as 0 too, since nothing could be allocated.
  const Case cases[] = {
      {16384, 32, 1, 16384, 32}, {1, 1, 1, 1, 1}, {0, 32, 0, 0, 0}, {1024, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kb << " KB, " << c.handles << " handles");
    testing_support::MachineFixture fixture{xms_profile(c.kb, c.handles)};
    // Starting at -1 shows that detect writes both outputs even when it fails; an untouched
    // variable could otherwise pass for a reported 0.
    std::int16_t largest = -1, handles = -1;
    EXPECT_EQ(svga_xms_detect(largest, handles), c.result);
    EXPECT_EQ(largest, c.largest);
    EXPECT_EQ(handles, c.free_handles);
  }
}

TEST(XmsStore, DetectFailsWhenTheTestAllocationCannotBeMade) {
  testing_support::MachineFixture fixture{xms_profile(100, 2)};
  ASSERT_NE(svga_xms_alloc(10), 0);
  ASSERT_NE(svga_xms_alloc(10), 0);
  // Two blocks of 10 KB use up both handles but leave 80 of the 100 KB. Detect fails, yet still
  // reports that remaining memory.
  std::int16_t largest = -1, handles = -1;
  EXPECT_EQ(svga_xms_detect(largest, handles), 0) << "no handle left for the test block";
  EXPECT_EQ(largest, 80);
  EXPECT_EQ(handles, 0);
}

TEST(XmsStore, AllocatesUntilFullAndReusesFreedSpace) {
  // The helper's 32 handles are more than this test uses, so only memory can run out. 600 + 401 is
  // one KB too many, while 600 + 400 fills the store exactly.
  testing_support::MachineFixture fixture{xms_profile(1000)};
  const std::int16_t a = svga_xms_alloc(600);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(svga_xms_alloc(401), 0);
  const std::int16_t b = svga_xms_alloc(400);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(free_kb(), 0);
  EXPECT_EQ(svga_xms_alloc(1), 0);
  EXPECT_EQ(svga_xms_alloc(0), 0);
  EXPECT_EQ(svga_xms_alloc(-5), 0);
  EXPECT_EQ(svga_xms_free(a), 1);
  EXPECT_EQ(free_kb(), 600);
  EXPECT_EQ(svga_xms_alloc(600), 1) << "the freed handle is given again";
}

TEST(XmsStore, HandlesRunOutAndUnknownHandlesAreRefused) {
  // Here the handles run out first: three blocks of 1 KB leave nearly all the memory free, but the
  // fourth request gets 0.
  testing_support::MachineFixture fixture{xms_profile(1000, 3)};
  EXPECT_EQ(svga_xms_alloc(1), 1);
  EXPECT_EQ(svga_xms_alloc(1), 2);
  EXPECT_EQ(svga_xms_alloc(1), 3);
  EXPECT_EQ(svga_xms_alloc(1), 0);
  EXPECT_EQ(svga_xms_free(2), 1);
  EXPECT_EQ(svga_xms_free(2), 0) << "freed twice";
  for (const std::int16_t h : std::initializer_list<std::int16_t>{0, -1, 4, 32767})
    EXPECT_EQ(svga_xms_free(h), 0) << h;
  // Handle 2 is the only free one, so it is given out again while 1 and 3 stay in use.
  EXPECT_EQ(svga_xms_alloc(1), 2);
}

TEST(XmsStore, CopiesMustBeEvenPositiveAndInsideTheBlock) {
  testing_support::MachineFixture fixture;
  const std::int16_t h = svga_xms_alloc(1);
  std::vector<std::uint8_t> data(2048, 0xAB);
  struct Case {
    std::int32_t offset, count;
    std::int16_t expected;
  };
  // The block holds 1024 bytes, so offset 1022 with count 2 ends exactly at its edge and is
  // allowed. The INT_MAX - 1 cases guard the range check itself: adding 2 to that overflows 32
  // bits, and a wrapped negative sum would look as if it fitted.
  const Case cases[] = {{0, 2, 1},    {0, 1024, 1}, {1022, 2, 1},        {1023, 2, 0},
                        {1024, 2, 0}, {0, 1026, 0}, {0, 0, 0},           {0, 3, 0},
                        {0, -2, 0},   {-2, 2, 0},   {INT_MAX - 1, 2, 0}, {2, INT_MAX - 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " count " << c.count);
    EXPECT_EQ(svga_xms_put(data.data(), h, c.offset, c.count), c.expected);
    EXPECT_EQ(svga_xms_get(h, c.offset, data.data(), c.count), c.expected);
  }
  // The only block has handle 1, so 2 names nothing, and 0 is the failure value of an allocation,
  // not a handle.
  EXPECT_EQ(svga_xms_put(data.data(), 2, 0, 2), 0) << "handle not allocated";
  EXPECT_EQ(svga_xms_get(0, 0, data.data(), 2), 0);
}

TEST(XmsStore, DataComesBackFromWhereItWasPut) {
  testing_support::MachineFixture fixture;
  const std::int16_t h = svga_xms_alloc(4);
  const std::array<std::uint8_t, 6> in{1, 2, 3, 4, 5, 6};
  ASSERT_EQ(svga_xms_put(in.data(), h, 3000, 6), 1);
  std::array<std::uint8_t, 8> out{};
  // Reading starts two bytes before the data, at 2998, and ends with its last byte at 3005. The
  // two leading zeros show that the put left the bytes before it alone and that a new block reads
  // as zero.
  ASSERT_EQ(svga_xms_get(h, 2998, out.data(), 8), 1);
  EXPECT_EQ(out, (std::array<std::uint8_t, 8>{0, 0, 1, 2, 3, 4, 5, 6}));
}

TEST(XmsStore, FaultInjectionFailsTheChosenCall) {
  {
    SCOPED_TRACE("second copy");
    machine::Profile p;
    // Puts and gets share one count that starts at 1. The put is copy 1, the first get is copy 2
    // and fails, and the repeated get is copy 3, so a fault hits one call and does not persist.
    p.xms_fail_copy = 2;
    testing_support::MachineFixture fixture{p};
    const std::int16_t h = svga_xms_alloc(1);
    std::array<std::uint8_t, 2> in{9, 8}, out{};
    EXPECT_EQ(svga_xms_put(in.data(), h, 0, 2), 1);
    EXPECT_EQ(svga_xms_get(h, 0, out.data(), 2), 0);
    EXPECT_EQ(out, (std::array<std::uint8_t, 2>{0, 0})) << "a failed copy copies nothing";
    EXPECT_EQ(svga_xms_get(h, 0, out.data(), 2), 1);
    EXPECT_EQ(out, in);
  }
  {
    SCOPED_TRACE("first release");
    machine::Profile p;
    p.xms_fail_free = 1;
    testing_support::MachineFixture fixture{p};
    const std::int16_t h = svga_xms_alloc(10);
    EXPECT_EQ(svga_xms_free(h), 0);
    EXPECT_EQ(free_kb(), 16384 - 10) << "the block stays";
    EXPECT_EQ(svga_xms_free(h), 1);
  }
  {
    SCOPED_TRACE("second allocation, counted across the three allocating operations");
    machine::Profile p;
    // The block save at x = 700 lies outside the 640-pixel screen and does not use up a count. The
    // plain allocation is therefore number 1, the screen save number 2, which fails, and the last
    // block save number 3.
    p.xms_fail_alloc = 2;
    testing_support::MachineFixture fixture{p};
    enter_640_with_pattern();
    std::int16_t kb = 0, handles = 0;
    EXPECT_EQ(svga_xms_detect(kb, handles), 1) << "the test allocation is not counted";
    EXPECT_EQ(svga_block_get_xms(700, 0, 710, 10), 0) << "refused before any allocation";
    EXPECT_NE(svga_xms_alloc(1), 0);
    EXPECT_EQ(svga_screen_to_xms(), 0);
    EXPECT_NE(svga_block_get_xms(0, 0, 10, 10), 0);
  }
  // The saves and put-backs copy too: each of them fails as the chosen copy, a failed save
  // keeps no block and a failed put-back draws nothing.
  for (int failing = 1; failing <= 4; ++failing) {
    SCOPED_TRACE(testing::Message() << "copy " << failing << " of the block and screen saves");
    machine::Profile p;
    // Copies 1 to 4 are the block save, the screen save, the block put-back and the screen
    // restore. If a save fails, its put-back is skipped below, but the fault has already been used
    // by then.
    p.xms_fail_copy = failing;
    testing_support::MachineFixture fixture{p};
    enter_640_with_pattern();
    const std::vector<std::uint8_t> pattern = machine::display().pixels;
    const std::int16_t before = free_kb();
    const std::int16_t block = svga_block_get_xms(0, 0, 9, 9);
    const std::int16_t screen = svga_screen_to_xms();
    EXPECT_EQ(block != 0, failing != 1);
    EXPECT_EQ(screen != 0, failing != 2);
    // A 10 x 10 block takes 4 + 100 bytes, rounded up to 1 KB. The 307200 screen pixels alone
    // would fill exactly 300 KB; the header pushes the save to 301.
    EXPECT_EQ(free_kb(), before - (block != 0 ? 1 : 0) - (screen != 0 ? 301 : 0));
    auto& pixels = machine::display().pixels;
    if (block != 0) {
      // The screen is cleared so that a pixel can only come back from the block. The pattern has
      // 100 at (5, 5) and 243 at (100, 100), so 0 there means nothing was drawn.
      std::fill(pixels.begin(), pixels.end(), std::uint8_t{0});
      EXPECT_EQ(svga_block_put_xms(1, 0, 0, block), failing == 3 ? 0 : 1);
      EXPECT_EQ(pixel(5, 5), failing == 3 ? 0 : pattern[5 * 640 + 5]);
    }
    if (screen != 0) {
      std::fill(pixels.begin(), pixels.end(), std::uint8_t{0});
      // A restore returns the handle itself on success and a negative code on failure, unlike the
      // 1 and 0 of the block put.
      EXPECT_EQ(svga_xms_to_screen(screen), failing == 4 ? -1 : screen);
      EXPECT_EQ(pixel(100, 100), failing == 4 ? 0 : pattern[100 * 640 + 100]);
    }
  }
}

TEST(XmsStore, BlockSaveHoldsTheBlockLayoutAndPutsItBack) {
  testing_support::MachineFixture fixture;
  enter_640_with_pattern();
  const std::int16_t before = free_kb();
  // Both corners belong to the block, so 10 to 109 is 100 pixels. Its 10004 bytes round up to 10
  // KB.
  const std::int16_t h = svga_block_get_xms(10, 20, 109, 119);  // 100 x 100: 10004 bytes
  ASSERT_NE(h, 0);
  EXPECT_EQ(free_kb(), before - 10);
  std::array<std::uint8_t, 6> head{};
  ASSERT_EQ(svga_xms_get(h, 0, head.data(), 6), 1);
  // The block begins with two 16-bit words, width - 1 and height - 1, followed directly by the
  // pixels row by row.
  std::int16_t words[2];
  std::memcpy(words, head.data(), 4);
  EXPECT_EQ(words[0], 99);
  EXPECT_EQ(words[1], 99);
  EXPECT_EQ(head[4], pixel(10, 20));
  EXPECT_EQ(head[5], pixel(11, 20));

  // The target covers 300 to 399 by 200 to 299 and does not overlap the source, so the source
  // pixels are still intact for the comparison.
  EXPECT_EQ(svga_block_put_xms(1, 300, 200, h), 1);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(pixel(300 + x, 200 + y), pixel(10 + x, 20 + y));
  EXPECT_EQ(svga_block_put_xms(1, 0, 0, h), 1) << "the handle stays allocated";

  // The first save starts inside this window but ends at 60, beyond its edge; being partly inside
  // is not enough.
  machine::clip_window() = {0, 0, 50, 50};
  EXPECT_EQ(svga_block_get_xms(40, 40, 60, 60), 0) << "not inside the clip window";
  EXPECT_EQ(svga_block_get_xms(20, 20, 10, 10), 0) << "corners crossed";
  EXPECT_EQ(free_kb(), before - 10) << "nothing allocated by a refused save";
}

TEST(XmsStore, BlockPutRefusesUnknownHandlesAndOverlongHeaders) {
  testing_support::MachineFixture fixture;
  enter_640_with_pattern();
  EXPECT_EQ(svga_block_put_xms(1, 0, 0, 5), 0);
  const std::int16_t h = svga_xms_alloc(1);
  const std::int16_t header[2] = {99, 99};  // 10000 pixels claimed in a 1 KB block
  ASSERT_EQ(svga_xms_put(header, h, 0, 4), 1);
  const std::uint8_t corner = pixel(0, 0);
  // The header asks for 10004 bytes from a block of 1024, so the put must check the claimed size
  // against the block before drawing.
  EXPECT_EQ(svga_block_put_xms(1, 0, 0, h), 0);
  EXPECT_EQ(pixel(0, 0), corner);
}

TEST(XmsStore, ScreenSaveHasItsHeaderAndComesBack) {
  struct Case {
    std::int16_t (*set_mode)();
    int width, height, kb;
  };
  // The sizes include an 8-byte header: 64000 + 8 bytes round up to 63 KB, and 307200 + 8 to 301
  // KB.
  const Case cases[] = {{svga_set_mode_640x480, 640, 480, 301},
                        {svga_set_mode_320x200, 320, 200, 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    testing_support::MachineFixture fixture;
    svga_detect_chipset();
    ASSERT_EQ(c.set_mode(), 1);
    machine::Display& d = machine::display();
    for (int i = 0; i < c.width * c.height; ++i)
      d.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 253);
    const std::vector<std::uint8_t> saved = d.pixels;
    const std::int16_t before = free_kb();
    const std::int16_t h = svga_screen_to_xms();
    ASSERT_NE(h, 0);
    EXPECT_EQ(free_kb(), before - c.kb);
    // Eight header bytes hold the largest x, the largest y and a 32-bit pixel count. The last two
    // bytes read are the first pixels, 0 and 1 from the i % 253 fill.
    std::array<std::uint8_t, 10> head{};
    ASSERT_EQ(svga_xms_get(h, 0, head.data(), 10), 1);
    std::int16_t max_x = 0, max_y = 0;
    std::int32_t count = 0;
    std::memcpy(&max_x, head.data(), 2);
    std::memcpy(&max_y, head.data() + 2, 2);
    std::memcpy(&count, head.data() + 4, 4);
    EXPECT_EQ(max_x, c.width - 1);
    EXPECT_EQ(max_y, c.height - 1);
    EXPECT_EQ(count, c.width * c.height);
    EXPECT_EQ(head[8], 0);
    EXPECT_EQ(head[9], 1);

    std::fill(d.pixels.begin(), d.pixels.end(), std::uint8_t{0});
    EXPECT_EQ(svga_xms_to_screen(h), h);
    EXPECT_EQ(d.pixels, saved);
  }
}

TEST(XmsStore, ScreenRestoreRefusesBlocksThatDoNotFit) {
  testing_support::MachineFixture fixture;
  enter_640_with_pattern();
  const std::int16_t screen = svga_screen_to_xms();
  EXPECT_EQ(svga_xms_to_screen(0), -1);
  EXPECT_EQ(svga_xms_to_screen(99), -1);

  // A header that promises the screen but holds too few pixels.
  const std::int16_t small = svga_xms_alloc(1);
  // The last two words are the halves of the 32-bit pixel count, filled by the memcpy. 100 is far
  // short of the 307200 pixels that 640x480 needs.
  std::int16_t words[4] = {639, 479, 0, 0};
  const std::int32_t few = 100;
  std::memcpy(words + 2, &few, 4);
  ASSERT_EQ(svga_xms_put(words, small, 0, 8), 1);
  EXPECT_EQ(svga_xms_to_screen(small), -1);

  // Same width, other height.
  words[1] = 199;
  ASSERT_EQ(svga_xms_put(words, small, 0, 8), 1);
  // The count is still 100, so getting -3 rather than -1 shows that the dimensions are compared
  // before the pixel count.
  EXPECT_EQ(svga_xms_to_screen(small), -3);

  ASSERT_EQ(svga_set_mode_320x200(), 1);
  // Width and height both differ now, and -2 shows that the width is compared first. The saved
  // screen has 7 at pixel 1, so a restore that wrote anyway would show there.
  EXPECT_EQ(svga_xms_to_screen(screen), -2);
  EXPECT_EQ(machine::display().pixels[1], 0) << "a refused restore writes nothing";
}

}  // namespace
