#pragma once
// Faults that tests can inject into the embedded installation: failing statements, keys of 0,
// objects that cannot be created, an empty token, libraries that cannot be activated.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace kest::fusion::sqlite {

// HRESULT with which the DM SQL object reports that its server interface cannot be loaded.
inline constexpr std::int32_t kServerInterfaceError = static_cast<std::int32_t>(0x80010105u);

struct FaultInjection {
  // Statements are counted from 1 over every SQL object of one factory, failed ones included.
  std::int64_t statements = 0;
  // That one statement fails (0: none).
  std::int64_t fail_statement = 0;
  // That statement and every later one fail, as if the connection had died (0: none).
  std::int64_t fail_from_statement = 0;
  // Statements whose text contains this (without regard to case) fail, `fail_matching_times`
  // times (-1: always), on the library `fail_matching_library` only when it is not empty.
  std::string fail_matching;
  int fail_matching_times = -1;
  std::string fail_matching_library;
  // Every statement fails with the server-interface error (kServerInterfaceError).
  bool server_interface_down = false;
  // The next n GetNextKey calls give 0 (-1: every call), after `keys_before_zero` calls that
  // still give keys.
  int zero_keys = 0;
  int keys_before_zero = 0;
  // Creations that fail, by "application", "sql", "browser" or "helper": that many (-1: all).
  std::map<std::string, int> fail_create;
  // The application's security token reads as empty: nobody is logged on.
  bool empty_token = false;
  // Libraries (by name, any case) whose Activate fails.
  std::set<std::string> fail_activate;
  // Libraries (by name, any case) whose file takes no write, as a read-only file: SQLite itself
  // refuses every INSERT, UPDATE and DELETE there.
  std::set<std::string> read_only;
  // GetLibraries gives no collection.
  bool fail_libraries = false;
  // Called after every statement with its number, library, text and whether it ran.
  std::function<void(std::int64_t number, const std::string& library, const std::string& sql,
                     bool ran)>
      after_statement;

  // Whether statement `number` on `library` with text `sql` is to fail; consumes a count.
  bool StatementFails(std::int64_t number, const std::string& library, const std::string& sql);
  // Whether creating `what` is to fail; consumes a count.
  bool CreationFails(const std::string& what);
  // Whether this GetNextKey call is to give 0; consumes a count.
  bool KeyFails();
  bool ActivationFails(const std::string& library) const;
  bool ReadOnly(const std::string& library) const;
};

}  // namespace kest::fusion::sqlite
