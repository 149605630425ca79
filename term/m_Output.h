// The name the rest of the system uses for the console output object.
#pragma once

#include "term/m_Output_Linux.h"

class TOutput : public TOutputLinux {
public:
    using TOutputLinux::TOutputLinux;
};
