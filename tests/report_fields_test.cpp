// The hand-written number fields against the printf forms they replace.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "listing/report_fields.h"

namespace lintrova::test {
namespace {

std::string Printed(const char* format, int32_t v) {
  char b[32];
  const int n = std::snprintf(b, sizeof b, format, v);
  return std::string(b, static_cast<std::size_t>(n));
}

std::string Written(char* (*put)(char*, int32_t), int32_t v) {
  char b[kNumberFieldMax + 4];
  return std::string(b, static_cast<std::size_t>(put(b, v) - b));
}

TEST(ReportFieldsTest, SameAsPrintf) {
  // Each width's edges: below, at and past five characters with and
  // without the sign, the ends of the range, and the digit pairs' edges.
  const int32_t values[] = {0,      1,       9,        10,         99,          100,       1234,    9999,
                            10000,  12345,   99999,    100000,     123456,      999999999, 1000000000,
                            INT32_MAX, -1,   -9,       -99,        -1000,       -9999,     -10000,  -99999,
                            -100000, -123456, -1000000000, INT32_MIN, INT32_MIN + 1};
  for (const int32_t v : values) {
    EXPECT_EQ(Written(PutZeroPadded5, v), Printed("%.5d", v)) << v;
    EXPECT_EQ(Written(PutLeft5, v), Printed("%-5d", v)) << v;
  }
  uint32_t x = 12345;
  for (int k = 0; k < 20000; ++k) {
    x = x * 1664525u + 1013904223u;
    // Every length of number about equally often.
    const auto v = static_cast<int32_t>(x >> (x % 31));
    ASSERT_EQ(Written(PutZeroPadded5, v), Printed("%.5d", v)) << v;
    ASSERT_EQ(Written(PutLeft5, v), Printed("%-5d", v)) << v;
  }
}

}  // namespace
}  // namespace lintrova::test
