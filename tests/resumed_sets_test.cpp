// The row lengths the sliding window bounds its first sweep with: too short
// a row would end a scan that still had a run to list.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/resumed_sets.h"

namespace lintrova {
namespace {

int32_t PlainMost(const std::vector<bool>& bits, int32_t from, int32_t to) {
  int32_t most = 0, row = 0;
  for (int32_t i = from; i < to; ++i) {
    row = bits[static_cast<std::size_t>(i)] ? row + 1 : 0;
    if (row > most) most = row;
  }
  return most;
}

int32_t PlainRowStart(const std::vector<bool>& bits, int32_t i, int32_t from) {
  while (i > from && bits[static_cast<std::size_t>(i - 1)]) --i;
  return i;
}

// Sparse, dense and all-set patterns, with ranges that start and end inside
// words and on their edges.
TEST(PairedBits, RowsAsCountedOneByOne) {
  std::mt19937 random(23);
  for (int round = 0; round < 400; ++round) {
    const int32_t lines = 1 + static_cast<int32_t>(random() % 700);
    const uint32_t setIn = 1 + random() % 16;  // a bit is set unless 1 in setIn
    std::vector<bool> bits(static_cast<std::size_t>(lines));
    PairedBits paired;
    paired.Reset(lines);
    for (int32_t i = 0; i < lines; ++i) {
      bits[static_cast<std::size_t>(i)] = round % 5 == 0 || random() % setIn != 0;
      paired.Set(i, bits[static_cast<std::size_t>(i)]);
    }
    for (int k = 0; k < 20; ++k) {
      const int32_t from = static_cast<int32_t>(random() % static_cast<uint32_t>(lines));
      const int32_t to = from + static_cast<int32_t>(random() % static_cast<uint32_t>(lines - from + 1));
      ASSERT_EQ(paired.Most(from, to), PlainMost(bits, from, to)) << "round " << round << " [" << from << ", " << to << ")";
      if (to > from && bits[static_cast<std::size_t>(to - 1)]) {
        ASSERT_EQ(paired.RowStart(to - 1, from), PlainRowStart(bits, to - 1, from)) << "round " << round;
      }
    }
  }
}

// When the window's arrays move down, its bits move with them: every bit of
// the stretch kept lands where its line now is, and none is left behind.
TEST(PairedBits, MovedDownAsOneByOne) {
  std::mt19937 random(29);
  for (int round = 0; round < 400; ++round) {
    const int32_t lines = 1 + static_cast<int32_t>(random() % 700);
    std::vector<bool> bits(static_cast<std::size_t>(lines));
    PairedBits paired;
    paired.Reset(lines);
    for (int32_t i = 0; i < lines; ++i) {
      bits[static_cast<std::size_t>(i)] = random() % 2 != 0;
      paired.Set(i, bits[static_cast<std::size_t>(i)]);
    }
    // Shifts on and off word edges, nothing kept, one bit, the rest kept.
    const int32_t from = round % 4 == 0 ? 64 * static_cast<int32_t>(random() % (lines / 64 + 1))
                                        : static_cast<int32_t>(random() % static_cast<uint32_t>(lines + 1));
    const int32_t left = lines - MinInt(from, lines);
    const int32_t count = round % 7 == 0 ? 0 : round % 7 == 1 ? MinInt(1, left) : static_cast<int32_t>(random() % static_cast<uint32_t>(left + 1));
    paired.MoveDown(from, count);
    for (int32_t i = 0; i < lines; ++i)
      ASSERT_EQ(paired.Get(i), i < count && bits[static_cast<std::size_t>(from + i)])
          << "round " << round << ", from " << from << ", count " << count << ", bit " << i;
  }
}

}  // namespace
}  // namespace lintrova
