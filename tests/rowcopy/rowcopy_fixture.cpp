/*
 * Puts a data dictionary behind the program for the row-copy tests, either scripted or in a real
 * database. After Start, a statement is offered to the connection facts, then to
 * Dictionary::Answer, then to the table counts, and the first answer wins. Answer reads and
 * changes the same rows, so a key-role switch shows in the queries that follow it. StartEmbedded
 * uses an installation's own tables instead, and Describe fills their DOCSCOLUMN. A test needs one
 * of the two starts before it builds statements.
 */
#include "rowcopy_fixture.h"

#include <regex>

#include "base/text.h"
#include "core/dm_connection.h"
#include "core/library_connection.h"
#include "support/log_lines.h"

namespace kest::testing {

namespace {

// The quoted text after `key` ("TBNAME = '" ...), or "" when absent.
std::string QuotedAfter(const std::string& sql, const std::string& key) {
  // The key comes without its opening quote, hence the + 1 below: "TBNAME = " on "TBNAME =
  // 'MATTER'" gives MATTER.
  const auto pos = sql.find(key + "'");
  if (pos == std::string::npos) return "";
  const auto start = pos + key.size() + 1;
  return sql.substr(start, sql.find('\'', start) - start);
}

}  // namespace

std::vector<DictionaryRow> WorkedExample() {
  return {
      {"MATTER", "SYSTEM_ID", "P", "4"},  {"MATTER", "MATTER_ID", "C", "0"},
      {"MATTER", "MATTER_NAME", "", "0"}, {"MATTER", "CLIENT_ID", "X", "4", "SYSTEM_ID", "CLIENT"},
      {"MATTER", "OPEN_DATE", "", "1"},   {"CLIENT", "SYSTEM_ID", "P", "4"},
      {"CLIENT", "CLIENT_ID", "C", "0"}};
}

std::optional<SqlAnswer> Dictionary::Answer(const std::string& sql) {
  if (StartsWith(sql, "UPDATE ") && Contains(sql, "DOCSCOLUMN SET CMSKEY")) {
    static const std::regex kSwitch(
        "SET CMSKEY = '(.?)' WHERE TBNAME = '(\\w+)' AND CMSKEY (= '(.?)'|IS NULL) AND "
        "COLNAME (IN \\(([^)]*)\\)|= '(\\w+)')");
    std::smatch m;
    // An update in another form changes no row and reports 0, so the caller sees that nothing
    // matched.
    if (!std::regex_search(sql, m, kSwitch)) return SqlAnswer::Affected(0);
    // Group 6 is the quoted IN list and group 7 a single bare name, which gets quotes here so that
    // both can be searched alike.
    const std::string names = m[6].matched ? m[6].str() : "'" + m[7].str() + "'";
    int changed = 0;
    for (auto& r : rows) {
      // "IS NULL" leaves group 4 unmatched, which reads as "", so it finds the rows with an empty
      // role. The quotes around the column name keep A from matching inside 'A_ID'.
      if (r.tbname == m[2] && r.cmskey == m[4].str() && Contains(names, "'" + r.colname + "'")) {
        r.cmskey = m[1];
        ++changed;
      }
    }
    return SqlAnswer::Affected(changed);
  }
  // No answer, as opposed to an empty result, lets the handler in Start try its next source.
  if (!Contains(sql, "DOCSCOLUMN") || !StartsWith(sql, "SELECT ")) return std::nullopt;
  const std::string table = QuotedAfter(sql, "TBNAME = ");
  const bool keys_only = Contains(sql, "CMSKEY IN ('C', 'X')");
  std::vector<std::vector<std::string>> found;
  for (const auto& r : rows) {
    if (r.tbname != table) continue;
    if (keys_only && r.cmskey != "C" && r.cmskey != "X") continue;
    if (Contains(sql, "AND CMSKEY = 'P'") && r.cmskey != "P") continue;
    if (Contains(sql, "AND CMSKEY = 'C'") && r.cmskey != "C") continue;
    if (Contains(sql, "AND CMSKEY = 'X'") && r.cmskey != "X") continue;
    if (Contains(sql, "COLNAME <> 'LAST_UPDATE'") && r.colname == "LAST_UPDATE") continue;
    if (Contains(sql, "'LAST_LOGIN_DATE', 'LAST_LOGIN_TIME'") &&
        (r.colname == "LAST_LOGIN_DATE" || r.colname == "LAST_LOGIN_TIME")) {
      continue;
    }
    // The order must match the header names below; the one-column answers pick f[0] and f[5] from
    // it.
    found.push_back({r.colname, r.tbname, r.cmskey, r.cmstype, r.fcolname, r.ftbname});
  }
  if (StartsWith(sql, "SELECT COLNAME, TBNAME")) {
    return SqlAnswer::Rows({"COLNAME", "TBNAME", "CMSKEY", "CMSTYPE", "FCOLNAME", "FTBNAME"},
                           found);
  }
  const bool ftbname = StartsWith(sql, "SELECT FTBNAME");
  std::vector<std::vector<std::string>> one;
  for (const auto& f : found) one.push_back({ftbname ? f[5] : f[0]});
  return SqlAnswer::Rows({ftbname ? "FTBNAME" : "COLNAME"}, one);
}

RowCopyTest::RowCopyTest()
    : p(*rig.program), dm(rig.dm), sql(*rig.dm.sql), dir(rig.log_dir.path()) {
  p.core.MessageTitle = "KestSync for OpenText eDOCS";
  p.KestSync.CheckLogMethod.SetValue(1);
}

void RowCopyTest::Start(std::int32_t engine) {
  dm.AddLibrary("LONDON", engine, "JSMITH", "DOCS_SUPERVISORS");
  dm.AddLibrary("NEWYORK", engine, "JSMITH", "DOCS_SUPERVISORS");
  // The handler reads the dictionary at each statement, so rows changed after Start count too.
  sql.OnMatch(
      [this](const std::string& statement, const std::string& library) -> std::optional<SqlAnswer> {
        if (auto answer = AnswerConnectionFacts(statement, {"LONDON", "NEWYORK"})) {
          return answer;
        }
        if (auto answer = dictionary.Answer(statement)) return answer;
        if (ContainsNoCase(statement, "count(*) from sysobjects") ||
            ContainsNoCase(statement, "FROM ALL_TABLES")) {
          return SqlAnswer::Value("C", "0");
        }
        return std::nullopt;
      });
  dm.current_library = "LONDON";
  dm.primary_library = "LONDON";
  ASSERT_TRUE(StartFusion(p));
  ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
  // Drops what connecting sent, so that a test looks at its own statements.
  sql.executed.clear();
}

void RowCopyTest::StartEmbedded(TempInstallation& installation) {
  // Must be set before StartFusion, which starts the connection.
  p.ports.fusion_factory = &installation.factory();
  ASSERT_TRUE(StartFusion(p));
  ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
}

void RowCopyTest::Describe(TempInstallation& installation, const std::string& library,
                           const std::vector<DictionaryRow>& rows) {
  auto literal = [](const std::string& text) { return "'" + ReplaceAll(text, "'", "''") + "'"; };
  std::set<std::string> cleared;
  for (const auto& r : rows) {
    // Deletes a table's old rows at its first mention only; a later delete would remove the rows
    // just inserted.
    if (cleared.insert(r.tbname).second) {
      ASSERT_GE(installation.Exec(
                    library, "DELETE FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = " + literal(r.tbname)),
                0)
          << installation.last_error();
    }
    // MAX(SYSTEM_ID) + 1 gives rising ids, which keeps the order of the rows. The type goes in
    // unquoted and must be a number.
    ASSERT_EQ(installation.Exec(
                  library,
                  "INSERT INTO DOCSADM.DOCSCOLUMN (SYSTEM_ID, TBNAME, COLNAME, CMSKEY, CMSTYPE, "
                  "FCOLNAME, FTBNAME) SELECT MAX(SYSTEM_ID) + 1, " +
                      literal(r.tbname) + ", " + literal(r.colname) + ", " + literal(r.cmskey) +
                      ", " + r.cmstype + ", " + literal(r.fcolname) + ", " + literal(r.ftbname) +
                      " FROM DOCSADM.DOCSCOLUMN"),
              1)
        << installation.last_error();
  }
}

}  // namespace kest::testing
