// The organisational node of a source PARENT_ORG, found or created in the target by its path of
// names and the top node's network type.

#include "handlers/org_hierarchy.h"

#include "base/text.h"
#include "core/library_connection.h"
#include "handler_fixture.h"

namespace kest::testing {
namespace {

// Runs MapOrgHierarchy against the test libraries: a node given by its LONDON SYSTEM_ID is turned
// into the SYSTEM_ID of the NEWYORK node with the same path of names, and levels the target lacks
// are written on the way down. The constructor builds a three-level path in LONDON, Node adds
// further rows for single tests, Map makes the call and Tree reads back what NEWYORK then holds. A
// result of 0 covers both a node without a usable path and a failure; the failed flag tells the
// two apart.
class OrgHierarchyTest : public HandlerTest {
 protected:
  OrgHierarchyTest() {
    corp_london = dm.Id("LONDON", "ORGHIERARCHY", "NAME", "CORP");
    corp_newyork = dm.Id("NEWYORK", "ORGHIERARCHY", "NAME", "CORP");
    // LONDON: CORP (8) > "  EMEA  " (9) > LEGAL'S [DEPT] (7); levels of other types on purpose.
    Node("LONDON", "99001", "  EMEA  ", "9", corp_london);
    Node("LONDON", "99002", "LEGAL'S [DEPT]", "7", "99001");
  }

  // id, type and parent go into the SQL bare, so they have to be numbers as text; the name is
  // quoted and its apostrophes are doubled.
  void Node(const std::string& library, const std::string& id, const std::string& name,
            const std::string& type, const std::string& parent) {
    Exec(library,
         "INSERT INTO DOCSADM.ORGHIERARCHY (SYSTEM_ID, NAME, NETWORK_TYPE, PARENT) VALUES (" + id +
             ", '" + ReplaceAll(name, "'", "''") + "', " + type + ", " + parent + ")");
  }
  // "NAME|NETWORK_TYPE|parent's NAME" per node of NEWYORK, sorted.
  std::vector<std::string> Tree() {
    // The outer join keeps a top node, whose PARENT of 0 matches no row; COALESCE then shows the 0
    // itself, as in CORP|8|0.
    return Table("NEWYORK",
                 "SELECT O.NAME, O.NETWORK_TYPE, COALESCE(P.NAME, O.PARENT) FROM "
                 "DOCSADM.ORGHIERARCHY O LEFT OUTER JOIN DOCSADM.ORGHIERARCHY P ON P.SYSTEM_ID = "
                 "O.PARENT ORDER BY 1, 2, 3");
  }
  // Gives the target SYSTEM_ID, or 0 when nothing is mapped. failed may stay null where a test
  // does not look at it.
  std::int32_t Map(const std::string& org, bool* failed = nullptr,
                   const std::string& target = "NEWYORK", const std::string& source = "LONDON") {
    return MapOrgHierarchy(p, source, target, org, failed);
  }

  // SYSTEM_IDs of the CORP node, looked up by name because each library numbers its own rows.
  std::string corp_london, corp_newyork;
};

TEST_F(OrgHierarchyTest, ANodeWhosePathExistsIsFoundAndNothingIsWritten) {
  EXPECT_EQ(FormatWhole(Map(corp_london)), corp_newyork);
  EXPECT_TRUE(StatementsOn("NEWYORK", "INSERT").empty());
  EXPECT_TRUE(
      Logged("Found Target OrgHierarchy - Name: CORP Network_Type: 8 System_ID: " + corp_newyork));
}

TEST_F(OrgHierarchyTest, MissingLevelsAreAddedWithTheTopNodesTypeAndFoundAgainLater) {
  // Nodes of the same name that must not be taken: another type, another parent.
  Node("NEWYORK", "98001", "EMEA", "9", corp_newyork);
  Node("NEWYORK", "98002", "OTHER", "8", "0");
  // Right name and right type, but under OTHER: a look-up that ignored PARENT could pick it and
  // hang LEGAL'S [DEPT] below the wrong branch.
  Node("NEWYORK", "98003", "EMEA", "8", "98002");
  p.KestSync.LabelStatus.SetCaption("Before");
  // Starts as true, so the check below holds only if the call itself writes false.
  bool failed = true;
  const std::int32_t legal = Map("99002", &failed);
  EXPECT_FALSE(failed);
  ASSERT_GT(legal, 0);
  const auto inserts = StatementsOn("NEWYORK", "INSERT");
  ASSERT_EQ(inserts.size(), 2u);
  // LONDON has EMEA as type 9 with blanks around its name and LEGAL'S [DEPT] as type 7; both
  // arrive trimmed and with CORP's type 8.
  EXPECT_EQ(Tree(),
            (std::vector<std::string>{"CORP|8|0", "EMEA|8|CORP", "EMEA|8|OTHER", "EMEA|9|CORP",
                                      "LEGAL'S [DEPT]|8|EMEA", "OTHER|8|0"}));
  // Walks up from the returned node: its parent has to be the new EMEA, of type 8 directly under
  // CORP, and neither 98001 nor 98003.
  const std::string emea = Value(
      "NEWYORK", "SELECT PARENT FROM DOCSADM.ORGHIERARCHY WHERE SYSTEM_ID = " + FormatWhole(legal));
  EXPECT_EQ(Value("NEWYORK",
                  "SELECT NETWORK_TYPE || '/' || PARENT FROM DOCSADM.ORGHIERARCHY "
                  "WHERE SYSTEM_ID = " +
                      emea),
            "8/" + corp_newyork);
  EXPECT_TRUE(Logged("Setting Target OrgHierarchy to CORP<>EMEA<>LEGAL'S [DEPT]"));
  EXPECT_TRUE(
      Logged("Obtaining a System_ID for inserting a new NETWORK_ALIAS.ORGHIERARCHY row "
             "into library NEWYORK"));
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Before");

  ForgetStatements();
  // The second call must reach the nodes just written, so the look-up has to use the same trimmed
  // name and type 8 they were stored with.
  EXPECT_EQ(Map("99002"), legal);
  EXPECT_TRUE(StatementsOn("NEWYORK", "INSERT").empty());
}

TEST_F(OrgHierarchyTest, NodesThatCannotBeNamedAreNotMapped) {
  Node("LONDON", "99010", "ORPHAN", "8", "99011");  // its parent does not exist
  // The two nodes name each other as parent; a walk upwards that kept no track of the ids it had
  // passed would not end.
  Node("LONDON", "99012", "LOOP A", "8", "99013");
  Node("LONDON", "99013", "LOOP B", "8", "99012");
  Node("LONDON", "99014", "", "8", corp_london);
  // 99015 has a name itself. It is the nameless level above that spoils the path, hence the two
  // ids in its warning.
  Node("LONDON", "99015", "UNDER NOTHING", "8", "99014");
  struct Case {
    const char* org;
    const char* warning;  // nullptr: none
  };
  const std::vector<Case> cases = {
      {"0", nullptr},
      {"", nullptr},
      {"not a number", nullptr},
      {"4711", nullptr},  // no such node
      {"99010",
       "Warning: OrgHierarchy node 99011 does not exist in library LONDON - node 99010 "
       "cannot be mapped"},
      {"99012",
       "Warning: OrgHierarchy node 99012 is its own ancestor in library LONDON - the "
       "node cannot be mapped"},
      {"99015",
       "Warning: OrgHierarchy node 99014 has no name in library LONDON - node 99015 "
       "cannot be mapped"},
  };
  const auto tree = Tree();
  for (const auto& c : cases) {
    ForgetStatements();
    bool failed = true;
    EXPECT_EQ(Map(c.org, &failed), 0) << c.org;
    // A node without a usable path is no failure: the result is 0 and failed is set to false.
    EXPECT_FALSE(failed) << c.org;
    if (c.warning) {
      EXPECT_TRUE(Logged(c.warning)) << c.org;
    }
    // The source path is settled before the target is asked for anything, so NEWYORK sees no
    // SELECT here.
    EXPECT_TRUE(StatementsOn("NEWYORK", "SELECT").empty()) << c.org;
    // "0", the empty text and "not a number" come to 0 and run no statement in either library;
    // 4711 is a real number, so a look-up in LONDON is allowed.
    if (Val(c.org) == 0) {
      EXPECT_TRUE(statements.empty()) << c.org;
    }
  }
  EXPECT_EQ(Tree(), tree);
}

TEST_F(OrgHierarchyTest, FailuresMapNothingAndSayWhy) {
  struct Case {
    const char* when;
    std::string source, target;
    std::string failing;  // statements containing this fail
    // Counted over the new levels. It takes effect from 2 on, because the hook below arms the
    // fault at the insert of the level before.
    int zero_key_at;      // the GetNextKey that gives 0 (0: none)
    const char* logged;
    // Levels written before the failure stay: when the second gets no key, EMEA remains under
    // CORP.
    std::vector<std::string> tree_after;
  };
  const std::vector<std::string> untouched = {"CORP|8|0"};
  const std::vector<Case> cases = {
      {"source unreachable", "NOWHERE", "NEWYORK", "", 0,
       "Error: unable to connect to library NOWHERE", untouched},
      {"target unreachable", "LONDON", "NOWHERE", "", 0,
       "Error: unable to connect to library NOWHERE", untouched},
      {"a target look-up fails", "LONDON", "NEWYORK", "SELECT SYSTEM_ID FROM DOCSADM.ORGHIERARCHY",
       0, "Error: #1 was generated by MapOrgHierarchy", untouched},
      {"the second level gets no key",
       "LONDON",
       "NEWYORK",
       "",
       2,
       "(Note: This is a known OpenText issue described in SD017875)",
       {"CORP|8|0", "EMEA|8|CORP"}},
      {"a node cannot be written", "LONDON", "NEWYORK", "INSERT INTO DOCSADM.ORGHIERARCHY", 0,
       "Error: #1 was generated by MapOrgHierarchy", untouched},
  };
  for (const auto& c : cases) {
    // Takes away the EMEA that an earlier case may have left, so that the next one starts from
    // CORP alone.
    Exec("NEWYORK", "DELETE FROM DOCSADM.ORGHIERARCHY WHERE NAME <> 'CORP'");
    // Neither source nor target in these cases, so a connection that is not put back afterwards
    // shows.
    ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
    int keys = 0;
    on_statement = [&](const Statement& s) {
      // With zero_key_at 2 the first insert makes keys 1, which equals 2 - 1, and the next key
      // handed out is 0: EMEA is stored and LEGAL'S [DEPT] gets no key.
      if (c.zero_key_at && StartsWith(s.sql, "INSERT INTO DOCSADM.ORGHIERARCHY") &&
          ++keys == c.zero_key_at - 1) {
        dm.faults().zero_keys = 1;
      }
    };
    dm.faults().fail_matching = c.failing;
    dm.faults().fail_matching_library = "NEWYORK";
    // The log grows over the cases and some messages occur in two of them, so the rise is checked
    // instead of mere presence.
    const int logged_before = CountLogged(c.logged);
    bool failed = false;
    EXPECT_EQ(Map("99002", &failed, c.target, c.source), 0) << c.when;
    dm.faults().fail_matching.clear();
    // The hook holds references to c and keys, which end with this pass of the loop, so it must
    // not outlive them.
    on_statement = nullptr;
    EXPECT_TRUE(failed) << c.when;
    EXPECT_EQ(CountLogged(c.logged), logged_before + 1) << c.when;
    EXPECT_EQ(Tree(), c.tree_after) << c.when;
    EXPECT_EQ(CurrentLibraryName(p), "SYDNEY") << c.when;
  }
}

}  // namespace
}  // namespace kest::testing
