// The main road with awkward data: values that look like SQL, like the statement templates'
// marks or like the owner placeholder, quotes, non-ASCII letters and values at their column's
// full length are copied exactly; a table missing in a target costs nothing in the source.

#include <gtest/gtest.h>

#include "base/text.h"
#include "fusion/sqlite/dialect/sql_tokenizer.h"
#include "road/road_fixture.h"

namespace kest {
namespace {

using fusion::sqlite::QuoteString;
using testing::ChangedRow;
using testing::EmbeddedProgram;
using testing::kUnattendedRun;
using testing::LineWith;

// A new client and a new document type carrying the value in their key and their name, and a
// person carrying it in the name; the key columns hold at most 32, 10 and 20 characters. (Blanks
// at either end of a value are trimmed on the way, by design.)
struct Awkward {
  const char* what;
  std::string client_id;
  std::string client_name;
  std::string type_id;
  std::string description;
  std::string full_name;
};

TEST(BadInput, AwkwardValuesAreCopiedExactly) {
  const std::vector<Awkward> cases = {
      {"apostrophes", "O'HARA", "O'Hara's 'Best' Ltd", "D'ARC", "'", "Seán O'Brien"},
      {"double quotes", "Q\"1\"", "The \"Quoted\" Company", "\"Q\"", "\"\"", "Jo \"JJ\" Jones"},
      {"hashes", "C#5", "Room #5 # Suite ##", "#", "#SYSTEM_ID#", "#CLIENT_NAME#"},
      {"a look-up mark", "#REF:1#", "#REF:SELECT SYSTEM_ID FROM [OWNER].CLIENT#",
       "#REF:", "x #REF:SELECT 1#) #, '#", "#REF:#"},
      {"the owner placeholder", "[OWNER]", "[OWNER].CLIENT [owner]", "[OWNER].X", "{OWNER}",
       "[Owner] of DOCSADM.PEOPLE"},
      {"SQL words", "A <> B", "SYSDATE GETUTCDATE() TRY_CAST( <> '' x", "SYSDATE", "a <> b",
       "Robert'); DROP TABLE PEOPLE;--"},
      {"non-ASCII letters", "ÆØÅ-ŽŠČ", "Zoë Ångström – 東京 Ünïcödé", "ÉTÉ", "Ærøskøbing №1",
       "Анна Дмитриевна"},
      {"full length", std::string(31, 'K') + "'", std::string(63, 'N') + "#",
       std::string(9, 'T') + "'", std::string(62, 'D') + "''", std::string(39, 'F') + "#"},
  };
  EmbeddedProgram r;
  testing::Road road(r.inst);
  int key = 9000;
  std::vector<ChangedRow> changes;
  for (const auto& c : cases) {
    const std::string client = std::to_string(++key), type = std::to_string(++key),
                      person = std::to_string(++key);
    ASSERT_EQ(r.inst.Exec("LONDON",
                          "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID, "
                          "CLIENT_NAME, DISABLED) VALUES (" +
                              client + ", " + QuoteString(c.client_id) + ", " +
                              QuoteString(c.client_name) + ", 'N')"),
              1)
        << c.what << " " << r.inst.last_error();
    ASSERT_EQ(r.inst.Exec("LONDON",
                          "INSERT INTO DOCSADM.DOCUMENTTYPES (SYSTEM_ID, TYPE_ID, "
                          "DESCRIPTION, RETENTION_DAYS) VALUES (" +
                              type + ", " + QuoteString(c.type_id) + ", " +
                              QuoteString(c.description) + ", 30)"),
              1)
        << c.what << " " << r.inst.last_error();
    ASSERT_EQ(r.inst.Exec("LONDON",
                          "INSERT INTO DOCSADM.PEOPLE (SYSTEM_ID, USER_ID, FULL_NAME, "
                          "PRIMARY_GROUP) VALUES (" +
                              person + ", 'AWKWARD" + std::to_string(key) + "', " +
                              QuoteString(c.full_name) +
                              ", (SELECT SYSTEM_ID FROM DOCSADM.GROUPS WHERE GROUP_ID = "
                              "'DOCS_USERS'))"),
              1)
        << c.what << " " << r.inst.last_error();
    // The library holds the values as written.
    ASSERT_EQ(r.inst.Value("LONDON",
                           "SELECT CLIENT_NAME FROM DOCSADM.CLIENT WHERE SYSTEM_ID = " + client),
              c.client_name)
        << c.what;
    // LONDON's queue triggers queue the new rows.
    for (const auto& [table, sid] :
         {std::pair{"CLIENT", client}, {"DOCUMENTTYPES", type}, {"PEOPLE", person}}) {
      changes.push_back({table, sid});
    }
  }

  r.Start(kUnattendedRun);

  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    EXPECT_EQ(road.Arrived(changes, target), "") << target;
  }
  EXPECT_TRUE(road.QueueLeft().empty());
  // Renamed, each client is found in the targets under its awkward old key and changed in
  // place, not added a second time.
  const std::string count_clients = "SELECT COUNT(*) FROM DOCSADM.CLIENT";
  const std::string clients[] = {r.inst.Value("NEWYORK", count_clients),
                                 r.inst.Value("SYDNEY", count_clients)};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string& old_key = cases[i].client_id;
    const std::string renamed = ("R" + old_key).substr(0, 32);
    const std::string sid = std::to_string(9001 + 3 * i);
    ASSERT_EQ(r.inst.Exec("LONDON", "UPDATE DOCSADM.CLIENT SET CLIENT_ID = " +
                                        QuoteString(renamed) + " WHERE SYSTEM_ID = " + sid),
              1)
        << cases[i].what;
    // The trigger queues the renamed client with its old key, for every remote library (LONDON
    // itself among them, whose row the run drops).
    ASSERT_EQ(r.inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE SID = " +
                                         sid + " AND OLD_CANDIDATE_KEY = " + QuoteString(old_key)),
              "3")
        << cases[i].what;
  }
  EmbeddedProgram again(r.inst, "WORKSTATION1");
  again.Start(kUnattendedRun);
  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    EXPECT_EQ(road.Arrived(changes, target), "") << target;
  }
  EXPECT_EQ(r.inst.Value("NEWYORK", count_clients), clients[0]);
  EXPECT_EQ(r.inst.Value("SYDNEY", count_clients), clients[1]);
  EXPECT_TRUE(road.QueueLeft().empty());
  EXPECT_FALSE(Contains(r.Log() + again.Log(), "Error:")) << r.Log() << again.Log();
}

TEST(BadInput, ATableMissingInATargetIsReportedAndLosesNothing) {
  testing::RoadProgram r;
  const auto changes = r.road.Queued();
  ASSERT_EQ(r.inst.Exec("SYDNEY", "DROP TABLE DOCSADM.DOCUMENTTYPES"), 0) << r.inst.last_error();
  const auto london_before =
      r.inst.Rows("LONDON", "SELECT * FROM DOCSADM.DOCUMENTTYPES ORDER BY 1");

  r.Start(kUnattendedRun);

  EXPECT_EQ(r.road.Arrived(changes, "NEWYORK"), "");
  std::vector<ChangedRow> reachable;
  std::vector<std::vector<std::string>> waiting;
  for (const auto& c : changes) {
    if (c.table != "DOCUMENTTYPES") {
      reachable.push_back(c);
    } else {
      waiting.push_back({"SYDNEY", "DOCSADM.DOCUMENTTYPES", c.sid, "0", "", "0"});
    }
  }
  EXPECT_EQ(r.road.Arrived(reachable, "SYDNEY"), "");
  // The document types wait, untried, for the table to come; LONDON keeps them as they were.
  EXPECT_EQ(r.road.QueueLeft(), waiting);
  EXPECT_EQ(r.inst.Rows("LONDON", "SELECT * FROM DOCSADM.DOCUMENTTYPES ORDER BY 1"), london_before);
  EXPECT_NE(LineWith(r.Log(), "DOCUMENTTYPES table does not exist in library SYDNEY"), "")
      << r.Log();
  // Work left undone: the run says which.
  EXPECT_EQ(*r.ui.ended_with, 2);
  EXPECT_TRUE(Contains(LineWith(r.Log(), "ends with status 2: "),
                       "table DOCUMENTTYPES does not exist in library SYDNEY: 2 row(s) of "
                       "DOCUMENTTYPES wait"))
      << r.Log();
}

}  // namespace
}  // namespace kest
