#pragma once
// The DM client's automation objects as the system uses them. Callers test for absent
// objects (a null pointer) and failed calls (a false or zero result, or LastError()).

#include <cstdint>
#include <memory>
#include <string>

namespace kest::fusion {

// What a failed call leaves behind, for the error report: number, source, description.
struct CallError {
  std::int32_t number = 0;
  std::string source;
  std::string description;
  bool Failed() const { return number != 0; }
};

class FusionObject {
 public:
  virtual ~FusionObject() = default;
  // The error of this object's most recent failed call; cleared by the next call that succeeds.
  virtual CallError LastError() const = 0;
};

class LibraryProperty : public FusionObject {
 public:
  virtual std::string Name() const = 0;
  virtual std::string Value() const = 0;
};

class LibraryProperties : public FusionObject {
 public:
  virtual std::int32_t Count() const = 0;
  // Position 1..Count(); null when out of range.
  virtual std::shared_ptr<LibraryProperty> Item(std::int32_t position) const = 0;
  // By name, without regard to case; null when the library has no such property.
  virtual std::shared_ptr<LibraryProperty> Item(const std::string& name) const = 0;
};

class Library : public FusionObject {
 public:
  // The library's own, for as long as the object lives.
  virtual const std::string& Name() const = 0;
  // Empty until the library has been activated. The texts hold until the next call.
  virtual const std::string& UserName() const = 0;
  virtual const std::string& PrimaryGroup() const = 0;
  // Prepares the library for use; false (with LastError) when it cannot be activated.
  virtual bool Activate() = 0;
  virtual std::shared_ptr<LibraryProperties> Properties() const = 0;
};

class Libraries : public FusionObject {
 public:
  virtual std::int32_t Count() const = 0;
  // Position 1..Count(); null when out of range.
  virtual std::shared_ptr<Library> Item(std::int32_t position) const = 0;
};

class FusionApplication : public FusionObject {
 public:
  // Null when the installation cannot list its libraries.
  virtual std::shared_ptr<Libraries> GetLibraries() = 0;
  virtual std::shared_ptr<Library> CurrentLibrary() = 0;
  virtual std::shared_ptr<Library> PrimaryLibrary() = 0;
  // The security token; empty when nobody is logged on. The text holds until the next call.
  virtual const std::string& DST() = 0;
  virtual void SetParentWindow(std::intptr_t window_handle) = 0;
  // The library the operator picks in the DM client's modal chooser; null on cancel.
  virtual std::shared_ptr<Library> ChooseLibrary() = 0;
};

class PCDSQL : public FusionObject {
 public:
  virtual void SetDST(const std::string& token) = 0;
  virtual void SetLibrary(const std::string& library_name) = 0;
  // Runs one statement on the library set last; 0 on success.
  virtual std::int32_t Execute(const std::string& sql) = 0;
  // Rows changed by the last INSERT, UPDATE or DELETE; 0 after a query or DDL.
  virtual std::int32_t RowsAffected() const = 0;
  virtual std::int32_t RowCount() const = 0;
  // Columns of the open result set; 0 for a query that returned no rows.
  virtual std::int32_t ColumnCount() const = 0;
  // Makes row `row` (1-based) current; returns non-zero when it exists.
  virtual std::int32_t SetRow(std::int32_t row) = 0;
  // Advances to the next row; non-zero while a row is current afterwards.
  virtual std::int32_t NextRow() = 0;
  // Columns count from 1. A NULL value, a missing column or no current row give "". The text
  // is the object's, and holds until its next call.
  virtual const std::string& ColumnName(std::int32_t column) const = 0;
  virtual const std::string& ColumnValue(std::int32_t column) const = 0;
  virtual void ReleaseResults() = 0;
  // 2 or 5 Oracle, 6 Sybase, other non-zero SQL Server, 0 when no library is set.
  virtual std::int32_t EngineCode() const = 0;
  // A new key from the named DM counter ("SYSTEMKEY"); 0 on failure.
  virtual std::int32_t GetNextKey(const std::string& key_name) = 0;
  // 0 and 9 mean no error; 3, 12 and 13 tell the row copier that a look-up failed.
  virtual std::int32_t SqlErrorCode() const = 0;
  virtual std::int32_t ErrorNumber() const = 0;
  virtual std::string ErrorDescription() const = 0;
  // The last statement (or key) failed because its library refuses all work of its kind (it
  // cannot be written or read, is full, stays locked longer than the object waits), not because
  // of the statement or its values. Told by the error number.
  virtual bool LibraryFailed() const { return false; }
};

class BrowserHelper : public FusionObject {
 public:
  virtual void Shutdown() = 0;
};

class VMBrowser : public FusionObject {
 public:
  virtual void Start(BrowserHelper* helper, void* reserved) = 0;
};

// Identifiers by which the DM client's objects are created.
inline constexpr const char* kApplicationProgId = "DOCSObjects.Application";
inline constexpr const char* kSqlProgId = "PCDClient.PCDSQL";

// Creates the DM client's objects; every call may fail and then returns null and
// fills `error` with what the platform said.
class FusionFactory {
 public:
  virtual ~FusionFactory() = default;
  virtual std::shared_ptr<FusionApplication> CreateApplication(const std::string& prog_id,
                                                               CallError& error) = 0;
  virtual std::shared_ptr<PCDSQL> CreateSql(const std::string& prog_id, CallError& error) = 0;
  virtual std::shared_ptr<VMBrowser> CreateBrowser(CallError& error) = 0;
  virtual std::shared_ptr<BrowserHelper> CreateBrowserHelper(CallError& error) = 0;
};

}  // namespace kest::fusion
