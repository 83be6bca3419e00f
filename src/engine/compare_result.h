// What a compare run came to, and the one place its result texts are
// written. The batch mode's exit status and the window's reaction to a run
// are made from the outcome, never from the text.
#pragma once

#include <cstdint>
#include <string_view>

namespace lintrova {

enum class CompareOutcome : uint8_t {
  kEquivalent,          // no differences, with no option filtering the lines
  kFilteredEquivalent,  // no differences once the options filtered the lines
  kDifferent,           // lines were inserted, deleted or reformatted
  kStopped,             // the run was asked to stop before its end
  kOpenFailed,          // an input file could not be opened: no compare was made
  kInvalidNumber,       // an option text is not a whole number: nothing compared or listed
  kInputChanged,        // an input file changed during the run: the listing may fit neither version
  kListRefused,         // a full result list lost lines (known only to the host that holds it)
};

// The closing text of a run that came to `outcome`, as listed; the status
// field shows it cut to kResultTextMax. Empty for an outcome that has no
// text of its own.
constexpr std::string_view ResultText(CompareOutcome outcome) {
  switch (outcome) {
    case CompareOutcome::kEquivalent:
      return " INFORM01: The processed files compare as equivalent files. ";
    case CompareOutcome::kFilteredEquivalent:
      return " INFORM01: The processed files compare as filtered equivalent files. ";
    case CompareOutcome::kDifferent:
      return " INFORM01: The processed files have differences            .";
    case CompareOutcome::kStopped:
      return "INFORM01: The User requested a premature program stop. ";
    case CompareOutcome::kOpenFailed:
      return " ERROR08: An input file could not be opened. No compare was made. ";
    case CompareOutcome::kInvalidNumber:
    case CompareOutcome::kInputChanged:
    case CompareOutcome::kListRefused:
      break;
  }
  return {};
}

}  // namespace lintrova
