#pragma once
// What the benchmarks share for working on library files directly: opening a library file as
// the embedded installation does, prepared statements, the queued departments both sides of a
// benchmark start from, and counting a side's instructions under callgrind.

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// A bench that valgrind runs with --collect-atstart=no counts only what lies between two of
// these.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "bench_process.h"
#include "bench_profile.h"
#include "sample/sample_installation.h"

namespace bench {

inline void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

inline void Exec(sqlite3* db, const std::string& sql) {
  Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str());
}

// The file of a library in the embedded installation.
inline std::string LibraryFile(std::string library) {
  for (auto& c : library) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return library + ".sqlite";
}

// A library file with the journal settings the embedded installation uses.
inline sqlite3* OpenLibrary(const std::string& dir, const std::string& file) {
  sqlite3* db = nullptr;
  const std::string path = dir + "/" + file;
  Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, path.c_str());
  Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  sqlite3_busy_timeout(db, 15000);
  return db;
}

class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : db_(db) {
    Check(sqlite3_prepare_v2(db, sql, -1, &s_, nullptr), db, sql);
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt& Text(int i, const std::string& v) {
    sqlite3_bind_text(s_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& Int(int i, long long v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  bool Step() {
    const int rc = sqlite3_step(s_);
    Check(rc, db_, "step");
    return rc == SQLITE_ROW;
  }
  std::string Column(int i) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
    return t ? t : "";
  }
  void Reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
};

// A new copy of the sample installation, LONDON a source library with an empty queue. Returns
// its folder.
inline std::string SampleSource(const std::string& tag) {
  const std::string dir = TempDir(tag);
  std::string error;
  if (!kest::sample::CreateSampleInstallation(dir, kest::sample::LondonSetup::kSource, &error)) {
    throw std::runtime_error(error);
  }
  return dir;
}

// Adds `rows` departments D00001... to LONDON of the installation in `dir`, each queued for every
// library of `targets`, where every other one already stands under another key and an old name.
inline void QueueDepartments(const std::string& dir, int rows,
                             const std::vector<std::string>& targets) {
  auto code = [](int i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "D%05d", i);
    return std::string(buffer);
  };
  sqlite3* london = OpenLibrary(dir, "london.sqlite");
  Exec(london, "BEGIN");
  for (int i = 1; i <= rows; ++i) {
    const std::string id = std::to_string(500000 + i);
    Exec(london,
         "INSERT INTO DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME, DISABLED, LAST_UPDATE) VALUES (" +
             id + ", '" + code(i) + "', 'Department " + std::to_string(i) +
             "', 'N', '2026-12-01 08:00:00')");
    for (const auto& target : targets) {
      Exec(london,
           "INSERT INTO NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, STATUS, LOCKED_BY, "
           "RETRY_COUNT, OLD_CANDIDATE_KEY, LAST_UPDATE) VALUES ('DOCSADM.DEPARTMENT', " +
               id + ", '" + target + "', 0, '', 0, '', '2026-12-01 08:00:00')");
    }
  }
  Exec(london, "COMMIT");
  sqlite3_close(london);
  for (const auto& target : targets) {
    sqlite3* db = OpenLibrary(dir, LibraryFile(target));
    Exec(db, "BEGIN");
    for (int i = 2; i <= rows; i += 2) {
      Exec(db, "INSERT INTO DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME, DISABLED) VALUES (" +
                   std::to_string(700000 + i) + ", '" + code(i) + "', 'Old name', 'N')");
    }
    Exec(db, "COMMIT");
    sqlite3_close(db);
  }
}

// A new copy of the sample installation with `rows` departments queued for `targets`
// (QueueDepartments). Returns its folder.
inline std::string QueuedDepartments(const std::string& tag, int rows,
                                     const std::vector<std::string>& targets) {
  const std::string dir = SampleSource(tag);
  QueueDepartments(dir, rows, targets);
  return dir;
}

// The instructions callgrind counts in a run of this program with `arguments`, between its
// CALLGRIND_TOGGLE_COLLECT marks; 0 when valgrind cannot be run or the run fails.
inline long long CallgrindInstructions(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {std::filesystem::read_symlink("/proc/self/exe").string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return CallgrindCount(command, /*collect_at_start=*/false);
}

// The same run's profile (bench_profile.h): where its instructions go.
inline Profile CallgrindSideProfile(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {std::filesystem::read_symlink("/proc/self/exe").string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return CallgrindProfile(command, /*collect_at_start=*/false);
}

}  // namespace bench
