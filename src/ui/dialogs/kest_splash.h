#pragma once
// The splash window, which serves twice: as the splash screen whose status line carries the
// start-up's progress, and as the About box of the Help menu. A key or a click on its panel
// closes it and hands the focus back to the main window.

#include <cstdint>
#include <string>

#include "ui/form_controls.h"

namespace kest {
class Program;
}

namespace kest::ui {

// The DM client's version as the splash shows it on the product name's second line: a line
// break and "(eDOCS <version> build <patch level>)", or "" when both are empty.
std::string DmVersionText(const std::string& dm_version, const std::string& dm_patch_level);

class KestSplash : public Form {
 public:
  explicit KestSplash(Program& program);

  Frame KestSplashFrame;  // the light grey panel; a click on it closes the window
  Control KestLogo;       // the product logo; the view draws it
  Label ProductName;
  Label KestVersion;
  Label LabelNotice;
  Label LabelStatus;

  bool KeyPreview = false;

  void Form_Load();
  // Any key that produces a character closes the window.
  void Form_KeyPress(std::int16_t KeyAscii);
  void KestSplashFrame_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);

  // Loads the window (running Form_Load) unless it is loaded already.
  void Load();
  // Hides the window and discards everything written into it at run time: the next use starts
  // from the designed captions.
  void Unload();
  // Loads the window if needed and shows it without blocking.
  void Show();
  // Appends the DM version text to the caption of ProductName.
  void AddDmVersionText();

 private:
  void Design();
  void CloseWindow();

  Program& program_;
};

}  // namespace kest::ui
