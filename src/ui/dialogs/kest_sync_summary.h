#pragma once
// The pending-rows window: the rows waiting in the queue table of the current library, grouped
// (one line per table, target library and lock owner, with a count) or row by row. The operator
// removes selected lines from the queue or resets their lock and retry count. It never changes
// the current library.

#include <cstdint>
#include <string>

#include "ui/form_controls.h"

namespace kest {
class Program;
}

namespace kest::ui {

class KestSync_Summary : public Form {
 public:
  explicit KestSync_Summary(Program& program);

  // Window widths of the two lists, in twips.
  static constexpr int kSummaryWidth = 7740;
  static constexpr int kDetailWidth = 14000;
  static constexpr int kColumnWidth = 1900;

  Frame FrameListResults;
  ListView ListResults;
  MenuItem MNMain;  // the list's context menu, not in a menu bar
  MenuItem MNRemove;
  MenuItem MNReset;
  MenuItem MNLine01;
  MenuItem MNSelectAll;
  MenuItem MNDeselectAll;

  bool KeyPreview = true;
  // True for the grouped list; chosen when the window opens.
  bool SummaryMode = false;
  std::int32_t SortOrder = 0;
  // The caption of the header clicked last.
  std::string SortColumn;

  // Opens the window modally: it asks which list the operator wants and reads the queue; a
  // queue without rows closes it again before it is shown.
  void Show();
  // Closes the window and discards what was written into it.
  void Unload();

  void Form_Load();
  void RefreshMe();
  void Form_KeyDown(std::int16_t KeyCode, std::int16_t Shift);
  void ListResults_KeyDown(std::int16_t KeyCode, std::int16_t Shift);
  void ListResults_MouseUp(std::int16_t Button, std::int16_t Shift, float x, float y);
  // `index` counts from 1.
  void ListResults_ColumnClick(int index);
  void MNSelectAll_Click();
  void MNDeselectAll_Click();
  void MNRemove_Click();
  void MNReset_Click();
  void Form_Resize();

 private:
  void Design();
  enum class Change { kRemove, kReset };
  void ChangeSelected(Change change);

  Program& program_;
};

}  // namespace kest::ui
