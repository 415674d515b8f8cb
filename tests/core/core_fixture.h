#pragma once
// A program wired to fakes with its log in a temporary folder, and a scripted installation of
// three libraries (LONDON current and primary, NEWYORK, SYDNEY) that answers the look-ups of a
// library switch.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/program.h"
#include "support/fakes.h"
#include "support/log_lines.h"

namespace kest::testing {

class CoreTest : public ::testing::Test, public LogReader {
 protected:
  CoreTest();

  // The log file of the fake clock's day; its LogLines keep their stamps.
  std::filesystem::path LogPath() const override;
  void Verbose(bool on) { p.KestSync.CheckLogMethod.SetValue(on ? 1 : 0); }

  // Three libraries. REMOTE_LIBRARIES of every library records `owners` (library -> OWNER);
  // `tables` lists the tables each library holds (sysobjects and ALL_TABLES answer from it).
  void ThreeLibraries();
  // StartFusion with the scripted installation; asserts that it worked.
  void Start();

  TestRig rig;
  Program& p;
  ScriptedInstallation& dm;
  ScriptedSql& sql;
  std::filesystem::path dir;  // the rig's log folder, holding Sync.LOG
  std::map<std::string, std::string> owners;
  std::map<std::string, std::vector<std::string>> tables;
  std::map<std::string, std::string> session_users;
};

}  // namespace kest::testing
