/*
 * Builds the Qt widgets for the RightFax form model and binds each to its control. Clicks and keys
 * are passed straight to the model's handlers, so the checks and questions stay in the model.
 */
#include "ui/dialogs/kest_rightfax_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "core/program.h"

namespace kest::ui {

KestRightFaxView::KestRightFaxView(Program& program, QWidget* parent)
    : FormDialog(program.KestRightFax, parent, qt::kWindowFrame, [&program] {
        // Form_Unload needs an argument to refer to but leaves it alone, so nothing is read back.
        std::int16_t cancel = 0;
        program.KestRightFax.Form_Unload(cancel);
      }) {
  setObjectName(QStringLiteral("KestRightFax"));
  KestRightFax& m = program.KestRightFax;
  qt::Bindings& b = bindings_;
  b.CheckBox(m.CheckEnableRightFax, this)->setObjectName("CheckEnableRightFax");
  b.Label(m.LabelExportDirectoryPrompt, this)->setObjectName("LabelExportDirectoryPrompt");
  QLabel* path = b.Label(m.LabelExportDirectory, this);
  path->setObjectName("LabelExportDirectory");
  path->setFrameShape(QFrame::Panel);
  path->setFrameShadow(QFrame::Sunken);
  b.Button(m.ButtonExportDirectory, this, [&m] {
     m.ButtonExportDirectory_Click();
   })->setObjectName("ButtonExportDirectory");
  b.Label(m.LabelTableExport, this)->setObjectName("LabelTableExport");
  b.ComboBox(m.ComboExportTable, this)->setObjectName("ComboExportTable");
  b.Button(m.ButtonOK, this, [&m] { m.ButtonOK_Click(); })->setObjectName("ButtonOK");
  b.Button(m.ButtonCancel, this, [&m] { m.ButtonCancel_Click(); })->setObjectName("ButtonCancel");
  // Both keys run the same handlers as the buttons, so the keyboard cannot skip the checks of OK
  // or the question of Cancel.
  SetKeys([&m] { m.ButtonOK_Click(); }, [&m] { m.ButtonCancel_Click(); });
  BindForm();
}

}  // namespace kest::ui
