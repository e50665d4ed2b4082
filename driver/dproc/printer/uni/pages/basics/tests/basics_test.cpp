// The Basics page on the sample model.
#include <gtest/gtest.h>

#include "pages/basics/basics_page.h"
#include "sheetui/pagekit/tests/page_rig.h"
