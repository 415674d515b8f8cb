// Changes an administrator makes in the source library the way the DM and a query window make
// them (stamped with LAST_UPDATE, by UPDATE or DELETE, after common tables, before a seeding),
// captured by LONDON's triggers and brought into both targets by one unattended run.

#include <gtest/gtest.h>

#include "base/text.h"
#include "road/road_fixture.h"

namespace kest {
namespace {

using testing::EmbeddedProgram;
using testing::kUnattendedRun;

TEST(CaptureRoad, ChangesMadeAsAnAdministratorMakesThemReachBothTargets) {
  EmbeddedProgram r;
  r.settings.SaveSetting(kProductName, "General", "LogMethod", "1");
  auto id = [&](const std::string& library, const std::string& table, const std::string& column,
                const std::string& value) { return r.inst.Id(library, table, column, value); };
  const std::string litigation_ny = id("NEWYORK", "GROUPS", "GROUP_ID", "LITIGATION");
  for (const std::string& sql : std::vector<std::string>{
           // The DM stamps LAST_UPDATE on every edit of a person who has logged in before.
           "UPDATE DOCSADM.PEOPLE SET FULL_NAME = 'DM Administrator (London)', LAST_UPDATE = "
           "GETUTCDATE() WHERE USER_ID = 'ADMIN'",
           "DELETE FROM DOCSADM.LAUNCH_METHODS WHERE DESCRIPTION = 'Word Launch'",
           // The application changed too: its copy comes first and leaves the deletion to do.
           "UPDATE DOCSADM.APPS SET DESCRIPTION = 'Word' WHERE APPLICATION = 'MS WORD'",
           // A person moved to another group, an extension to another application.
           "UPDATE DOCSADM.PEOPLEGROUPS SET GROUPS_SYSTEM_ID = " +
               id("LONDON", "GROUPS", "GROUP_ID", "DOCS_SUPERVISORS") +
               " WHERE PEOPLE_SYSTEM_ID = " + id("LONDON", "PEOPLE", "USER_ID", "JSMITH") +
               " AND GROUPS_SYSTEM_ID = " + id("LONDON", "GROUPS", "GROUP_ID", "DOCS_USERS"),
           "UPDATE DOCSADM.APP_FILE_EXTNS SET APPS_LINK = " +
               id("LONDON", "APPS", "APPLICATION", "ACROBAT") + " WHERE EXTENSION = 'DOCX'",
           "WITH X AS (SELECT SYSTEM_ID FROM DOCSADM.GROUPS WHERE GROUP_ID = 'LITIGATION') UPDATE "
           "DOCSADM.GROUPS SET GROUP_ID = 'LIT''S' WHERE SYSTEM_ID IN (SELECT SYSTEM_ID FROM X)"}) {
    ASSERT_GE(r.inst.Exec("LONDON", sql), 1) << sql << "\n" << r.inst.last_error();
  }
  // Then another computer seeds GROUPS from the table list.
  {
    EmbeddedProgram admin(r.inst, "ADMINPC");
    admin.Start({});
    admin.program->KestSync.PopupTableName = "GROUPS";
    admin.program->KestSync.MNTableInitialize_Click();
    ASSERT_FALSE(admin.ui.boxes.empty());
    EXPECT_TRUE(
        EndsWith(admin.ui.boxes.back().prompt, " row(s) added to NEEDS_UPDATING for table GROUPS"));
  }

  r.Start(kUnattendedRun);
  ASSERT_TRUE(r.ui.ended_with.has_value());
  // Everything arrives but MS WORD's pair with MS EXCEL, which neither target has: left out with
  // its message, as the pairs' rules have it, which fails nothing.
  EXPECT_EQ(*r.ui.ended_with, 0) << r.Log();
  EXPECT_EQ(testing::EndReasonIn(r.Log()), "");
  EXPECT_NE(testing::LineWith(r.Log(), "one or both of the applications are not found"), "");
  EXPECT_EQ(r.inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "0");
  auto value = [&](const std::string& library, const std::string& sql) {
    return r.inst.Value(library, sql);
  };
  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(value(target, "SELECT FULL_NAME FROM DOCSADM.PEOPLE WHERE USER_ID = 'ADMIN'"),
              "DM Administrator (London)");
    EXPECT_EQ(value(target,
                    "SELECT COUNT(*) FROM DOCSADM.LAUNCH_METHODS WHERE DESCRIPTION = "
                    "'Word Launch'"),
              "0");
    EXPECT_EQ(value(target,
                    "SELECT G.GROUP_ID FROM DOCSADM.PEOPLEGROUPS PG, DOCSADM.PEOPLE P, "
                    "DOCSADM.GROUPS G WHERE P.SYSTEM_ID = PG.PEOPLE_SYSTEM_ID AND "
                    "G.SYSTEM_ID = PG.GROUPS_SYSTEM_ID AND P.USER_ID = 'JSMITH' ORDER BY 1"),
              "DOCS_SUPERVISORS");
    EXPECT_EQ(value(target,
                    "SELECT A.APPLICATION FROM DOCSADM.APP_FILE_EXTNS E, DOCSADM.APPS A "
                    "WHERE A.SYSTEM_ID = E.APPS_LINK AND E.EXTENSION = 'DOCX'"),
              "ACROBAT");
    EXPECT_EQ(value(target,
                    "SELECT COUNT(*) FROM DOCSADM.GROUPS WHERE GROUP_ID IN ('LITIGATION', "
                    "'LIT''S')"),
              "1");
  }
  // Renamed in place where it was known, seeding or not.
  EXPECT_EQ(id("NEWYORK", "GROUPS", "GROUP_ID", "LIT'S"), litigation_ny);
}

}  // namespace
}  // namespace kest
