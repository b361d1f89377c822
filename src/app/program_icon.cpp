/*
 * Loads the program's icon from the built-in Qt resource.
 */
#include "app/program_icon.h"

QIcon programIcon() {
    return QIcon(":/verdimet/verdimet.svg");
}
