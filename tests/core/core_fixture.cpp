/*
 * Wires a program to fakes and scripts the SQL answers a library switch asks for. ThreeLibraries
 * fills the maps and installs one handler that reads them when a statement arrives, so a test can
 * change a map later and the next statement sees it. It has to run before Start, which connects to
 * the libraries it adds.
 */
#include "core_fixture.h"

#include "base/text.h"
#include "core/dm_connection.h"
#include "support/log_lines.h"

namespace kest::testing {

// The references point into rig, which the class declares ahead of them so that it is built first.
CoreTest::CoreTest()
    : LogReader(/*keep_stamps=*/true),
      p(*rig.program),
      dm(rig.dm),
      sql(*rig.dm.sql),
      dir(rig.log_dir.path()) {
  p.core.MessageTitle = "KestSync for OpenText eDOCS";
}

std::filesystem::path CoreTest::LogPath() const {
  return dir / "Sync_20261214.LOG";
}

void CoreTest::ThreeLibraries() {
  dm.AddLibrary("London", 1, "JSMITH", "DOCS_SUPERVISORS");
  dm.AddLibrary("NewYork", 1, "JSMITH_NY", "NY_ADMINS");
  dm.AddLibrary("Sydney", 1, "JSMITH_SY", "SY_ADMINS");
  owners = {{"LONDON", "DOCSADM"}, {"NEWYORK", "NYADM"}, {"SYDNEY", "SYADM"}};
  tables = {{"LONDON", {"KEST_SETTINGS", "NEEDS_UPDATING"}},
            {"NEWYORK", {}},
            {"SYDNEY", {"VOZARODE_ZODA"}}};
  session_users = {{"LONDON", "dbo"}, {"NEWYORK", "NYUSER"}, {"SYDNEY", "SYUSER"}};
  sql.OnMatch(
      [this](const std::string& statement, const std::string& library) -> std::optional<SqlAnswer> {
        // The maps are keyed in upper case, while statements arrive under the installation's
        // spelling: "London" becomes "LONDON".
        const std::string lib = UCase(library);
        if (ContainsNoCase(statement, "REMOTE_LIBRARIES WHERE LIBRARY_NAME IN")) {
          std::vector<std::vector<std::string>> rows;
          for (const auto& [name, owner] : owners) {
            // Only names quoted in the statement get a row, so erasing an owner makes that row
            // missing.
            if (ContainsNoCase(statement, "'" + name + "'")) rows.push_back({name, owner});
          }
          return SqlAnswer::Rows({"LIBRARY_NAME", "OWNER"}, rows);
        }
        if (ContainsNoCase(statement, "SELECT SESSION_USER") ||
            ContainsNoCase(statement, "SELECT USER FROM DUAL")) {
          return SqlAnswer::Value("USER", session_users[lib]);
        }
        if (ContainsNoCase(statement, "serverproperty"))
          return SqlAnswer::Value("V", "13.0.5026.0");
        if (ContainsNoCase(statement, "SELECT DATABASE_NAME"))
          return SqlAnswer::Value("N", lib + "_DB");
        if (ContainsNoCase(statement, "sys.databases")) return SqlAnswer::Value("L", "130");
        if (ContainsNoCase(statement, "count(*) from sysobjects") ||
            ContainsNoCase(statement, "FROM ALL_TABLES")) {
          int n = 0;
          for (const auto& t : tables[lib]) {
            // Accepts both an owner-qualified name and a bare quoted one. The answer is 1 or 0,
            // and the table name must match in case.
            if (Contains(statement, "." + t + "')") || Contains(statement, "'" + t + "'")) n = 1;
          }
          return SqlAnswer::Value("C", std::to_string(n));
        }
        return std::nullopt;
      });
}

void CoreTest::Start() {
  // A failed assertion leaves only this function; a test body calling it carries on.
  ASSERT_TRUE(StartFusion(p));
}

}  // namespace kest::testing
