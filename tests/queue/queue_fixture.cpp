/*
 * Prepares a program on fakes for queue tests and turns its work into text that tests can compare.
 * A test picks an embedded start, with a real queue table that rows are inserted into and read
 * back from, or a scripted start, where SQL statements get canned answers. Handlers and the row
 * copier can then be replaced by recorders that append to one shared list of calls, so the order
 * across both is kept. The queue helpers need the embedded start first, because it creates the
 * database they use.
 */
#include "queue_fixture.h"

#include "base/text.h"
#include "core/dm_connection.h"
#include "core/library_connection.h"
#include "queue/table_handlers.h"
#include "support/log_lines.h"

namespace kest::testing {

// Both initialisers read from the rig, which is declared before them and so is already built.
QueueTest::QueueTest() : p(*rig.program), dir(rig.log_dir.path()) {
  p.core.MessageTitle = "KestSync for OpenText eDOCS";
  p.KestSync.CheckLogMethod.SetValue(1);
  p.run.LockOwner = "WORKSTATION1";
}

void QueueTest::StartEmbedded() {
  // The tests queue the rows themselves.
  dm_home = std::make_unique<TempInstallation>(sample::LondonSetup::kQueueTable);
  // The factory has to be in place before the program starts and connects.
  p.ports.fusion_factory = &dm_home->factory();
  // A failed ASSERT leaves this function but not the test body that called it.
  ASSERT_TRUE(StartFusion(p));
  ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
}

void QueueTest::StartScripted(std::int32_t engine) {
  auto& dm = rig.dm;
  dm.AddLibrary("LONDON", engine, "JSMITH", "DOCS_SUPERVISORS");
  dm.AddLibrary("NEWYORK", engine, "JSMITH", "DOCS_SUPERVISORS");
  dm.sql->OnMatch(
      [](const std::string& statement, const std::string& library) -> std::optional<SqlAnswer> {
        if (auto answer = AnswerConnectionFacts(statement, {"LONDON", "NEWYORK"})) return answer;
        if (ContainsNoCase(statement, "count(*) from sysobjects") ||
            ContainsNoCase(statement, "FROM ALL_TABLES")) {
          // The source holds the queue; every library holds every other table.
          const bool queue = Contains(statement, "NEEDS_UPDATING");
          // A count on NEEDS_UPDATING gives "1" in LONDON and "0" in NEWYORK; a count on another
          // table gives "1" in both.
          return SqlAnswer::Value("C", !queue || UCase(library) == "LONDON" ? "1" : "0");
        }
        return std::nullopt;
      });
  dm.current_library = "LONDON";
  dm.primary_library = "LONDON";
  ASSERT_TRUE(StartFusion(p));
  ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
  // Drops what starting and connecting recorded, so a test sees the statements of its own steps.
  dm.sql->executed.clear();
}

void QueueTest::Queue(const std::string& table, int sid, const std::string& target,
                      const std::string& status, const std::string& locked_by, int retry_count,
                      const std::string& old_candidate_key) {
  const std::string name = Contains(table, ".") ? table : "DOCSADM." + table;
  // The word NULL becomes an SQL null, while an empty string becomes '' and WORKSTATION1 is
  // quoted. The status goes in unquoted, so it too can be passed as NULL.
  const std::string locked = locked_by == "NULL" ? "NULL" : "'" + locked_by + "'";
  ASSERT_EQ(dm_home->Exec("LONDON",
                          "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, "
                          "STATUS, LOCKED_BY, RETRY_COUNT, OLD_CANDIDATE_KEY, LAST_UPDATE) "
                          "VALUES ('" +
                              name + "', " + std::to_string(sid) + ", '" + target + "', " + status +
                              ", " + locked + ", " + std::to_string(retry_count) + ", '" +
                              old_candidate_key + "', '2026-12-14 08:00:00')"),
            1)
      << dm_home->last_error();
}

std::vector<std::string> QueueTest::QueueRows(bool with_old_candidate_key) {
  std::vector<std::string> out;
  for (const auto& r :
       dm_home->Rows("LONDON", std::string("SELECT TABLE_NAME, SID, TARGET_LIBRARY, STATUS, "
                                           "LOCKED_BY, RETRY_COUNT") +
                                   (with_old_candidate_key ? ", OLD_CANDIDATE_KEY" : "") +
                                   " FROM DOCSADM.NEEDS_UPDATING ORDER BY TABLE_NAME, "
                                   "TARGET_LIBRARY, SID, LOCKED_BY")) {
    std::string line;
    // An empty value prints as "-", which keeps the columns countable: a row might read
    // "DOCSADM.PEOPLE 5 NEWYORK 0 - 0".
    for (const auto& v : r) line += (line.empty() ? "" : " ") + (v.empty() ? "-" : v);
    out.push_back(line);
  }
  return out;
}

void QueueTest::ScriptHandlers() {
  for (const HandlerEntry& entry : HandlerList()) {
    const std::string name = entry.name;
    // The call as the real handler takes it: what it reads of the row.
    auto call = [name, entry](const HandlerRow& r) {
      std::string text = name + "(" + r.source_library + "," + r.target_library;
      if (entry.use == HandlerUse::kWholeTable) return text + ")";
      text += "," + r.sid;
      if (entry.member == &TableHandlers::SyncLaunchMethods) {
        // The old candidate key is written even when empty, so mode 1 without keys ends in ",1,)".
        text += "," + std::to_string(r.mode) + "," + r.old_candidate_key +
                (r.old_foreign_key.empty() ? "" : "," + r.old_foreign_key);
      } else if (entry.by_old_key && !r.old_candidate_key.empty()) {
        text += "," + r.old_candidate_key;
      }
      return text + ")";
    };
    p.queue.handlers.*entry.member = [this, name, entry, call](Program&, const HandlerRow& r) {
      // Recorded before the callback and the answer, so a call that fails is still listed.
      calls.push_back(call(r));
      // A whole-table copy is only recorded.
      if (entry.use == HandlerUse::kWholeTable) return false;
      if (during_call) during_call(calls.back());
      auto it = answers.find(name);
      // A handler with no entry in the answers succeeds.
      return it == answers.end() || it->second;
    };
  }
}

void QueueTest::ScriptRowCopier() {
  auto& c = p.queue.row_copier;
  c.BuildSQLStmt = [this](Program&, const std::string& table, const std::string& mode) {
    const std::string call = "BuildSQLStmt(" + table + "," + mode + ")";
    calls.push_back(call);
    if (during_call) during_call(call);
    // The returned text stands in for a statement and names its mode and table.
    return mode + " " + table;
  };
  c.SetStatementSet = [](Program& p, const StatementSet& set) {
    p.rowcopy.SetCurrentStatements(set);
  };
  c.SyncTableRow = [this](Program&, const std::string& s, const std::string& t,
                          const std::string& table, const std::string& sid, const std::string& ock,
                          const std::string& ofk) {
    const std::string call =
        "SyncTableRow(" + s + "," + t + "," + table + "," + sid + "," + ock + "," + ofk + ")";
    calls.push_back(call);
    if (during_call) during_call(call);
    // Failure depends on the SID alone, so a listed SID fails for whichever table or target it is
    // copied to.
    return failing_sids.count(sid) == 0;
  };
}

}  // namespace kest::testing
