#pragma once
// The column-exclusion dialog of the Setup menu: one check box per column of a table that may be
// excluded from synchronisation, ticked for those KESTSYNC_EXCLUSION lists. OK saves the ticks as
// the table's whole exclusion set; Cancel and the close box leave it alone. The menu editor of
// the main window fills and lays it out before showing it.

#include <cstdint>
#include <string>

#include "ui/form_controls.h"

namespace kest {
class Program;
}

namespace kest::ui {

class KestExclude : public Form {
 public:
  explicit KestExclude(Program& program);

  // The designed client area, in twips.
  static constexpr int kDesignWidth = 7530;
  static constexpr int kDesignHeight = 1470;

  Frame CheckFrame;
  CheckBoxArray ColCheck;  // element 0 belongs to the design
  CommandButton ButtonOK;
  CommandButton Button_Cancel;

  // Creates the window hidden, as designed, and runs its start-up.
  void Load();
  void Form_Load();
  void Form_Activate();
  void ButtonOK_Click();
  void Button_Cancel_Click();
  // Closing in any way: the focus goes back to the main window and the window is discarded.
  void Form_Unload(std::int16_t& Cancel);

 private:
  void Design();

  Program& program_;
};

}  // namespace kest::ui
