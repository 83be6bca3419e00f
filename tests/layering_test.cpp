// The folders stack: engine/ at the bottom, listing/ on it, pipeline/ on
// both, and batch/ and ui/ on top. A folder includes only from itself and
// the folders below it, so the compare stays free of the listing it feeds
// and all three stay free of Qt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

TEST(Layering, EachFolderIncludesOnlyFromItselfAndBelow) {
  struct Layer {
    const char* folder;
    std::set<std::string> allowed;
  };
  const Layer layers[] = {
      {"engine", {"engine"}},
      {"listing", {"engine", "listing"}},
      {"pipeline", {"engine", "listing", "pipeline"}},
  };
  for (const Layer& layer : layers) {
    const std::filesystem::path dir = std::filesystem::path(LINTROVA_SOURCE_DIR) / "src" / layer.folder;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        if (line.rfind("#include", 0) != 0) continue;
        const auto quote = line.find('"');
        const auto slash = line.find('/', quote);
        if (quote == std::string::npos) {
          EXPECT_EQ(line.find("<Q"), std::string::npos) << entry.path() << ": " << line;
          continue;
        }
        ASSERT_NE(slash, std::string::npos) << entry.path() << ": " << line;
        EXPECT_TRUE(layer.allowed.count(line.substr(quote + 1, slash - quote - 1)) != 0)
            << entry.path() << ": " << line;
      }
    }
  }
}

}  // namespace
