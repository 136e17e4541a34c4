// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The programs a test starts: the game, and the X server it plays on.

#include "Waiting.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

struct ExitStatus {
    bool exited = false; // ended through exit(); otherwise killed by `signal`
    int code = -1;
    int signal = 0;
    std::string describe() const;
};

// A child process with its own environment and working directory, stdout
// and stderr captured in files. The destructor kills it (SIGTERM, then
// SIGKILL after a grace period) if it is still running, and reaps it.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const fs::path& workDir,
                 const std::map<std::string, std::string>& environment, const fs::path& stdoutFile,
                 const fs::path& stderrFile, int keepOpenFd = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return childPid; }
    bool running();
    // Waits for the process to end; nullopt when `timeout` passes first
    // (the process is then left running).
    std::optional<ExitStatus> waitExit(Ms timeout);
    // SIGTERM, then SIGKILL when it has not ended within `grace`.
    ExitStatus stop(Ms grace = Ms(1000));

private:
    pid_t childPid = -1;
    std::optional<ExitStatus> status;
};

// The environment the tests start programs with: the test's own, with the
// given variables set (an empty value removes a variable).
std::map<std::string, std::string> environmentWith(const std::map<std::string, std::string>& changes);

} // namespace e2e
