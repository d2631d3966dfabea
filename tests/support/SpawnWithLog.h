#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// Starts args[0] (looked up on PATH) with its output and errors appended to
// log; environment entries given first win over the inherited ones. -1 when
// it could not start.
pid_t SpawnWithLog(std::vector<std::string> args, const std::vector<std::string>& extraEnvironment,
                   const std::string& log);
