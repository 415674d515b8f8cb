#include "queue/row_copier.h"

namespace kest {

RowCopier RealRowCopier() {
  // The row copier is not part of the program yet: a table without a handler of its own keeps
  // its queued rows until it is.
  return {};
}

}  // namespace kest
