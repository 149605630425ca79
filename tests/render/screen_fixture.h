// In-process drawing tests on the shared console fixture.
#pragma once

#include "tests/support/console_fixture.h"

using ScreenTest = test_support::ConsoleTest;
