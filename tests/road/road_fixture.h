#pragma once
// The road of a change: rows changed in LONDON and queued as its triggers queue them, a run of
// the whole program, and what the target libraries hold afterwards, compared through natural
// keys so that rows of different libraries can be set side by side.

#include <map>
#include <string>
#include <vector>

#include "support/embedded_program.h"

namespace kest::testing {

// A row as any library holds it: every column but the parent key and LAST_UPDATE (which the
// DM sets itself), each foreign key given as the candidate key of the row it names.
using NaturalRow = std::map<std::string, std::string>;

// One queued change: a table and the changed row's parent key in LONDON.
struct ChangedRow {
  std::string table;
  std::string sid;
  bool operator<(const ChangedRow& o) const {
    return table != o.table ? table < o.table : sid < o.sid;
  }
};

// The switches of the unattended run the administrator schedules.
inline const std::vector<std::string> kUnattendedRun = {"/S=LONDON", "/T=NEWYORK", "/T=SYDNEY",
                                                        "/G",        "/X",         "/V"};

class Road {
 public:
  explicit Road(TempInstallation& inst) : inst_(inst) {}

  // The distinct changes waiting in LONDON's queue.
  std::vector<ChangedRow> Queued();
  // Queue rows left in LONDON: TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY, RETRY_COUNT.
  std::vector<std::vector<std::string>> QueueLeft();

  NaturalRow Natural(const std::string& library, const std::string& table,
                     const std::string& system_id);
  // The SYSTEM_IDs of the rows of `library` whose natural key is the key of `row`.
  std::vector<std::string> Matching(const std::string& library, const std::string& table,
                                    const NaturalRow& row);
  // The highest key `library` has handed out.
  long long LastKey(const std::string& library);

  // Checks that every change arrived in `target` exactly once and as LONDON holds it: one row
  // with its natural key, every copied column equal. "" when so, else what differs.
  std::string Arrived(const std::vector<ChangedRow>& changes, const std::string& target);

 private:
  TempInstallation& inst_;
};

// The first line of `log` that holds `text` ("" when none): error lines carry a time stamp
// after their "Error:".
std::string LineWith(const std::string& log, const std::string& text);

// The reason the end line of `log` gives for the run's status ("" when it gives none).
std::string EndReasonIn(const std::string& log);

// Starts `program`'s run, which dies as a killed process does (nothing after the statement runs,
// not even the end steps) right after the `occurrence`th statement run on `library` that holds
// `statement`. True when it died so; the program's statement hook is cleared afterwards.
bool StartAndDie(EmbeddedProgram& program, const std::vector<std::string>& switches,
                 const std::string& library, const std::string& statement, int occurrence = 1);

// A program on its own installation whose run logs everything from its start, with the
// demo's changes queued in LONDON.
class RoadProgram : public EmbeddedProgram {
 public:
  RoadProgram();
  Road road{inst};
};

}  // namespace kest::testing
