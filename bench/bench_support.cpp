/*
 * Produces pairs of old and new text files and remembers each pair, so a repeated request costs
 * only a map lookup. On a first request, a generator seeded from the kind, line count and edit
 * rate makes the old lines, derives the new ones from them, and both lists go to disk. One random
 * engine drives every choice, so adding, removing or reordering a draw alters the text after it
 * and makes timings incomparable.
 */
#include "bench_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <tuple>

namespace lintrova::bench {
namespace {

constexpr const char* kWords[] = {"count", "index", "buffer", "length", "offset", "table", "entry",
                                  "line",  "record", "result", "value", "state", "node",  "item",
                                  "key",   "name",  "text",   "file",  "block", "size",  "limit"};
constexpr const char* kCalls[] = {"Append", "Find", "Reset", "Read", "Write", "Check", "Update"};

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  // The distribution includes both ends, hence n - 1; n must be at least 1, since 0 would wrap to
  // the largest std::size_t.
  std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

  std::string Ident() {
    std::string a = kWords[Pick(std::size(kWords))];
    std::string b = kWords[Pick(std::size(kWords))];
    // Subtracting 32 capitalizes an ASCII lowercase letter, so "line" and "count" give
    // "lineCount"; words in kWords must start with one.
    b[0] = static_cast<char>(b[0] - 32);
    return a + b;
  }

  std::string Statement(int depth) {
    std::string pad(static_cast<std::size_t>(2 * depth), ' ');
    switch (Pick(6)) {
      case 0: return pad + "int " + Ident() + " = " + Ident() + " + " + std::to_string(Pick(100)) + ";";
      case 1: return pad + Ident() + " = " + kCalls[Pick(std::size(kCalls))] + "(" + Ident() + ");";
      case 2: return pad + "// " + Ident() + " before the " + Ident();
      case 3: return pad + "++" + Ident() + ";";
      case 4: return pad + "return " + Ident() + ";";
      default: return pad + "Log(\"" + Ident() + " %d\", " + Ident() + ");  /* " + Ident() + " */";
    }
  }

  std::vector<std::string> Source(std::size_t count) {
    std::vector<std::string> out;
    while (out.size() < count) {
      if (Chance(0.3)) {
        out.emplace_back("/*");
        out.push_back(" * " + Ident() + ": " + Ident() + " " + Ident());
        out.emplace_back(" */");
      }
      out.push_back("static int " + Ident() + "(int " + Ident() + ")");
      out.emplace_back("{");
      int depth = 1;
      for (std::size_t k = 4 + Pick(26); k > 0; --k) {
        const std::size_t c = Pick(100);
        // A draw whose depth test fails drops to a later case: at depth 1 a 20 cannot close a
        // block and becomes a blank line, while at depth 5 a 10 closes a block instead of opening
        // one.
        if (c < 15 && depth < 5) {
          out.push_back(std::string(static_cast<std::size_t>(2 * depth), ' ') + "if (" + Ident() + ") {");
          ++depth;
        } else if (c < 25 && depth > 1) {
          --depth;
          out.push_back(std::string(static_cast<std::size_t>(2 * depth), ' ') + "}");
        } else if (c < 32) {
          out.emplace_back();
        } else {
          out.push_back(Statement(depth));
        }
      }
      while (depth > 1) {
        --depth;
        out.push_back(std::string(static_cast<std::size_t>(2 * depth), ' ') + "}");
      }
      out.emplace_back("}");
      out.emplace_back();
    }
    // The loop adds whole functions, so the last one is cut where needed to give exactly count
    // lines.
    out.resize(count);
    return out;
  }

  std::vector<std::string> Worst(std::size_t count) {
    constexpr const char* kRepeated[] = {"}", "  return 0;", "    x = 0;", "#"};
    std::vector<std::string> out;
    while (out.size() < count) {
      // Draws 0 to 3 add 20 to 399 blank lines, 4 to 6 add 50 to 1999 copies of one line, and 7 to
      // 9 add 10 to 199 mixed lines.
      const std::size_t c = Pick(10);
      if (c < 4) {
        out.insert(out.end(), 20 + Pick(380), std::string());
      } else if (c < 7) {
        out.insert(out.end(), 50 + Pick(1950), std::string(kRepeated[Pick(std::size(kRepeated))]));
      } else {
        for (std::size_t k = 10 + Pick(190); k > 0; --k)
          out.push_back(Chance(0.5) ? std::string() : Statement(static_cast<int>(Pick(4))));
      }
    }
    out.resize(count);
    return out;
  }

  // Decides on each line separately, so perMille is an average: 100000 lines at 10 give about 1000
  // edits, some 250 of them insertions, 200 deletions, 350 text changes and 200 indentations.
  std::vector<std::string> Edit(const std::vector<std::string>& lines, int perMille) {
    std::vector<std::string> out;
    out.reserve(lines.size() + lines.size() / 50);
    const double p = perMille / 1000.0;
    for (const std::string& line : lines) {
      if (!Chance(p)) {
        out.push_back(line);
        continue;
      }
      const std::size_t c = Pick(100);
      if (c < 25) {
        out.push_back(line);
        out.push_back(Statement(2));
      } else if (c < 45) {
        // deleted
      } else if (c < 80) {
        out.push_back(line.empty() ? Statement(1) : line + " + 1");
      } else {
        out.push_back("  " + line);  // whitespace only
      }
    }
    return out;
  }

 private:
  std::mt19937 rng_;
};

std::size_t WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream f(path, std::ios::binary);
  std::size_t bytes = 0;
  for (const std::string& line : lines) {
    f << line << '\n';
    bytes += line.size() + 1;
  }
  if (!f) throw std::runtime_error("cannot write " + path);
  return bytes;
}

class TempFolder {
 public:
  TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lintrova-bench-XXXXXX";
    // mkdtemp overwrites the six X in place, so it needs a writable buffer, and pattern holds the
    // real folder name only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    // The overload taking an error code keeps a failed removal from throwing out of the
    // destructor, which would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

const InputPair& GeneratedPair(InputKind kind, std::size_t lines, int editsPerMille) {
  static TempFolder folder;
  // A std::map does not move its entries, so references returned earlier stay valid as pairs are
  // added.
  static std::map<std::tuple<int, std::size_t, int>, InputPair> pairs;
  const auto key = std::make_tuple(static_cast<int>(kind), lines, editsPerMille);
  auto it = pairs.find(key);
  if (it != pairs.end()) return it->second;

  // For 100000 lines and 10 edits the seed is 3100070 for kSource and 3100071 for kWorst.
  Generator gen(static_cast<uint32_t>(lines * 31 + static_cast<std::size_t>(editsPerMille) * 7 +
                                      static_cast<std::size_t>(kind)));
  const std::vector<std::string> old = kind == InputKind::kWorst ? gen.Worst(lines) : gen.Source(lines);
  const std::vector<std::string> edited = gen.Edit(old, editsPerMille);
  const std::string stem = folder.Path() + "/" + (kind == InputKind::kWorst ? "worst" : "src") +
                           std::to_string(lines) + "_" + std::to_string(editsPerMille);
  InputPair pair;
  pair.oldName = stem + ".old";
  pair.newName = stem + ".new";
  pair.oldLines = old.size();
  pair.oldBytes = WriteLines(pair.oldName, old);
  pair.newBytes = WriteLines(pair.newName, edited);
  return pairs.emplace(key, std::move(pair)).first->second;
}

}  // namespace lintrova::bench
