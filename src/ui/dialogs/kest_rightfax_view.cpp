#include "ui/dialogs/kest_rightfax_view.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "core/program.h"

namespace kest::ui {

namespace {

constexpr int kFrameWidthPixels = 8;
constexpr int kFrameHeightPixels = 31;

}  // namespace

KestRightFaxView::KestRightFaxView(Program& program, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      program_(program) {
  setObjectName(QStringLiteral("KestRightFax"));
  KestRightFax& m = program_.KestRightFax;
  qt::Bindings& b = bindings_;
  b.CheckBox(m.CheckEnableRightFax, this)->setObjectName("CheckEnableRightFax");
  b.Label(m.LabelExportDirectoryPrompt, this)->setObjectName("LabelExportDirectoryPrompt");
  QLabel* path = b.Label(m.LabelExportDirectory, this);
  path->setObjectName("LabelExportDirectory");
  path->setFrameShape(QFrame::Panel);
  path->setFrameShadow(QFrame::Sunken);
  b.Button(m.ButtonExportDirectory, this, [&m] { m.ButtonExportDirectory_Click(); })
      ->setObjectName("ButtonExportDirectory");
  b.Label(m.LabelTableExport, this)->setObjectName("LabelTableExport");
  b.ComboBox(m.ComboExportTable, this)->setObjectName("ComboExportTable");
  b.Button(m.ButtonOK, this, [&m] { m.ButtonOK_Click(); })->setObjectName("ButtonOK");
  b.Button(m.ButtonCancel, this, [&m] { m.ButtonCancel_Click(); })->setObjectName("ButtonCancel");
  b.ObserveForm(m, [this, &m] {
    setWindowTitle(qt::ToQString(m.Caption()));
    setFixedSize(qt::TwipsToPixels(m.Geometry().width) - kFrameWidthPixels,
                 qt::TwipsToPixels(m.Geometry().height) - kFrameHeightPixels);
    if (m.Visible() && !isVisible() && parentWidget() != nullptr) {
      move(parentWidget()->geometry().center() - rect().center());
    }
    setVisible(m.Visible());
    modal_.Follow(m);
  });
  m.OnShowModal([this, &m] { modal_.Run(this, m); });
}

KestRightFaxView::~KestRightFaxView() = default;

void KestRightFaxView::closeEvent(QCloseEvent* event) {
  event->accept();
  KestRightFax& m = program_.KestRightFax;
  if (!m.Visible()) return;
  std::int16_t cancel = 0;
  m.Form_Unload(cancel);
}

}  // namespace kest::ui
