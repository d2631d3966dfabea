/*
 * Starts a program with posix_spawnp, its output going to a log file, and returns without waiting
 * for it, so the pid is the caller's to wait for.
 */
#include "SpawnWithLog.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

pid_t SpawnWithLog(std::vector<std::string> args, const std::vector<std::string>& extraEnvironment,
                   const std::string& log)
{
    posix_spawn_file_actions_t output;
    posix_spawn_file_actions_init(&output);
    posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Must follow the open: standard error copies the descriptor that now points at the log.
    posix_spawn_file_actions_adddup2(&output, STDOUT_FILENO, STDERR_FILENO);
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    // These arrays point into args and environment, so neither may change between here and the
    // spawn.
    std::vector<char*> argv, envp;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid;
    const int failed = posix_spawnp(&pid, argv[0], &output, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&output);
    return failed ? -1 : pid;
}
