/*
 * Records named, timestamped marks in a fixed array and, when PROBE is set in the environment,
 * prints them to stderr in milliseconds since slot 0.
 */
#pragma once
#include <time.h>
#include <cstdio>
#include <cstdlib>
#include <atomic>
namespace probe {
struct Ev { const char* what; long ns; int n; };
inline Ev evs[100000]; inline std::atomic<int> count{0};
inline long Now() { timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec * 1000000000L + t.tv_nsec; }
// The atomic count gives concurrent calls separate slots; marks beyond the array are dropped.
inline void Mark(const char* w, int n = 0) { int i = count++; if (i < 100000) evs[i] = {w, Now(), n}; }
inline void Dump() {
  if (!getenv("PROBE")) return;
  long t0 = evs[0].ns; int c = count < 100000 ? count.load() : 100000;
  // collapse: print first 30 and last 30, and aggregate per name
  for (int i = 0; i < c; ++i) if (getenv("PROBEALL") || i < 40 || i > c - 40) fprintf(stderr, "%9.3f %s %d\n", (evs[i].ns - t0) / 1e6, evs[i].what, evs[i].n);
}
}
