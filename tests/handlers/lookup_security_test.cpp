// The trustees of one lookup entry replaced in the target: people by USER_ID, groups by
// GROUP_ID, the lookup table by its name and the entry by its candidate key.

#include "handlers/lookup_security.h"

#include <functional>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "handler_fixture.h"

namespace kest::testing {
namespace {

class SyncLookupSecurityTest : public HandlerTest {
 protected:
  SyncLookupSecurityTest() {
    // A client whose key and a person whose USER_ID hold an apostrophe, in both libraries.
    Exec("LONDON",
         "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID, CLIENT_NAME) VALUES (6001, "
         "'O''B1', 'O''Brien')");
    Exec("NEWYORK",
         "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID, CLIENT_NAME) VALUES "
         "(26001, 'o''b1', 'O''Brien')");
    Exec("LONDON", "INSERT INTO DOCSADM.PEOPLE (SYSTEM_ID, USER_ID) VALUES (6002, 'O''HARA')");
    Exec("NEWYORK", "INSERT INTO DOCSADM.PEOPLE (SYSTEM_ID, USER_ID) VALUES (26002, 'O''HARA')");
  }
  void Grant(const std::string& library, const std::string& client, const std::string& table,
             const std::string& column, const std::string& name, int access) {
    Exec(library,
         "INSERT INTO DOCSADM.LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, "
         "ACCESS_VAL) VALUES (" +
             dm.Id(library, "CLIENT", "CLIENT_ID", client) + ", " +
             dm.Id(library, table, column, name) + ", " +
             dm.Id(library, "DOCSTABLE", "TABLE_NAME", "CLIENT") + ", " + std::to_string(access) +
             ")");
  }
  // The trustees of a client by their names, with their access.
  std::vector<std::string> Trustees(const std::string& library, const std::string& client) {
    return Table(library,
                 "SELECT COALESCE(P.USER_ID, G.GROUP_ID), LS.ACCESS_VAL FROM "
                 "DOCSADM.LOOKUP_SECURITY LS JOIN DOCSADM.CLIENT C ON C.SYSTEM_ID = LS.LOOKUP_ID "
                 "JOIN DOCSADM.DOCSTABLE D ON D.SYSTEM_ID = LS.TBL_LINK AND D.TABLE_NAME = "
                 "'CLIENT' LEFT JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = LS.PEOPLE_LINK LEFT JOIN "
                 "DOCSADM.GROUPS G ON G.SYSTEM_ID = LS.PEOPLE_LINK WHERE C.CLIENT_ID = '" +
                     ReplaceAll(client, "'", "''") + "' ORDER BY 1");
  }
  std::vector<std::string> AllTrustees(const std::string& library) {
    return Table(library, "SELECT * FROM DOCSADM.LOOKUP_SECURITY ORDER BY ROWID");
  }
  int Client(const std::string& library, const std::string& client) {
    return std::stoi(dm.Id(library, "CLIENT", "CLIENT_ID", client));
  }
};

TEST_F(SyncLookupSecurityTest, AnEntrysTrusteesAreReplacedByTheirNames) {
  Grant("LONDON", "C002", "PEOPLE", "USER_ID", "JSMITH", 1);
  Grant("LONDON", "C002", "PEOPLE", "USER_ID", "O'HARA", 2);
  Grant("LONDON", "C002", "GROUPS", "GROUP_ID", "LITIGATION", 3);
  Grant("NEWYORK", "C002", "PEOPLE", "USER_ID", "ADMIN", 9);
  Grant("NEWYORK", "C001", "PEOPLE", "USER_ID", "ADMIN", 9);
  const auto other_ny = Trustees("NEWYORK", "C001");
  p.KestSync.LabelStatus.SetCaption("Before");

  EXPECT_TRUE(SyncLookupSecurity(p, "LONDON", "NEWYORK", Client("LONDON", "C002")));
  EXPECT_EQ(Trustees("NEWYORK", "C002"),
            (std::vector<std::string>{"JSMITH|1", "LITIGATION|3", "O'HARA|2"}));
  EXPECT_EQ(Trustees("NEWYORK", "C001"), other_ny);
  EXPECT_TRUE(Logged("3 Lookup_Security item(s) added"));
  // The status text stays: this handler keeps no caption.
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(),
            "There are 3 Lookup_Security item(s) found in Library LONDON for CLIENT Lookup_ID " +
                dm.Id("LONDON", "CLIENT", "CLIENT_ID", "C002"));
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");

  // A key with an apostrophe finds its entry.
  Grant("LONDON", "O'B1", "PEOPLE", "USER_ID", "O'HARA", 2);
  EXPECT_TRUE(SyncLookupSecurity(p, "LONDON", "NEWYORK", Client("LONDON", "O'B1")));
  EXPECT_EQ(Trustees("NEWYORK", "O'B1"), (std::vector<std::string>{"O'HARA|2"}));
  EXPECT_TRUE(Logged("1 Lookup_Security item(s) added"));
}

TEST_F(SyncLookupSecurityTest, AnEntryIsNeverOpenedWiderThanTheSourceAllows) {
  // The source restricts C001 to FINANCE alone, which NEWYORK lacks and nothing queued brings.
  // Without a trustee C001 would be open to everyone there: it keeps what it has, and the call
  // fails naming the entry, the target and the trustee it lacks.
  Grant("LONDON", "C001", "GROUPS", "GROUP_ID", "FINANCE", 1);
  Grant("NEWYORK", "C001", "PEOPLE", "USER_ID", "ADMIN", 9);
  const int c001 = Client("LONDON", "C001");
  const std::string c001_ny = dm.Id("NEWYORK", "CLIENT", "CLIENT_ID", "C001");
  const std::string row = "LOOKUP_SECURITY row " + std::to_string(c001);
  const auto before = AllTrustees("NEWYORK");
  EXPECT_FALSE(SyncLookupSecurity(p, "LONDON", "NEWYORK", c001));
  EXPECT_TRUE(
      LoggedInOrder({"Error: Library NEWYORK has none of the trustees of CLIENT target "
                     "item " +
                         c001_ny + " (" + row +
                         "): it lacks the GROUPS row with GROUP_ID = 'FINANCE' - the "
                         "item keeps its trustees there, since without one it would be "
                         "open to everyone",
                     LogSeparator}));
  EXPECT_FALSE(p.rowcopy.MissingReference);
  EXPECT_EQ(AllTrustees("NEWYORK"), before);
  EXPECT_TRUE(StatementsOn("NEWYORK", "DELETE").empty());

  // Queued for NEWYORK, FINANCE will arrive: the entry waits for it, as it was.
  QueueFor("NEWYORK", "GROUPS", "GROUP_ID", "FINANCE");
  EXPECT_FALSE(SyncLookupSecurity(p, "LONDON", "NEWYORK", c001));
  EXPECT_TRUE(LoggedInOrder({"Warning: " + row +
                                 " refers to the GROUPS row with GROUP_ID = 'FINANCE', which "
                                 "library NEWYORK does not have yet and which is queued for it - "
                                 "the row waits until it has arrived",
                             LogSeparator}));
  EXPECT_TRUE(p.rowcopy.MissingReference);
  EXPECT_EQ(AllTrustees("NEWYORK"), before);
  Exec("LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING");
  p.rowcopy.MissingReference = false;

  // With JSMITH beside it, C001 is restricted to JSMITH there: less than the source grants,
  // never more; ADMIN, whom the source no longer has, goes.
  Grant("LONDON", "C001", "PEOPLE", "USER_ID", "JSMITH", 2);
  EXPECT_TRUE(SyncLookupSecurity(p, "LONDON", "NEWYORK", c001));
  EXPECT_EQ(Trustees("NEWYORK", "C001"), std::vector<std::string>{"JSMITH|2"});
  EXPECT_EQ(LeftOut(), row +
                           " was copied to library NEWYORK without the GROUPS row with GROUP_ID = "
                           "'FINANCE', which it lacks");
  EXPECT_TRUE(Logged("1 Lookup_Security item(s) added"));

  // Once the group has arrived, the entry has both.
  Exec("NEWYORK",
       "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME) VALUES (26003, 'FINANCE', "
       "'Finance')");
  EXPECT_TRUE(SyncLookupSecurity(p, "LONDON", "NEWYORK", c001));
  EXPECT_EQ(Trustees("NEWYORK", "C001"), (std::vector<std::string>{"FINANCE|1", "JSMITH|2"}));
  EXPECT_TRUE(p.rowcopy.LackedReferences.empty());
}

TEST_F(SyncLookupSecurityTest, AnEntryThatCannotBeMatchedLeavesTheTargetAsItWas) {
  Grant("LONDON", "C002", "PEOPLE", "USER_ID", "JSMITH", 1);
  Grant("LONDON", "C003", "PEOPLE", "USER_ID", "JSMITH", 1);
  Grant("NEWYORK", "C002", "PEOPLE", "USER_ID", "ADMIN", 9);
  const int c002 = Client("LONDON", "C002");
  struct Case {
    const char* name;
    int lookup_id;
    std::function<void()> arrange;
    std::vector<std::string> logged;
    bool result;
  };
  const std::vector<Case> cases = {
      {"no entry in the target",
       Client("LONDON", "C003"),
       [] {},
       {"Error: Unable to locate CLIENT target item " +
            dm.Id("LONDON", "CLIENT", "CLIENT_ID", "C003"),
        LogSeparator},
       false},
      {"no table in the target's dictionary",
       c002,
       [&] { Exec("NEWYORK", "DELETE FROM DOCSADM.DOCSTABLE WHERE TABLE_NAME = 'CLIENT'"); },
       {"Error: Unable to locate Dictionary information for table CLIENT", LogSeparator},
       false},
      {"target unreachable",
       c002,
       [&] { dm.faults().fail_activate = {"NEWYORK"}; },
       {"Error: Cannot connect to target library NEWYORK", LogSeparator},
       false},
      {"source unreachable",
       c002,
       [&] { dm.faults().fail_activate = {"LONDON"}; },
       {"Error: Unable to connect to library LONDON"},
       false},
  };
  const auto before = AllTrustees("NEWYORK");
  for (const auto& c : cases) {
    ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
    ForgetStatements();
    c.arrange();
    EXPECT_EQ(SyncLookupSecurity(p, "LONDON", "NEWYORK", c.lookup_id), c.result) << c.name;
    ClearFaults();
    EXPECT_TRUE(LoggedInOrder(c.logged)) << c.name;
    EXPECT_TRUE(StatementsOn("NEWYORK", "DELETE").empty()) << c.name;
    EXPECT_EQ(AllTrustees("NEWYORK"), before) << c.name;
    EXPECT_EQ(CurrentLibraryName(p), "SYDNEY") << c.name;
  }
  EXPECT_EQ(ErrorReports("SyncLookupSecurity"), 0);

  ForgetStatements();
  EXPECT_FALSE(SyncLookupSecurity(p, "LONDON", "NEWYORK", 0));
  EXPECT_TRUE(statements.empty());
}

// The change that took an entry's last trustee in the source reaches the targets: their
// restriction goes too. A trustee row whose table the source's dictionary lacks is no trustee.
TEST_F(SyncLookupSecurityTest, AnEntryWithoutTrusteesInTheSourceHasNoneInTheTarget) {
  Grant("NEWYORK", "C002", "PEOPLE", "USER_ID", "ADMIN", 9);
  Grant("NEWYORK", "C002", "GROUPS", "GROUP_ID", "LITIGATION", 3);
  Grant("NEWYORK", "C001", "PEOPLE", "USER_ID", "ADMIN", 9);
  Exec("LONDON",
       "INSERT INTO DOCSADM.LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, ACCESS_VAL) VALUES "
       "(" +
           dm.Id("LONDON", "CLIENT", "CLIENT_ID", "C002") + ", " +
           dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH") + ", 999999, 1)");
  const auto c001 = Trustees("NEWYORK", "C001");
  ASSERT_EQ(Trustees("NEWYORK", "C002").size(), 2u);

  EXPECT_TRUE(SyncLookupSecurity(p, "LONDON", "NEWYORK", Client("LONDON", "C002")));
  EXPECT_TRUE(Trustees("NEWYORK", "C002").empty());
  EXPECT_EQ(Trustees("NEWYORK", "C001"), c001);
  EXPECT_TRUE(LoggedInOrder({"No items found for this Lookup entry", LogSeparator}));
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");

  // An entry without trustees on either side, and one the source no longer has: nothing
  // changes.
  Exec("LONDON", "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID) VALUES (6003, 'C9')");
  Exec("NEWYORK", "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID) VALUES (26003, 'C9')");
  const auto before = AllTrustees("NEWYORK");
  for (int lookup_id : {6003, 987654}) {
    EXPECT_TRUE(SyncLookupSecurity(p, "LONDON", "NEWYORK", lookup_id)) << lookup_id;
    EXPECT_EQ(AllTrustees("NEWYORK"), before) << lookup_id;
  }
  EXPECT_EQ(ErrorReports("SyncLookupSecurity"), 0);
}

}  // namespace
}  // namespace kest::testing
