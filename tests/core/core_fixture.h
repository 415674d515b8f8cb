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

class CoreTest : public ::testing::Test {
 protected:
  CoreTest();

  // The lines of the log file of the fake clock's day (stamps included), without line ends.
  std::vector<std::string> LogLines() const;
  std::string LogText() const;
  // Whether the line was logged; the stamp after "Error:" or "Warning:" is not compared.
  bool Logged(const std::string& line) const;
  // The whole log with those stamps removed, lines joined by CR LF.
  std::string UnstampedLog() const;
  std::filesystem::path LogPath() const;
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
