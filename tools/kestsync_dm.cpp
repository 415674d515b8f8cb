// kestsync-dm: the embedded DM installation's command-line tool.

#include <iostream>
#include <string>

int main(int argc, char* argv[]) {
  std::cerr << "usage: kestsync-dm create-sample DIR [--with-queue]\n"
               "       kestsync-dm sql DIR LIBRARY STATEMENT\n";
  return argc > 1 && std::string(argv[1]) == "--help" ? 0 : 2;
}
