// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with fork and execve, its output sent to files, and tracks it until it is
// reaped. The constructor forks; running() polls without blocking, waitExit() repeats that poll up
// to a timeout, and stop() escalates from SIGTERM to SIGKILL. They share the stored status, which
// is set once the child has been reaped and from then on answers further calls without touching
// the pid.
extern char** environ;

namespace e2e {

std::string ExitStatus::describe() const
{
    if (exited)
        return "exit code " + std::to_string(code);
    return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

namespace {

std::string findInPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return program;
}

// Turns waitpid's raw status into an ExitStatus: a child that called exit(2) gives exited true and
// code 2, while one ended by SIGKILL keeps code -1 and gets signal 9.
ExitStatus decode(int raw)
{
    ExitStatus status;
    if (WIFEXITED(raw)) {
        status.exited = true;
        status.code = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        status.signal = WTERMSIG(raw);
    }
    return status;
}

} // namespace

std::map<std::string, std::string> environmentWith(const std::map<std::string, std::string>& changes)
{
    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string line = *entry;
        // Splits at the first '=' only, so "A=b=c" gives the name A and the value "b=c".
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value.empty())
            env.erase(name);
        else
            env[name] = value;
    }
    return env;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const fs::path& workDir,
                           const std::map<std::string, std::string>& environment, const fs::path& stdoutFile,
                           const fs::path& stderrFile, int keepOpenFd)
{
    // Everything the child needs is prepared before fork, so the child only
    // makes async-signal-safe calls until exec.
    const std::string program = findInPath(argv.at(0));
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : environment)
        envStrings.push_back(name + "=" + value);
    std::vector<char*> args, envp;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // Pointers are taken only now that envStrings is complete, because growing the vector could
    // move its strings and leave them dangling.
    for (const std::string& entry : envStrings)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const std::string dir = workDir.string(), out = stdoutFile.string(), err = stderrFile.string();

    childPid = fork();
    if (childPid < 0)
        throw std::runtime_error("fork failed: " + std::string(std::strerror(errno)));
    if (childPid == 0) {
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nullFd = open("/dev/null", O_RDONLY);
        // The output files are opened before chdir, so relative paths to them resolve against the
        // parent's directory, not workDir. _exit leaves out the exit handlers and stdio flushing
        // inherited from the parent.
        if (outFd < 0 || errFd < 0 || nullFd < 0 || chdir(dir.c_str()) != 0)
            _exit(126);
        dup2(nullFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        if (keepOpenFd >= 0)
            fcntl(keepOpenFd, F_SETFD, 0);
        execve(program.c_str(), args.data(), envp.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    if (childPid > 0 && !status)
        stop();
}

bool ChildProcess::running()
{
    if (status)
        return false;
    int raw = 0;
    const pid_t reaped = waitpid(childPid, &raw, WNOHANG);
    if (reaped == childPid) {
        status = decode(raw);
        return false;
    }
    return true;
}

std::optional<ExitStatus> ChildProcess::waitExit(Ms timeout)
{
    waitUntil([this] { return !running(); }, timeout, Ms(2));
    return status;
}

ExitStatus ChildProcess::stop(Ms grace)
{
    // A reaped pid may be reused by the system, so no signal is sent once a status is stored.
    if (status)
        return *status;
    kill(childPid, SIGTERM);
    if (waitExit(grace))
        return *status;
    kill(childPid, SIGKILL);
    int raw = 0;
    // A signal handler can interrupt the blocking wait, which is then retried.
    while (waitpid(childPid, &raw, 0) < 0 && errno == EINTR) {
    }
    status = decode(raw);
    return *status;
}

} // namespace e2e
