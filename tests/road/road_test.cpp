// The main road end to end: changes made in LONDON and queued as its triggers queue them, one
// unattended run of the whole program, and the targets, the queue and the log afterwards.

#include <gtest/gtest.h>

#include "base/text.h"
#include "road/road_fixture.h"

namespace kest {
namespace {

using testing::ChangedRow;
using testing::kUnattendedRun;
using testing::RoadProgram;

TEST(Road, AnUnattendedRunDeliversEveryQueuedChangeToEachTarget) {
  RoadProgram r;
  const auto changes = r.road.Queued();
  ASSERT_EQ(changes.size(), 6u);
  // As the triggers wrote them: one waiting row per remote library, LONDON itself included.
  EXPECT_EQ(r.inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE STATUS = 0 "
                                   "AND LOCKED_BY = '' AND RETRY_COUNT = 0 AND TABLE_NAME LIKE "
                                   "'DOCSADM.%'"),
            "18");
  const std::string litigation_ny =
      r.inst.Value("NEWYORK", "SELECT SYSTEM_ID FROM DOCSADM.GROUPS WHERE GROUP_ID = 'LITIGATION'");
  const std::string memo_sydney =
      r.inst.Value("SYDNEY", "SELECT SYSTEM_ID FROM DOCSADM.DOCUMENTTYPES WHERE TYPE_ID = 'MEMO'");
  const long long last_key[] = {r.road.LastKey("NEWYORK"), r.road.LastKey("SYDNEY")};

  r.Start(kUnattendedRun);

  ASSERT_TRUE(r.ui.ended_with.has_value());
  EXPECT_EQ(*r.ui.ended_with, 0);
  EXPECT_TRUE(r.ui.boxes.empty());
  EXPECT_TRUE(r.road.QueueLeft().empty());
  int t = 0;
  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    EXPECT_EQ(r.road.Arrived(changes, target), "") << target;
    // Added rows carry keys the target handed out; changed rows keep theirs.
    for (const auto& [table, key, where] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"PEOPLE", "SYSTEM_ID", "USER_ID = 'ANGUYEN'"},
             {"DOCUMENTTYPES", "SYSTEM_ID", "TYPE_ID = 'BRIEF'"},
             {"CLIENT", "SYSTEM_ID", "CLIENT_ID = 'C004'"},
             {"MATTER", "SYSTEM_ID", "MATTER_NAME = 'Licence of the Nordic patents'"}}) {
      const std::string id =
          r.inst.Value(target, "SELECT " + key + " FROM DOCSADM." + table + " WHERE " + where);
      EXPECT_GT(std::stoll(id), last_key[t]) << target << " " << table;
    }
    ++t;
  }
  // Found by its old key, the renamed group is changed in place where it was known...
  EXPECT_EQ(r.inst.Value("NEWYORK", "SELECT SYSTEM_ID FROM DOCSADM.GROUPS WHERE GROUP_ID = "
                                    "'DISPUTES'"),
            litigation_ny);
  EXPECT_EQ(r.inst.Value("NEWYORK", "SELECT COUNT(*) FROM DOCSADM.GROUPS WHERE GROUP_ID = "
                                    "'LITIGATION'"),
            "0");
  // ... and the changed document type too.
  EXPECT_EQ(r.inst.Value("SYDNEY", "SELECT SYSTEM_ID FROM DOCSADM.DOCUMENTTYPES WHERE TYPE_ID = "
                                   "'MEMO'"),
            memo_sydney);
  // The new matter names the target's own copy of its new client.
  EXPECT_EQ(r.inst.Value("SYDNEY", "SELECT C.CLIENT_NAME FROM DOCSADM.MATTER M, DOCSADM.CLIENT C "
                                   "WHERE C.SYSTEM_ID = M.CLIENT_ID AND M.MATTER_NAME = 'Licence of "
                                   "the Nordic patents'"),
            "Nordström & Ørsted AB");

  const std::string log = r.Log();
  std::size_t at = log.find(") initiating startup on ");
  EXPECT_NE(at, std::string::npos) << log;
  std::map<std::string, int> per_table;
  for (const auto& c : changes) ++per_table[c.table];
  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    for (const auto& [table, rows] : per_table) {
      const std::string done = "Table " + table + " processed from library LONDON to library " +
                               target + "\r\nResults: " + std::to_string(rows) +
                               " row(s) processed and 0 error(s).\r\n";
      EXPECT_TRUE(Contains(log, done)) << done;
    }
  }
  EXPECT_GT(log.find(") Ended on "), log.rfind("Results: ")) << log;
  EXPECT_FALSE(Contains(log, "Error:")) << log;
}

}  // namespace
}  // namespace kest
