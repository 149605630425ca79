// Tracker modules made here for the tests: a four-channel MOD of one
// pattern, a looped square wave played at the given speed, that ends after
// rows rows (its last row breaks the pattern and the song has no more).
#pragma once

#include <string>

std::string MakeMod(const std::string& title, int rows, int speed);
