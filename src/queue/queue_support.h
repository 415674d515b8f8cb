#pragma once
// Small pieces the queue operations share: the end-of-run notes and the progress window.

#include <cstdint>
#include <string>
#include <vector>

namespace kest {
class Program;
struct LackedReference;
}  // namespace kest

namespace kest::queue_support {

// What a batch of `table` for `target` left undone, for the end of an unattended run; a later
// batch of the same table and target has the last word. A target that refused the work
// (`refused`) is counted as one the run could not reach: it is served again after a restart of
// the DM connection.
void NoteTableUndone(Program& p, const std::string& table, const std::string& target,
                     const std::string& text, bool refused);
// One row copied to its target in part: `lacked`, each naming that row, are the rows the
// target lacks and that nothing queued will bring. Logged, and kept for the end of the run as
// an error of the pass, the first such row of each table and target by name.
void NoteCopiedInPart(Program& p, const std::vector<LackedReference>& lacked);
// A library refused the work (p.core.RefusingLibrary) while `table` was being copied to
// `target`: noted for the end of the run with the library that refused, the source or the
// target. The source's refusal ends the pass (RunState::SourceRefusedWork), the target's
// its other tables; either way the DM connection is restarted after the pass.
void NoteRefusal(Program& p, const std::string& source, const std::string& table,
                 const std::string& target);
// The progress window at the start of a batch of `rows` rows of `table`: filled, its clock
// running from now, shown; the main window is disabled until the batch ends.
void ShowBatchProgress(Program& p, const std::string& table, const std::string& source,
                       const std::string& target, std::int32_t rows);
// After `done` of `rows` rows: the rows still to do, in both windows; then the event loop once.
void ShowRowProgress(Program& p, std::int32_t rows, std::int32_t done);
// The end of a batch, however it ended: the main window enabled and focused, the progress
// window's clock stopped and the window hidden.
void EndBatchProgress(Program& p);

}  // namespace kest::queue_support
