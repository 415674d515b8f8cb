// The DM settings viewer, the RightFax export settings dialog and the log-location button, on
// the embedded installation.

#include <gtest/gtest.h>

#include "core/log.h"
#include "embedded_windows.h"
#include "ui/main/kest_sync.h"

namespace kest::ui {
namespace {

using testing::EmbeddedWindows;

// --- DM settings viewer ----------------------------------------------------------------------

class DmSettings : public EmbeddedWindows {
 protected:
  // Binds to the program's own window object, so the tests inspect the same instance that the main
  // window's menu opens.
  DmSettings() : w(p.KestOptions) {}
  std::vector<std::string> Entries(const ComboBox& combo) {
    std::vector<std::string> entries;
    for (int i = 0; i < combo.Count(); ++i) entries.push_back(combo.Entry(i));
    return entries;
  }
  // The status bar panels count from 1 up to and including Count(), while the combo entries in
  // Entries count from 0. The returned vector is zero-based again, so Panels()[0] is the text of
  // At(1).
  std::vector<std::string> Panels() {
    std::vector<std::string> panels;
    for (int i = 1; i <= w.StatusBarInfo.Count(); ++i) panels.push_back(w.StatusBarInfo.At(i).text);
    return panels;
  }
  KestOptions& w;
};

// Connecting SYDNEY first makes the current library differ from the primary one, LONDON. Only then
// can the checks tell which parts of the window follow which library.
TEST_F(DmSettings, OpensOnTheCurrentLibraryAndItsFirstProperty) {
  ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
  p.KestSync.MNKestOptions_Click();
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.Caption(), "eDOCS Local Settings");
  EXPECT_EQ(w.LibraryAtOpen, "SYDNEY");
  EXPECT_EQ(Entries(w.ComboLibList), (std::vector<std::string>{"LONDON", "NEWYORK", "SYDNEY"}));
  EXPECT_EQ(w.ComboLibList.Text(), "SYDNEY");
  EXPECT_EQ(Entries(w.ComboPropertyItem),
            (std::vector<std::string>{"LIBRARY_NAME", "DATABASE_NAME", "OWNER", "ENGINE", "SERVER",
                                      "DOCSERVER"}));
  // Index 0 is LIBRARY_NAME, which is why the result label below shows the library's own name,
  // SYDNEY.
  EXPECT_EQ(w.ComboPropertyItem.ListIndex(), 0);
  EXPECT_EQ(w.LabelPropertyResult.Caption(), "SYDNEY");
  // The user's primary library, whichever library is current.
  EXPECT_EQ(Panels(), (std::vector<std::string>{"LONDON", "ADMIN", "DOCS_SUPERVISORS"}));
  EXPECT_EQ(w.StatusBarInfo.At(1).tool_tip, "Your primary library");
  EXPECT_FALSE(e.ui.busy);
}

// The fixture starts on LONDON, so that is the library the window must return to when it closes.
TEST_F(DmSettings, ChoosingALibraryMakesItCurrentUntilTheWindowCloses) {
  p.KestSync.MNKestOptions_Click();
  w.ComboPropertyItem.SetText("SERVER");
  EXPECT_EQ(w.LabelPropertyResult.Caption(), "sql-london-01");
  // Copied after the property was chosen, so the comparison below covers only what choosing the
  // same library again does.
  const auto statements = e.faults().statements;
  w.ComboLibList.SetText("LONDON");  // already current: nothing happens
  EXPECT_EQ(e.faults().statements, statements);

  // The chosen property outlives the change of library: SERVER is not picked again, yet the label
  // goes from sql-london-01 to sql-newyork-01.
  w.ComboLibList.SetText("NEWYORK");
  EXPECT_EQ(CurrentLibraryName(p), "NEWYORK");
  EXPECT_EQ(p.KestSync.LabelLibraryName.Caption(), "NEWYORK");
  EXPECT_EQ(w.LabelPropertyResult.Caption(), "sql-newyork-01");
  EXPECT_EQ(Panels()[0], "LONDON");

  // Closing reconnects the library noted in LibraryAtOpen and then clears that note, which is why
  // the repeated unload below leaves the connection alone.
  w.ButtonExit_Click();
  EXPECT_FALSE(w.Visible());
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  EXPECT_EQ(w.LibraryAtOpen, "");
  // A second closing connects nothing.
  std::int16_t cancel = 0;
  w.Form_Unload(cancel);
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
}

// Uses a bare TestRig instead of the EmbeddedWindows fixture, so no library is connected. The
// missing library costs one critical message, but the window still opens, with an empty library
// list.
TEST(DmSettingsWithoutALibrary, SaysSoAndOpensEmpty) {
  testing::TestRig rig;
  Program& p = *rig.program;
  p.core.MessageTitle = "KestSync Test";
  p.KestOptions.Show();
  // An ASSERT, because the next lines index boxes[0] and must not run when no message was shown.
  ASSERT_EQ(rig.ui.boxes.size(), 1u);
  EXPECT_EQ(rig.ui.boxes[0].prompt, "Library object not set - cannot continue");
  EXPECT_EQ(rig.ui.boxes[0].style, mb::kCritical);
  EXPECT_TRUE(p.KestOptions.Visible());
  EXPECT_EQ(p.KestOptions.ComboLibList.Count(), 0);
}

// --- RightFax export settings ----------------------------------------------------------------

class RightFax : public EmbeddedWindows {
 protected:
  RightFax() : w(p.KestRightFax) {}
  std::string Stored(const std::string& key) { return e.Setting("Rightfax", key); }
  void Store(const std::string& key, const std::string& value) {
    e.settings.SaveSetting(kProductName, "RightFax", key, value);
  }
  KestRightFax& w;
};

// With nothing stored the table defaults to MATTER, although DOCUMENTTYPES is entry 0 of the list.
TEST_F(RightFax, NothingStoredOpensUntickedWithMatterChosen) {
  p.KestSync.MNSetupRightFax_Click();
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.Caption(), "Configure RightFax Export");
  EXPECT_EQ(w.CheckEnableRightFax.Value(), 0);
  EXPECT_EQ(w.LabelExportDirectory.Caption(), "");
  ASSERT_EQ(w.ComboExportTable.Count(), 3);
  EXPECT_EQ(w.ComboExportTable.Entry(0), "DOCUMENTTYPES");
  EXPECT_EQ(w.ComboExportTable.Text(), "MATTER");
}

// A stored table name that is not in the list selects entry 0, DOCUMENTTYPES, and not the MATTER
// default used when nothing is stored.
TEST_F(RightFax, OpensOnTheStoredSettingsAndFallsBackToTheFirstTable) {
  Store("EnableRightFax", "1");
  Store("ExportDirectory", "/exports/codechg.csv");
  Store("ExportTable", "NO_SUCH_TABLE");
  w.Show();
  EXPECT_EQ(w.CheckEnableRightFax.Value(), 1);
  EXPECT_EQ(w.LabelExportDirectory.Caption(), "/exports/codechg.csv");
  EXPECT_EQ(w.LabelExportDirectory.ToolTipText(), "/exports/codechg.csv");
  EXPECT_EQ(w.ComboExportTable.Text(), "DOCUMENTTYPES");
}

TEST_F(RightFax, OkSavesWhereTheExportStepReadsIt) {
  w.Show();
  w.CheckEnableRightFax.SetValue(1);
  // Queues the path that the next save dialog returns, so it must be pushed before the click. With
  // nothing queued the dialog counts as cancelled.
  e.ui.save_paths.push_back("/exports/matters.csv");
  w.ButtonExportDirectory_Click();
  EXPECT_EQ(w.LabelExportDirectory.Caption(), "/exports/matters.csv");
  w.ComboExportTable.SetText("MATTER");
  w.ButtonOK_Click();
  EXPECT_FALSE(w.Visible());
  EXPECT_EQ(Stored("EnableRightFax"), "1");
  EXPECT_EQ(Stored("ExportDirectory"), "/exports/matters.csv");
  EXPECT_EQ(Stored("ExportTable"), "MATTER");
  EXPECT_GT(p.KestSync.FocusRequests(), 0);

  // Unticked, OK saves every value, empty ones included, and the export stops.
  w.Show();
  w.CheckEnableRightFax.SetValue(0);
  w.ButtonOK_Click();
  EXPECT_EQ(Stored("EnableRightFax"), "0");
  EXPECT_EQ(Stored("ExportDirectory"), "/exports/matters.csv");
  // Prompts gathers the messages of the whole test, so this covers both saves.
  EXPECT_TRUE(Prompts().empty());
}

// OK checks the directory before the table and reports one problem per click. With both missing,
// the first click names only the directory; once a path is chosen, the second names the table.
TEST_F(RightFax, TheExportNeedsAFileAndATable) {
  // The library current at opening has no profile lookups: the table list stays empty.
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  // Must come before Show, which fills the table list from the current library.
  e.inst.Exec("NEWYORK", "DELETE FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = 'PROFILE'");
  w.Show();
  EXPECT_EQ(w.ComboExportTable.Count(), 0);
  w.CheckEnableRightFax.SetValue(1);
  w.ButtonOK_Click();
  w.ButtonExportDirectory_Click();  // cancelled: nothing changes
  e.ui.save_paths.push_back("/exports/codechg.csv");
  w.ButtonExportDirectory_Click();
  w.ButtonOK_Click();
  EXPECT_EQ(Prompts(),
            (std::vector<std::string>{
                "Cannot save these settings - you have enabled RightFax exporting but you have "
                "not designated a valid directory to contain the export file",
                "Cannot save these settings - you have enabled RightFax exporting but you have "
                "not designated a table to export"}));
  EXPECT_TRUE(w.Visible());
  // A refused save writes nothing, not even the tick that was set.
  EXPECT_EQ(Stored("EnableRightFax"), "<none>");
}

// Each click on Cancel uses up one queued answer. No keeps the window open, and Yes closes it and
// drops the newly chosen path.
TEST_F(RightFax, CancelLeavesTheSettingsOnlyWhenTheOperatorConfirms) {
  Store("ExportDirectory", "/exports/old.csv");
  w.Show();
  e.ui.save_paths.push_back("/exports/new.csv");
  w.ButtonExportDirectory_Click();
  e.ui.answers.push_back(mb::kAnswerNo);
  w.ButtonCancel_Click();
  EXPECT_TRUE(w.Visible());
  e.ui.answers.push_back(mb::kAnswerYes);
  w.ButtonCancel_Click();
  EXPECT_FALSE(w.Visible());
  // Two equal entries, one question for each click.
  EXPECT_EQ(Prompts(),
            (std::vector<std::string>(2, "Are you sure you want to exit without saving?")));
  EXPECT_EQ(Stored("ExportDirectory"), "/exports/old.csv");
  // The next opening starts from the stored settings again.
  w.Show();
  EXPECT_EQ(w.LabelExportDirectory.Caption(), "/exports/old.csv");
}

// --- the log location ----------------------------------------------------------------------

TEST_F(EmbeddedWindows, TheLogLocationButtonMovesTheLogOrLeavesItOnCancel) {
  KestSync& w = p.KestSync;
  const std::string before = p.core.LogFileName;
  // No save path is queued yet, so the dialog is cancelled and neither the log name in use nor the
  // stored setting changes.
  w.ButtonLogDir_Click();  // cancelled
  EXPECT_EQ(p.core.LogFileName, before);
  EXPECT_EQ(e.Setting("General", "LogFile"), "<none>");

  const std::string moved = p.run.ProgramFolder + "/logs-elsewhere.log";
  e.ui.save_paths.push_back(moved);
  w.ButtonLogDir_Click();
  EXPECT_EQ(p.core.LogFileName, moved);
  EXPECT_EQ(e.Setting("General", "LogFile"), moved);
  EXPECT_EQ(w.ButtonLogDir.ToolTipText(), moved);
  // The new location is proved by a real write. The check on CurrentLogFile looks only for the
  // distinctive part of the name, so it doesn't require the open file to be named exactly as
  // LogFileName.
  WriteLog(p, "Error: the next line goes to the new place");
  EXPECT_NE(p.core.CurrentLogFile.find("logs-elsewhere"), std::string::npos);
}

}  // namespace
}  // namespace kest::ui
