/*
 * Compares rows across libraries whose row ids differ, by turning each row into values that mean
 * the same everywhere. A change read from LONDON's queue becomes such a row, is looked up by its
 * key in the target, and the two are compared column by column. The queue and the last key are to
 * be read before the run, which empties the one and moves the other. The remaining code prepares a
 * program with queued changes, stops its run at a chosen SQL statement and picks lines out of its
 * log.
 */
#include "road/road_fixture.h"

#include <set>
#include <stdexcept>

#include "base/text.h"
#include "fusion/sqlite/dialect/sql_tokenizer.h"
#include "sample/sample_changes.h"
#include "sample/sample_schema.h"

namespace kest::testing {

namespace fs = fusion::sqlite;

namespace {

const sample::TableDef& Table(const std::string& name) {
  const sample::TableDef* def = sample::FindTable(name);
  if (def == nullptr) throw std::runtime_error("no table " + name);
  return *def;
}

// The candidate-key column of a referenced table.
std::string CandidateColumn(const std::string& table) {
  for (const auto& c : Table(table).columns) {
    if (c.cmskey == "C") return c.name;
  }
  throw std::runtime_error(table + " has no candidate key");
}

bool Copied(const sample::ColumnDef& c) {
  return c.cmskey != "P" && c.name != "LAST_UPDATE";
}

}  // namespace

// The queue holds one row per change and target library, so DISTINCT folds them: 18 queue rows for
// three libraries give 6 changes.
std::vector<ChangedRow> Road::Queued() {
  std::vector<ChangedRow> rows;
  for (const auto& r : inst_.Rows("LONDON",
                                  "SELECT DISTINCT TABLE_NAME, SID FROM DOCSADM.NEEDS_UPDATING "
                                  "ORDER BY TABLE_NAME, SID")) {
    std::string table = r[0];
    // The prefix is 8 characters long. It has to go because the queries below put DOCSADM. before
    // the table name themselves.
    if (StartsWith(table, "DOCSADM.")) table = table.substr(8);
    rows.push_back({table, r[1]});
  }
  return rows;
}

std::vector<std::vector<std::string>> Road::QueueLeft() {
  return inst_.Rows("LONDON",
                    "SELECT TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY, RETRY_COUNT FROM "
                    "DOCSADM.NEEDS_UPDATING ORDER BY TARGET_LIBRARY, TABLE_NAME, SID");
}

NaturalRow Road::Natural(const std::string& library, const std::string& table,
                         const std::string& system_id) {
  const auto& def = Table(table);
  std::string list;
  for (const auto& c : def.columns) list += (list.empty() ? "" : ", ") + c.name;
  const auto rows = inst_.Rows(library, "SELECT " + list + " FROM DOCSADM." + table + " WHERE " +
                                            def.ParentKey()->name + " = " + system_id);
  // No row and several rows both give an empty result, which Arrived takes as missing.
  if (rows.size() != 1) return {};
  NaturalRow row;
  // Index i pairs a column with its value because the select list was built in the same order,
  // skipped columns included.
  for (std::size_t i = 0; i < def.columns.size(); ++i) {
    const auto& c = def.columns[i];
    if (!Copied(c)) continue;
    std::string value = rows[0][i];
    // An empty foreign key names no row and stays empty.
    if (!c.ftbname.empty() && !value.empty()) {
      value = inst_.Value(library, "SELECT " + CandidateColumn(c.ftbname) + " FROM DOCSADM." +
                                       c.ftbname + " WHERE SYSTEM_ID = " + value);
    }
    row[c.name] = value;
  }
  return row;
}

std::vector<std::string> Road::Matching(const std::string& library, const std::string& table,
                                        const NaturalRow& row) {
  const auto& def = Table(table);
  std::string where;
  for (const auto& c : def.columns) {
    // Columns marked C are compared directly. Those marked X hold a row id, so the subquery finds
    // the id that this library gave to the named row.
    if (c.cmskey != "C" && c.cmskey != "X") continue;
    const auto it = row.find(c.name);
    const std::string value = it == row.end() ? "" : it->second;
    where += where.empty() ? " WHERE " : " AND ";
    if (c.cmskey == "C") {
      where += c.name + " = " + fs::QuoteString(value);
    } else {
      where += c.name + " = (SELECT SYSTEM_ID FROM DOCSADM." + c.ftbname + " WHERE " +
               CandidateColumn(c.ftbname) + " = " + fs::QuoteString(value) + ")";
    }
  }
  std::vector<std::string> ids;
  for (const auto& r :
       inst_.Rows(library, "SELECT " + def.ParentKey()->name + " FROM DOCSADM." + table + where)) {
    ids.push_back(r[0]);
  }
  return ids;
}

long long Road::LastKey(const std::string& library) {
  return std::stoll(inst_.Value(library, "SELECT value FROM _dm_keys WHERE name = 'SYSTEMKEY'"));
}

std::string Road::Arrived(const std::vector<ChangedRow>& changes, const std::string& target) {
  std::string problems;
  for (const auto& change : changes) {
    const std::string what = target + " " + change.table + " " + change.sid + ": ";
    const NaturalRow source = Natural("LONDON", change.table, change.sid);
    if (source.empty()) {
      problems += what + "not in LONDON\n";
      continue;
    }
    const auto ids = Matching(target, change.table, source);
    // 0 means the change did not arrive, 2 or more that it arrived repeatedly.
    if (ids.size() != 1) {
      problems += what + std::to_string(ids.size()) + " rows with its key\n";
      continue;
    }
    const NaturalRow copy = Natural(target, change.table, ids[0]);
    for (const auto& [column, value] : source) {
      const auto it = copy.find(column);
      if (it == copy.end() || it->second != value) {
        problems += what + column + " is [" + (it == copy.end() ? "?" : it->second) +
                    "], in LONDON [" + value + "]\n";
      }
    }
  }
  return problems;
}

std::string LineWith(const std::string& log, const std::string& text) {
  const auto at = log.find(text);
  if (at == std::string::npos) return "";
  const auto begin = log.rfind('\n', at);
  const auto end = log.find('\r', at);
  // With no newline before the match, begin is npos and the unsigned subtraction wraps to end: in
  // "ab\r\n" end is 2 and the length is 2 - npos - 1 = 2, giving "ab".
  return log.substr(begin == std::string::npos ? 0 : begin + 1,
                    end == std::string::npos ? std::string::npos : end - begin - 1);
}

std::string EndReasonIn(const std::string& log) {
  const std::string line = LineWith(log, " ends with status ");
  // The search starts at the phrase, so an earlier colon in the line is passed over. For an empty
  // line both searches give npos.
  const auto colon = line.find(": ", line.find(" ends with status "));
  return colon == std::string::npos ? "" : line.substr(colon + 2);
}

RoadProgram::RoadProgram() {
  // Everything from the start line on reaches the log.
  settings.SaveSetting(kProductName, "General", "LogMethod", "1");
  std::string error;
  if (!sample::MakeSampleChanges(inst.path(), nullptr, &error)) throw std::runtime_error(error);
}

namespace {
// Not derived from std::exception, so a handler for that type in the program lets it pass.
struct Death {};
}  // namespace

bool StartAndDie(EmbeddedProgram& program, const std::vector<std::string>& switches,
                 const std::string& library, const std::string& statement, int occurrence) {
  int seen = 0;
  bool died = false;
  program.faults().after_statement = [&](std::int64_t, const std::string& lib,
                                         const std::string& sql, bool ran) {
    // The count comes last, so only statements that ran and match are counted. With occurrence 2
    // the first match passes and the second throws.
    if (!died && ran && lib == library && Contains(sql, statement) && ++seen == occurrence) {
      died = true;
      throw Death{};
    }
  };
  try {
    program.Start(switches);
  } catch (const Death&) {
  }
  // The hook refers to locals of this call and must not outlive it.
  program.faults().after_statement = nullptr;
  return died;
}

}  // namespace kest::testing
