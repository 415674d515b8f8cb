/*
 * Builds the settings dialog's widgets and binds them to the controls of the KestOptions model,
 * leaving the form itself to FormDialog. The status bar is put together by hand: an observer grows
 * a row of eliding labels to match the model's panels, and resizeEvent keeps the row at the
 * bottom.
 */
#include "ui/dialogs/kest_options_view.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include "core/program.h"

namespace kest::ui {

KestOptionsView::KestOptionsView(Program& program, QWidget* parent)
    : FormDialog(program.KestOptions, parent, qt::kWindowFrame,
                 [&program] { program.KestOptions.ButtonExit_Click(); }),
      program_(program) {
  setObjectName(QStringLiteral("KestOptions"));
  KestOptions& m = program.KestOptions;
  qt::Bindings& b = bindings_;
  QGroupBox* properties = b.Frame(m.FrameProperties, this);
  properties->setObjectName("FrameProperties");
  b.Label(m.LabelLibList, properties)->setObjectName("LabelLibList");
  b.ComboBox(m.ComboLibList, properties)->setObjectName("ComboLibList");
  b.Label(m.LabelPropertyValue, properties)->setObjectName("LabelPropertyValue");
  b.ComboBox(m.ComboPropertyItem, properties)->setObjectName("ComboPropertyItem");
  QLabel* value = b.ElidedLabel(m.LabelPropertyResult, properties);
  value->setObjectName("LabelPropertyResult");
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QGroupBox* buttons = b.Frame(m.FrameButtons, this);
  buttons->setObjectName("FrameButtons");
  b.Button(m.ButtonExit, buttons, [&m] { m.ButtonExit_Click(); })->setObjectName("ButtonExit");

  // Has to exist before the first resize event, which positions it.
  status_ = new QWidget(this);
  status_->setObjectName("StatusBarInfo");
  auto* panels = new QHBoxLayout(status_);
  panels->setContentsMargins(2, 0, 2, 0);
  b.Observe(m.StatusBarInfo, [&m, this, panels] {
    // Panels are added but not removed, and the layout holds nothing but ElidingLabel widgets,
    // which the cast below relies on. The model counts from 1 and the layout from 0, so model
    // panel 1 is layout item 0, named Panel1.
    while (panels->count() < m.StatusBarInfo.Count()) {
      auto* panel = new qt::ElidingLabel(status_);
      panel->setFrameShape(QFrame::Panel);
      panel->setFrameShadow(QFrame::Sunken);
      panel->setObjectName(QStringLiteral("Panel%1").arg(panels->count() + 1));
      panels->addWidget(panel, 1);
    }
    for (int i = 1; i <= m.StatusBarInfo.Count(); ++i) {
      // A long user or group name ends in an ellipsis and shows whole in the tooltip.
      auto* panel = static_cast<qt::ElidingLabel*>(panels->itemAt(i - 1)->widget());
      panel->SetWholeText(qt::ToQString(m.StatusBarInfo.At(i).text),
                          qt::ToQString(m.StatusBarInfo.At(i).tool_tip));
    }
  });
  SetKeys([&m] { m.ButtonExit_Click(); }, [&m] { m.ButtonExit_Click(); });
  BindForm();
}

void KestOptionsView::resizeEvent(QResizeEvent* event) {
  FormDialog::resizeEvent(event);
  // A status bar sits along the window's bottom edge.
  const int bar_height = qt::TwipsToPixels(program_.KestOptions.StatusBarInfo.Geometry().height);
  // Only the height comes from the model. At 15 twips to the pixel, its 300 twips give 20 pixels,
  // so in a client area 200 pixels high the bar starts at 180.
  status_->setGeometry(0, height() - bar_height, width(), bar_height);
}

}  // namespace kest::ui
