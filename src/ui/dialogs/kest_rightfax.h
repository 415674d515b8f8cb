#pragma once
// The RightFax export settings: whether copied rows of one table are exported, the export file
// and the table. OK saves them where the row copier's export step reads them; Cancel (when the
// operator confirms) and the close box leave them as they were.

#include <cstdint>
#include <string>

#include "ui/form_controls.h"

namespace kest {
class Program;
}

namespace kest::ui {

class KestRightFax : public Form {
 public:
  explicit KestRightFax(Program& program);

  CheckBox CheckEnableRightFax;
  Label LabelExportDirectoryPrompt;
  Label LabelExportDirectory;  // the export file's full path
  CommandButton ButtonExportDirectory;
  Label LabelTableExport;
  ComboBox ComboExportTable;
  CommandButton ButtonOK;
  CommandButton ButtonCancel;

  // Opens the dialog modally, afresh.
  void Show();
  void Form_Load();
  void ButtonExportDirectory_Click();
  void ButtonOK_Click();
  void ButtonCancel_Click();
  // The close box: closes without saving or asking.
  void Form_Unload(std::int16_t& Cancel);

 private:
  void Design();
  void SetExportPath(const std::string& path);
  void Close();

  Program& program_;
};

}  // namespace kest::ui
