#pragma once
// The module-wide state of the statement builder and the row copier.

namespace kest {

struct RowCopyState {};

}  // namespace kest
