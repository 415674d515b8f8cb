#pragma once
// The program on a temporary embedded installation, its DM connection started and LONDON (the
// source, with its queue table) current: the ground for the secondary windows' tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dm_connection.h"
#include "core/library_connection.h"
#include "core/program.h"
#include "support/embedded_program.h"

namespace kest::testing {

class EmbeddedWindows : public ::testing::Test {
 protected:
  EmbeddedWindows() : p(*e.program) {
    p.core.LogFileName = p.run.ProgramFolder + "/KestSync.LOG";
    EXPECT_TRUE(StartFusion(p));
    EXPECT_TRUE(ConnectLibrary(p, "LONDON"));
    p.core.MessageTitle = "KestSync Test";
    e.ui.boxes.clear();
  }

  // The prompts of the message boxes shown so far, and forgets them.
  std::vector<std::string> Prompts() {
    std::vector<std::string> prompts;
    for (const auto& b : e.ui.boxes) prompts.push_back(b.prompt);
    e.ui.boxes.clear();
    return prompts;
  }

  EmbeddedProgram e;
  Program& p;
};

}  // namespace kest::testing
