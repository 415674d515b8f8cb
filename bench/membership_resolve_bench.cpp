// A group of MEMBERS people edited in LONDON and copied to NEWYORK with its memberships ("Include
// PeopleGroups"), one pass of the queue processor over GROUPS: with the membership handler
// finding every member in the target first (the resolve step, one statement per thousand
// names), and without that step, as the handler was before it. Both sides run in this process,
// each round on its own fresh copy of the same installation after an untimed pass on a third,
// the one that goes first alternating.
//
//   membership_resolve_bench [MEMBERS] [--rounds N] [--no-instructions]
//                                                    MEMBERS 20000 and N 5 by default
//
// Prints each round's times and their ratio, the median ratio, and the statements each side sent
// to NEWYORK; when valgrind is installed, also the instructions each side takes (counted under
// callgrind, a run of this program per side), whose ratio does not move with the machine's
// load as the times do. NEWYORK holds every member and half of the memberships before the pass;
// both sides must leave it holding all of them and the queue for it empty.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/program.h"
#include "fusion/sqlite/sqlite_fusion_factory.h"
#include "handlers/people_groups.h"
#include "queue/process_table.h"

#include "bench_figures.h"
#include "bench_program.h"
#include "bench_sqlite.h"

namespace {

using bench::Exec;
using bench::Median;
using bench::OpenLibrary;
using bench::Seconds;
namespace dm = kest::fusion::sqlite;

constexpr int kDefaultMembers = 20000;
constexpr int kGroup = 900000;  // the group's SYSTEM_ID in both libraries

// A new copy of the sample installation with the group and its members; the group's edit is
// queued for NEWYORK. Returns its folder.
std::string Installation(const std::string& tag, int members) {
  const std::string dir = bench::TempDir(tag);
  std::string error;
  if (!kest::sample::CreateSampleInstallation(dir, kest::sample::LondonSetup::kSource, &error)) {
    throw std::runtime_error(error);
  }
  for (const char* file : {"london.sqlite", "newyork.sqlite"}) {
    const bool london = std::string(file) == "london.sqlite";
    sqlite3* db = OpenLibrary(dir, file);
    Exec(db, "BEGIN");
    Exec(db, "INSERT INTO GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES (" +
                 std::to_string(kGroup) + ", 'ALL_STAFF', 'All staff', 'N')");
    bench::Stmt person(db,
                       "INSERT INTO PEOPLE (SYSTEM_ID, USER_ID, FULL_NAME, DISABLED) VALUES (?1, "
                       "?2, ?2, 'N')");
    bench::Stmt member(
        db, "INSERT INTO PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) VALUES (?1, ?2)");
    for (int i = 1; i <= members; ++i) {
      char user[16];
      std::snprintf(user, sizeof user, "U%06d", i);
      person.Int(1, 600000 + i).Text(2, user);
      person.Step();
      person.Reset();
      if (london || i % 2 == 0) {
        member.Int(1, 600000 + i).Int(2, kGroup);
        member.Step();
        member.Reset();
      }
    }
    if (london) {
      Exec(db, "UPDATE GROUPS SET GROUP_NAME = 'All staff (London)' WHERE SYSTEM_ID = " +
                   std::to_string(kGroup));
      Exec(db,
           "INSERT INTO NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, STATUS, LOCKED_BY, "
           "RETRY_COUNT, OLD_CANDIDATE_KEY) VALUES ('DOCSADM.GROUPS', " +
               std::to_string(kGroup) + ", 'NEWYORK', 0, '', 0, '')");
    }
    Exec(db, "COMMIT");
    sqlite3_close(db);
  }
  return dir;
}

struct Outcome {
  double seconds = 0;
  long long statements = 0;  // sent to NEWYORK
  std::string memberships;   // NEWYORK's of the group afterwards
  std::string queue_left;    // LONDON's rows for NEWYORK
};

std::string Value(sqlite3* db, const std::string& sql) {
  bench::Stmt s(db, sql.c_str());
  return s.Step() ? s.Column(0) : "";
}

// `counted`: the pass is what callgrind counts of a --side run.
Outcome Pass(const std::string& dir, bool resolve, bool counted = true) {
  dm::SqliteFusionFactory factory(dir);
  Outcome out;
  factory.faults().after_statement = [&out](std::int64_t, const std::string& library,
                                            const std::string&, bool) {
    if (library == "NEWYORK") ++out.statements;
  };
  bench::BenchProgram program(dir, "Sync.LOG", factory);
  kest::Program& p = program.program();
  p.KestSync.CheckLogMethod.SetValue(0);
  p.KestSync.CheckIncludePGs.SetValue(1);
  p.KestSync.TextBatchSize.SetText("0");
  p.run.LockOwner = "BENCH";
  if (!resolve) {
    p.queue.handlers.SyncPeopleGroups = [](kest::Program& p, const kest::HandlerRow& r) {
      return kest::SyncPeopleGroupsUnresolved(p, r.source_library, r.target_library, r.sid);
    };
  }
  // What the set-up and the other side wrote is on disk first: its write-back would slow this
  // side down instead.
  sync();
  if (counted) CALLGRIND_TOGGLE_COLLECT;
  const auto start = std::chrono::steady_clock::now();
  kest::ProcessTable(p, "LONDON", "NEWYORK", "GROUPS");
  out.seconds = Seconds(start);
  if (counted) CALLGRIND_TOGGLE_COLLECT;

  sqlite3* newyork = OpenLibrary(dir, "newyork.sqlite");
  out.memberships = Value(newyork, "SELECT COUNT(*) FROM PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = " +
                                       std::to_string(kGroup));
  sqlite3_close(newyork);
  sqlite3* london = OpenLibrary(dir, "london.sqlite");
  out.queue_left =
      Value(london, "SELECT COUNT(*) FROM NEEDS_UPDATING WHERE TARGET_LIBRARY = 'NEWYORK'");
  sqlite3_close(london);
  return out;
}

// One side alone, for callgrind to count: after an untimed pass, as the timed sides run.
int RunSide(const std::string& side, int members) {
  const std::string warm = Installation("warm-up", members);
  Pass(warm, side != "with", false);
  std::filesystem::remove_all(warm);
  const std::string dir = Installation(side, members);
  const Outcome outcome = Pass(dir, side == "with");
  std::filesystem::remove_all(dir);
  return outcome.memberships == std::to_string(members) && outcome.queue_left == "0" ? 0 : 1;
}

// The instructions of one side as callgrind counts them in a run of this program with --side;
// 0 when valgrind cannot be run.
long long Instructions(const std::string& side, int members) {
  return bench::CallgrindInstructions({std::to_string(members), "--side", side});
}

int Usage() {
  std::fprintf(stderr,
               "usage: membership_resolve_bench [MEMBERS] [--rounds N] [--no-instructions]\n"
               "       membership_resolve_bench MEMBERS --side with|without\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int members = kDefaultMembers;
  int rounds = 5;
  bool instructions = true;
  std::string side;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc && bench::IsWholeNumber(argv[i + 1])) {
      rounds = std::atoi(argv[++i]);
    } else if (arg == "--side" && i + 1 < argc) {
      side = argv[++i];
    } else if (arg == "--no-instructions") {
      instructions = false;
    } else if (bench::IsWholeNumber(arg)) {
      members = std::atoi(arg.c_str());
    } else {
      return Usage();
    }
  }
  if (members < 2 || rounds < 1 || (!side.empty() && side != "with" && side != "without")) {
    return Usage();
  }
  try {
    if (!side.empty()) return RunSide(side, members);
    std::vector<double> ratios;
    bool same = true;
    Outcome with, without;
    for (int round = 0; round < rounds; ++round) {
      const std::string a = Installation("resolve", members);
      const std::string b = Installation("unresolved", members);
      // The first pass of a round pays for what the process has not yet used (its heap grown
      // to the size of the work, ...): an untimed one goes first.
      const std::string warm = Installation("warm-up", members);
      Pass(warm, round % 2 == 0, false);
      std::filesystem::remove_all(warm);
      if (round % 2 == 0) {
        with = Pass(a, true);
        without = Pass(b, false);
      } else {
        without = Pass(b, false);
        with = Pass(a, true);
      }
      std::filesystem::remove_all(a);
      std::filesystem::remove_all(b);
      const std::string all = std::to_string(members);
      same = same && with.memberships == all && without.memberships == all &&
             with.queue_left == "0" && without.queue_left == "0";
      ratios.push_back(with.seconds / without.seconds);
      std::printf("round %d: with the resolve step %.3f s, without %.3f s, ratio %.3f\n", round + 1,
                  with.seconds, without.seconds, ratios.back());
    }
    std::printf(
        "%d members, %d round(s): median ratio %.3f (with / without the resolve step); "
        "statements to NEWYORK %lld with, %lld without\n",
        members, rounds, Median(ratios), with.statements, without.statements);
    if (instructions) {
      std::fflush(stdout);
      const long long with_ir = Instructions("with", members);
      const long long without_ir = with_ir > 0 ? Instructions("without", members) : 0;
      if (with_ir > 0 && without_ir > 0) {
        std::printf(
            "instructions (callgrind): %lld with, %lld without the resolve step; ratio %.3f\n",
            with_ir, without_ir, static_cast<double>(with_ir) / static_cast<double>(without_ir));
      } else {
        std::printf("instructions: not counted (valgrind could not be run)\n");
      }
    }
    if (!same) {
      std::printf(
          "the two sides did not leave NEWYORK the same: %s / %s memberships, %s / %s "
          "queue rows left\n",
          with.memberships.c_str(), without.memberships.c_str(), with.queue_left.c_str(),
          without.queue_left.c_str());
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "membership_resolve_bench: %s\n", e.what());
    return 1;
  }
}
