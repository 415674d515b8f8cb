/*
 * Binds the KestExclude form model to Qt widgets. The frame and the two buttons are bound once in
 * the constructor, while the check boxes are rebuilt whenever the model's array changes. Clicks
 * travel from widget to model, and model changes travel back through each box's OnChanged
 * callback.
 */
#include "ui/dialogs/kest_exclude_view.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalBlocker>

#include "core/program.h"

namespace kest::ui {

// The design gives the client area's size.
KestExcludeView::KestExcludeView(Program& program, QWidget* parent)
    : FormDialog(program.KestExclude, parent, QSize(0, 0),
                 [&program] { program.KestExclude.Button_Cancel_Click(); }),
      program_(program) {
  setObjectName(QStringLiteral("KestExclude"));
  KestExclude& m = program_.KestExclude;
  qt::Bindings& b = bindings_;
  frame_ = b.Frame(m.CheckFrame, this);
  frame_->setObjectName(QStringLiteral("CheckFrame"));
  b.Button(m.ButtonOK, this, [&m] { m.ButtonOK_Click(); })->setObjectName("ButtonOK");
  b.Button(m.Button_Cancel, this, [&m] {
     m.Button_Cancel_Click();
   })->setObjectName("Button_Cancel");
  b.Observe(m.ColCheck, [this] { RebuildChecks(); });
  SetKeys([&m] { m.ButtonOK_Click(); }, [&m] { m.Button_Cancel_Click(); });
  BindForm();
}

KestExcludeView::~KestExcludeView() {
  // The boxes of the array stop reporting to widgets that go with this view.
  KestExclude& m = program_.KestExclude;
  // Each callback holds a raw pointer to its QCheckBox, and the model belongs to the program, so
  // it can outlive this view.
  for (int i = 0; i < m.ColCheck.Count(); ++i) m.ColCheck.Item(i).OnChanged(nullptr);
}

void KestExcludeView::RebuildChecks() {
  // The array's boxes are new whenever it changes: the widgets follow them one by one.
  for (QCheckBox* box : checks_) delete box;
  checks_.clear();
  KestExclude& m = program_.KestExclude;
  for (int i = 0; i < m.ColCheck.Count(); ++i) {
    CheckBox& model = m.ColCheck.Item(i);
    auto* box = new QCheckBox(frame_);
    box->setObjectName(QStringLiteral("ColCheck%1").arg(i));
    // QCheckBox emits clicked for the user's action and not for setChecked, so only real clicks
    // are written to the model. With the box as context, the connection ends when the box is
    // deleted.
    QObject::connect(box, &QCheckBox::clicked, box,
                     [&model](bool checked) { model.SetValue(checked ? 1 : 0); });
    const auto apply = [&model, box] {
      // Keeps the box silent while the model's state is copied into it.
      const QSignalBlocker block(box);
      box->setText(qt::ToQString(model.Caption()));
      box->setChecked(model.Value() == 1);
      box->setGeometry(qt::ToPixels(model.Geometry()));
      box->setEnabled(model.Enabled());
      box->setVisible(model.Visible());
    };
    // Run once by hand for the present state; OnChanged then repeats it for later changes.
    apply();
    model.OnChanged(apply);
    checks_.push_back(box);
  }
}

void KestExcludeView::showEvent(QShowEvent* event) {
  FormDialog::showEvent(event);
  program_.KestExclude.Form_Activate();
}

}  // namespace kest::ui
