// Placeholder until the column-exclusion editor lands: it replaces this file with the save of
// the exclusions being edited on the tab "Exclusions". Nothing can be edited there yet, so there
// is nothing to save.

#include "ui/main/kest_sync.h"

namespace kest::ui {

void KestSync::ComboExcTable_Validate(bool& Cancel) {
  (void)Cancel;
}

}  // namespace kest::ui
