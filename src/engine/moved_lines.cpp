#include "engine/moved_lines.h"

namespace lintrova {

void FindMovedLines(CompareRun& /*run*/, std::vector<int32_t>& keyHashTable, TRunList& /*runList*/) {
  keyHashTable.clear();
}

}  // namespace lintrova
