// The splash window and About box as a form model.

#include "ui/dialogs/kest_splash.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "support/fakes.h"
#include "ui/key_codes.h"

namespace kest::ui {
namespace {

using testing::TestRig;

// Drives the splash form model with no view attached, starting with the version text rule and then
// the window in its two roles. As the About box it is filled and shown by MNHelp_Click; as the
// start-up status window it gets its captions from the caller before Show, and SetStatus then
// writes to its label. In both roles closing hides it, puts the designed product name back and
// gives the main window its focus.
constexpr const char* kDesignedName = "KestSync v9 for OpenText eDOCS";

TEST(DmVersionText, FollowsTheVersionPatchAndReleaseRules) {
  struct Case {
    const char* version;
    const char* patch;
    const char* text;
  };
  // An exact " (Release)" suffix is dropped and the build number then follows with no blank, so
  // "16.1 (Release)" with patch 5 gives "16.1build 5". An empty version with a patch still
  // produces the line, while both empty produce no text at all.
  const Case cases[] = {
      {"16.1", "5", "\r\n(eDOCS 16.1 build 5)"},
      {"16.1 (Release)", "", "\r\n(eDOCS 16.1)"},
      {"16.1 (Release)", "5", "\r\n(eDOCS 16.1build 5)"},
      {"", "", ""},
      {"", "7", "\r\n(eDOCS  build 7)"},
      {"16.1", "", "\r\n(eDOCS 16.1)"},
      {"16.1 (release)", "", "\r\n(eDOCS 16.1 (release))"},  // the test is case-sensitive
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DmVersionText(c.version, c.patch), c.text) << c.version << "/" << c.patch;
  }
}

class KestSplashModel : public ::testing::Test {
 protected:
  KestSplashModel() : p(*rig.program), s(p.KestSplash) {
    p.core.DmVersion = "16.1";
    p.core.DmPatchLevel = "5";
    p.core.ReleaseDate = "2026-12-01";
    p.core.BuildNumber = "412";
  }
  // The rig comes first because p and s refer into its program and are bound in that order.
  TestRig rig;
  Program& p;
  KestSplash& s;
};

TEST_F(KestSplashModel, IsDesignedBlueRoundAGreyPanel) {
  EXPECT_EQ(s.Caption(), "");
  EXPECT_EQ(s.BackColor(), Rgb(0, 0, 255));
  EXPECT_EQ(s.ProductName.Caption(), kDesignedName);
  EXPECT_EQ(s.KestVersion.Caption(), "Build Date");
  EXPECT_EQ(s.LabelStatus.BackColor(), Rgb(255, 255, 192));
  EXPECT_EQ(s.LabelStatus.ForeColor(), Rgb(128, 0, 0));
  const auto& panel = s.KestSplashFrame.Geometry();
  const auto& window = s.Geometry();
  // An inset of 60 on the left and top and 120 less in width and height leave the same blue margin
  // on all four sides.
  EXPECT_EQ(panel.left, 60);
  EXPECT_EQ(panel.top, 60);
  EXPECT_EQ(panel.width, window.width - 120);
  EXPECT_EQ(panel.height, window.height - 120);
  EXPECT_FALSE(s.Visible());
  EXPECT_FALSE(s.KeyPreview);
}

TEST_F(KestSplashModel, TheAboutBoxShowsTheVersionOnceHoweverOftenItOpens) {
  // A second round catches a version line left over from the first, which would then appear twice
  // under the name.
  for (int opening = 1; opening <= 2; ++opening) {
    rig.ui.pointer_changes.clear();
    // The pump counter keeps running across openings, so the test takes the difference.
    const int pumps = rig.ui.pumps;
    p.KestSync.MNHelp_Click();
    EXPECT_TRUE(s.Visible());
    EXPECT_TRUE(s.KeyPreview);
    EXPECT_EQ(s.ProductName.Caption(), std::string(kDesignedName) + "\r\n(eDOCS 16.1 build 5)");
    EXPECT_EQ(s.KestVersion.Caption(), "2026-12-01 Build 412");
    EXPECT_EQ(s.LabelStatus.Caption(), "Press any key to continue");
    EXPECT_EQ(rig.ui.pointer_changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.ui.pumps - pumps, 2);
    // With no modal handler set, MNHelp_Click has returned with the window still up, so the test
    // closes it by hand.
    s.Form_KeyPress(keys::kEscape);
    EXPECT_FALSE(s.Visible());
    EXPECT_EQ(s.ProductName.Caption(), kDesignedName);
  }
}

TEST_F(KestSplashModel, TheAboutBoxReturnsOnlyWhenTheModalWindowHasClosed) {
  std::string status_when_shown;
  // As a view runs it: the window is filled before it shows it, modal, and waits for it to
  // close.
  s.OnShowModal([&] {
    status_when_shown = s.LabelStatus.Caption();
    s.SetVisible(true);
    s.KestSplashFrame_MouseUp(keys::kLeftButton, 0, 100, 100);  // the operator clicks the panel
  });
  // The handler runs inside this call. Showing the form again after the handler had closed it
  // would leave it visible here.
  p.KestSync.MNHelp_Click();
  EXPECT_EQ(status_when_shown, "Press any key to continue");
  EXPECT_FALSE(s.Visible());
}

TEST_F(KestSplashModel, AKeyOrAClickClosesItAndHandsTheFocusToTheMainWindow) {
  struct Case {
    const char* name;
    std::function<void()> act;
    bool closes;
  };
  const Case cases[] = {
      {"Enter", [&] { s.Form_KeyPress(keys::kReturn); }, true},
      {"Backspace", [&] { s.Form_KeyPress(keys::kBack); }, true},
      {"letter", [&] { s.Form_KeyPress('a'); }, true},
      {"no character", [&] { s.Form_KeyPress(0); }, false},
      {"right click on the panel", [&] { s.KestSplashFrame_MouseUp(keys::kRightButton, 0, 0, 0); },
       true},
  };
  for (const Case& c : cases) {
    // Starting disabled makes the re-enabling by the close visible; character 0 must leave it
    // disabled.
    p.KestSync.SetEnabled(false);  // as start-up keeps it while the splash is up
    s.Show();
    const int focus = p.KestSync.FocusRequests();
    c.act();
    EXPECT_EQ(s.Visible(), !c.closes) << c.name;
    EXPECT_EQ(p.KestSync.Enabled(), c.closes) << c.name;
    EXPECT_EQ(p.KestSync.FocusRequests() - focus, c.closes ? 1 : 0) << c.name;
    // The character 0 case leaves the window open, so it is unloaded before the next case.
    s.Unload();
  }
}

TEST_F(KestSplashModel, AsTheStatusWindowItCarriesTheStartUpProgress) {
  // Start-up writes into the window before it shows it, and those captions stay.
  SetStatusForm(p, s, s.LabelStatus);
  s.AddDmVersionText();
  s.KestVersion.SetCaption("Build 412 - 2026-12-01");
  s.Show();
  EXPECT_EQ(s.ProductName.Caption(), std::string(kDesignedName) + "\r\n(eDOCS 16.1 build 5)");
  EXPECT_EQ(s.KestVersion.Caption(), "Build 412 - 2026-12-01");
  SetStatus(p, "Placing Libraries");
  EXPECT_EQ(s.LabelStatus.Caption(), "Placing Libraries");
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "");

  // The operator closes it early: start-up carries on, its texts no longer show.
  s.Form_KeyPress(' ');
  // The closed splash is still the status window: its label takes the text, but writing to it must
  // not bring the window back.
  SetStatus(p, "Checking Lock Status");
  EXPECT_FALSE(s.Visible());
  EXPECT_EQ(s.LabelStatus.Caption(), "Checking Lock Status");
}

}  // namespace
}  // namespace kest::ui
