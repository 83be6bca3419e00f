#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <cstdlib>
#include "fake_host.h"
namespace lintrova::test {
static std::vector<std::string> DoRun(const std::string& a, const std::string& b) {
  TempDir dir;
  FakeHost host;
  host.newName = dir.Write("new.txt", a);
  host.oldName = dir.Write("old.txt", b);
  host.Tick("Fmvl");
  CompareRun run(host);
  std::string result;
  RunCompare(run, result);
  auto v = FakeHost::Lines(host.list1);
  std::vector<std::string> out;
  for (auto& l : v) if (l.size() > 4 && (l.compare(0,3,"IM-")==0 || l.compare(0,3,"DM-")==0 || l.compare(0,3,"I -")==0 || l.compare(0,3,"D -")==0 || l.compare(0,4,"    ")==0|| l.compare(0,3,"RN-")==0)) out.push_back(l);
  return out;
}
TEST(MovedExperiment, Search) {
  const char* var = std::getenv("EXP_VAR");
  std::mt19937 rng(1);
  size_t best = 1000;
  for (int it = 0; it < 20000; ++it) {
    int alpha = 2 + rng() % 4;
    int nn = 2 + rng() % 12, no = 2 + rng() % 12;
    std::string a, b;
    for (int i = 0; i < nn; ++i) a += std::string(1, 'a' + rng() % alpha) + "\n";
    for (int i = 0; i < no; ++i) b += std::string(1, 'a' + rng() % alpha) + "\n";
    unsetenv(var);
    auto x = DoRun(a, b);
    setenv(var, "1", 1);
    auto y = DoRun(a, b);
    unsetenv(var);
    if (x != y && a.size() + b.size() < best) {
      best = a.size() + b.size();
      std::cout << "NEW:\n" << a << "OLD:\n" << b << "FIX:\n";
      for (auto& l : x) std::cout << l << "\n";
      std::cout << "BUG:\n";
      for (auto& l : y) std::cout << l << "\n";
      std::cout << "-----\n";
    }
  }
}
}
