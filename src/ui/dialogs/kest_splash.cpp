/*
 * Keeps the state of a window that is shown without blocking and closed by a key or a click. Load
 * marks it loaded and runs Form_Load, and Unload hides it and restores the designed captions.
 * CloseWindow gives control back to the main window before it unloads this one.
 */
#include "ui/dialogs/kest_splash.h"

#include "base/text.h"
#include "core/program.h"

namespace kest::ui {

std::string DmVersionText(const std::string& dm_version, const std::string& dm_patch_level) {
  std::string t = dm_version;
  if (!dm_patch_level.empty()) t += " build " + dm_patch_level;
  // This test must come before the wrapping below, after which the text is never empty and the
  // product name would gain a line with no version in it.
  if (t.empty()) return t;
  t = "\r\n(eDOCS " + t + ")";
  static const std::string kRelease = "(Release)";
  const std::size_t at = t.find(kRelease);
  if (at != std::string::npos) {
    t = Trim(t.substr(0, at)) + Trim(t.substr(at + kRelease.size()));
  }
  return t;
}

KestSplash::KestSplash(Program& program) : program_(program) {
  Design();
}

void KestSplash::Design() {
  SetCaption("");
  SetBackColor(Rgb(0, 0, 255));
  SetGeometry(0, 0, 7200, 4200);
  SetVisible(false);
  // The view passes keys on only while this is true. Form_Load turns it on, so an unloaded window
  // ignores them.
  KeyPreview = false;

  KestSplashFrame.SetBackColor(Rgb(224, 224, 224));
  KestSplashFrame.SetGeometry(60, 60, 7080, 4080);
  KestLogo.SetGeometry(240, 240, 1440, 1440);

  ProductName.SetCaption("KestSync v9 for OpenText eDOCS");
  ProductName.SetForeColor(Rgb(0, 0, 128));
  ProductName.SetGeometry(240, 1800, 6600, 840);

  KestVersion.SetCaption("Build Date");
  KestVersion.SetGeometry(3840, 240, 3000, 300);

  LabelNotice.SetCaption(
      "Warning: this program is protected by copyright law. Reproducing or distributing it, or "
      "any part of it, without the owner's written permission is prohibited and will be "
      "prosecuted.");
  LabelNotice.SetGeometry(2400, 2760, 4440, 690);

  LabelStatus.SetCaption("");
  LabelStatus.SetBackColor(Rgb(255, 255, 192));
  LabelStatus.SetForeColor(Rgb(128, 0, 0));
  LabelStatus.SetGeometry(240, 3540, 6600, 330);
}

void KestSplash::Form_Load() {
  KeyPreview = true;
}

// Unloading puts the design back at once, so what code writes into an unloaded window (as the
// start-up does before it shows the splash) is kept until the next unload.
void KestSplash::Load() {
  if (Loaded()) return;
  SetLoaded(true);
  Form_Load();
}

void KestSplash::Unload() {
  SetVisible(false);
  SetLoaded(false);
  Design();
}

void KestSplash::Show() {
  Load();
  SetVisible(true);
}

// Appends to whatever caption is there, so a second call without an Unload between them shows the
// version twice.
void KestSplash::AddDmVersionText() {
  ProductName.SetCaption(ProductName.Caption() +
                         DmVersionText(program_.core.DmVersion, program_.core.DmPatchLevel));
}

void KestSplash::Form_KeyPress(std::int16_t KeyAscii) {
  if (KeyAscii != 0) CloseWindow();
}

void KestSplash::KestSplashFrame_MouseUp(std::int16_t, std::int16_t, float, float) {
  CloseWindow();
}

void KestSplash::CloseWindow() {
  // Enabling comes first, because a disabled window cannot take the focus.
  program_.KestSync.SetEnabled(true);
  program_.KestSync.SetFocus();
  Unload();
}

}  // namespace kest::ui
