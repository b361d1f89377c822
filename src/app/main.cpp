// verdimet: the desktop program.
#include "app/application.h"
#include "app/main_window.h"
#include "app/program.h"

int main(int argc, char** argv) {
    VerdimetApplication application(argc, argv);
    Program program;
    program.mainWindow().show();
    return application.exec();
}
