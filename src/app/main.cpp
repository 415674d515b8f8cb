// KestSync: keeps the administrative tables of a DM installation's libraries in step.

#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const char* dm_home = std::getenv("DM_HOME");
  if (dm_home == nullptr || std::string(dm_home).empty()) {
    std::cerr << "KestSync: no DM installation is set up. Set DM_HOME to the folder of a DM "
                 "installation (kestsync-dm create-sample DIR makes one).\n";
    return 1;
  }
  std::cerr << "KestSync: DM installation at " << dm_home << "\n";
  return 0;
}
