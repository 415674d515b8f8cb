// kestsync-dm: the embedded DM installation's command-line tool.
//
//   kestsync-dm create-sample DIR [--with-queue]   writes a ready installation into DIR; with
//                                                  the queue LONDON is a source library
//   kestsync-dm sql DIR LIBRARY STATEMENT          runs one statement as the program would:
//                                                  in the program's SQL Server form ("[OWNER]"
//                                                  for the library's owner), through the SQL object
//   kestsync-dm sample-changes DIR                 changes rows in the sample's LONDON; its
//                                                  queue triggers queue them

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/sql_rewriter.h"
#include "fusion/fusion.h"
#include "fusion/sqlite/installation_config.h"
#include "fusion/sqlite/sqlite_fusion_factory.h"
#include "fusion/sqlite/sqlite_objects.h"
#include "sample/sample_changes.h"
#include "sample/sample_installation.h"

namespace {

constexpr const char* kUsage =
    "usage: kestsync-dm create-sample DIR [--with-queue]\n"
    "       kestsync-dm sql DIR LIBRARY STATEMENT   (\"[OWNER]\" stands for the library's owner)\n"
    "       kestsync-dm sample-changes DIR\n"
    "       kestsync-dm help\n";

int CreateSample(const std::vector<std::string>& args) {
  std::string dir;
  bool with_queue = false;
  for (const auto& a : args) {
    if (a == "--with-queue") {
      with_queue = true;
    } else if (dir.empty() && !a.empty() && a[0] != '-') {
      dir = a;
    } else {
      std::cerr << "kestsync-dm: unexpected argument " << a << "\n" << kUsage;
      return 2;
    }
  }
  if (dir.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  std::string error;
  if (!kest::sample::CreateSampleInstallation(
          dir, with_queue ? kest::sample::LondonSetup::kSource : kest::sample::LondonSetup::kPlain,
          &error)) {
    std::cerr << "kestsync-dm: " << error << "\n";
    return 1;
  }
  std::cout << "Sample DM installation created in " << dir
            << (with_queue ? " (LONDON is a source library: the queue table NEEDS_UPDATING, "
                             "the exclusion table KESTSYNC_EXCLUSION and the queue triggers of "
                             "its synchronised tables)"
                           : "")
            << "\n"
            << "Libraries: LONDON (current and primary), NEWYORK, SYDNEY\n"
            << "Use it with: DM_HOME=" << dir << "\n";
  return 0;
}

// Tabs and line breaks inside a value would break the tab-separated lines.
std::string Flat(std::string value) {
  for (char& c : value) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return value;
}

// The SQL object of the installation in `dir`, set to `library`; null (and a message on
// standard error) when there is none.
std::shared_ptr<kest::fusion::sqlite::SqliteSql> OpenLibrary(const std::string& dir,
                                                             const std::string& library) {
  kest::fusion::sqlite::SqliteFusionFactory factory(dir);
  kest::fusion::CallError error;
  auto app = factory.CreateApplication(kest::fusion::kApplicationProgId, error);
  auto sql = std::dynamic_pointer_cast<kest::fusion::sqlite::SqliteSql>(
      app ? factory.CreateSql(kest::fusion::kSqlProgId, error) : nullptr);
  if (!sql) {
    std::cerr << "kestsync-dm: " << error.description << "\n";
    return nullptr;
  }
  sql->SetDST(app->DST());
  sql->SetLibrary(library);
  if (sql->EngineCode() == 0) {
    std::cerr << "kestsync-dm: the DM installation has no library named " << library << "\n";
    return nullptr;
  }
  return sql;
}

int Sql(const std::string& dir, const std::string& library, const std::string& statement) {
  const auto sql = OpenLibrary(dir, library);
  if (!sql) return 1;
  // The dialect rewriting the program applies to every statement before it sends it.
  kest::fusion::sqlite::InstallationConfig config;
  std::string reason;
  kest::SqlDialectContext dialect;
  if (kest::fusion::sqlite::ReadInstallation(dir, config, reason)) {
    if (const auto* lib = config.Find(library)) {
      dialect.engine = lib->engine;
      dialect.owner = lib->owner;
      dialect.database_version = lib->server_version;
      dialect.compatibility_level = lib->compatibility_level;
    }
    dialect.dm_version = config.dm_version;
  }
  const std::int32_t status = sql->Execute(kest::RewriteSql(statement, dialect));
  // The header also for a query that found nothing, so a script can tell it from a write.
  const std::int32_t columns = sql->ResultColumns();
  if (columns > 0) {
    for (std::int32_t c = 1; c <= columns; ++c) {
      std::cout << (c > 1 ? "\t" : "") << Flat(sql->ColumnName(c));
    }
    std::cout << "\n";
    for (std::int32_t r = 1; r <= sql->RowCount(); ++r) {
      sql->SetRow(r);
      for (std::int32_t c = 1; c <= columns; ++c) {
        std::cout << (c > 1 ? "\t" : "") << Flat(sql->ColumnValue(c));
      }
      std::cout << "\n";
    }
  }
  std::cout << "status=" << status << " rows=" << sql->RowCount()
            << " affected=" << sql->RowsAffected() << " error=" << sql->SqlErrorCode() << " "
            << Flat(sql->ErrorDescription()) << "\n";
  return status == 0 ? 0 : 1;
}

int SampleChanges(const std::string& dir) {
  std::vector<std::string> done;
  std::string error;
  if (!kest::sample::MakeSampleChanges(dir, &done, &error)) {
    std::cerr << "kestsync-dm: " << error << "\n";
    return 1;
  }
  std::cout << "Changed in LONDON:\n";
  for (const auto& line : done) std::cout << "  " << line << "\n";
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return 0;
  }
  if (args[0] == "create-sample") return CreateSample({args.begin() + 1, args.end()});
  if (args[0] == "sql") {
    if (args.size() != 4) {
      std::cerr << kUsage;
      return 2;
    }
    return Sql(args[1], args[2], args[3]);
  }
  if (args[0] == "sample-changes") {
    if (args.size() != 2) {
      std::cerr << kUsage;
      return 2;
    }
    return SampleChanges(args[1]);
  }
  std::cerr << "kestsync-dm: unknown command " << args[0] << "\n" << kUsage;
  return 2;
}
