// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>

// A 64-bit count kept in a small file that several processes map at once:
// the frame counter preloaded into a program adds to it, the pace tool reads
// it. A lock-free atomic is address-free, so both sides may use it through
// their own mapping.
class SharedCounter {
public:
    // Makes (or empties) the file and maps it; throws std::runtime_error.
    static SharedCounter create(const std::filesystem::path& file);
    // Maps an existing counter file; an unmapped counter when that fails.
    static SharedCounter open(const std::filesystem::path& file);

    SharedCounter() = default;
    SharedCounter(SharedCounter&& other) noexcept;
    SharedCounter& operator=(SharedCounter&& other) noexcept;
    SharedCounter(const SharedCounter&) = delete;
    SharedCounter& operator=(const SharedCounter&) = delete;
    ~SharedCounter();

    bool mapped() const { return count != nullptr; }
    void increment();
    std::uint64_t value() const;

private:
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the count must be shareable between processes");
    using Count = std::atomic<std::uint64_t>;

    static Count* map(int fd);

    Count* count = nullptr;
};
