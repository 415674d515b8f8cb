#pragma once
// The queue triggers of a source library: their names, the values one installation settles and
// those worked out for each table, and the trigger texts in each dialect (PL/SQL for Oracle,
// Transact-SQL for SQL Server and Sybase), with the statements that drop, verify and order
// them. Every text is in the form RunSQL takes, with "[OWNER]" before each name.

#include <cstdint>
#include <string>
#include <vector>

#include "core/ui_port.h"

namespace kest::setup {

// What one trigger installation settles before its table loop.
struct TriggerRun {
  // NEEDS_UPDATING.OLD_FOREIGN_KEY was registered once before the installation began.
  bool OldForeignKeyRegistered = false;
  std::int32_t ArchiveAnswer = mb::kAnswerNo;
  // The ticked target libraries, each quoted ('A', 'B'); empty when none is ticked.
  std::string TargetList;
  bool AllTargetsTicked = true;
  std::int32_t CreatedCount = 0;
  std::int32_t ErrorCount = 0;
};

// What is worked out for one table from the data dictionary.
struct TriggerPlan {
  std::string TableName;
  std::string ParentKey;     // the column the queue row's SID carries
  std::string CandidateKey;  // the only candidate-key column, else empty
  bool SingleCandidateKey = false;
  bool HasForeignKey = false;
  std::string ForeignKeyColumn;  // the only foreign column that is part of the candidate key
  std::string ForeignTable;
  std::string ForeignColumn;
  std::string ForeignCandidateKey;
  std::int32_t HasLastUpdate = 0;
  bool HasAuditTable = false;       // PEOPLEGROUPS: KEST_AUDIT_PG exists
  std::int32_t WallGroupCount = 0;  // PEOPLEGROUPS: groups whose GROUP_ID begins "ZZINT"
  // PEOPLE: the columns the targets receive (the dictionary's, less the login columns,
  // LAST_UPDATE and the excluded ones). A change that alters a login column and none of these
  // is a login; without them no change is taken for one.
  std::vector<std::string> PeopleColumns;
  // Those of them whose values the server cannot compare (text, ntext, image, xml): a change
  // that sets one of them is no login, whatever it sets it to.
  std::vector<std::string> PeopleLargeColumns;
};

// The trigger's name: the first 15 characters of the table's name and "_NEEDS_UPDATING".
std::string QueueTriggerName(const std::string& table_name);
// The tables whose triggers have a fixed text: LOOKUP_SECURITY and VOZARODE_ZODA.
bool HasFixedTrigger(const std::string& table_name);
// The column whose value a queue row's SID carries for the tables where that is not the
// table's own parent key (PEOPLEGROUPS: PEOPLE_SYSTEM_ID, ...); "" for every other table, whose
// SID is its CMSKEY 'P' column.
std::string MappedParentKey(const std::string& table_name);

// The Oracle trigger of an ordinary table.
std::string OracleTriggerText(const TriggerRun& run, const TriggerPlan& plan);
// The Transact-SQL trigger of an ordinary table; `login_time_listed` is whether PEOPLE's
// LAST_LOGIN_TIME is in the dictionary (read for PEOPLE only).
std::string GenericTriggerText(const TriggerRun& run, const TriggerPlan& plan,
                               const std::string& release_date, bool login_time_listed);
// The Transact-SQL trigger of PEOPLEGROUPS, which queues the person of every inserted and
// deleted membership.
std::string MembershipTriggerText(const TriggerPlan& plan, const std::string& release_date);
// The fixed Transact-SQL trigger of LOOKUP_SECURITY or VOZARODE_ZODA.
std::string FixedTriggerText(const std::string& table_name);

// Drops the table's queue trigger: a plain drop on Oracle and Sybase, one that does nothing
// when the trigger is gone elsewhere.
std::string DropTriggerStatement(std::int32_t engine, const std::string& table_name);
// Counts the table's queue trigger in the catalogue (Systriggers on engine 4).
std::string TriggerCountQuery(std::int32_t engine, const std::string& table_name);
// Makes the trigger fire first on inserts (PEOPLE) or last (every other table).
std::string FiringOrderStatement(const std::string& table_name);

}  // namespace kest::setup
