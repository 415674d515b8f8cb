#pragma once
// The library's recorded triggers: kept in its catalogue table (kTriggerCatalogue) as the server
// keeps them in its system tables, and read from there into the Transact-SQL triggers of each
// table in firing order. A PL/SQL text is recorded, never run.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "fusion/sqlite/prepared_statements.h"
#include "fusion/sqlite/statement_result.h"
#include "fusion/sqlite/tsql/trigger_text.h"

struct sqlite3;

namespace kest::fusion::sqlite {

// Internal tables of the embedded library; never listed as user tables.
inline constexpr const char* kTriggerCatalogue = "_dm_triggers";
inline constexpr const char* kKeyCounters = "_dm_keys";

class TriggerCatalogue {
 public:
  // The recorded Transact-SQL triggers of one table, in firing order.
  struct RecordedTrigger {
    std::string name;
    int rank = 1;  // 0 first, 1 unordered, 2 last
    std::shared_ptr<const tsql::TriggerText> text;
  };
  struct TableTriggers {
    std::vector<RecordedTrigger> triggers;
    bool fires[3] = {false, false, false};  // by tsql::Event
    // The columns their statements look INSERTED and DELETED up by (tsql::LookupColumns).
    std::vector<std::string> lookups;
  };

  TriggerCatalogue(sqlite3* db, PreparedStatements& statements)
      : db_(db), statements_(statements) {}

  // What was read is out of date: the catalogue changed, or a rollback took back what this
  // connection knew to be in it.
  void Forget() { current_ = false; }
  // Reads the catalogue again unless what was read is current and the file's data version
  // (PRAGMA data_version: another connection may have made or dropped triggers) is the one it
  // was read at. False with SQLite's message when it cannot be read.
  bool Refresh(std::int64_t data_version, std::string& error);
  // The triggers of `table` as last read when any of them fires for `event`; null otherwise.
  // Shared, not borrowed: the catalogue may be read again while they run. A table's texts are
  // parsed when it is first asked for after a reading.
  std::shared_ptr<const TableTriggers> Firing(const std::string& table, tsql::Event event);

  // Records a trigger's text on `table` (`replace`: in place of one of the same name). False
  // with SQLite's number and the server's message when it cannot be recorded.
  bool Record(const std::string& name, const std::string& table, const std::string& text,
              bool replace, std::int32_t& number, std::string& message);
  bool Drop(const std::string& name, SqlFailure& failure);
  // The firing order ("First", "Last", "None") of a trigger.
  bool SetOrder(const std::string& name, const std::string& order, SqlFailure& failure);
  // A dropped table takes its triggers with it, as on the server.
  void DropTable(const std::string& table);

 private:
  // A trigger as the catalogue records it, not yet parsed.
  struct Recorded {
    std::string name;
    int rank = 1;
    std::string body;
  };

  bool Load(std::string& error);
  // The triggers of a table of the last reading, parsed, in firing order.
  TableTriggers Parse(const std::vector<Recorded>& recorded);

  sqlite3* db_;
  PreparedStatements& statements_;
  // The triggers of the last reading, by upper-cased table name, in the order of their ids:
  // as recorded until their table is first asked for (`recorded_`), then parsed (`triggers_`;
  // null for a table without any).
  // A reading replaces both whole, so a firing that holds a table's triggers keeps what it
  // started with.
  std::unordered_map<std::string, std::vector<Recorded>> recorded_;
  std::unordered_map<std::string, std::shared_ptr<const TableTriggers>> triggers_;
  // The trigger texts parsed, by text, for the next reading to use again: those the catalogue
  // no longer holds are let go at each reading.
  std::unordered_map<std::string, std::shared_ptr<const tsql::TriggerText>> parsed_;
  bool current_ = false;
  std::int64_t data_version_ = -1;
};

}  // namespace kest::fusion::sqlite
