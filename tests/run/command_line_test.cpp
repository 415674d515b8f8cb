// The command line and its switches: how switches are found and what each one sets.

#include "run/command_line.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace kest {
namespace {

TEST(CommandLine, IsTheArgumentsTrimmedAndUpperCased) {
  // One blank stands between the arguments, the whole is upper-cased, and the blank that ended "/x
  // " is gone.
  EXPECT_EQ(FormCommandLine({"/s=London", "/t=NewYork", "/g", "/x "}),
            "/S=LONDON /T=NEWYORK /G /X");
  EXPECT_EQ(FormCommandLine({}), "");
  EXPECT_EQ(FormCommandLine({"  "}), "");
}

// A library or table name given to a switch names only itself: what follows it must be the end,
// a blank or the next switch.
TEST(CommandLine, SwitchValuesNameWholeNamesOnly) {
  struct Case {
    const char* command_line;
    const char* switch_text;
    const char* name;
    bool named;
  } cases[] = {
      {"/S=LIB10", "/S=", "LIB1", false},
      {"/S=LIB10", "/S=", "LIB10", true},
      {"/S=LIB1 /G", "/S=", "LIB1", true},
      {"/S=LIB1/G/X", "/S=", "LIB1", true},
      {"/S= LIB1", "/S=", "lib1", true},
      {"/T=ACCTARCH", "/T=", "ACCT", false},
      {"/T=ACCTARCH", "/T=", "ACCTARCH", true},
      {"/T=ACCT /T=ACCTARCH", "/T=", "ACCT", true},
      {"/T=NEWYORK /T=SYDNEY /G", "/T=", "SYDNEY", true},
      {"/T=NEWYORK", "/T=", "", false},
      {"/G /X", "/T=", "NEWYORK", false},
  };
  for (const auto& c : cases) {
    // A line can carry the same switch several times and one match is enough: in "/T=ACCT
    // /T=ACCTARCH" the first names ACCT, while "/T=ACCTARCH" alone does not. An empty name matches
    // nothing.
    EXPECT_EQ(SomeSwitchNames(c.command_line, c.switch_text, c.name), c.named)
        << c.command_line << " " << c.name;
  }
  // The value runs to the end of the command line, later switches included, so BeginsWithName has
  // to decide where the name ends.
  EXPECT_EQ(SwitchValue("/G /S=LONDON /T=X", "/S="), "LONDON /T=X");
  EXPECT_TRUE(BeginsWithName(SwitchValue("/G /S=LONDON /T=X", "/S="), "London"));
  // "LONDONER" starts with the name, but an "E" follows it instead of the end, a blank or a
  // switch.
  EXPECT_FALSE(BeginsWithName(SwitchValue("/S=LONDONER", "/S="), "LONDON"));
}

// Both "/A=" and "/A-" name a table: in "/A=PEOPLEGROUPS /A-PEOPLE" only the second names PEOPLE.
TEST(CommandLine, TableSwitchesNameWholeTablesOnly) {
  struct Case {
    const char* command_line;
    const char* table;
    bool named;
  } cases[] = {
      {"/A=PEOPLEGROUPS", "PEOPLE", false},
      {"/A=PEOPLEGROUPS", "PEOPLEGROUPS", true},
      {"/A=PEOPLE/A=GROUPS", "PEOPLE", true},
      {"/A=PEOPLE/A=GROUPS", "GROUPS", true},
      {"/A=PEOPLEGROUPS /A-PEOPLE", "PEOPLE", true},
      {"/A= PEOPLE", "PEOPLE", false},  // the name stands directly after the switch
      {"/A=groups", "GROUPS", false},   // the command line arrives upper-cased
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TableSwitchNames(c.command_line, c.table), c.named) << c.command_line;
  }
}

class SwitchesTest : public ::testing::Test {
 protected:
  // Must stay declared before p, which is bound through it when the fixture is built.
  testing::TestRig rig;
  Program& p = *rig.program;
};

TEST_F(SwitchesTest, OptionSwitchesOnlyTickAndCounterpartsLose) {
  auto& w = p.KestSync;
  w.CheckPeopleGroupsReplace.SetValue(1);
  // Starts unticked, so the tick expected below can only come from "/W".
  w.CheckLockComputer.SetValue(0);
  // "/IPG/RMM" has no blank between its switches, yet both must be found.
  p.core.CommandLine = "/RNA /IPG/RMM /W /NW /KX";
  ApplyOptionSwitches(p);
  EXPECT_EQ(w.CheckPeopleGroupsReplace.Value(), 1);  // not named, not unticked
  EXPECT_EQ(w.CheckNetworkAliasReplace.Value(), 1);
  EXPECT_EQ(w.CheckIncludePGs.Value(), 1);
  EXPECT_EQ(w.CheckRMMethod.Value(), 1);
  EXPECT_EQ(w.CheckKestWallLinkReplace.Value(), 0);
  EXPECT_EQ(w.CheckForcePrimaryLib.Value(), 0);
  EXPECT_EQ(w.CheckLockComputer.Value(), 1);  // "/W" wins over "/NW"
  // Locked first, so the check after the call shows that "/KX" really unlocks.
  p.run.SettingsLocked = true;
  ApplyOptionSwitches(p);
  EXPECT_FALSE(p.run.SettingsLocked);  // "/KX" although it holds "/K"

  // "/G" is no lock switch and must leave the lock as it was.
  struct LockCase {
    const char* command_line;
    bool locked_before;
    bool locked_after;
  } lock_cases[] = {{"/K", false, true}, {"/KX", true, false}, {"/G", true, true}};
  for (const auto& c : lock_cases) {
    p.core.CommandLine = c.command_line;
    p.run.SettingsLocked = c.locked_before;
    ApplyOptionSwitches(p);
    EXPECT_EQ(p.run.SettingsLocked, c.locked_after) << c.command_line;
  }
  // The box is still ticked from "/W" above, so a 0 here shows that "/NW" alone unticks it.
  p.core.CommandLine = "/NW";
  ApplyOptionSwitches(p);
  EXPECT_EQ(w.CheckLockComputer.Value(), 0);
}

// With both forms present the tick wins: "/L /NL /V /NV" takes 0, 0 to 1, 1. Without either form a
// box keeps its value.
TEST_F(SwitchesTest, LoopAndLoggingSwitchesTickAndUntickTheirBoxes) {
  struct Case {
    const char* command_line;
    int loop_before, verbose_before, loop_after, verbose_after;
  } cases[] = {
      {"/L /V", 0, 0, 1, 1}, {"/NL /NV", 1, 1, 0, 0}, {"/L /NL /V /NV", 0, 0, 1, 1},
      {"/G /X", 1, 0, 1, 0}, {"", 0, 1, 0, 1},
  };
  for (const auto& c : cases) {
    p.core.CommandLine = c.command_line;
    // One rig serves all cases, so both boxes are set anew before each call.
    p.KestSync.CheckLoop.SetValue(c.loop_before);
    p.KestSync.CheckLogMethod.SetValue(c.verbose_before);
    ApplyLoopSwitches(p);
    EXPECT_EQ(p.KestSync.CheckLoop.Value(), c.loop_after) << c.command_line;
    EXPECT_EQ(p.KestSync.CheckLogMethod.Value(), c.verbose_after) << c.command_line;
  }
}

}  // namespace
}  // namespace kest
