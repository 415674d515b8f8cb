#pragma once
// A program wired to fakes with its log in a temporary folder, running on the sample embedded
// installation (LONDON the source with its queue, NEWYORK and SYDNEY targets) or on a scripted
// one, with scripted table handlers and a scripted row copier that record their calls.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/program.h"
#include "support/fakes.h"
#include "support/log_lines.h"
#include "support/temp_installation.h"

namespace kest::testing {

class QueueTest : public ::testing::Test, public LogReader {
 protected:
  QueueTest();

  // The sample installation; LONDON current, the lock owner WORKSTATION1.
  void StartEmbedded();
  // LONDON (with NEEDS_UPDATING) and NEWYORK on `engine`, scripted; LONDON current.
  void StartScripted(std::int32_t engine);

  // --- the queue of LONDON (embedded) ---------------------------------------------------------
  // Adds a queue row; TABLE_NAME is owner-qualified unless `table` already holds a ".".
  void Queue(const std::string& table, int sid, const std::string& target = "NEWYORK",
             const std::string& status = "0", const std::string& locked_by = "",
             int retry_count = 0, const std::string& old_candidate_key = "");
  // "TABLE SID TARGET STATUS LOCKED_BY RETRY_COUNT" per row, in that order, and
  // OLD_CANDIDATE_KEY after them when asked.
  std::vector<std::string> QueueRows(bool with_old_candidate_key = false);

  // --- scripted handlers and row copier -----------------------------------------------------
  // Installs a recording handler for every table; `answers` (by handler name) decide the
  // result, default true.
  void ScriptHandlers();
  // Installs a recording row copier whose rows fail for the SIDs in `failing_sids`.
  void ScriptRowCopier();
  std::vector<std::string> calls;
  std::map<std::string, bool> answers;
  std::set<std::string> failing_sids;
  // Runs during each scripted handler call, template build or row copy (e.g. to press Cancel).
  std::function<void(const std::string& call)> during_call;

  // --- log ------------------------------------------------------------------------------------
  std::filesystem::path LogPath() const override { return dir / "Sync_20261214.LOG"; }
  std::vector<std::string> Statements() const { return rig.dm.sql->Statements(); }

  TestRig rig;
  Program& p;
  std::unique_ptr<TempInstallation> dm_home;
  std::filesystem::path dir;  // the rig's log folder, holding Sync.LOG
};

}  // namespace kest::testing
