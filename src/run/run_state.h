#pragma once
// The module-wide state of start-up, configuration and the Go run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kest {

class Program;

// Where the Go run hands each (target library, table) pair. Empty members mean the queue
// processor itself (ProcessTable, SyncWholeTable); tests put scripted work here.
struct QueueWork {
  using Step =
      std::function<void(Program& p, const std::string& source_library,
                         const std::string& target_library, const std::string& table_name)>;
  Step process_table;
  Step sync_whole_table;
};

struct RunState {
  // The computer name (else the library user name) under which queue rows are locked.
  std::string LockOwner;
  bool CancelRequested = false;
  bool TaskRunning = false;
  // A target of the pass could not be reached or refused its rows (set by the queue
  // processor, cleared at the start of each pass): the DM connection is restarted after it.
  bool TargetConnectFailed = false;
  // The target of the table just handed over refused the work itself (read-only, full, ...):
  // the pass leaves its other tables alone (set by the queue processor, cleared by the run
  // before each target).
  bool TargetRefusedWork = false;
  // The source library refused the work (its queue could not be locked or changed): the pass
  // ends, since every target would meet the same refusal (set by the queue processor, cleared at
  // the start of each pass).
  bool SourceRefusedWork = false;
  // A queued row failed during the run (set by the queue processor).
  bool SyncHadErrors = false;
  // The target libraries the last pass could not reach, as the run's result names them.
  std::vector<std::string> UnreachedTargets;
  bool SettingsLocked = false;

  // Set once the stored configuration has been put into the window. Until then the window holds
  // its initial values, and saving them would overwrite the operator's settings.
  bool ConfigurationRestored = false;
  // Start-up was abandoned (the DM connection, the source library or an error): the process
  // ends with a failure status.
  bool StartupFailed = false;
  // The last run was refused or left work undone (a library it could not reach, a row that
  // failed): an unattended run then ends the process with a failure status.
  bool RunHadFailures = false;
  // What the "/T=" switches that name no library of the installation are told as ("" when each
  // names one): every run of the start, and the start itself, end with a failure status for it.
  std::string UnknownTargetSwitches;
  // The queued and whole-table rows the current or last Go run copied, and those that failed;
  // the queue processor counts them, the run's end reports them.
  std::int32_t RunRowsProcessed = 0;
  std::int32_t RunRowErrors = 0;
  // A batch of the current or last Go run took as many rows as Batch Size allows (set by the
  // queue processor): rows left waiting may be there for want of a larger one.
  bool BatchWasFull = false;
  // Queue rows an unattended run ("/X") left waiting in the source, for whoever started the
  // program; empty when none wait. The process's end tells it on standard error.
  std::string RowsLeftWaiting;
  // SaveConfiguration is under way (a fatal DM failure inside it ends the program, which saves).
  bool SavingConfiguration = false;

  // The folder of the program's executable: where the log file goes unless one is configured.
  std::string ProgramFolder;
  // Why no display answered, when an unattended start runs under the offscreen platform for
  // want of one (set by main(); the log says so); empty otherwise.
  std::string NoDisplay;

  QueueWork queue_work;
};

}  // namespace kest
