/*
 * Supplies the entry point for the widget tests through the support header's macro.
 */
#include "gui_support/widget_test_support.h"

VERDIMET_WIDGET_TEST_MAIN()
