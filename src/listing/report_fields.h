// The number fields of report lines, written by hand: a listing writes a
// few of them per listed line, and printf-style formatting cost more than
// the rest of the line. Each writes exactly what the printf form named
// writes, for every int32_t, and returns the end of what it wrote.
#pragma once

#include <cstdint>
#include <cstring>

namespace lintrova {

// Room that every writer below needs at `out`.
inline constexpr int kNumberFieldMax = 12;

namespace report_fields {

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The magnitude of v with a minus sign written first when v is negative.
inline uint32_t SignedMagnitude(char*& out, int32_t v) {
  if (v >= 0) return static_cast<uint32_t>(v);
  *out++ = '-';
  return 0u - static_cast<uint32_t>(v);
}

inline int DigitCount(uint32_t x) {
  int n = 1;
  for (uint32_t t = 10; n < 10 && t <= x; t *= 10) ++n;
  return n;
}

// The `digits` last digits of x, ending at `end`, zeros in front.
inline void PutDigits(char* end, uint32_t x, int digits) {
  char* p = end;
  while (x >= 100) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (x % 100), 2);
    x /= 100;
  }
  if (x >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * x, 2);
  } else {
    *--p = static_cast<char>('0' + x);
  }
  char* const start = end - digits;
  while (p > start) *--p = '0';
}

}  // namespace report_fields

// "%.5d": a minus sign, then at least five digits.
inline char* PutZeroPadded5(char* out, int32_t v) {
  const uint32_t x = report_fields::SignedMagnitude(out, v);
  const int n = report_fields::DigitCount(x);
  const int digits = n > 5 ? n : 5;
  report_fields::PutDigits(out + digits, x, digits);
  return out + digits;
}

// "%-5d": the number, then blanks up to five characters.
inline char* PutLeft5(char* out, int32_t v) {
  char* const start = out;
  const uint32_t x = report_fields::SignedMagnitude(out, v);
  const int n = report_fields::DigitCount(x);
  report_fields::PutDigits(out + n, x, n);
  out += n;
  while (out - start < 5) *out++ = ' ';
  return out;
}

}  // namespace lintrova
