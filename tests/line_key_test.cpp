// The one-pass squeeze and key must agree with the plain definitions: blanks
// removed, padded to even length, 16-bit little-endian words summed.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/input_reader.h"

namespace lintrova {
namespace {

TEST(LineKey, OnePassAgreesWithSqueezeThenSum) {
  std::mt19937 random(12345);
  const std::string alphabet = "  \x01" "abcXYZ09;{}\xff\x80";
  for (int round = 0; round < 20000; ++round) {
    // Short lines mostly; some as long as a line can be, in both ways.
    const int n = static_cast<int>(round % 10 == 0 ? random() % 1025 : random() % 70);
    std::string text;
    const bool blankHeavy = round % 3 == 0;
    for (int k = 0; k < n; ++k)
      text += blankHeavy && random() % 2 ? ' ' : alphabet[random() % alphabet.size()];
    const std::string a0 = text + std::string(4, '\0');
    std::string a = a0;
    const int lengthA = SqueezeBlanks(a.data(), n);
    const int16_t keyA = LineKey(a.data(), lengthA);
    using Way = void (*)(TLineEntry&, int, const char*);
    for (Way way : {Way{SqueezeAndKey}, Way{SqueezeAndKeyPlain},
#if defined(__x86_64__) || defined(__i386__)
                    Way{SqueezeAndKeyShuffled}
#endif
         }) {
      // In place, and from a buffer of its own into a text of other bytes.
      for (const bool inPlace : {true, false}) {
        std::string b = inPlace ? a0 : std::string(a0.size(), '#');
        TLineEntry E;
        E.Text = b.data();
        way(E, n, inPlace ? nullptr : a0.data());
        ASSERT_EQ(E.KeyLength, lengthA) << text;
        ASSERT_EQ(E.Key, keyA) << text;
        ASSERT_EQ(a.substr(0, static_cast<std::size_t>(lengthA)), b.substr(0, static_cast<std::size_t>(lengthA))) << text;
      }
    }
  }
}

}  // namespace
}  // namespace lintrova
