// Blocks larger than the room a buffer started with, byte for byte, as a stream gets them: every
// size around the buffer's first room, and several mebibytes mixing every way a piece reaches
// the buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>

#include "same_bytes.hpp"

namespace {

using rectmesh::io::BlockBuffer;
// The room each buffer starts with: a block of the writers' size.
constexpr std::size_t block = std::size_t{1} << 17;

// buffer's bytes as the writers hand them on: to a stream, through its sink.
std::string streamed(const BlockBuffer& buffer) {
  std::ostringstream out;
  rectmesh::io::StreamSink sink(out, "test");
  sink.write(buffer.bytes());
  sink.finish();
  return out.str();
}

// A byte of text that differs from its neighbours, so that a lost, doubled or moved byte shows.
char byteAt(std::size_t k) { return static_cast<char>('!' + (k * 7 + k / 251) % 90); }

std::string expectedBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t k = 0; k < size; ++k) {
    bytes[k] = byteAt(k);
  }
  return bytes;
}

using rectmesh::testing::sameBytes;

enum class Pieces { Characters, Texts, Reserved };

struct Sized {
  const char* name;
  std::size_t size;
  Pieces pieces;
};

void PrintTo(const Sized& sized, std::ostream* out) { *out << sized.name; }

class BlockBufferSizes : public ::testing::TestWithParam<Sized> {};

// A file of exactly size bytes, given a character at a time, as texts of uneven lengths (some
// longer than a block) or as reserved records, arrives whole.
TEST_P(BlockBufferSizes, EveryByteArrivesInOrder) {
  const Sized& sized = GetParam();
  const std::string expected = expectedBytes(sized.size);
  BlockBuffer w(block);
  std::size_t k = 0;
  std::size_t length = 1;
  while (k < sized.size) {
    switch (sized.pieces) {
      case Pieces::Characters:
        w.character(expected[k]);
        ++k;
        break;
      case Pieces::Texts: {
        // 1, 3, 9 ... bytes, past a block and back to 1.
        const std::size_t piece = std::min(length, sized.size - k);
        w.text(std::string_view(expected).substr(k, piece));
        k += piece;
        length = length * 3 > 3 * block ? 1 : length * 3;
        break;
      }
      case Pieces::Reserved: {
        const std::size_t piece = std::min<std::size_t>(1000, sized.size - k);
        expected.copy(w.reserve(piece), piece, k);
        w.commit(piece);
        k += piece;
        break;
      }
    }
  }
  EXPECT_EQ(w.size(), sized.size);
  EXPECT_TRUE(sameBytes(streamed(w), expected));
}

INSTANTIATE_TEST_SUITE_P(
    AroundTheBlock, BlockBufferSizes,
    ::testing::Values(Sized{"OneBlockLessOne", block - 1, Pieces::Characters},
                      Sized{"OneBlock", block, Pieces::Characters},
                      Sized{"OneBlockAndOne", block + 1, Pieces::Characters},
                      Sized{"TwoBlocksAndOne", 2 * block + 1, Pieces::Characters},
                      Sized{"ThreeBlocksAndOne", 3 * block + 1, Pieces::Characters},
                      Sized{"TwoBlocksAndOneAsTexts", 2 * block + 1, Pieces::Texts},
                      Sized{"FiveBlocksAndOneAsTexts", 5 * block + 1, Pieces::Texts},
                      Sized{"ThreeBlocksAndOneReserved", 3 * block + 1, Pieces::Reserved},
                      Sized{"SixMebibytesAsTexts", 6 * 1024 * 1024 + 3, Pieces::Texts},
                      Sized{"FourMebibytesReserved", 4 * 1024 * 1024 + 1, Pieces::Reserved}),
    [](const ::testing::TestParamInfo<Sized>& param) { return std::string(param.param.name); });

// Numbers and bytes mixed over several blocks, against the same text made without the buffer.
TEST(BlockBufferSizes, NumbersAndLittleEndianBytesOverManyBlocks) {
  BlockBuffer w(block);
  std::string expected;
  for (std::int64_t k = 0; k < 400'000; ++k) {
    w.integer(k * 37 - 5'000'000);
    expected += std::to_string(k * 37 - 5'000'000);
    w.character(' ');
    expected += ' ';
    const auto value = static_cast<std::uint32_t>(k * 2'654'435'761U);
    w.littleEndian(value);
    for (int shift = 0; shift < 32; shift += 8) {
      expected += static_cast<char>((value >> static_cast<unsigned>(shift)) & 0xffU);
    }
    w.text("\n");
    expected += '\n';
  }
  ASSERT_GT(expected.size(), 8 * block);
  EXPECT_EQ(w.size(), expected.size());
  EXPECT_TRUE(sameBytes(streamed(w), expected));
}

}  // namespace
