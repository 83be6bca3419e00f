// Work split into parts that run at once on helper threads.
#pragma once

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace lintrova {

// job(p) for every p in [0, parts), on this thread and on helpers; the
// parts of helpers not to be had run here. Returns once every part has
// ended, rethrowing the first failure.
template <class Job>
void RunInParts(int parts, const Job& job) {
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(parts));
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
  auto run = [&](int p) {
    try {
      job(p);
    } catch (...) {
      failures[static_cast<std::size_t>(p)] = std::current_exception();
    }
  };
  int started = 1;
  try {
    for (; started < parts; ++started) helpers.emplace_back(run, started);
  } catch (const std::system_error&) {
    // Fewer threads to be had: the parts left run here.
  }
  run(0);
  for (int p = started; p < parts; ++p) run(p);
  for (std::thread& t : helpers) t.join();
  for (const std::exception_ptr& f : failures)
    if (f) std::rethrow_exception(f);
}

}  // namespace lintrova
