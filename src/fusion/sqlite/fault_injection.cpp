/*
 * Decides, call by call, whether an injected fault strikes. The counted faults share one
 * convention, applied by Take: a positive count drops with each hit, 0 gives no fault and a
 * negative count lasts for ever. Asking may therefore use up a fault, so a caller must ask once
 * per event.
 */
#include "fusion/sqlite/fault_injection.h"

#include "base/text.h"

namespace kest::fusion::sqlite {

namespace {
// Consumes one of `count` (-1: unlimited); false when none is left.
bool Take(int& count) {
  if (count == 0) return false;
  if (count > 0) --count;
  return true;
}
}  // namespace

bool FaultInjection::StatementFails(std::int64_t number, const std::string& library,
                                    const std::string& sql) {
  // The checks by number come first, so a statement they fail uses up none of fail_matching_times.
  if (number == fail_statement) return true;
  if (fail_from_statement > 0 && number >= fail_from_statement) return true;
  if (!fail_matching.empty() && ContainsNoCase(sql, fail_matching) &&
      (fail_matching_library.empty() || EqualsNoCase(Trim(library), Trim(fail_matching_library)))) {
    return Take(fail_matching_times);
  }
  return false;
}

bool FaultInjection::CreationFails(const std::string& what) {
  auto it = fail_create.find(what);
  return it != fail_create.end() && Take(it->second);
}

bool FaultInjection::KeyFails() {
  // With keys_before_zero 1 and zero_keys 2, one call gives a key, two give 0, and later ones give
  // keys again.
  if (zero_keys != 0 && keys_before_zero > 0) {
    --keys_before_zero;
    return false;
  }
  return Take(zero_keys);
}

namespace {
bool Names(const std::set<std::string>& names, const std::string& library) {
  for (const auto& name : names) {
    if (EqualsNoCase(Trim(name), Trim(library))) return true;
  }
  return false;
}
}  // namespace

bool FaultInjection::ActivationFails(const std::string& library) const {
  return Names(fail_activate, library);
}

bool FaultInjection::ReadOnly(const std::string& library) const {
  return Names(read_only, library);
}

}  // namespace kest::fusion::sqlite
