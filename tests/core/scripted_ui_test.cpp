// The scripted window system that most tests run on: it answers boxes from its script and
// keeps every status line the program shows.

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/message_box.h"
#include "support/fakes.h"

namespace kest {
namespace {

TEST(ScriptedUi, KeepsEveryStatusLineShownAndAnswersBoxesInTurn) {
  testing::TestRig rig;
  Program& p = *rig.program;
  for (const char* text : {"Connecting to LONDON", "  ", "Connecting to LONDON", "Reading queue"}) {
    SetStatus(p, text);
  }
  p.KestSync.LabelStatus.SetCaption("set directly, never shown");
  SetStatus(p, "Done");
  const std::vector<std::string> expected = {"Connecting to LONDON", "Reading queue", "Done"};
  EXPECT_EQ(rig.ui.status_lines, expected);

  rig.ui.answers = {mb::kAnswerNo, mb::kAnswerYes};
  EXPECT_EQ(rig.ui.MessageBox("First?", mb::kYesNo, "T"), mb::kAnswerNo);
  EXPECT_EQ(rig.ui.MessageBox("Second?", mb::kYesNo, "T"), mb::kAnswerYes);
  EXPECT_EQ(rig.ui.MessageBox("Third", mb::kInformation, "T"), rig.ui.default_answer);
  ASSERT_EQ(rig.ui.boxes.size(), 3u);
  EXPECT_EQ(rig.ui.boxes[1].prompt, "Second?");
}

}  // namespace
}  // namespace kest
