// The whole window side as the program puts it together: the Qt port, the main window and the
// splash on a temporary embedded installation, started, shown and closed through the event loop.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "core/program.h"
#include "platform/machine_registry.h"
#include "qt_test_app.h"
#include "support/fakes.h"
#include "support/temp_installation.h"
#include "ui/dialogs/kest_splash_view.h"
#include "ui/main/kest_sync_view.h"
#include "ui/qt/qt_ui_port.h"

namespace kest::ui {
namespace {

using kest::testing::TestApp;

class QtStartUp : public ::testing::Test {
 protected:
  void Build(QStringList arguments) {
    // The application must exist before the views, because Qt aborts when a widget is built
    // without one.
    TestApp();
    port = std::make_unique<qt::QtUiPort>(std::move(arguments));
    Ports ports;
    ports.ui = port.get();
    ports.settings = &settings;
    ports.machine_registry = &registry;
    ports.clock = &clock;
    ports.system = &system;
    ports.fusion_factory = &inst.factory();
    program = std::make_unique<Program>(ports);
    program->run.ProgramFolder = inst.path();
    // The queue work only records here, as target and table joined by a colon, so no table is
    // processed.
    program->run.queue_work.process_table =
        [this](Program&, const std::string&, const std::string& target, const std::string& table) {
          handed.push_back(target + ":" + table);
        };
    main_view = std::make_unique<KestSyncView>(*program);
    splash_view = std::make_unique<KestSplashView>(*program);
    port->SetMainWindow(main_view.get());
  }
  // The views hold a reference to program, so they go first; events still queued are then
  // delivered while program and port exist.
  ~QtStartUp() override {
    splash_view.reset();
    main_view.reset();
    QApplication::processEvents();
  }
  // Answers every message box that comes up with its default button, noting its text.
  void AnswerBoxes() {
    // A modal box blocks its caller in a nested event loop, where this timer still fires and can
    // click. As a child of main_view it ends with the window.
    auto* timer = new QTimer(main_view.get());
    QObject::connect(timer, &QTimer::timeout, timer, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes << box->text();
        box->defaultButton()->click();
      }
    });
    timer->start(5);
  }

  // LONDON with the queue table; each test gives it the triggers it needs.
  testing::TempInstallation inst{sample::LondonSetup::kQueueTable};
  // Built from inst, so it must stay declared after it.
  platform::IniRegistry registry{inst.MachineRegistryPath()};
  platform::MemorySettings settings;
  testing::FakeClock clock;
  testing::FakeSystemCalls system;
  std::unique_ptr<qt::QtUiPort> port;
  std::unique_ptr<Program> program;
  std::unique_ptr<KestSyncView> main_view;
  std::unique_ptr<KestSplashView> splash_view;
  QStringList boxes;
  std::vector<std::string> handed;
};

TEST_F(QtStartUp, TheSplashGivesWayToTheMainWindowWhichEndsTheProgramWhenClosed) {
  Build({});
  AnswerBoxes();
  bool splash_seen = false;
  bool checked = false;
  // Runs once Exec has started the event loop.
  QTimer::singleShot(0, [&] { program->KestSync.Form_Load(); });
  auto* watch = new QTimer(main_view.get());
  QObject::connect(watch, &QTimer::timeout, watch, [&] {
    // Sampled every 5 ms and kept once true, since the splash is gone again by the time of the
    // checks below.
    splash_seen = splash_seen || splash_view->isVisible();
    if (checked || program->KestSync.LabelStatus.Caption() != "Waiting for user input") return;
    checked = true;
    EXPECT_TRUE(main_view->isVisible());
    EXPECT_TRUE(main_view->isEnabled());
    EXPECT_FALSE(splash_view->isVisible());
    EXPECT_EQ(program->core.StatusLabel, &program->KestSync.LabelStatus);
    EXPECT_GE(program->KestSync.SourceLibraryCombo.Count(), 3);
    EXPECT_EQ(main_view->size(), QSize(324 - 8, 559 - 31));
    // TestApp turns off quitting on the last closed window, so Exec has to be ended by the
    // program's own reaction to this close.
    main_view->close();
  });
  watch->start(5);
  EXPECT_EQ(port->Exec(), 0);
  EXPECT_TRUE(splash_seen);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(program->core.Ended);
}

TEST_F(QtStartUp, AnUnattendedRunEndsTheProcessWithoutAnyBox) {
  Build({QStringLiteral("/S=LONDON"), QStringLiteral("/T=NEWYORK"), QStringLiteral("/G"),
         QStringLiteral("/X")});
  // An unexpected box is answered and noted, so the test fails on boxes below instead of hanging
  // in Exec.
  AnswerBoxes();
  // The trigger body queues nothing, which leaves the row inserted below as the only work.
  inst.Exec("LONDON",
            "CREATE TRIGGER GROUPS_NEEDS_UPDATING ON DOCSADM.GROUPS FOR INSERT, UPDATE AS "
            "SET NOCOUNT ON");
  inst.Exec("LONDON",
            "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, STATUS, "
            "RETRY_COUNT) VALUES ('DOCSADM.GROUPS', 1, 'NEWYORK', 0, 0)");
  QTimer::singleShot(0, [&] { program->KestSync.Form_Load(); });
  EXPECT_EQ(port->Exec(), 0);
  EXPECT_TRUE(program->core.Ended);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
  // The queued DOCSADM.GROUPS arrives without its owner prefix.
  EXPECT_EQ(handed, (std::vector<std::string>{"NEWYORK:GROUPS"}));
}

}  // namespace
}  // namespace kest::ui
