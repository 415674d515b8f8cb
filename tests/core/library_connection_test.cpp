/*
 * Follows ConnectLibrary and the functions around it through switches that succeed, fail and
 * repeat. A switch learns owner, user, tables and version of a library, keeps them in LibraryArray
 * and publishes them to the program's core and the window; a failed one must leave all of that as
 * it was for the library current before. The fixture starts connected to London, and counting the
 * statements sent shows what was asked again and what was remembered. Faults and map changes are
 * made between switches, so the order of the calls within a test matters.
 */
#include "core/library_connection.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/text.h"
#include "core/dm_connection.h"
#include "core/log.h"
#include "core_fixture.h"

namespace kest::testing {
namespace {

// Begins each test with London connected and a menu in the order London, NewYork, Sydney, which
// the item indexes 0, 1 and 2 rely on.
class ConnectLibraryTest : public CoreTest {
 protected:
  void SetUp() override {
    ThreeLibraries();
    p.KestSync.MNLibList.Clear();
    for (const char* n : {"London", "NewYork", "Sydney"}) p.KestSync.MNLibList.Add(n);
    Verbose(true);
    // Last, because the start already connects London: it needs the scripted answers, ticks the
    // menu entry and writes log lines that tests look for.
    Start();
  }
  // Counts statements containing the text, ignoring case, from the start of the program on. A test
  // therefore compares totals, which include London's own questions at the start.
  int Sent(const std::string& needle) const {
    int n = 0;
    for (const auto& s : sql.Statements()) n += ContainsNoCase(s, needle);
    return n;
  }
  // Names in the array are in upper case and are matched exactly. An unknown one throws, so a
  // misspelt name stops the test instead of comparing an empty record. The result refers into the
  // array and must not be kept across a change to it.
  const LibraryInfo& Info(const std::string& name) const {
    for (const auto& i : p.core.LibraryArray) {
      if (i.Name == name) return i;
    }
    throw std::runtime_error("no record " + name);
  }
};

// The owner question is only put to a library already current, and at start-up there is none. The
// owner checked here therefore does not come from REMOTE_LIBRARIES.
TEST_F(ConnectLibraryTest, StartUpConnectionPublishesEverything) {
  const auto& core = p.core;
  EXPECT_EQ(CurrentLibraryName(p), "London");
  EXPECT_EQ(core.LibraryOwner, "DOCSADM");  // no library was current to ask
  EXPECT_EQ(core.DatabaseEngine, 1);
  EXPECT_EQ(core.DatabaseEngineName, "MSSQL");
  EXPECT_EQ(core.OuterJoinOperator, " =* ");
  EXPECT_EQ(core.SessionUser, "dbo");
  EXPECT_EQ(core.DatabaseVersion, "13.0.5026.0");
  EXPECT_EQ(core.CompatibilityLevel, "130");
  EXPECT_TRUE(core.HasSettingsTable);
  EXPECT_TRUE(core.HasNeedsUpdating);
  EXPECT_FALSE(core.HasWallLink);
  EXPECT_EQ(sql.library, "London");
  EXPECT_EQ(sql.token, "TOKEN");
  ASSERT_EQ(core.LibraryArray.size(), 3u);
  EXPECT_EQ(Info("LONDON").Owner, "DOCSADM");
  // Flags in the array are texts with three states: "-1" for yes, "0" for no and empty for not
  // learned yet. The core holds the same answer as a bool.
  EXPECT_EQ(Info("LONDON").HasNeedsUpdating, "-1");
  EXPECT_EQ(Info("LONDON").HasWallLink, "0");
  // All three libraries have a record from the start, but an owner is filled in only once a switch
  // has asked for it.
  EXPECT_EQ(Info("NEWYORK").Owner, "");

  const auto& w = p.KestSync;
  EXPECT_EQ(w.LabelUserName.Caption(), "JSMITH");
  EXPECT_EQ(w.LabelUserName.ToolTipText(), "JSMITH primary library is London");
  EXPECT_EQ(w.LabelPrimaryGroup.Caption(), "DOCS_SUPERVISORS");
  EXPECT_EQ(w.LabelLibraryName.Caption(), "London");
  EXPECT_EQ(w.LabelKestStatus.Caption(), "KestSync Installed");
  EXPECT_FALSE(w.CheckUseAlternateDateFormat.Visible());
  EXPECT_TRUE(w.MNLibList.Item(0).Checked());
  EXPECT_FALSE(w.MNLibList.Item(1).Checked());
  EXPECT_TRUE(Logged("Connecting to library LONDON"));
  EXPECT_TRUE(Logged("Database_Engine is 1 (MSSQL)"));
  EXPECT_TRUE(Logged("Connected to MSSQL Library Object London at 09:00:00"));
}

TEST_F(ConnectLibraryTest, OwnersAreLearnedFromTheLibraryThenCurrent) {
  // The request is trimmed and matched without regard to case. From then on the installation's own
  // spelling, "NewYork", is what is shown and sent.
  ASSERT_TRUE(ConnectLibrary(p, "  newyork "));
  EXPECT_EQ(CurrentLibraryName(p), "NewYork");
  EXPECT_EQ(p.core.LibraryOwner, "NYADM");
  EXPECT_EQ(Info("NEWYORK").Owner, "NYADM");
  EXPECT_EQ(sql.library, "NewYork");
  EXPECT_EQ(p.core.SessionUser, "NYUSER");
  EXPECT_FALSE(p.core.HasNeedsUpdating);
  EXPECT_EQ(p.KestSync.LabelKestStatus.Caption(), "");
  // The user differs per library while the primary library stays London, so only the first part of
  // the tip changes.
  EXPECT_EQ(p.KestSync.LabelUserName.ToolTipText(), "JSMITH_NY primary library is London");
  EXPECT_TRUE(p.KestSync.MNLibList.Item(1).Checked());
  EXPECT_FALSE(p.KestSync.MNLibList.Item(0).Checked());
  // The REMOTE_LIBRARIES question went to London, naming both libraries.
  const auto asked = std::find_if(sql.executed.begin(), sql.executed.end(), [](const auto& e) {
    // The current library goes in with its own spelling, the requested one trimmed and in upper
    // case.
    return e.sql ==
           "SELECT LIBRARY_NAME, OWNER FROM DOCSADM.REMOTE_LIBRARIES WHERE LIBRARY_NAME IN "
           "('London', 'NEWYORK')";
  });
  ASSERT_NE(asked, sql.executed.end());
  EXPECT_EQ(asked->library, "London");
  // Sydney's row is missing in New York's REMOTE_LIBRARIES: the owner in force is kept.
  owners.erase("SYDNEY");
  // A missing row is logged as an error but does not fail the switch. Sydney takes over NYADM, and
  // its record keeps that owner too.
  ASSERT_TRUE(ConnectLibrary(p, "Sydney"));
  EXPECT_EQ(p.core.LibraryOwner, "NYADM");
  EXPECT_EQ(Info("SYDNEY").Owner, "NYADM");
  EXPECT_TRUE(
      Logged("Error: The library you are attempting to connect to (SYDNEY) is not properly "
             "configured in the REMOTE_LIBRARIES table in your current library (NewYork)"));
  EXPECT_TRUE(p.core.HasWallLink);
}

// Recognizing the current library has to come before any work: no statement, no log line and no
// change to the SQL object, even though the name differs in case and blanks.
TEST_F(ConnectLibraryTest, AlreadyCurrentCostsNothing) {
  const auto sent = sql.executed.size();
  const auto lines = LogLines().size();
  const auto library_sets = sql.release_count;
  EXPECT_TRUE(ConnectLibrary(p, "  lonDON "));
  EXPECT_EQ(sql.executed.size(), sent);
  EXPECT_EQ(LogLines().size(), lines);
  EXPECT_EQ(sql.release_count, library_sets);
}

TEST_F(ConnectLibraryTest, WhatIsLearnedIsLearnedOnce) {
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
  // A queue table created meanwhile changes nothing until the program restarts.
  tables["NEWYORK"].push_back("NEEDS_UPDATING");
  // Taken after the return to London, so only the second visit to NewYork is measured.
  const auto sent = sql.executed.size();
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  EXPECT_EQ(sql.executed.size(), sent);  // owner, user, flags, version and level are kept
  EXPECT_FALSE(p.core.HasNeedsUpdating);
  EXPECT_EQ(Info("NEWYORK").HasNeedsUpdating, "0");
  EXPECT_EQ(p.core.LibraryOwner, "NYADM");
  // Four connections so far, counting the start, but only two libraries: each was asked once.
  EXPECT_EQ(Sent("SELECT SESSION_USER"), 2);
  EXPECT_EQ(Sent("serverproperty"), 2);
}

// Setup and removal create and drop the queue table: forgetting a library's tables has them
// learned again, and only them.
TEST_F(ConnectLibraryTest, AForgottenLibraryLearnsItsTablesAgain) {
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
  // Makes sure there is something to forget; otherwise the empty flag below would prove nothing.
  ASSERT_FALSE(Info("NEWYORK").HasNeedsUpdating.empty());

  // Not current: learned at its next connection.
  tables["NEWYORK"].push_back("NEEDS_UPDATING");
  ForgetLibraryTables(p, " newYork ");
  EXPECT_EQ(Info("NEWYORK").HasNeedsUpdating, "");
  EXPECT_TRUE(p.core.HasNeedsUpdating);  // LONDON's, still current
  // Counted before the reconnection, to tell learning the tables again from learning everything
  // again.
  const int sessions = Sent("SELECT SESSION_USER");
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  EXPECT_TRUE(p.core.HasNeedsUpdating);
  EXPECT_EQ(Info("NEWYORK").HasNeedsUpdating, "-1");
  EXPECT_EQ(p.KestSync.LabelKestStatus.Caption(), "KestSync Installed");
  EXPECT_EQ(Sent("SELECT SESSION_USER"), sessions);  // the rest stays learned
  EXPECT_EQ(p.core.LibraryOwner, "NYADM");

  // Current: learned at once, on its own SQL object, without a switch.
  std::erase(tables["NEWYORK"], "NEEDS_UPDATING");
  ForgetLibraryTables(p, "NEWYORK");
  EXPECT_FALSE(p.core.HasNeedsUpdating);
  EXPECT_EQ(Info("NEWYORK").HasNeedsUpdating, "0");
  EXPECT_EQ(p.KestSync.LabelKestStatus.Caption(), "");
  EXPECT_EQ(sql.library, "NewYork");

  // A name the installation does not know changes nothing.
  ForgetLibraryTables(p, "PARIS");
  EXPECT_EQ(Info("LONDON").HasNeedsUpdating, "-1");
}

TEST_F(ConnectLibraryTest, AnOracleLibraryTakesOracleFormsAndAsksForItsUserOnce) {
  // Sydney is turned into an Oracle library before its first connection, since what that
  // connection learns is kept.
  dm.FindLibrary("Sydney")->engine_code = 2;
  p.core.DatabaseVersion = "13.0.5026.0";
  ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
  EXPECT_EQ(p.core.DatabaseEngineName, "Oracle");
  EXPECT_EQ(p.core.OuterJoinOperator, " (+) = ");
  EXPECT_TRUE(p.KestSync.CheckUseAlternateDateFormat.Visible());
  // Oracle is asked for its user with a different statement from the other engines, so this text
  // counts Sydney alone.
  EXPECT_EQ(Sent("SELECT USER FROM DUAL"), 1);
  EXPECT_EQ(Sent("serverproperty"), 1);              // only London's
  EXPECT_EQ(p.core.DatabaseVersion, "13.0.5026.0");  // as London left it
  EXPECT_EQ(p.core.CompatibilityLevel, "130");
  EXPECT_TRUE(p.core.HasWallLink);  // ALL_TABLES answers
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  // The date option belongs to the library that is current: it is hidden on leaving Oracle and
  // must not linger.
  EXPECT_FALSE(p.KestSync.CheckUseAlternateDateFormat.Visible());
  ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
  // Still 1 after the second visit, so the user is remembered for Oracle as well.
  EXPECT_EQ(Sent("SELECT USER FROM DUAL"), 1);
}

TEST_F(ConnectLibraryTest, EngineFromRemoteLibrariesWhenTheSqlObjectKnowsNone) {
  // With 0 from the SQL object, the engine is looked up in REMOTE_LIBRARIES instead. The script
  // has no answer to that question until one is added below.
  dm.FindLibrary("NewYork")->engine_code = 0;
  // No row: the engine stays undetermined and the switch fails, London and its values stay
  // current; asked again next time.
  EXPECT_FALSE(ConnectLibrary(p, "NEWYORK"));
  EXPECT_EQ(CurrentLibraryName(p), "London");
  EXPECT_EQ(sql.library, "London");
  EXPECT_EQ(p.core.DatabaseEngine, 1);
  EXPECT_EQ(p.core.DatabaseEngineName, "MSSQL");
  EXPECT_TRUE(Logged("Warning: Unable to determine the SQL Server for library NewYork"));
  EXPECT_TRUE(Logged("SQL Database_Engine value for library NewYork is 0"));
  // The same switch now gets a row and succeeds, which shows that the earlier failure was not
  // remembered as an answer.
  sql.On("SELECT DATABASE_ENGINE", SqlAnswer::Value("DATABASE_ENGINE", "5"));
  EXPECT_TRUE(ConnectLibrary(p, "NEWYORK"));
  EXPECT_EQ(p.core.DatabaseEngine, 5);
  // Engine 5 takes the Oracle name just as engine 2 does in the test above.
  EXPECT_EQ(p.core.DatabaseEngineName, "Oracle");
  EXPECT_EQ(
      Sent("SELECT DATABASE_ENGINE FROM NYADM.REMOTE_LIBRARIES WHERE LIBRARY_NAME = 'NewYork'"), 2);
}

// One fault, the request that runs into it, and the text the log must then contain. That text may
// span several lines, separators included, which also fixes the order of the messages.
struct Failure {
  const char* name;
  std::function<void(Program&, ScriptedInstallation&)> arrange;
  const char* request;
  std::string logged;
  const char* box;  // "" for none
};

TEST_F(ConnectLibraryTest, AFailedSwitchSaysWhyAndLeavesTheLibraryThatWasCurrent) {
  const std::string libs_error =
      "Error: The LIBS object is not set - this indicates a problem with how KestSync for "
      "OpenText eDOCS accesses the Fusion API on your computer";
  // The cases run one after another in the same program, so each builds on what the earlier ones
  // left. Faults given as a count of 1 are used up by the failing call, which lets the return to
  // NewYork succeed. The other faults are undone at the top of the loop.
  const Failure cases[] = {
      {"empty name", [](auto&, auto&) {}, "   ",
       "Error: Unable to set library object to  - library object set to NewYork", ""},
      {"not in the array", [](auto&, ScriptedInstallation& dm) { dm.AddLibrary("Tokyo"); }, "TOKYO",
       "Warning: Unable to define library TOKYO in requisite Library Array", ""},
      {"activation fails",
       [](auto&, ScriptedInstallation& dm) { dm.FindLibrary("Sydney")->activate_fails = true; },
       "SYDNEY",
       "Error: #-2147467259 was generated by Library.Activate\r\nScripted failure of "
       "Library.Activate",
       ""},
      {"library cannot be set",
       [](auto&, ScriptedInstallation& dm) { dm.call_failures["PCDSQL.SetLibrary"] = 1; }, "SYDNEY",
       "ConnectLibrary:", ""},
      {"engine undetermined",
       [](auto&, ScriptedInstallation& dm) { dm.FindLibrary("Sydney")->engine_code = 0; }, "SYDNEY",
       "Error: Unable to set library object to SYDNEY - library object set to NewYork", ""},
      {"user name not identified",
       [](auto&, ScriptedInstallation& dm) { dm.FindLibrary("Sydney")->user_name = ""; }, "SYDNEY",
       "Error: Library UserName not identified", ""},
      // Not the DM connection's own current library: the one current before the call.
      {"fails on the DM's own library",
       [](auto&, ScriptedInstallation& dm) { dm.call_failures["PCDSQL.SetLibrary"] = 1; }, "london",
       "Error: Unable to set library object to LONDON - library object set to NewYork", ""},
      {"walking the libraries fails",
       [](auto&, ScriptedInstallation& dm) { dm.call_failures["Libraries.Item"] = 1; }, "SYDNEY",
       libs_error + "\r\n" + LogSeparator +
           "\r\nError: Unable to set library object to SYDNEY - library object set to NewYork",
       libs_error.c_str()},
      {"SQL object missing without a reason",
       [](Program& q, ScriptedInstallation& dm) {
         // With no SQL object held, the switch has to create one, and that single attempt fails.
         // The silent setting withholds the reason, which leads to the general wording about an
         // unknown error.
         q.core.pSQL.reset();
         dm.create_failures["sql"] = 1;
         dm.silent_create_failures = true;
       },
       "SYDNEY",
       "Setting PCDClient.PCDSQL Object\r\n" + LogSeparator +
           "\r\nError: Unable to set SQL object - cannot start KestSync for OpenText eDOCS\r\n" +
           LogSeparator +
           "\r\nConnectLibrary:\r\nError: An unknown error occurred during this task!",
       ""},
      {"library gone from the collection",
       [](auto&, ScriptedInstallation& dm) {
         // This has to stay the last case: Sydney is gone for good, and the loop looks it up
         // before every case to reset its user name.
         std::erase_if(dm.libraries, [](const auto& l) { return l.name == "Sydney"; });
       },
       "SYDNEY",
       "Error: Unable to set LIB object to SYDNEY\r\n" + LogSeparator +
           "\r\nError: Unable to set library object to SYDNEY - library object set to NewYork",
       ""},
  };
  // Saved up front because one of the cases blanks it.
  const std::string sydney_user = dm.FindLibrary("Sydney")->user_name;
  for (const auto& c : cases) {
    for (auto& l : dm.libraries) {
      l.activate_fails = false;
      l.engine_code = 1;
    }
    dm.FindLibrary("Sydney")->user_name = sydney_user;
    // NewYork rather than London, which is the DM connection's own library. A fallback that went
    // to the DM's library instead of the previous one would then be noticed.
    ASSERT_TRUE(ConnectLibrary(p, "NEWYORK")) << c.name;
    rig.ui.boxes.clear();
    const auto& w = p.KestSync;
    // Read before the fault is arranged, as the picture the window must show again after the
    // failed switch.
    const std::string user = w.LabelUserName.Caption(), tip = w.LabelUserName.ToolTipText(),
                      group = w.LabelPrimaryGroup.Caption(), status = w.LabelKestStatus.Caption();
    c.arrange(p, dm);
    EXPECT_FALSE(ConnectLibrary(p, c.request)) << c.name;
    // Searched as one text, because several of the expected messages run across line ends.
    EXPECT_NE(UnstampedLog().find(c.logged), std::string::npos) << c.name;
    // The library current before the call is current still, and what the log names is where
    // statements run.
    EXPECT_EQ(CurrentLibraryName(p), "NewYork") << c.name;
    // Checked apart from the name above: the library object and the SQL object are set separately,
    // and if they disagreed, statements would run in a library other than the one shown.
    EXPECT_EQ(sql.library, "NewYork") << c.name;
    EXPECT_EQ(p.core.LibraryOwner, "NYADM") << c.name;
    // The label, the captions and the menu tick are each set during a switch, so each is checked
    // for its return.
    EXPECT_EQ(p.KestSync.LabelLibraryName.Caption(), "NewYork") << c.name;
    // Sydney's user and group, shown before a later step failed, are New York's again.
    EXPECT_EQ(w.LabelUserName.Caption(), user) << c.name;
    EXPECT_EQ(w.LabelUserName.ToolTipText(), tip) << c.name;
    EXPECT_EQ(w.LabelPrimaryGroup.Caption(), group) << c.name;
    EXPECT_EQ(w.LabelKestStatus.Caption(), status) << c.name;
    EXPECT_TRUE(w.MNLibList.Item(1).Checked()) << c.name;
    EXPECT_FALSE(w.MNLibList.Item(2).Checked()) << c.name;
    // A box appears only when walking the libraries fails; for the other cases the log is the only
    // report.
    if (*c.box) {
      ASSERT_EQ(rig.ui.boxes.size(), 1u) << c.name;
      EXPECT_EQ(rig.ui.boxes[0].prompt, c.box) << c.name;
      EXPECT_EQ(rig.ui.boxes[0].style, 48) << c.name;
    } else {
      EXPECT_TRUE(rig.ui.boxes.empty()) << c.name;
    }
    EXPECT_FALSE(p.core.Ended) << c.name;
    // Whatever failed, the next switch to a library is complete: the SQL object follows Lib.
    ASSERT_TRUE(ConnectLibrary(p, "LONDON")) << c.name;
    EXPECT_EQ(sql.library, "London") << c.name;
    EXPECT_EQ(p.core.LibraryOwner, "DOCSADM") << c.name;
    EXPECT_EQ(p.core.DatabaseEngine, 1) << c.name;
  }
}

TEST_F(ConnectLibraryTest, FallbackPutsBackTheOwnerOfTheLibraryCurrentBefore) {
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  // The undetermined engine stops the switch after Sydney's owner could already have been looked
  // up, so SYADM must not remain in force.
  dm.FindLibrary("Sydney")->engine_code = 0;
  EXPECT_FALSE(ConnectLibrary(p, "SYDNEY"));
  EXPECT_EQ(p.core.LibraryOwner, "NYADM");  // held before the switch, put back
}

TEST_F(ConnectLibraryTest, EmptyUserNameKeepsTheLibraryCurrentBeforeAndTriesAgainNextTime) {
  dm.FindLibrary("NewYork")->user_name = "";
  EXPECT_FALSE(ConnectLibrary(p, "NEWYORK"));
  EXPECT_TRUE(Logged("Error: Library UserName not identified"));
  EXPECT_EQ(CurrentLibraryName(p), "London");
  EXPECT_EQ(sql.library, "London");
  EXPECT_EQ(p.KestSync.LabelLibraryName.Caption(), "London");
  // The second attempt must fail too. If the first had left NewYork marked as current, this one
  // would return true without doing anything.
  EXPECT_FALSE(ConnectLibrary(p, "NEWYORK"));
  // Once the cause is gone the same request works, with no restart and nothing to clear by hand.
  dm.FindLibrary("NewYork")->user_name = "NYUSER";
  EXPECT_TRUE(ConnectLibrary(p, "NEWYORK"));
  EXPECT_EQ(sql.library, "NewYork");
}

TEST_F(ConnectLibraryTest, MissingSqlObjectIsCreatedWithTheToken) {
  p.core.pSQL.reset();
  // Emptied so that the token found below can only have been handed over during this switch.
  sql.token.clear();
  ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
  EXPECT_EQ(sql.token, "TOKEN");
  EXPECT_TRUE(Logged("Setting pSQL Security Token"));
  // One that cannot be created fails the switch (the owner is known, so no statement runs
  // before the creation).
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
  p.core.pSQL.reset();
  // A single failed creation is enough to fail the switch, yet the program must go on running,
  // unlike in CheckFusion for RunSQL.
  dm.create_failures["sql"] = 1;
  EXPECT_FALSE(ConnectLibrary(p, "NEWYORK"));
  EXPECT_FALSE(p.core.Ended);
  EXPECT_NE(UnstampedLog().find("ConnectLibrary:\r\nError: #429 was generated by "
                                "ScriptedInstallation\r\nActiveX component can't create object"),
            std::string::npos);
}

TEST_F(ConnectLibraryTest, LibraryNamesWithApostrophesStayInsideTheirLiterals) {
  dm.AddLibrary("O'Hare");
  // The array was filled at the start, before O'Hare was added. Kept as it was, it would have the
  // request refused as TOKYO is in the failure table.
  p.core.LibraryArray.clear();
  // An undetermined engine brings about the second question, so both statements that carry a
  // library name are seen.
  dm.FindLibrary("O'Hare")->engine_code = 0;
  EXPECT_FALSE(ConnectLibrary(p, "O'HARE"));
  // The apostrophe is doubled inside the literal: O'HARE is sent as 'O''HARE'. Undoubled, the
  // literal would end after the O.
  EXPECT_EQ(Sent("WHERE LIBRARY_NAME IN ('London', 'O''HARE')"), 1);
  EXPECT_EQ(Sent("LIBRARY_NAME = 'O''Hare'"), 1);
}

TEST_F(ConnectLibraryTest, ASettingsCheckThatCannotReadItsRowsFailsAndSaysWhy) {
  // The columns are right but there are no rows, not even for London itself. That counts as a
  // failure, unlike a result in which only the requested library is missing.
  sql.Queue(SqlAnswer::Rows({"LIBRARY_NAME", "OWNER"}, {}));
  EXPECT_FALSE(CheckSQLSettings(p, "NEWYORK"));
  EXPECT_TRUE(Logged("Error: Unable to obtain results from SQL statement in library London"));
  const auto sent = sql.executed.size();
  EXPECT_TRUE(CheckSQLSettings(p, "London"));  // the current library itself: nothing asked
  EXPECT_EQ(sql.executed.size(), sent);

  // A failing call while reading the rows: reported, false, and the owner of step one kept.
  p.core.LibraryOwner = "";
  dm.call_failures["PCDSQL.NextRow"] = 1;
  EXPECT_FALSE(CheckSQLSettings(p, "NEWYORK"));
  EXPECT_EQ(p.core.LibraryOwner, "DOCSADM");
  EXPECT_NE(UnstampedLog().find("CheckSQLSettings:\r\nError: #-2147467259 was generated by "
                                "PCDSQL.NextRow\r\nScripted failure of PCDSQL.NextRow\r\n" +
                                LogSeparator),
            std::string::npos);
}

TEST_F(ConnectLibraryTest, ALibraryChosenIsMadeCurrentOrTheBoxSaysWhyNot) {
  // The three kinds of answer are told apart: no value for a cancelled choice, a library name, and
  // an empty name for a choice that cannot be used.
  dm.choose_answer = std::nullopt;
  EXPECT_FALSE(SelectLibrary(p));
  ASSERT_EQ(rig.ui.boxes.size(), 1u);
  EXPECT_EQ(rig.ui.boxes[0].prompt, "Selection canceled");
  EXPECT_EQ(rig.ui.boxes[0].style, 64);

  dm.choose_answer = "Sydney";
  EXPECT_TRUE(SelectLibrary(p));
  EXPECT_EQ(CurrentLibraryName(p), "Sydney");

  dm.choose_answer = "";
  EXPECT_FALSE(SelectLibrary(p));
  EXPECT_EQ(rig.ui.boxes.back().prompt,
            "Error: Unable to determine the name for the selected library");
  EXPECT_EQ(rig.ui.boxes.back().style, 16);

  // Sydney is current at this point, so NewYork needs a real switch and runs into the failing
  // activation.
  dm.FindLibrary("NewYork")->activate_fails = true;
  dm.choose_answer = "NewYork";
  EXPECT_FALSE(SelectLibrary(p));
  EXPECT_EQ(rig.ui.boxes.back().prompt, "Error: Unable to connect to library NewYork");
  // This wording is for the user only; the box shows it and the log does not repeat it.
  EXPECT_FALSE(Logged("Error: Unable to connect to library NewYork"));

  // Comes last because the test does not restore the collection, which the choices above need.
  p.core.Libs.reset();
  EXPECT_FALSE(SelectLibrary(p));
  EXPECT_TRUE(Logged(
      "Error: The LIBS API object is no longer defined - this could be a bug in the API itself"));
}

// Set up by hand instead of on the fixture, which would bring three libraries along. The chosen
// library is already current after the start, and that counts as success without a box.
TEST(SelectLibraryAlone, OneLibraryNeedsNoChoice) {
  TestRig rig;
  rig.dm.AddLibrary("Only");
  rig.dm.choose_answer = "Only";
  ASSERT_TRUE(StartFusion(*rig.program));
  EXPECT_TRUE(SelectLibrary(*rig.program));
  EXPECT_TRUE(rig.ui.boxes.empty());
}

}  // namespace
}  // namespace kest::testing
