/*
 * Produces the SQL template for one table and mode. Each call strips the owner from the table
 * name, temporarily changes key roles in DOCSCOLUMN for SUBCATMAP and DTMAP, and then takes the
 * first source that applies: the FOLDER select, the statement cache, a fixed template, the DELETE
 * text or an assembly from the column catalogue. The role changes must come before the catalogue
 * is read and are undone on the way out, whether or not a template was made. Between calls only
 * the cache in the program object keeps results.
 */
#include "rowcopy/statement_builder.h"

#include <optional>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "rowcopy/column_catalogue.h"
#include "rowcopy/fixed_templates.h"
#include "rowcopy/sql_outcome.h"
#include "rowcopy/statement_assembly.h"

namespace kest {

namespace {

constexpr const char* kSource = "BuildSQLStmt";

// SUBCATMAP and DTMAP have foreign columns that must count as candidate-key parts while their
// templates are built; the builder switches their roles and sets back what it switched itself.
constexpr const char* kSubcatmapSwitch =
    "UPDATE [OWNER].DOCSCOLUMN SET CMSKEY = 'X' WHERE TBNAME = 'SUBCATMAP' AND CMSKEY = 'F' AND "
    "COLNAME IN ('DOCTYPELINK', 'SUBCATLINK', 'MATLINK')";
constexpr const char* kSubcatmapRestore =
    "UPDATE [OWNER].DOCSCOLUMN SET CMSKEY = 'F' WHERE TBNAME = 'SUBCATMAP' AND CMSKEY = 'X' AND "
    "COLNAME IN ('DOCTYPELINK', 'SUBCATLINK', 'MATLINK')";
constexpr const char* kDtmapSwitchForeign =
    "UPDATE [OWNER].DOCSCOLUMN SET CMSKEY = 'X' WHERE TBNAME = 'DTMAP' AND CMSKEY = 'F' AND "
    "COLNAME IN ('DOCTYPELINK', 'MATTEMPLINK')";
// DTMAP_ID gives up its 'C' role while the two link columns stand in with 'X', so this runs as a
// pair with the statement above.
constexpr const char* kDtmapSwitchId =
    "UPDATE [OWNER].DOCSCOLUMN SET CMSKEY = '' WHERE TBNAME = 'DTMAP' AND CMSKEY = 'C' AND "
    "COLNAME = 'DTMAP_ID'";
constexpr const char* kDtmapRestoreForeign =
    "UPDATE [OWNER].DOCSCOLUMN SET CMSKEY = 'F' WHERE TBNAME = 'DTMAP' AND CMSKEY = 'X' AND "
    "COLNAME IN ('DOCTYPELINK', 'MATTEMPLINK')";
constexpr const char* kDtmapRestoreId =
    "UPDATE [OWNER].DOCSCOLUMN SET CMSKEY = 'C' WHERE TBNAME = 'DTMAP' AND CMSKEY = '' AND "
    "COLNAME = 'DTMAP_ID'";
// Oracle stores the empty text of the switch as NULL, which "= ''" never finds again.
constexpr const char* kDtmapRestoreIdOracle =
    "UPDATE [OWNER].DOCSCOLUMN SET CMSKEY = 'C' WHERE TBNAME = 'DTMAP' AND CMSKEY IS NULL AND "
    "COLNAME = 'DTMAP_ID'";

class StatementBuild {
 public:
  StatementBuild(Program& p, const std::string& table, const std::string& mode)
      : p_(p), table_(WithoutOwner(p, table)), mode_(mode) {}

  std::string Run() {
    // A returned error is reported here; an empty return covers both success and a template that
    // could not be made, which leaves result_ empty.
    if (auto failure = Steps()) {
      ReportError(p_, failure->number, failure->source, failure->description);
    }
    Exit();
    return result_;
  }

 private:
  static std::string WithoutOwner(Program& p, const std::string& table) {
    const std::string prefix = p.core.LibraryOwner + ".";
    // With owner "ABC", "ABC.FOLDER" becomes "FOLDER", while "FOLDER" or a name under another
    // owner passes unchanged. The comparison is case-sensitive.
    return table.compare(0, prefix.size(), prefix) == 0 ? table.substr(prefix.size()) : table;
  }

  void Log(const std::string& text) { WriteLog(p_, text); }
  void Separator() { WriteLog(p_, LogSeparator); }

  // Runs a switch statement; whether it changed rows. Nothing when the SQL object is gone.
  std::optional<bool> Switch(const char* sql) {
    RunSQL(p_, sql);
    auto* s = Sql(p_);
    if (!s) return std::nullopt;
    // The count has to be read before the results are released.
    const bool changed = s->RowsAffected() != 0;
    s->ReleaseResults();
    return changed;
  }

  // Steps up to the completion; the error when the build has to take the failure exit.
  std::optional<fusion::CallError> Steps() {
    const std::string upper_table = UCase(table_);
    // The switch precedes the cache look-up, so even a call answered from the cache changes the
    // roles and restores them.
    if (upper_table == "SUBCATMAP") {
      const auto changed = Switch(kSubcatmapSwitch);
      if (!changed) return MissingSqlObject(kSource);
      subcatmap_switched_ = *changed;
    }
    if (upper_table == "DTMAP") {
      for (const char* sql : {kDtmapSwitchForeign, kDtmapSwitchId}) {
        const auto changed = Switch(sql);
        if (!changed) return MissingSqlObject(kSource);
        // The flag accumulates over both statements: if the first changes rows and the second
        // none, it stays true and the restore still runs.
        dtmap_switched_ = dtmap_switched_ || *changed;
      }
    }
    if (mode_ == "SELECT" && table_ == "FOLDER") {
      result_ = FolderSelectTemplate();
      return std::nullopt;
    }
    // The library name is part of the cache match, so a template built in one library is not
    // served in another.
    const std::string library = CurrentLibraryName(p_);
    for (const auto& entry : p_.rowcopy.StatementCache) {
      if (entry.key == table_ + ":" + mode_ && entry.library == library) {
        result_ = entry.text;
        return std::nullopt;
      }
    }

    std::string mode = mode_;
    std::string text;
    if (HasFixedTemplates(table_)) {
      Log("Getting BuildSQLStmt " + mode + " for " + table_);
      Separator();
      text = FixedTemplate(table_, mode);
      Log("SQL Statement is " + text);
      Separator();
    } else {
      Log("Building " + mode + " SQL Statement for table " + table_ + " in library " + library);
      Separator();
      // Only this branch upper-cases the mode; a fixed template is looked up with the mode as the
      // caller passed it.
      mode = UCase(mode);
      if (mode == "DELETE") {
        text = DeleteStatement(table_);
      } else {
        auto catalogue = BuildColumnCatalogue(p_, table_, mode);
        if (catalogue.outcome == ColumnCatalogue::Outcome::kFailed) return catalogue.error;
        // An outcome that is neither failed nor built leaves the text empty and ends in the log
        // line below, without a reported error.
        if (catalogue.outcome == ColumnCatalogue::Outcome::kBuilt) {
          const auto assembled =
              AssembleStatement(catalogue.entries, table_, mode, p_.core.DatabaseEngine,
                                [this](const std::string& line) { Log(line); });
          // A required part left empty abandons the build without an error of its own.
          if (!assembled) return fusion::CallError{};
          text = *assembled;
        }
      }
    }

    // Nothing is cached here, so a later call for the same table and mode tries again.
    if (text.empty()) {
      Log("Error: Unable to create SQL Statement " + mode + " for table " + table_);
      return std::nullopt;
    }
    result_ = text;
    Log("SQL Statement will be:\r\n" + result_);
    Separator();
    p_.rowcopy.StatementCache.push_back({table_ + ":" + mode, library, result_});
    return std::nullopt;
  }

  // Every call ends here; a failing restore does not keep the others from running.
  void Exit() {
    Separator();
    const std::string upper_table = UCase(table_);
    // The restore turns every 'X' in these columns into 'F', so it is skipped when the switch
    // changed no row; marks that were there beforehand then stay.
    if (upper_table == "SUBCATMAP" && subcatmap_switched_) Switch(kSubcatmapRestore);
    if (upper_table == "DTMAP" && dtmap_switched_) {
      Switch(kDtmapRestoreForeign);
      Switch(IsOracle(p_.core.DatabaseEngine) ? kDtmapRestoreIdOracle : kDtmapRestoreId);
    }
  }

  Program& p_;
  const std::string table_;
  const std::string mode_;
  std::string result_;
  bool subcatmap_switched_ = false;
  bool dtmap_switched_ = false;
};

}  // namespace

// A fresh object per call keeps the switch flags and the result from carrying over to the next
// table.
std::string BuildSQLStmt(Program& p, const std::string& table, const std::string& mode) {
  return StatementBuild(p, table, mode).Run();
}

}  // namespace kest
