/*
 * Supplies this test program's entry point through the shared Qt test macro.
 */
#include "gui_support/gui_test_main.h"

VERDIMET_QT_TEST_MAIN()
