#pragma once
// Where a run's instructions go, as callgrind counts them: the run's total and the inclusive
// count of the functions that stand for each part of a statement's way (reading and rewriting
// it, binding its values, SQLite, the library's collation, the event pump, the log), read from
// callgrind_annotate. What the benchmarks print to say where the cost above direct SQLite goes.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_process.h"

namespace bench {

// One part of a run: the functions whose inclusive counts make it up, by their demangled names
// without parameter list or ABI tag. None of a part's functions calls another of any part, but
// SQLite calls the collation, which is taken out of it.
struct ProfilePart {
  const char* title;
  std::vector<std::string_view> functions;
};

inline const std::vector<ProfilePart>& ProfileParts() {
  static const std::vector<ProfilePart> parts = {
      {"statement reading and rewriting",
       {"kest::RewriteSql", "kest::fusion::sqlite::RewriteCache::Rewrite"}},
      {"binding the values", {"kest::fusion::sqlite::PreparedStatements::Bind"}},
      {"the collation", {"kest::fusion::sqlite::(anonymous namespace)::NoCase"}},
      {"SQLite (without the collation)", {"sqlite3_step", "sqlite3_prepare_v2"}},
      {"the event pump", {"kest::ui::qt::QtUiPort::PumpEvents"}},
      {"the log", {"kest::WriteLog"}},
  };
  return parts;
}
constexpr std::size_t kCollationPart = 2;
constexpr std::size_t kSqlitePart = 3;
constexpr std::size_t kEventPumpPart = 4;

// Work a pass does by the clock rather than by its rows: the lease of the locked rows renewed
// every minute. Under callgrind, which runs a pass some twenty to fifty times as long, it falls
// due that many times as often as in a run of its own; its instructions lie in the parts above.
inline constexpr std::string_view kByTheClock[] = {"kest::RenewLocks"};

// A run's instructions, in all and by part (ProfileParts, in their order; the last one the
// rest). Empty when callgrind could not count them.
struct Profile {
  long long total = 0;
  std::vector<long long> parts;
  long long by_the_clock = 0;  // of the total, the work done by the clock (kByTheClock)
  double seconds = 0;          // how long the run took under callgrind

  bool Counted() const { return total > 0; }
  // This run's counts less another's (a start on an empty queue, say).
  Profile Less(const Profile& other) const {
    Profile p = *this;
    p.total -= other.total;
    p.by_the_clock -= other.by_the_clock;
    p.seconds -= other.seconds;
    for (std::size_t k = 0; k < p.parts.size() && k < other.parts.size(); ++k) {
      p.parts[k] -= other.parts[k];
    }
    return p;
  }
};

namespace detail {

// Whether a demangled function is the one named: its name followed by its parameters, an ABI
// tag, or nothing (a C function). A call of it made inside itself ("f(int)'2", the event pump
// run again by a timer it serves) is counted in its outer call already, and is not named.
inline bool Names(const std::string& function, std::string_view name) {
  if (function.compare(0, name.size(), name) != 0) return false;
  if (const auto close = function.rfind(')');
      close != std::string::npos && close + 1 < function.size() && function[close + 1] == '\'') {
    return false;
  }
  return function.size() == name.size() || function[name.size()] == '(' ||
         function[name.size()] == '[';
}

// "12,345 (1.2%)  file:function [object]" -> 12345 and "function"; false for other lines.
inline bool AnnotatedLine(const std::string& line, long long& count, std::string& function) {
  std::size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos || line[i] < '0' || line[i] > '9') return false;
  std::string digits;
  for (; i < line.size() && (std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == ',');
       ++i) {
    if (line[i] != ',') digits += line[i];
  }
  const std::size_t close = line.find(')', i);
  if (close == std::string::npos || line.find('(', i) > close) return false;
  const std::size_t start = line.find_first_not_of(' ', close + 1);
  if (start == std::string::npos) return false;
  const std::size_t colon = line.find(':', start);
  if (colon == std::string::npos) return false;
  function = line.substr(colon + 1);
  if (const auto object = function.rfind(" ["); object != std::string::npos) {
    function.erase(object);
  }
  count = std::atoll(digits.c_str());
  return true;
}

}  // namespace detail

// The profile of a callgrind output file.
inline Profile ReadProfile(const std::string& out_file) {
  Profile profile;
  {
    std::ifstream in(out_file);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("totals:", 0) == 0) profile.total = std::atoll(line.c_str() + 7);
    }
  }
  const auto& parts = ProfileParts();
  profile.parts.assign(parts.size() + 1, 0);
  const std::string annotated = out_file + ".annotated";
  const ChildRun run = RunChild(
      {"callgrind_annotate", "--inclusive=yes", "--threshold=100", out_file}, {}, "", annotated);
  if (run.status == 0) {
    std::ifstream in(annotated);
    long long count = 0;
    std::string function;
    for (std::string line; std::getline(in, line);) {
      if (!detail::AnnotatedLine(line, count, function)) continue;
      for (std::size_t k = 0; k < parts.size(); ++k) {
        for (const auto name : parts[k].functions) {
          if (detail::Names(function, name)) profile.parts[k] += count;
        }
      }
      for (const auto name : kByTheClock) {
        if (detail::Names(function, name)) profile.by_the_clock += count;
      }
    }
  }
  profile.parts[kSqlitePart] -= profile.parts[kCollationPart];
  long long named = 0;
  for (std::size_t k = 0; k < parts.size(); ++k) named += profile.parts[k];
  profile.parts.back() = profile.total - named;
  return profile;
}

// With KEST_BENCH_PROFILES=DIR a run's callgrind output is kept in DIR (callgrind.out.1, .2,
// ... in the order of the runs), for callgrind_annotate to show the whole profile.
inline void KeepProfile(const std::string& out_file) {
  const char* keep = std::getenv("KEST_BENCH_PROFILES");
  if (keep == nullptr || *keep == '\0') return;
  std::filesystem::create_directories(keep);
  for (int n = 1;; ++n) {
    const std::filesystem::path to =
        std::filesystem::path(keep) / ("callgrind.out." + std::to_string(n));
    if (std::filesystem::exists(to)) continue;
    std::filesystem::copy_file(out_file, to);
    return;
  }
}

// The profile of a run of `command` under callgrind, as CallgrindCount runs it.
inline Profile CallgrindProfile(const std::vector<std::string>& command, bool collect_at_start,
                                const std::vector<std::string>& environment = {},
                                const std::string& folder = "") {
  const std::string dir = TempDir("callgrind");
  const std::string out_file = dir + "/callgrind.out";
  Profile profile;
  double seconds = 0;
  if (CallgrindRun(command, collect_at_start, out_file, environment, folder, &seconds)) {
    profile = ReadProfile(out_file);
    profile.seconds = seconds;
    KeepProfile(out_file);
  }
  std::filesystem::remove_all(dir);
  return profile;
}

// Prints, a queue row at a time, where the instructions of both sides go and what lies above
// direct SQLite in each part.
inline void PrintProfiles(const Profile& direct, const Profile& tool, const char* tool_name,
                          double queue_rows) {
  const auto& parts = ProfileParts();
  std::printf("  where the instructions go, per queue row:  %10s %10s %10s  share above\n",
              "direct", tool_name, "above");
  const double above_total = static_cast<double>(tool.total - direct.total);
  for (std::size_t k = 0; k <= parts.size(); ++k) {
    const double d = static_cast<double>(direct.parts[k]);
    const double t = static_cast<double>(tool.parts[k]);
    std::printf("    %-38s %10.0f %10.0f %10.0f  %5.1f%%\n",
                k < parts.size() ? parts[k].title : "the rest (the tool's own work)",
                d / queue_rows, t / queue_rows, (t - d) / queue_rows,
                above_total > 0 ? 100.0 * (t - d) / above_total : 0.0);
  }
  std::printf("    %-38s %10.0f %10.0f %10.0f\n", "in all", direct.total / queue_rows,
              tool.total / queue_rows, above_total / queue_rows);
  if (tool.by_the_clock > 0) {
    // A run of its own renews the lease that many times less often.
    std::printf(
        "    of which renewing the lease of the locked rows, by the clock (every minute of the\n"
        "    %.0f s the run took under callgrind): %.0f per queue row; without it %.0f, %.2f "
        "times direct\n",
        tool.seconds, tool.by_the_clock / queue_rows,
        (tool.total - tool.by_the_clock) / queue_rows,
        static_cast<double>(tool.total - tool.by_the_clock) / static_cast<double>(direct.total));
  }
}

}  // namespace bench
