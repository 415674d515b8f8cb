#pragma once
// A program wired to fakes with its log in a temporary folder and two scripted libraries,
// LONDON and NEWYORK, whose data dictionaries answer from an in-memory DOCSCOLUMN.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/program.h"
#include "support/fakes.h"
#include "support/log_lines.h"
#include "support/temp_installation.h"

namespace kest::testing {

struct DictionaryRow {
  std::string tbname, colname, cmskey, cmstype;
  std::string fcolname = {}, ftbname = {};  // empty unless the column refers to another table
};

// The worked example of the statement builder: MATTER (SYSTEM_ID, MATTER_ID, MATTER_NAME,
// CLIENT_ID 'X' to CLIENT, OPEN_DATE) and CLIENT (SYSTEM_ID, CLIENT_ID 'C'), in SYSTEM_ID order.
std::vector<DictionaryRow> WorkedExample();

// DOCSCOLUMN rows in SYSTEM_ID order for the scripted libraries. Answers the dictionary queries
// of the statement builder and the row copier and applies the key-role switches.
class Dictionary {
 public:
  std::optional<SqlAnswer> Answer(const std::string& sql);

  std::vector<DictionaryRow> rows;
};

class RowCopyTest : public ::testing::Test, public LogReader {
 protected:
  RowCopyTest();

  // LONDON (current) and NEWYORK, owner DOCSADM, with `engine` for both; the DM connection is
  // started and LONDON made current. Every library answers from `dictionary`.
  void Start(std::int32_t engine = 1);
  // The sample installation (LONDON, NEWYORK, SYDNEY) in place of the scripted one; LONDON
  // is made current.
  void StartEmbedded(TempInstallation& installation);

  // Replaces the DOCSCOLUMN rows of every table named in `rows` in the embedded library by
  // `rows`, in their order.
  static void Describe(TempInstallation& installation, const std::string& library,
                       const std::vector<DictionaryRow>& rows);

  std::filesystem::path LogPath() const override { return dir / "Sync_20261214.LOG"; }
  std::vector<std::string> Statements() const { return sql.Statements(); }

  TestRig rig;
  Program& p;
  ScriptedInstallation& dm;
  ScriptedSql& sql;
  Dictionary dictionary;
  std::filesystem::path dir;  // the rig's log folder, holding Sync.LOG
};

}  // namespace kest::testing
