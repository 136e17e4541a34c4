// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SharedCounter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Keeps a count in a file mapped shared, so that increments made through one mapping show in the
// others. Both create and open get their mapping from map, and the object owns it until it is
// moved from or destroyed. An object without a mapping ignores increments and reads as zero.
SharedCounter SharedCounter::create(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, sizeof(Count)) != 0) {
        // Copied before close, which may change errno.
        const std::string reason = std::strerror(errno);
        if (fd >= 0)
            close(fd);
        throw std::runtime_error("cannot make the counter file " + file.string() + ": " + reason);
    }
    SharedCounter counter;
    counter.count = map(fd);
    close(fd);
    if (counter.count == nullptr)
        throw std::runtime_error("cannot map the counter file " + file.string() + ": " + std::strerror(errno));
    // A fresh file reads as zero; the placement makes that zero an atomic.
    new (counter.count) Count(0);
    return counter;
}

SharedCounter SharedCounter::open(const std::filesystem::path& file)
{
    SharedCounter counter;
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return counter;
    struct stat info;
    // Touching a page past the end of a file raises SIGBUS, so one too short for the count stays
    // unmapped.
    if (fstat(fd, &info) == 0 && info.st_size >= static_cast<off_t>(sizeof(Count)))
        counter.count = map(fd);
    // The mapping outlives its descriptor.
    close(fd);
    return counter;
}

SharedCounter::Count* SharedCounter::map(int fd)
{
    void* address = mmap(nullptr, sizeof(Count), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return address == MAP_FAILED ? nullptr : static_cast<Count*>(address);
}

SharedCounter::SharedCounter(SharedCounter&& other) noexcept : count(std::exchange(other.count, nullptr)) {}

SharedCounter& SharedCounter::operator=(SharedCounter&& other) noexcept
{
    // The old mapping goes to other, whose destructor unmaps it; moving onto itself changes
    // nothing.
    std::swap(count, other.count);
    return *this;
}

SharedCounter::~SharedCounter()
{
    if (count != nullptr)
        munmap(count, sizeof(Count));
}

void SharedCounter::increment()
{
    // Relaxed order still loses no increment, but it orders no other memory between the processes.
    if (count != nullptr)
        count->fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t SharedCounter::value() const
{
    return count != nullptr ? count->load(std::memory_order_relaxed) : 0;
}
