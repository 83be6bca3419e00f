// An output that takes each compare set in place of the listing's walk: the
// set comes with its tables as matching, the moved-line search and the
// listing's pre-pass left them. The engine knows the outputs only through
// this interface.
#pragma once

namespace lintrova {

struct CompareRun;

class SetConsumer {
 public:
  virtual ~SetConsumer() = default;
  // Once per compare set, in file order, on the thread that lists the set;
  // InputExhausted marks the last one. The set's files stay open until the
  // call returns.
  virtual void TakeSet(const CompareRun& run) = 0;
};

}  // namespace lintrova
