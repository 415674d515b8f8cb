#pragma once
// The DM settings viewer: the DM client's libraries, the properties of a library and their
// values, and the user's primary library, user name and primary group. Choosing a library makes
// it the program's current library; closing the window makes the library current at opening
// current again. Nothing is written anywhere.

#include <cstdint>
#include <string>

#include "ui/form_controls.h"

namespace kest {
class Program;
}

namespace kest::ui {

class KestOptions : public Form {
 public:
  explicit KestOptions(Program& program);

  Frame FrameProperties;
  Label LabelLibList;
  ComboBox ComboLibList;
  Label LabelPropertyValue;
  ComboBox ComboPropertyItem;
  Label LabelPropertyResult;
  Frame FrameButtons;
  CommandButton ButtonExit;
  StatusBar StatusBarInfo;  // 1 primary library, 2 user name, 3 primary group

  // The library current when the window opened; empty once it has closed.
  std::string LibraryAtOpen;

  // Opens the window modally, afresh.
  void Show();
  void Form_Load();
  void ComboLibList_Click();
  void ComboPropertyItem_Click();
  void ButtonExit_Click();
  // Closing in any way.
  void Form_Unload(std::int16_t& Cancel);

 private:
  void Design();
  void ShowUserInformation();
  void ShowPropertyValue();

  Program& program_;
};

}  // namespace kest::ui
