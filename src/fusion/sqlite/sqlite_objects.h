#pragma once
// The DM client's objects over an embedded installation.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fusion/fusion.h"
#include "fusion/sqlite/installation.h"
#include "fusion/sqlite/library_database.h"

namespace kest::fusion::sqlite {

inline constexpr const char* kErrorSource = "KestSync DM";

class SqliteLibrary : public Library {
 public:
  SqliteLibrary(std::shared_ptr<Installation> installation, const LibraryConfig& config);
  CallError LastError() const override { return error_; }
  const std::string& Name() const override { return config_.name; }
  const std::string& UserName() const override;
  const std::string& PrimaryGroup() const override;
  bool Activate() override;
  std::shared_ptr<LibraryProperties> Properties() const override;

 private:
  std::shared_ptr<Installation> installation_;
  LibraryConfig config_;
  CallError error_;
  // Whether the library's database was found open, and in which of the installation's
  // generations.
  bool opened_ = false;
  std::uint64_t opened_generation_ = 0;
  // Whether the installation has the library activated, noted once it has: asked on every switch
  // of libraries, and an installation never takes an activation back.
  mutable bool activated_ = false;
  bool Activated() const;
};

class SqliteLibraries : public Libraries {
 public:
  explicit SqliteLibraries(std::vector<std::shared_ptr<Library>> items)
      : items_(std::move(items)) {}
  CallError LastError() const override { return {}; }
  std::int32_t Count() const override { return static_cast<std::int32_t>(items_.size()); }
  std::shared_ptr<Library> Item(std::int32_t position) const override;

 private:
  std::vector<std::shared_ptr<Library>> items_;
};

class SqliteApplication : public FusionApplication {
 public:
  explicit SqliteApplication(std::shared_ptr<Installation> installation)
      : installation_(std::move(installation)) {}
  CallError LastError() const override { return error_; }
  std::shared_ptr<Libraries> GetLibraries() override;
  std::shared_ptr<Library> CurrentLibrary() override;
  std::shared_ptr<Library> PrimaryLibrary() override;
  const std::string& DST() override;
  void SetParentWindow(std::intptr_t window_handle) override { parent_window_ = window_handle; }
  std::shared_ptr<Library> ChooseLibrary() override;

  std::intptr_t parent_window() const { return parent_window_; }

 private:
  std::shared_ptr<Library> ByName(const std::string& name);
  std::shared_ptr<Installation> installation_;
  CallError error_;
  std::intptr_t parent_window_ = 0;
  // The primary library, which the installation's configuration fixes: asked for on every
  // switch of libraries, it is made once.
  std::shared_ptr<Library> primary_;
};

class SqliteSql : public PCDSQL {
 public:
  explicit SqliteSql(std::shared_ptr<Installation> installation)
      : installation_(std::move(installation)) {}
  CallError LastError() const override { return error_; }
  void SetDST(const std::string& token) override { token_ = token; }
  void SetLibrary(const std::string& library_name) override;
  std::int32_t Execute(const std::string& sql) override;
  std::int32_t RowsAffected() const override { return rows_affected_; }
  std::int32_t RowCount() const override { return static_cast<std::int32_t>(result_.rows.size()); }
  std::int32_t ColumnCount() const override;
  // The columns of the last statement's result, also for a query that returned no rows (when
  // ColumnCount, as the DM client's, is 0); 0 after a write.
  std::int32_t ResultColumns() const { return static_cast<std::int32_t>(result_.columns.size()); }
  std::int32_t SetRow(std::int32_t row) override;
  std::int32_t NextRow() override;
  const std::string& ColumnName(std::int32_t column) const override;
  const std::string& ColumnValue(std::int32_t column) const override;
  void ReleaseResults() override;
  std::int32_t EngineCode() const override;
  std::int32_t GetNextKey(const std::string& key_name) override;
  std::int32_t SqlErrorCode() const override { return failure_.sql_code; }
  std::int32_t ErrorNumber() const override { return failure_.number; }
  std::string ErrorDescription() const override { return failure_.description; }
  bool LibraryFailed() const override { return IsLibraryFailure(failure_.number); }

 private:
  std::int32_t Fail(std::int32_t status, std::int32_t sql_code, const std::string& description);
  // The database of the library set, kept between statements and read-only as the injected
  // faults say; null with a reason.
  LibraryDatabase* Database(std::string& reason);
  std::shared_ptr<Installation> installation_;
  std::string token_;
  std::string library_;
  // The engine of library_ as its configuration in generation set_before_generation_ says,
  // noted when it is set: asked for on every switch of libraries.
  std::int32_t engine_ = 0;
  LibraryDatabase* database_ = nullptr;  // of library_, in generation database_generation_
  std::uint64_t database_generation_ = 0;
  // The libraries set before in the installation's generation set_before_generation_, by the
  // name they were asked for by, with their databases once opened (null before).
  struct SetBefore {
    std::string asked;
    std::string name;
    std::int32_t engine = 0;
    LibraryDatabase* database = nullptr;
  };
  static constexpr std::size_t kSetBeforeKept = 16;
  std::vector<SetBefore> set_before_;
  std::uint64_t set_before_generation_ = 0;
  QueryResult result_;
  std::int32_t row_ = 0;
  std::int32_t rows_affected_ = 0;
  SqlFailure failure_;
  CallError error_;
};

class SqliteBrowserHelper : public BrowserHelper {
 public:
  CallError LastError() const override { return {}; }
  void Shutdown() override { shut_down_ = true; }
  bool shut_down() const { return shut_down_; }

 private:
  bool shut_down_ = false;
};

class SqliteBrowser : public VMBrowser {
 public:
  CallError LastError() const override { return {}; }
  void Start(BrowserHelper* helper, void* reserved) override { started_ = helper != nullptr; }
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace kest::fusion::sqlite
