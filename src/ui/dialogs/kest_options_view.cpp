#include "ui/dialogs/kest_options_view.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/program.h"

namespace kest::ui {

namespace {

constexpr int kFrameWidthPixels = 8;
constexpr int kFrameHeightPixels = 31;

}  // namespace

KestOptionsView::KestOptionsView(Program& program, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      program_(program) {
  setObjectName(QStringLiteral("KestOptions"));
  KestOptions& m = program_.KestOptions;
  qt::Bindings& b = bindings_;
  QGroupBox* properties = b.Frame(m.FrameProperties, this);
  properties->setObjectName("FrameProperties");
  b.Label(m.LabelLibList, properties)->setObjectName("LabelLibList");
  b.ComboBox(m.ComboLibList, properties)->setObjectName("ComboLibList");
  b.Label(m.LabelPropertyValue, properties)->setObjectName("LabelPropertyValue");
  b.ComboBox(m.ComboPropertyItem, properties)->setObjectName("ComboPropertyItem");
  QLabel* value = b.Label(m.LabelPropertyResult, properties);
  value->setObjectName("LabelPropertyResult");
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QGroupBox* buttons = b.Frame(m.FrameButtons, this);
  buttons->setObjectName("FrameButtons");
  b.Button(m.ButtonExit, buttons, [&m] { m.ButtonExit_Click(); })->setObjectName("ButtonExit");

  auto* status = new QWidget(this);
  status->setObjectName("StatusBarInfo");
  auto* panels = new QHBoxLayout(status);
  panels->setContentsMargins(2, 0, 2, 0);
  b.Observe(m.StatusBarInfo, [&m, status, panels] {
    while (panels->count() < m.StatusBarInfo.Count()) {
      auto* panel = new QLabel(status);
      panel->setFrameShape(QFrame::Panel);
      panel->setFrameShadow(QFrame::Sunken);
      panel->setObjectName(QStringLiteral("Panel%1").arg(panels->count() + 1));
      panels->addWidget(panel, 1);
    }
    for (int i = 1; i <= m.StatusBarInfo.Count(); ++i) {
      auto* panel = static_cast<QLabel*>(panels->itemAt(i - 1)->widget());
      panel->setText(qt::ToQString(m.StatusBarInfo.At(i).text));
      panel->setToolTip(qt::ToQString(m.StatusBarInfo.At(i).tool_tip));
    }
  });

  b.ObserveForm(m, [this, &m, status] {
    setWindowTitle(qt::ToQString(m.Caption()));
    setFixedSize(qt::TwipsToPixels(m.Geometry().width) - kFrameWidthPixels,
                 qt::TwipsToPixels(m.Geometry().height) - kFrameHeightPixels);
    // A status bar sits along the window's bottom edge.
    const int bar_height = qt::TwipsToPixels(m.StatusBarInfo.Geometry().height);
    status->setGeometry(0, height() - bar_height, width(), bar_height);
    if (m.Visible() && !isVisible() && parentWidget() != nullptr) {
      move(parentWidget()->geometry().center() - rect().center());
    }
    setVisible(m.Visible());
    modal_.Follow(m);
  });
  m.OnShowModal([this, &m] { modal_.Run(this, m); });
}

KestOptionsView::~KestOptionsView() = default;

void KestOptionsView::closeEvent(QCloseEvent* event) {
  event->accept();
  KestOptions& m = program_.KestOptions;
  if (!m.Visible()) return;
  std::int16_t cancel = 0;
  m.Form_Unload(cancel);
}

}  // namespace kest::ui
