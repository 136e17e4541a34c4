// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ProcessUsage.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Empty once the process is gone: reading the file of one that ends on the
// way fails with ESRCH, which libstdc++'s file buffer throws as an error.
std::string procFile(pid_t pid, const char* name)
{
    try {
        std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return "";
    }
}

} // namespace

std::optional<double> cpuSeconds(pid_t pid)
{
    // The command name in parentheses may hold spaces; the fields after its
    // closing parenthesis start with the state (field 3), so utime and stime
    // (fields 14 and 15) are the 12th and 13th after it.
    const std::string stat = procFile(pid, "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string skipped;
    for (int field = 3; field < 14; ++field)
        fields >> skipped;
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system))
        return std::nullopt;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

namespace {

std::optional<long> statusKiB(pid_t pid, const std::string& field)
{
    std::istringstream status(procFile(pid, "status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size()));
    }
    return std::nullopt;
}

} // namespace

std::optional<long> proportionalKiB(pid_t pid)
{
    std::istringstream rollup(procFile(pid, "smaps_rollup"));
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.rfind("Pss:", 0) == 0)
            return std::stol(line.substr(4));
    }
    return std::nullopt;
}

std::optional<long> peakResidentKiB(pid_t pid)
{
    return statusKiB(pid, "VmHWM:");
}

std::filesystem::path programOf(pid_t pid)
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
}

std::optional<pid_t> parentOf(pid_t pid)
{
    const std::string stat = procFile(pid, "stat");
    const auto close = stat.rfind(')');
    std::istringstream fields(close == std::string::npos ? "" : stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (!(fields >> state >> parent))
        return std::nullopt;
    return parent;
}

std::vector<pid_t> processesOf(const std::filesystem::path& program)
{
    std::vector<pid_t> running;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = std::stoi(name);
        if (programOf(pid) == program)
            running.push_back(pid);
    }
    return running;
}

std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::istringstream listed(procFile(pid, ("task/" + task.path().filename().string() + "/children").c_str()));
        for (pid_t child; listed >> child;)
            children.push_back(child);
    }
    return children;
}

FamilyPeak::FamilyPeak(pid_t parent) : parent(parent), poller([this] { poll(); }) {}

FamilyPeak::~FamilyPeak()
{
    done = true;
    poller.join();
}

namespace {

} // namespace

void FamilyPeak::poll()
{
    while (!done) {
        // Read again each time: the parent may itself be just past its exec.
        const std::filesystem::path parentProgram = programOf(parent);
        long sum = proportionalKiB(parent).value_or(0);
        std::size_t children = 0;
        for (const pid_t child : childrenOf(parent)) {
            // A child not yet past its exec shares the parent's memory: it
            // counts only when it runs a program of its own before and
            // after the reading.
            const std::filesystem::path program = programOf(child);
            const std::optional<long> resident = proportionalKiB(child);
            if (!resident || program.empty() || program == parentProgram || programOf(child) != program)
                continue;
            sum += *resident;
            ++children;
        }
        {
            const std::lock_guard<std::mutex> lock(guard);
            together = std::max(together, sum);
            mostChildren = std::max(mostChildren, children);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::optional<long> FamilyPeak::kib()
{
    const std::optional<long> own = peakResidentKiB(parent);
    if (!own)
        return std::nullopt;
    const std::lock_guard<std::mutex> lock(guard);
    return std::max(*own, together);
}

std::string FamilyPeak::describe()
{
    const long own = peakResidentKiB(parent).value_or(0);
    const std::lock_guard<std::mutex> lock(guard);
    return "the game (its own peak " + std::to_string(own) + " KiB) and up to " + std::to_string(mostChildren) +
           " decoders at once";
}
