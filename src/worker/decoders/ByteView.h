// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <vector>

namespace resource {

// A file's bytes where they lie, read and never copied: the file the game
// handed the worker, mapped read-only, or a vector of a test's. The bytes
// outlive the view.
class ByteView {
public:
    ByteView(const std::vector<unsigned char>& bytes) : start(bytes.data()), length(bytes.size()) {}
    ByteView(const unsigned char* start, std::size_t length) : start(start), length(length) {}

    const unsigned char* data() const { return start; }
    std::size_t size() const { return length; }
    bool empty() const { return length == 0; }
    const unsigned char* begin() const { return start; }
    const unsigned char* end() const { return start + length; }
    unsigned char operator[](std::size_t at) const { return start[at]; }

private:
    const unsigned char* start;
    std::size_t length;
};

} // namespace resource
