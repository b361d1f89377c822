// The program's icon (a leaf and the light pulse that measures it), built into the program as
// a Qt resource from packaging/verdimet.svg, the same picture the desktop's menu shows.
#pragma once

#include <QIcon>

QIcon programIcon();
