// A group of MEMBERS people edited in LONDON and copied to NEWYORK with its memberships, one pass
// of the queue processor over GROUPS. The live side is the program as it runs: "Include
// PeopleGroups" ticked, the membership handler follows the group's row (finding the rows the
// memberships name in the target first, holding the memberships' queue rows, telling what the
// target lacks). The bare side is the least that work takes: the group's row copied alone, then
// only the statements that write the memberships (the members read from LONDON, the group's
// memberships deleted in NEWYORK and inserted a thousand names a statement), sent through the
// same SQL object. Both sides run in this process, each round on its own fresh copy of the same
// installation after an untimed pass on a third, the one that goes first alternating.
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

#include "core/library_connection.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "fusion/sqlite/sqlite_fusion_factory.h"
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
    {
      // Finalized before the connection closes, which would otherwise stay open.
      bench::Stmt person(db,
                         "INSERT INTO PEOPLE (SYSTEM_ID, USER_ID, FULL_NAME, DISABLED) VALUES "
                         "(?1, ?2, ?2, 'N')");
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

// The bare side's memberships: the members read from LONDON, the group's memberships in NEWYORK
// replaced by set-based INSERTs of a thousand names each. False when a library cannot be made
// current.
bool BareMemberships(kest::Program& p) {
  if (!kest::ConnectLibrary(p, "LONDON")) return false;
  kest::RunSQL(p,
               "SELECT USER_ID FROM [OWNER].PEOPLE WHERE SYSTEM_ID IN (SELECT PEOPLE_SYSTEM_ID "
               "FROM [OWNER].PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = " +
                   std::to_string(kGroup) + ")");
  const std::vector<std::string> names = kest::ReadColumn(p);
  kest::Release(p);
  if (!kest::ConnectLibrary(p, "NEWYORK")) return false;
  kest::RunSQL(p,
               "DELETE FROM [OWNER].PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = (SELECT SYSTEM_ID FROM "
               "[OWNER].GROUPS WHERE GROUP_ID = 'ALL_STAFF')");
  kest::Release(p);
  for (std::size_t first = 0; first < names.size(); first += 1000) {
    std::string list;
    for (std::size_t i = first; i < names.size() && i < first + 1000; ++i) {
      list += (list.empty() ? "'" : ", '") + kest::Quoted(names[i]) + "'";
    }
    kest::RunSQL(p,
                 "INSERT INTO [OWNER].PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) SELECT "
                 "P.SYSTEM_ID, G.SYSTEM_ID FROM [OWNER].PEOPLE P, [OWNER].GROUPS G WHERE "
                 "G.GROUP_ID = 'ALL_STAFF' AND P.USER_ID IN (" +
                     list + ")");
    kest::Release(p);
  }
  return kest::ConnectLibrary(p, "LONDON");
}

// `counted`: the pass is what callgrind counts of a --side run.
Outcome Pass(const std::string& dir, bool live, bool counted = true) {
  dm::SqliteFusionFactory factory(dir);
  Outcome out;
  factory.faults().after_statement = [&out](std::int64_t, const std::string& library,
                                            const std::string&, bool) {
    if (library == "NEWYORK") ++out.statements;
  };
  bench::BenchProgram program(dir, "Sync.LOG", factory);
  kest::Program& p = program.program();
  p.KestSync.CheckLogMethod.SetValue(0);
  p.KestSync.CheckIncludePGs.SetValue(live ? 1 : 0);
  p.KestSync.TextBatchSize.SetText("0");
  p.run.LockOwner = "BENCH";
  // What the set-up and the other side wrote is on disk first: its write-back would slow this
  // side down instead.
  sync();
  if (counted) CALLGRIND_TOGGLE_COLLECT;
  const auto start = std::chrono::steady_clock::now();
  kest::ProcessTable(p, "LONDON", "NEWYORK", "GROUPS");
  if (!live && !BareMemberships(p)) throw std::runtime_error("a library could not be made current");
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
  Pass(warm, side != "live", false);
  std::filesystem::remove_all(warm);
  const std::string dir = Installation(side, members);
  const Outcome outcome = Pass(dir, side == "live");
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
               "       membership_resolve_bench MEMBERS --side live|bare\n");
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
  if (members < 2 || rounds < 1 || (!side.empty() && side != "live" && side != "bare")) {
    return Usage();
  }
  try {
    if (!side.empty()) return RunSide(side, members);
    std::vector<double> ratios;
    bool same = true;
    Outcome live, bare;
    for (int round = 0; round < rounds; ++round) {
      const std::string a = Installation("live", members);
      const std::string b = Installation("bare", members);
      // The first pass of a round pays for what the process has not yet used (its heap grown
      // to the size of the work, ...): an untimed one goes first.
      const std::string warm = Installation("warm-up", members);
      Pass(warm, round % 2 == 0, false);
      std::filesystem::remove_all(warm);
      if (round % 2 == 0) {
        live = Pass(a, true);
        bare = Pass(b, false);
      } else {
        bare = Pass(b, false);
        live = Pass(a, true);
      }
      std::filesystem::remove_all(a);
      std::filesystem::remove_all(b);
      const std::string all = std::to_string(members);
      same = same && live.memberships == all && bare.memberships == all && live.queue_left == "0" &&
             bare.queue_left == "0";
      ratios.push_back(live.seconds / bare.seconds);
      std::printf("round %d: live %.3f s, bare %.3f s, ratio %.3f\n", round + 1, live.seconds,
                  bare.seconds, ratios.back());
    }
    std::printf(
        "%d members, %d round(s): median ratio %.3f (live / bare); statements to NEWYORK %lld "
        "live, %lld bare\n",
        members, rounds, Median(ratios), live.statements, bare.statements);
    if (instructions) {
      std::fflush(stdout);
      const long long live_ir = Instructions("live", members);
      const long long bare_ir = live_ir > 0 ? Instructions("bare", members) : 0;
      if (live_ir > 0 && bare_ir > 0) {
        std::printf("instructions (callgrind): %lld live, %lld bare; ratio %.3f\n", live_ir,
                    bare_ir, static_cast<double>(live_ir) / static_cast<double>(bare_ir));
      } else {
        std::printf("instructions: not counted (valgrind could not be run)\n");
      }
    }
    if (!same) {
      std::printf(
          "the two sides did not leave NEWYORK the same: %s / %s memberships, %s / %s "
          "queue rows left\n",
          live.memberships.c_str(), bare.memberships.c_str(), live.queue_left.c_str(),
          bare.queue_left.c_str());
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "membership_resolve_bench: %s\n", e.what());
    return 1;
  }
}
