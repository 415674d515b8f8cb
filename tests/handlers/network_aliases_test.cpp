// Network aliases carried by their owner's USER_ID or GROUP_ID from LONDON into a target: replace
// and append, new keys, mapped organisational nodes, echo suppression and failures.

#include "handlers/network_aliases.h"

#include <functional>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "handler_fixture.h"

namespace kest::testing {
namespace {

// Runs SyncNetworkAliases against a LONDON source and a NEWYORK target and reads back the aliases
// the target then holds. The constructor gives JSMITH a starting state in both libraries, and each
// test adds rows through Alias, calls Sync with an owner's LONDON key and compares the text rows
// that Aliases returns. Owners and nodes are compared by name, because their keys may differ
// between the libraries. The failure tests also look at the recorded statements, so the order of a
// run is covered too: whatever can fail beforehand must do so before the owner's old aliases are
// deleted.
class NetworkAliasesTest : public HandlerTest {
 protected:
  NetworkAliasesTest() {
    jsmith = dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
    // LONDON: JSMITH has CORP\jsmith under CORP and a second alias under CORP > EMEA.
    Exec("LONDON",
         "INSERT INTO DOCSADM.ORGHIERARCHY (SYSTEM_ID, NAME, NETWORK_TYPE, PARENT) VALUES "
         "(99001, 'EMEA', 8, " +
             dm.Id("LONDON", "ORGHIERARCHY", "NAME", "CORP") + ")");
    // The apostrophe and brackets have to survive both this insert and the SQL of the handler.
    // Node 99001 was made in LONDON only, so the copy must bring EMEA to NEWYORK as well.
    Alias("LONDON", "99002", jsmith, "EMEA\\j'smith [x]", "8", "99001");
    // NEWYORK: JSMITH has CORP\jsmith and an alias the source lacks.
    Alias("NEWYORK", "98001", dm.Id("NEWYORK", "PEOPLE", "USER_ID", "JSMITH"), "OLD\\js", "8", "0");
  }

  // Only network_id is quoted and escaped. The other values go into the SQL as they are, which
  // lets a caller pass "NULL" as org to store a null, while "0" stores an alias with no node.
  void Alias(const std::string& library, const std::string& id, const std::string& owner,
             const std::string& network_id, const std::string& type, const std::string& org) {
    Exec(library,
         "INSERT INTO DOCSADM.NETWORK_ALIASES (SYSTEM_ID, PERSONORGROUP, NETWORK_ID, NETWORK_TYPE, "
         "PARENT_ORG) VALUES (" +
             id + ", " + owner + ", '" + ReplaceAll(network_id, "'", "''") + "', " + type + ", " +
             org + ")");
  }
  // "NETWORK_ID|NETWORK_TYPE|node NAME (or PARENT_ORG)" of the aliases of NEWYORK whose owner
  // matches `owner_where` (P person, G group), sorted.
  std::vector<std::string> Aliases(const std::string& owner_where,
                                   const std::string& library = "NEWYORK") {
    // The outer joins keep an alias whose node or owner is not found. Such an alias shows its raw
    // PARENT_ORG, as in "OLD\js|8|0", so a LONDON key copied unmapped would appear as 99001
    // instead of EMEA. An owner_where of "1 = 1" returns the aliases of every owner.
    return Table(library,
                 "SELECT A.NETWORK_ID, A.NETWORK_TYPE, COALESCE(O.NAME, A.PARENT_ORG) FROM "
                 "DOCSADM.NETWORK_ALIASES A LEFT OUTER JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = "
                 "A.PERSONORGROUP LEFT OUTER JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = "
                 "A.PERSONORGROUP LEFT OUTER JOIN DOCSADM.ORGHIERARCHY O ON O.SYSTEM_ID = "
                 "A.PARENT_ORG WHERE " +
                     owner_where + " ORDER BY 1");
  }
  // The target comes before the source here, the reverse of SyncNetworkAliases, so that a test can
  // change the target alone.
  bool Sync(const std::string& sid, const std::string& target = "NEWYORK",
            const std::string& source = "LONDON") {
    return SyncNetworkAliases(p, source, target, sid);
  }

  // JSMITH's SYSTEM_ID in LONDON. It is not used for NEWYORK, where each test looks the key up
  // again by USER_ID.
  std::string jsmith;
};

TEST_F(NetworkAliasesTest, AnOwnersAliasesAreReplacedOrAppendedByTheOption) {
  struct Case {
    const char* when;
    // The value of CheckNetworkAliasReplace: 1 appends and 0 replaces.
    int append;
    // Goes into PEOPLE.DISABLED in LONDON. Both 'Y' and '1' count as disabled and turn an append
    // into a replace, so aliases only the target has are dropped for such a person.
    const char* disabled;
    std::vector<std::string> after;
  };
  const std::vector<std::string> replaced = {"CORP\\jsmith|8|CORP", "EMEA\\j'smith [x]|8|EMEA"};
  const std::vector<Case> cases = {
      {"replace", 0, "N", replaced},
      {"append", 1, "N", {"CORP\\jsmith|8|CORP", "EMEA\\j'smith [x]|8|EMEA", "OLD\\js|8|0"}},
      {"append, but disabled", 1, "Y", replaced},
      {"append, but disabled as 1", 1, "1", replaced},
  };
  const std::string ny_jsmith = dm.Id("NEWYORK", "PEOPLE", "USER_ID", "JSMITH");
  for (const auto& c : cases) {
    // Every case starts from the same two aliases, since the one before it left its own result
    // behind.
    Exec("NEWYORK", "DELETE FROM DOCSADM.NETWORK_ALIASES WHERE PERSONORGROUP = " + ny_jsmith);
    // The target already has this alias under key 98000. After an append the list holds three
    // aliases, not four: the existing one is removed and written again under a new key, which the
    // count of 98000 below confirms.
    Alias("NEWYORK", "98000", ny_jsmith, "CORP\\jsmith", "8",
          dm.Id("NEWYORK", "ORGHIERARCHY", "NAME", "CORP"));
    Alias("NEWYORK", "98001", ny_jsmith, "OLD\\js", "8", "0");
    Exec("LONDON", std::string("UPDATE DOCSADM.PEOPLE SET DISABLED = '") + c.disabled +
                       "' WHERE USER_ID = 'JSMITH'");
    p.KestSync.CheckNetworkAliasReplace.SetValue(c.append);
    p.KestSync.LabelStatus.SetCaption("Before");

    EXPECT_TRUE(Sync(jsmith)) << c.when;
    EXPECT_EQ(Aliases("P.USER_ID = 'JSMITH'"), c.after) << c.when;
    // The source's aliases got new keys of NEWYORK: the one that was there is written anew.
    EXPECT_EQ(Value("NEWYORK",
                    "SELECT COUNT(*) FROM DOCSADM.NETWORK_ALIASES WHERE SYSTEM_ID = "
                    "98000"),
              "0")
        << c.when;
    EXPECT_EQ(Aliases("P.USER_ID = 'MOREILLY'"), std::vector<std::string>{}) << c.when;
    EXPECT_EQ(CurrentLibraryName(p), "LONDON") << c.when;
    EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Before") << c.when;
  }
  EXPECT_TRUE(Logged("Removing alias EMEA\\j'smith [x] (if it exists)"));
  EXPECT_TRUE(Logged("Adding alias CORP\\jsmith"));
}

TEST_F(NetworkAliasesTest, AnOwnerWithoutAliasesLosesThemUnlessAppending) {
  const std::string admin = dm.Id("NEWYORK", "PEOPLE", "USER_ID", "ADMIN");
  for (int append : {1, 0}) {
    // The append pass leaves key 98100 in place, so it must go before the replace pass inserts it
    // again.
    Exec("NEWYORK", "DELETE FROM DOCSADM.NETWORK_ALIASES WHERE PERSONORGROUP = " + admin);
    Alias("NEWYORK", "98100", admin, "CORP\\admin", "8", "0");
    p.KestSync.CheckNetworkAliasReplace.SetValue(append);
    EXPECT_TRUE(Sync(dm.Id("LONDON", "PEOPLE", "USER_ID", "ADMIN"))) << append;
    // ADMIN has nothing to copy from LONDON. Appending therefore leaves the one alias of the
    // target alone, while replacing with an empty set removes it.
    EXPECT_EQ(Aliases("P.USER_ID = 'ADMIN'").size(), append ? 1u : 0u) << append;
  }
  EXPECT_TRUE(Logged("Removing NETWORK_ALIASES from library NEWYORK for USER_ID ADMIN"));
}

TEST_F(NetworkAliasesTest, AGroupsAliasesFollowItsGroupId) {
  for (const char* library : {"LONDON", "NEWYORK"}) {
    Exec(library, "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID) VALUES (99500, 'R&D''S')");
  }
  Alias("LONDON", "99501", "99500", "CORP\\r&d's", "8", "0");
  // Only a key is passed, so the handler has to find out for itself that 99500 is a group and then
  // match it by GROUP_ID, here with an ampersand and an apostrophe in it.
  EXPECT_TRUE(Sync("99500"));
  EXPECT_EQ(Aliases("G.GROUP_ID = 'R&D''S'"), (std::vector<std::string>{"CORP\\r&d's|8|0"}));
}

TEST_F(NetworkAliasesTest, AKeyThatCannotBeCopiedFailsOrWaitsAndSaysWhy) {
  const std::string klee = dm.Id("LONDON", "PEOPLE", "USER_ID", "KLEE");
  Alias("LONDON", "99600", klee, "CORP\\klee", "8", "0");
  Alias("LONDON", "99601", klee, "CORP\\kimlee", "8", "0");
  struct Case {
    const char* name;
    std::string key;
    std::function<void()> arrange;
    std::string logged;
    // The expected value of p.rowcopy.MissingReference. The call returns false either way; the
    // flag tells a row that can be tried again later from one that simply failed.
    bool waits;  // for a row the target lacks
  };
  const std::vector<Case> cases = {
      // KLEE exists in LONDON only and nothing brings him: his aliases cannot be written.
      {"owner missing in the target", klee, [] {},
       "Error: NETWORK_ALIASES row " + klee +
           " refers to the PEOPLE row with USER_ID = 'KLEE', which library NEWYORK does not "
           "have - the row is not copied until it has",
       false},
      // Queued for NEWYORK, he will arrive: his aliases wait for him.
      {"owner queued for the target", klee,
       [&] { QueueFor("NEWYORK", "PEOPLE", "USER_ID", "KLEE"); },
       "Warning: NETWORK_ALIASES row " + klee +
           " refers to the PEOPLE row with USER_ID = 'KLEE', which library NEWYORK does not "
           "have yet and which is queued for it - the row waits until it has arrived",
       true},
      // A network type that is no number is not written as 0.
      {"a network type that is no number", jsmith,
       [&] {
         Exec("LONDON",
              "UPDATE DOCSADM.NETWORK_ALIASES SET NETWORK_TYPE = 'eight' WHERE PERSONORGROUP = " +
                  jsmith);
       },
       "Error: NETWORK_ALIASES row " + jsmith +
           " holds 'eight' in its number column NETWORK_TYPE, which is not a number - the row is "
           "not copied",
       false},
  };
  for (const auto& c : cases) {
    c.arrange();
    // Taken after arrange, so that the setup of a case is not mistaken for a change made by the
    // call. The statements are forgotten at the same point for the same reason.
    const auto before = Table("NEWYORK", "SELECT * FROM DOCSADM.NETWORK_ALIASES ORDER BY 1");
    ForgetStatements();
    // The queued case leaves the flag set, and the next case expects it to be false.
    p.rowcopy.MissingReference = false;
    EXPECT_FALSE(Sync(c.key)) << c.name;
    EXPECT_TRUE(LoggedInOrder({c.logged, LogSeparator})) << c.name;
    EXPECT_EQ(p.rowcopy.MissingReference, c.waits) << c.name;
    EXPECT_TRUE(StatementsOn("NEWYORK", "INSERT").empty()) << c.name;
    EXPECT_TRUE(StatementsOn("NEWYORK", "DELETE").empty()) << c.name;
    EXPECT_EQ(Table("NEWYORK", "SELECT * FROM DOCSADM.NETWORK_ALIASES ORDER BY 1"), before)
        << c.name;
  }

  // Neither a person nor a group: nothing happens in the target.
  ForgetStatements();
  EXPECT_FALSE(Sync("4711"));
  EXPECT_TRUE(
      Logged("Warning: Unable to identify the Network_Aliases Source Table for the user or "
             "group with system_id 4711"));
  // Not even a read may reach the target when the owner is unknown in the source.
  for (const auto& s : statements) EXPECT_NE(s.library, "NEWYORK") << s.sql;
}

TEST_F(NetworkAliasesTest, AnAliasWhoseNodeCannotBeMappedArrivesWithoutOne) {
  const std::string ny_jsmith = dm.Id("NEWYORK", "PEOPLE", "USER_ID", "JSMITH");
  Exec("LONDON", "DELETE FROM DOCSADM.NETWORK_ALIASES WHERE PERSONORGROUP = " + jsmith);
  // Of the four nodes only 99001 exists in LONDON. Zero, null and the unknown 4711 all arrive as
  // 0, and none of them makes the call fail.
  Alias("LONDON", "99700", jsmith, "A-no-node", "8", "0");
  Alias("LONDON", "99701", jsmith, "B-empty-node", "8", "NULL");
  Alias("LONDON", "99702", jsmith, "C-missing-node", "8", "4711");
  Alias("LONDON", "99703", jsmith, "D-new-node", "8", "99001");
  EXPECT_TRUE(Sync(jsmith));
  EXPECT_EQ(Aliases("P.USER_ID = 'JSMITH'"),
            (std::vector<std::string>{"A-no-node|8|0", "B-empty-node|8|0", "C-missing-node|8|0",
                                      "D-new-node|8|EMEA"}));

  // A node that cannot be written fails the call before anything of the owner's goes: the
  // target keeps every alias it had, none deleted for a copy that could not be whole.
  Exec("NEWYORK", "DELETE FROM DOCSADM.ORGHIERARCHY WHERE NAME = 'EMEA'");
  // With the rename a successful copy would differ from what NEWYORK holds, so an early delete or
  // a partial write shows in the comparison.
  Exec("LONDON",
       "UPDATE DOCSADM.NETWORK_ALIASES SET NETWORK_ID = 'A-renamed' WHERE SYSTEM_ID = "
       "99700");
  const auto before = Aliases("P.SYSTEM_ID = " + ny_jsmith);
  // D-new-node still counts although its node was just deleted, because the outer join keeps it.
  ASSERT_EQ(before.size(), 4u);
  // EMEA is gone from NEWYORK, so mapping D-new-node must insert it again, and that insert is made
  // to fail.
  dm.faults().fail_matching = "INSERT INTO DOCSADM.ORGHIERARCHY";
  EXPECT_FALSE(Sync(jsmith));
  dm.faults().fail_matching.clear();
  EXPECT_EQ(Aliases("P.SYSTEM_ID = " + ny_jsmith), before);
  EXPECT_TRUE(
      Logged("Error: Unable to map the OrgHierarchy node 99001 of alias D-new-node into "
             "library NEWYORK - the Network_Aliases of USER_ID JSMITH are left as they are"));
}

TEST_F(NetworkAliasesTest, NoNewKeyLeavesTheAliasesAsTheyWere) {
  Exec("LONDON", "DELETE FROM DOCSADM.NETWORK_ALIASES WHERE PERSONORGROUP = " + jsmith);
  for (int i = 1; i <= 5; ++i) {
    Alias("LONDON", std::to_string(99800 + i), jsmith, "A" + std::to_string(i), "8", "0");
  }
  const auto before = Aliases("P.USER_ID = 'JSMITH'");
  // Two keys are handed out before the zero, so the third of five aliases gets none. The keys must
  // all be in hand before the old aliases are deleted, or the owner would be left with part of a
  // set.
  dm.faults().keys_before_zero = 2;
  dm.faults().zero_keys = 1;
  ForgetStatements();
  EXPECT_FALSE(Sync(jsmith));
  EXPECT_EQ(Aliases("P.USER_ID = 'JSMITH'"), before);
  EXPECT_TRUE(StatementsOn("NEWYORK", "DELETE").empty());
  const auto tail =
      LogFrom("Error: Unable to retrieve System_ID for inserting new row into library NEWYORK.");
  ASSERT_GE(tail.size(), 2u);
  EXPECT_EQ(tail[1], "(Note: This is a known OpenText issue described in SD017875)");
}

TEST_F(NetworkAliasesTest, ATargetThatIsASourceLosesTheEchoOfTheRebuild) {
  Exec("NEWYORK",
       "CREATE TABLE DOCSADM.NEEDS_UPDATING (TABLE_NAME VARCHAR(32), SID INT, TARGET_LIBRARY "
       "VARCHAR(32), STATUS INT, LOCKED_BY VARCHAR(32), RETRY_COUNT INT, OLD_CANDIDATE_KEY "
       "VARCHAR(64), OLD_FOREIGN_KEY VARCHAR(64), LOCK_TIME DATETIME, LAST_UPDATE DATETIME)");
  const std::string ny_jsmith = dm.Id("NEWYORK", "PEOPLE", "USER_ID", "JSMITH");
  // Only the first two rows are echoes: the alias table, with or without its schema prefix, queued
  // for the library the copy came from. The row for SYDNEY must stay, since that library still
  // needs the change, and so must the row of another table.
  for (const char* row :
       {"'NETWORK_ALIASES', 'LONDON'", "'DOCSADM.NETWORK_ALIASES', 'LONDON'",
        "'DOCSADM.NETWORK_ALIASES', 'SYDNEY'", "'DOCSADM.PEOPLEGROUPS', 'LONDON'"}) {
    // The SID is JSMITH's key in NEWYORK, as this queue belongs to that library.
    Exec("NEWYORK",
         "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, TARGET_LIBRARY, SID, STATUS) "
         "VALUES (" +
             std::string(row) + ", " + ny_jsmith + ", 0)");
  }
  EXPECT_TRUE(Sync(jsmith));
  EXPECT_EQ(
      Table("NEWYORK",
            "SELECT TABLE_NAME, TARGET_LIBRARY FROM DOCSADM.NEEDS_UPDATING "
            "ORDER BY 1, 2"),
      (std::vector<std::string>{"DOCSADM.NETWORK_ALIASES|SYDNEY", "DOCSADM.PEOPLEGROUPS|LONDON"}));
}

TEST_F(NetworkAliasesTest, FailuresSayWhyAndWriteNothingFurther) {
  const std::string report = "Error: #1 was generated by SyncNetworkAliases";
  const std::vector<FailureCase> cases = {
      {"source unreachable", "NOWHERE", "NEWYORK", "",
       "Error: Unable to connect to library NOWHERE"},
      {"target unreachable", "LONDON", "NOWHERE", "",
       "Error: Unable to connect to library NOWHERE"},
      {"the aliases cannot be counted", "LONDON", "NEWYORK", "SELECT COUNT(*) FROM DOCSADM.NETWORK",
       report},
      {"the aliases cannot be read", "LONDON", "NEWYORK", "SELECT NETWORK_ID", report},
      {"the old aliases cannot be removed", "LONDON", "NEWYORK",
       "DELETE FROM DOCSADM.NETWORK_ALIASES", report},
  };
  const auto before = Aliases("1 = 1");
  for (const auto& c : cases) {
    // The case names its source first, while Sync takes the target first.
    ExpectFailure(c, [&] { return Sync(jsmith, c.target, c.source); });
    EXPECT_EQ(Aliases("1 = 1"), before) << c.when;
    // Holds for the failed delete as well: new aliases are not inserted while the old ones could
    // not be removed.
    EXPECT_TRUE(StatementsOn("NEWYORK", "INSERT INTO DOCSADM.NETWORK_ALIASES").empty()) << c.when;
  }
  // An empty argument: nothing at all.
  ForgetStatements();
  EXPECT_FALSE(SyncNetworkAliases(p, "LONDON", "NEWYORK", ""));
  EXPECT_FALSE(SyncNetworkAliases(p, "", "NEWYORK", jsmith));
  // An empty key or library name is turned away before any library is queried.
  EXPECT_TRUE(statements.empty());
}

}  // namespace
}  // namespace kest::testing
