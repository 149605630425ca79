#include "widgets/prompts.h"

// Line-input settings; start-up gives EndKeys and EndKeysExt their values.
TText EndKeys;
TText EndKeysExt;
std::uint8_t LastEndKey = 0;
bool InputChanged = false;
