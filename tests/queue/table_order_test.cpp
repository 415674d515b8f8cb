// The order in which a pass works the ticked tables of a target: each after the tables its rows
// refer to, by the source's data dictionary and the handlers' natural keys; the list's order
// wherever nothing says otherwise.

#include "queue/table_order.h"

#include <gtest/gtest.h>

#include "queue_fixture.h"

namespace kest::testing {
namespace {

class TableOrderTest : public QueueTest {
 protected:
  void SetUp() override { StartEmbedded(); }

  std::vector<std::string> Ordered(const std::vector<std::string>& tables) {
    std::vector<std::string> names;
    for (const std::size_t i : ProcessingOrder(p, tables)) names.push_back(tables[i]);
    return names;
  }
};

TEST_F(TableOrderTest, EachTableComesAfterTheTablesItRefersTo) {
  struct Case {
    const char* name;
    std::vector<std::string> list;   // as the table list shows it
    std::vector<std::string> order;  // as a pass works it
  };
  const std::vector<Case> cases = {
      {"the list's first four, and a validation table with its parent",
       {"PEOPLE", "GROUPS", "PEOPLEGROUPS", "NETWORK_ALIASES", "MATTER", "DEPARTMENT", "CLIENT"},
       {"GROUPS", "PEOPLE", "PEOPLEGROUPS", "NETWORK_ALIASES", "DEPARTMENT", "CLIENT", "MATTER"}},
      // People and groups come after the forms and applications their follow-ups name.
      {"forms and their users",
       {"PEOPLE", "GROUPS", "FORM_USER", "SEARCH_FORM", "USER_ENTRY_FORM", "APPS", "FORMS"},
       {"APPS", "FORMS", "GROUPS", "PEOPLE", "FORM_USER", "SEARCH_FORM", "USER_ENTRY_FORM"}},
      {"an application's tables",
       {"LAUNCH_METHODS", "APP_FILE_EXTNS", "APPS"},
       {"APPS", "LAUNCH_METHODS", "APP_FILE_EXTNS"}},
      // Lookup security and wall links name rows of any table: they come last, in list order.
      {"rows of any table",
       {"VOZARODE_ZODA", "LOOKUP_SECURITY", "CLIENT", "ZR_OFFICES", "PD_LOCATIONS"},
       {"CLIENT", "ZR_OFFICES", "PD_LOCATIONS", "VOZARODE_ZODA", "LOOKUP_SECURITY"}},
      {"nothing to reorder", {"DEPARTMENT", "CLIENT"}, {"DEPARTMENT", "CLIENT"}},
      {"no table", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Ordered(c.list), c.order) << c.name;
}

TEST_F(TableOrderTest, TablesThatReferToOneAnotherKeepTheListsOrder) {
  // DEPARTMENT and ZR_OFFICES refer to each other (ZR_OFFICES through its own dictionary);
  // CLIENT refers to DEPARTMENT and so comes after both.
  for (const char* sql :
       {"INSERT INTO DOCSADM.DOCSCOLUMN (SYSTEM_ID, TBNAME, COLNAME, CMSKEY, FTBNAME) VALUES "
        "(9001, 'DEPARTMENT', 'OFFICE', 'F', 'ZR_OFFICES')",
        "INSERT INTO DOCSADM.ZR_DOCSCOLUMN (SYSTEM_ID, TBNAME, COLNAME, CMSKEY, FTBNAME) VALUES "
        "(9002, 'ZR_OFFICES', 'HEAD', 'F', 'DEPARTMENT')",
        "INSERT INTO DOCSADM.DOCSCOLUMN (SYSTEM_ID, TBNAME, COLNAME, CMSKEY, FTBNAME) VALUES "
        "(9003, 'CLIENT', 'DEPT', 'F', 'DEPARTMENT')"}) {
    ASSERT_GE(dm_home->Exec("LONDON", sql), 0) << dm_home->last_error();
  }
  EXPECT_EQ(Ordered({"CLIENT", "ZR_OFFICES", "DEPARTMENT", "MATTER"}),
            (std::vector<std::string>{"ZR_OFFICES", "DEPARTMENT", "CLIENT", "MATTER"}));
  EXPECT_EQ(Ordered({"DEPARTMENT", "CLIENT", "ZR_OFFICES"}),
            (std::vector<std::string>{"DEPARTMENT", "ZR_OFFICES", "CLIENT"}));
}

}  // namespace
}  // namespace kest::testing
