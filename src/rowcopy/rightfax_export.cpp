/*
 * Appends one line about a matter to a text file unless the file already holds it.
 * ExportRightFaxLine takes the settings from the shared row-copy state, reads the matter and its
 * client from the current library, and has RightFaxRecord build the line that HoldsDuplicate looks
 * for. Error number 0 means the line was written or there was nothing to write.
 */
#include "rowcopy/rightfax_export.h"

#include <fstream>

#include "base/text.h"
#include "core/core_state.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "rowcopy/sql_outcome.h"

namespace kest {

namespace {

constexpr const char* kSource = "ExportRightFaxLine";

fusion::CallError FileError(const std::string& what, const std::string& path) {
  // The number the system gives a path or file access error.
  return {75, kSource, "Path/File access error: cannot " + what + " " + path};
}

// Drops the "A," or "C," mark, so "A,100,7,X" and "C,100,7,X" both compare as "100,7,X". A line of
// two characters or fewer gives "".
std::string FromThirdCharacter(const std::string& line) {
  return Trim(line.size() > 2 ? std::string_view(line).substr(2) : std::string_view());
}

// Whether the file holds a line that differs from `record` at most in its first two characters.
bool HoldsDuplicate(std::ifstream& in, const std::string& record) {
  const std::string wanted = FromThirdCharacter(record);
  std::string line;
  while (std::getline(in, line)) {
    // The file is read as binary and its records end in "\r\n", so getline leaves the "\r" behind.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (FromThirdCharacter(line) == wanted) return true;
  }
  return false;
}

}  // namespace

std::string RightFaxRecord(bool found, const std::string& client_id, const std::string& matter_id,
                           const std::string& client_name, const std::string& matter_name) {
  return std::string(found ? "C," : "A,") + Trim(client_id) + "," + Trim(matter_id) + "," +
         Trim(client_name + " (" + matter_name + ")");
}

fusion::CallError ExportRightFaxLine(Program& p, const std::string& table, bool found,
                                     const std::string& system_id) {
  auto* settings = p.ports.settings;
  if (!settings) return {};
  auto& stored = p.rowcopy.RightFaxExport;
  // Once `read` is set, a changed setting goes unseen until that state is reset.
  if (!stored.read) {
    // The settings dialog keeps them under the product name; read them where it writes them.
    auto get = [&](const char* key, const char* default_value) {
      return settings->GetSetting(kProductName, rightfax::kSection, key, default_value);
    };
    stored.table = get(rightfax::kTableKey, "");
    stored.enabled = Val(get(rightfax::kEnableKey, "0")) != 0;
    stored.path = get(rightfax::kFileKey, "");
    stored.read = true;
  }
  if (table != stored.table || !stored.enabled) return {};
  const std::string& path = stored.path;
  if (path.empty()) return {};
  if (Val(system_id) <= 0) return {};

  // The outer join still returns a matter that has no matching client.
  RunSQL(p,
         "SELECT C.CLIENT_ID, M.MATTER_ID, C.CLIENT_NAME, M.MATTER_NAME FROM [OWNER].MATTER M "
         "LEFT OUTER JOIN [OWNER].CLIENT C ON C.SYSTEM_ID = M.CLIENT_ID WHERE M.SYSTEM_ID = " +
             system_id);
  auto* sql = Sql(p);
  if (!sql) return MissingSqlObject(kSource);
  if (sql->RowCount() == 0) {
    sql->ReleaseResults();
    return {};
  }
  const std::string record = RightFaxRecord(found, sql->ColumnValue(1), sql->ColumnValue(2),
                                            sql->ColumnValue(3), sql->ColumnValue(4));
  sql->ReleaseResults();

  {
    // The block closes the reader before the file is opened for appending. A file that cannot be
    // opened here counts as holding no duplicate, and appending creates a missing one.
    std::ifstream in(path, std::ios::binary);
    if (in.is_open() && HoldsDuplicate(in, record)) return {};
  }
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out.is_open()) return FileError("open for appending", path);
  out << record << "\r\n";
  // Closing flushes the buffered line, so a failed write shows up in the check that follows.
  out.close();
  if (out.fail()) return FileError("write to", path);
  return {};
}

}  // namespace kest
