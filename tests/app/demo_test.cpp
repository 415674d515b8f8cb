// scripts/demo.sh on the programs of this build: it ends as it says it does, and the excerpt the
// README shows of its output is what it prints (new SYSTEM_IDs move with the order the tables
// are worked in, and the README must follow).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "support/log_lines.h"
#include "support/temp_dir.h"

namespace kest {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// The README's excerpt of the demo's output, in the pieces its "..." lines separate.
std::vector<std::vector<std::string>> ExcerptPieces() {
  const auto readme = Lines(testing::ReadFile(fs::path(KESTSYNC_SOURCE_DIR) / "README.md"));
  std::vector<std::vector<std::string>> pieces(1);
  bool in_excerpt = false, in_block = false;
  for (const std::string& line : readme) {
    if (!in_excerpt) {
      in_excerpt = line == "An excerpt of what it prints:";
    } else if (!in_block) {
      in_block = line == "```";
    } else if (line == "```") {
      break;
    } else if (Trim(line) == "...") {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(line);
    }
  }
  return pieces;
}

TEST(Demo, EndsAsItSaysAndPrintsTheReadmesExcerpt) {
  const auto pieces = ExcerptPieces();
  ASSERT_GT(pieces.size(), 1u) << "no excerpt found in README.md";

  testing::TempDir temp("kest_demo");
  const std::string build = fs::path(KESTSYNC_PROGRAM).parent_path().string();
  const std::string command = "KESTSYNC_DEMO_BUILD='" + build + "' KESTSYNC_DEMO_DIR='" +
                              temp.File("demo") +
                              "' bash '" KESTSYNC_SOURCE_DIR "/scripts/demo.sh' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
  const int raw = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << out;
  EXPECT_TRUE(EndsWith(out,
                       "\nDemo finished: every change is in NEWYORK and SYDNEY, and the queue is "
                       "empty.\n"))
      << out;

  // Each piece, line for line, after the one before it.
  const auto printed = Lines(out);
  auto from = printed.begin();
  for (const auto& piece : pieces) {
    const auto at = std::search(from, printed.end(), piece.begin(), piece.end());
    ASSERT_NE(at, printed.end()) << "The README's excerpt is not what the demo prints; this "
                                    "piece is missing:\n"
                                 << Joined(piece) << "\nThe demo printed:\n"
                                 << out;
    from = at + static_cast<std::ptrdiff_t>(piece.size());
  }
}

}  // namespace
}  // namespace kest
