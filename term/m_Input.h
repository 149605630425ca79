// The name the rest of the system uses for the keyboard input object.
#pragma once

#include "term/m_Input_Linux.h"

class TInput : public TInputLinux {
public:
    using TInputLinux::TInputLinux;
};
