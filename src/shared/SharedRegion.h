// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>

// Memory the game and a decoder worker both map: pixels or samples on their
// way out, without a copy through a pipe; and, in the worker, the file
// handed over, mapped read-only. Linux: an anonymous memory file (memfd)
// whose size is sealed, so that the other side cannot shrink it under a
// mapping. Windows: a file mapping backed by the paging file. Pages cost
// memory only once written.
class SharedRegion {
public:
#ifdef _WIN32
    using Handle = void*;
#else
    using Handle = int;
#endif

    SharedRegion() = default;
    ~SharedRegion();
    SharedRegion(SharedRegion&& other) noexcept;
    SharedRegion& operator=(SharedRegion&& other) noexcept;
    SharedRegion(const SharedRegion&) = delete;
    SharedRegion& operator=(const SharedRegion&) = delete;

    // A new region of `bytes`, zero-filled and mapped for reading and
    // writing; an empty one where the system has no memory to give.
    static SharedRegion make(std::size_t bytes);
    // A region handed over by the other side, mapped if it holds at least
    // `bytes`; an empty one otherwise. The region takes the handle.
    static SharedRegion adopt(Handle handle, std::size_t bytes);
    // A file the game opened and handed over, mapped read-only and
    // privately, at most `bytes` of it, what the system says it holds;
    // an empty region where it cannot be mapped. The region takes the
    // handle. A file cut short under the mapping ends the worker on its
    // next read past the end.
    static SharedRegion mapFile(Handle handle, std::uint64_t bytes);

    // Lets the pages of `bytes` from `offset` go from this process's
    // memory, the whole pages they touch: a file's mapping reads them
    // again from the system's file cache when next touched.
    void letGo(std::size_t offset, std::size_t bytes) const;

    bool empty() const
    {
        return base == nullptr;
    }
    unsigned char* data() const
    {
        return base;
    }
    std::size_t size() const
    {
        return length;
    }
    Handle handle() const
    {
        return native;
    }

private:
    void release();

    unsigned char* base = nullptr;
    std::size_t length = 0;
#ifdef _WIN32
    Handle native = nullptr;
#else
    Handle native = -1;
#endif
};
