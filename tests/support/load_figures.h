// What the load tests and benches of the rooms measure: a process's memory
// and the percentiles of the answer times.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A field of /proc/PID/smaps_rollup in KiB ("Rss", "Pss", "Private_Dirty",
// ...), 0 when the process is gone.
long SmapsKib(pid_t pid, const std::string& field);

// The p-th percentile (0-100) of the values, by the nearest rank; 0 when
// there are none.
double Percentile(std::vector<double> values, double p);
