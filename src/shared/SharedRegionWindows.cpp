// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shared/SharedRegion.h"

#include <windows.h>

#include <algorithm>
#include <utility>

SharedRegion::~SharedRegion()
{
    release();
}

SharedRegion::SharedRegion(SharedRegion&& other) noexcept
    : base(std::exchange(other.base, nullptr)), length(std::exchange(other.length, 0)),
      native(std::exchange(other.native, nullptr))
{
}

SharedRegion& SharedRegion::operator=(SharedRegion&& other) noexcept
{
    if (this != &other) {
        release();
        base = std::exchange(other.base, nullptr);
        length = std::exchange(other.length, 0);
        native = std::exchange(other.native, nullptr);
    }
    return *this;
}

void SharedRegion::release()
{
    if (base != nullptr)
        UnmapViewOfFile(base);
    if (native != nullptr)
        CloseHandle(native);
    base = nullptr;
    length = 0;
    native = nullptr;
}

namespace {

// A view of no bytes would map the whole section; a region always has one
// page at least, as on Linux.
std::size_t mappedLength(std::size_t bytes)
{
    return bytes == 0 ? 1 : bytes;
}

// The view of `length` bytes from the start of a section, or null where the
// section is shorter: Windows maps no view past a section's end, and a
// section never shrinks.
unsigned char* viewOf(HANDLE section, std::size_t length)
{
    void* view = MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, length);
    if (view == nullptr)
        return nullptr;
    MEMORY_BASIC_INFORMATION mapped{};
    if (VirtualQuery(view, &mapped, sizeof mapped) != sizeof mapped || mapped.RegionSize < length) {
        UnmapViewOfFile(view);
        return nullptr;
    }
    return static_cast<unsigned char*>(view);
}

} // namespace

SharedRegion SharedRegion::make(std::size_t bytes)
{
    SharedRegion region;
    const std::uint64_t length = mappedLength(bytes);
    // Backed by the paging file, and not inherited: the worker is handed
    // each region by DuplicateHandle, never by inheritance.
    region.native = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(length >> 32),
                                       static_cast<DWORD>(length), nullptr);
    if (region.native == nullptr)
        return region;
    region.base = viewOf(region.native, static_cast<std::size_t>(length));
    if (region.base == nullptr)
        return SharedRegion();
    region.length = static_cast<std::size_t>(length);
    return region;
}

SharedRegion SharedRegion::adopt(Handle handle, std::size_t bytes)
{
    SharedRegion region;
    region.native = handle;
    region.base = viewOf(handle, mappedLength(bytes));
    if (region.base == nullptr)
        return SharedRegion();
    region.length = mappedLength(bytes);
    return region;
}

SharedRegion SharedRegion::mapFile(Handle handle, std::uint64_t bytes)
{
    SharedRegion region;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        return region;
    }
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, size.QuadPart));
    // Windows maps no empty file: an empty one is a page of the paging
    // file's, of which no byte is read.
    if (length == 0) {
        CloseHandle(handle);
        region = make(0);
    } else {
        region.native = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
        CloseHandle(handle);
        if (region.native == nullptr)
            return SharedRegion();
        region.base = static_cast<unsigned char*>(MapViewOfFile(region.native, FILE_MAP_READ, 0, 0, length));
        if (region.base == nullptr)
            return SharedRegion();
    }
    region.length = length;
    return region;
}

void SharedRegion::letGo(std::size_t offset, std::size_t bytes) const
{
    // Unlocking pages that are not locked takes them out of the working
    // set, which is what Windows counts a process's memory by.
    const std::size_t to = std::min(length, offset + bytes);
    if (base != nullptr && offset < to)
        VirtualUnlock(base + offset, to - offset);
}
