// The scripted DM installation stands in for the DM client in most tests, so it must keep the
// client's promises: objects made by their identifiers, answers from the script, and every call
// able to fail.

#include "support/scripted_fusion.h"

#include <gtest/gtest.h>

#include <functional>

namespace kest::testing {
namespace {

struct Objects {
  std::shared_ptr<fusion::FusionApplication> app;
  std::shared_ptr<fusion::PCDSQL> sql;
  std::shared_ptr<fusion::VMBrowser> browser;
  std::shared_ptr<fusion::BrowserHelper> helper;
};

// The braced list is evaluated from left to right, so the creations run in member order and share
// one error. Callers still test the pointers themselves.
Objects Create(ScriptedInstallation& dm) {
  fusion::CallError error;
  Objects o{dm.CreateApplication(fusion::kApplicationProgId, error),
            dm.CreateSql(fusion::kSqlProgId, error), dm.CreateBrowser(error),
            dm.CreateBrowserHelper(error)};
  EXPECT_FALSE(error.Failed());
  return o;
}

TEST(ScriptedInstallation, CreatesByIdentifierAndEachCreationCanFail) {
  ScriptedInstallation dm;
  fusion::CallError error;
  // The identifiers are swapped between the two creators, so a creator that took just any known
  // identifier would fail here too.
  EXPECT_EQ(dm.CreateApplication("PCDClient.PCDSQL", error), nullptr);
  EXPECT_TRUE(error.Failed());
  EXPECT_EQ(dm.CreateSql("DOCSObjects.Application", error), nullptr);
  EXPECT_EQ(dm.applications_created + dm.sql_objects_created, 0);

  const Objects all = Create(dm);
  EXPECT_TRUE(all.app && all.sql && all.browser && all.helper);

  // Failures are counted per kind of object, so using up the one for the application leaves the
  // other three in place.
  dm.create_failures = {{"application", 1}, {"sql", 1}, {"browser", 1}, {"helper", 1}};
  // Clears the failure left by the swapped identifiers, so that the number checked next can come
  // only from the scripted one.
  error = {};
  EXPECT_EQ(dm.CreateApplication(fusion::kApplicationProgId, error), nullptr);
  EXPECT_EQ(error.number, 429);
  EXPECT_EQ(dm.CreateSql(fusion::kSqlProgId, error), nullptr);
  EXPECT_EQ(dm.CreateBrowser(error), nullptr);
  EXPECT_EQ(dm.CreateBrowserHelper(error), nullptr);
  const Objects again = Create(dm);  // each failure was scripted once
  EXPECT_TRUE(again.app && again.sql && again.browser && again.helper);
}

TEST(ScriptedInstallation, LibrariesAnswerAsScripted) {
  ScriptedInstallation dm;
  auto& london = dm.AddLibrary("LONDON", 2, "JSMITH", "ADMINS");
  london.properties = {{"SERVER", "db1"}, {"Owner", "DOCSADM"}};
  // The reference london is not used after this second AddLibrary, so the test does not rely on it
  // staying valid while libraries are added.
  dm.AddLibrary("NewYork", 6);
  dm.primary_library = "NewYork";
  const Objects o = Create(dm);

  auto libs = o.app->GetLibraries();
  ASSERT_EQ(libs->Count(), 2);
  // Positions count from 1: with two libraries, 0 and 3 lie just outside either end and give null.
  EXPECT_EQ(libs->Item(0), nullptr);
  EXPECT_EQ(libs->Item(3), nullptr);
  auto lib = libs->Item(1);
  EXPECT_EQ(lib->Name(), "LONDON");
  EXPECT_EQ(lib->UserName(), "");  // not yet activated
  ASSERT_TRUE(lib->Activate());
  EXPECT_EQ(lib->UserName(), "JSMITH");
  EXPECT_EQ(lib->PrimaryGroup(), "ADMINS");
  auto props = lib->Properties();
  EXPECT_EQ(props->Count(), 2);
  // Properties keep the order of the script, so Owner is second. Lookup by name ignores case:
  // "owner" finds "Owner".
  EXPECT_EQ(props->Item(2)->Name(), "Owner");
  EXPECT_EQ(props->Item("owner")->Value(), "DOCSADM");
  EXPECT_EQ(props->Item("MISSING"), nullptr);
  // Current and primary library are separate answers: LONDON, just activated, is current while
  // primary_library names NewYork.
  EXPECT_EQ(o.app->CurrentLibrary()->Name(), "LONDON");
  EXPECT_EQ(o.app->PrimaryLibrary()->Name(), "NewYork");
  EXPECT_EQ(o.app->DST(), "TOKEN");
  EXPECT_EQ(o.app->ChooseLibrary(), nullptr);  // cancelled unless an answer is scripted
  dm.choose_answer = "NewYork";
  EXPECT_EQ(o.app->ChooseLibrary()->Name(), "NewYork");

  // The library is matched without regard to case, so NEWYORK gives the 6 scripted for NewYork.
  o.sql->SetLibrary("NEWYORK");
  EXPECT_EQ(o.sql->EngineCode(), 6);
  o.sql->SetLibrary("");
  EXPECT_EQ(o.sql->EngineCode(), 0);
}

TEST(ScriptedInstallation, SqlObjectRecordsStatementsAndAnswersFromTheScript) {
  ScriptedInstallation dm;
  dm.AddLibrary("LONDON");
  // The SQL object exists before any creation call, so it can be given its script directly.
  auto& sql = *dm.sql;
  sql.SetLibrary("LONDON");
  // The queued rows name no text to match and answer the first statement run. The On rules answer
  // by text found in the statement, and the final 1 limits the BROKEN rule to one answer.
  sql.Queue(SqlAnswer::Rows({"USER_ID", "FULL_NAME"}, {{"JS", "John"}, {"MB", ""}}));
  sql.On("DELETE", SqlAnswer::Affected(3));
  sql.On("BROKEN", SqlAnswer::Error(-5, "Invalid object name", 12), 1);
  sql.next_keys = {77};

  ASSERT_EQ(sql.Execute("SELECT USER_ID, FULL_NAME FROM PEOPLE"), 0);
  EXPECT_EQ(sql.RowCount(), 2);
  EXPECT_EQ(sql.ColumnCount(), 2);
  EXPECT_EQ(sql.RowsAffected(), 0);
  EXPECT_EQ(sql.ColumnName(2), "FULL_NAME");
  EXPECT_EQ(sql.ColumnValue(1), "JS");  // the first row is current at once
  // Nonzero means the move reached a row. With two rows the first call reaches MB; the second runs
  // off the end, gives 0 and leaves no current row, so values read as empty.
  EXPECT_NE(sql.NextRow(), 0);
  EXPECT_EQ(sql.ColumnValue(1), "MB");
  EXPECT_EQ(sql.NextRow(), 0);
  EXPECT_EQ(sql.ColumnValue(1), "");
  EXPECT_NE(sql.SetRow(1), 0);
  EXPECT_EQ(sql.ColumnValue(2), "John");
  sql.ReleaseResults();
  EXPECT_EQ(sql.RowCount(), 0);

  EXPECT_EQ(sql.Execute("DELETE FROM GROUPS"), 0);
  EXPECT_EQ(sql.RowsAffected(), 3);
  EXPECT_EQ(sql.Execute("SELECT * FROM BROKEN"), -5);
  // The scripted error splits into two codes: -5 is both the result of Execute and ErrorNumber, 12
  // is SqlErrorCode.
  EXPECT_EQ(sql.SqlErrorCode(), 12);
  EXPECT_EQ(sql.ErrorNumber(), -5);
  EXPECT_EQ(sql.ErrorDescription(), "Invalid object name");
  EXPECT_EQ(sql.Execute("SELECT * FROM BROKEN"), 0);  // that rule answered once
  EXPECT_EQ(sql.GetNextKey("SYSTEMKEY"), 77);
  // The scripted 77 is used up, so the key comes from the fallback, which begins at 1000.
  EXPECT_EQ(sql.GetNextKey("SYSTEMKEY"), 1000);

  // One SELECT, one DELETE and the BROKEN statement twice make 4: a failed statement is recorded
  // as well, a key request is not.
  ASSERT_EQ(sql.executed.size(), 4u);
  EXPECT_EQ(sql.executed[1].sql, "DELETE FROM GROUPS");
  EXPECT_EQ(sql.executed[1].library, "LONDON");
}

// Every call of every object can be made to fail once; it then gives its empty result, and
// LastError names it.
TEST(ScriptedInstallation, EveryCallCanBeMadeToFail) {
  ScriptedInstallation dm;
  auto& lib_data = dm.AddLibrary("LONDON");
  lib_data.properties = {{"SERVER", "db1"}};
  dm.choose_answer = "LONDON";
  const Objects o = Create(dm);
  auto libs = o.app->GetLibraries();
  auto lib = libs->Item(1);
  ASSERT_TRUE(lib->Activate());
  auto props = lib->Properties();
  auto prop = props->Item(1);
  auto& sql = *dm.sql;  // the object handed out, with its script and record
  sql.SetLibrary("LONDON");
  // Gives the SELECT of the SqlErrorCode case the code 3, so a 0 there can come only from the
  // injected failure. The ErrorDescription case comes after it and so has a text that the failure
  // must hide.
  sql.On("SELECT", SqlAnswer::Error(-1, "scripted", 3));

  using Call = std::function<bool()>;  // true when the call gave its empty result
  // The object stands beside its call because LastError is asked of the very object that failed.
  // The pointers own nothing; the shared pointers above keep the objects alive.
  struct Case {
    const char* name;
    const fusion::FusionObject* object;
    Call call;
  } cases[] = {
      {"Application.Libraries", o.app.get(), [&] { return !o.app->GetLibraries(); }},
      {"Application.CurrentLibrary", o.app.get(), [&] { return !o.app->CurrentLibrary(); }},
      {"Application.PrimaryLibrary", o.app.get(), [&] { return !o.app->PrimaryLibrary(); }},
      {"Application.DST", o.app.get(), [&] { return o.app->DST().empty(); }},
      {"Application.ChooseLibrary", o.app.get(), [&] { return !o.app->ChooseLibrary(); }},
      {"Application.ParentWindow", o.app.get(),
       [&] {
         // A setter returns nothing, so the case looks at the state behind it: the 42 must not
         // have arrived.
         o.app->SetParentWindow(42);
         return dm.application->parent_window != 42;
       }},
      {"Libraries.Count", libs.get(), [&] { return libs->Count() == 0; }},
      {"Libraries.Item", libs.get(), [&] { return !libs->Item(1); }},
      {"Library.Name", lib.get(), [&] { return lib->Name().empty(); }},
      {"Library.UserName", lib.get(), [&] { return lib->UserName().empty(); }},
      {"Library.PrimaryGroup", lib.get(), [&] { return lib->PrimaryGroup().empty(); }},
      {"Library.Activate", lib.get(), [&] { return !lib->Activate(); }},
      {"Library.Properties", lib.get(), [&] { return !lib->Properties(); }},
      {"LibraryProperties.Count", props.get(), [&] { return props->Count() == 0; }},
      {"LibraryProperties.Item", props.get(), [&] { return !props->Item("SERVER"); }},
      {"LibraryProperty.Name", prop.get(), [&] { return prop->Name().empty(); }},
      {"LibraryProperty.Value", prop.get(), [&] { return prop->Value().empty(); }},
      {"PCDSQL.SetLibrary", &sql,
       [&] {
         sql.SetLibrary("ELSEWHERE");
         return sql.library == "LONDON";
       }},
      {"PCDSQL.Execute", &sql, [&] { return sql.Execute("UPDATE X SET Y = 1") != 0; }},
      {"PCDSQL.EngineCode", &sql, [&] { return sql.EngineCode() == 0; }},
      {"PCDSQL.GetNextKey", &sql, [&] { return sql.GetNextKey("SYSTEMKEY") == 0; }},
      {"PCDSQL.SqlErrorCode", &sql,
       [&] {
         sql.Execute("SELECT 1");
         return sql.SqlErrorCode() == 0;
       }},
      {"PCDSQL.ErrorDescription", &sql, [&] { return sql.ErrorDescription().empty(); }},
      {"VMBrowser.Start", o.browser.get(),
       [&] {
         // The counter is still 0 because nothing in this test started a browser before.
         o.browser->Start(o.helper.get(), nullptr);
         return dm.browsers_started == 0;
       }},
      {"BrowserHelper.Shutdown", o.helper.get(),
       [&] {
         o.helper->Shutdown();
         return dm.helpers_shut_down == 0;
       }},
  };
  for (const auto& c : cases) {
    // One failure is armed under the call's own name. A call that came back empty for some other
    // reason would leave the count at 1 and fail the last check of the loop.
    dm.call_failures[c.name] = 1;
    EXPECT_TRUE(c.call()) << c.name;
    EXPECT_EQ(c.object->LastError().source, c.name);
    EXPECT_EQ(dm.call_failures[c.name], 0) << c.name << " was not asked";
  }
  // Once used up, the calls go through again.
  EXPECT_NE(o.app->GetLibraries(), nullptr);
  EXPECT_EQ(lib->Name(), "LONDON");
  // No keys are scripted here, so 1000 is the first fallback key: the failed request earlier used
  // none up.
  EXPECT_EQ(sql.GetNextKey("SYSTEMKEY"), 1000);
}

}  // namespace
}  // namespace kest::testing
