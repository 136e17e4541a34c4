// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shared/SharedRegion.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <utility>

SharedRegion::~SharedRegion()
{
    release();
}

SharedRegion::SharedRegion(SharedRegion&& other) noexcept
    : base(std::exchange(other.base, nullptr)), length(std::exchange(other.length, 0)),
      native(std::exchange(other.native, -1))
{
}

SharedRegion& SharedRegion::operator=(SharedRegion&& other) noexcept
{
    if (this != &other) {
        release();
        base = std::exchange(other.base, nullptr);
        length = std::exchange(other.length, 0);
        native = std::exchange(other.native, -1);
    }
    return *this;
}

void SharedRegion::release()
{
    if (base != nullptr)
        munmap(base, length);
    if (native >= 0)
        close(native);
    base = nullptr;
    length = 0;
    native = -1;
}

namespace {

// mmap refuses a mapping of no bytes; a region always has one page at least.
std::size_t mappedLength(std::size_t bytes)
{
    return bytes == 0 ? 1 : bytes;
}

} // namespace

SharedRegion SharedRegion::make(std::size_t bytes)
{
    SharedRegion region;
    region.native = memfd_create("korvandi-region", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (region.native < 0)
        return region;
    region.length = mappedLength(bytes);
    if (ftruncate(region.native, static_cast<off_t>(region.length)) != 0 ||
        fcntl(region.native, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
        return SharedRegion();
    void* mapped = mmap(nullptr, region.length, PROT_READ | PROT_WRITE, MAP_SHARED, region.native, 0);
    if (mapped == MAP_FAILED)
        return SharedRegion();
    region.base = static_cast<unsigned char*>(mapped);
    return region;
}

SharedRegion SharedRegion::adopt(Handle handle, std::size_t bytes)
{
    SharedRegion region;
    region.native = handle;
    // Only a region whose size can no longer change is safe to map. Its
    // size is where it ends: glibc's fstat would look up a path, which the
    // worker's filter forbids.
    const int seals = fcntl(handle, F_GET_SEALS);
    const off_t size = lseek(handle, 0, SEEK_END);
    if (seals < 0 || (seals & F_SEAL_SHRINK) == 0 || size < 0 || static_cast<std::uint64_t>(size) < mappedLength(bytes))
        return SharedRegion();
    region.length = mappedLength(bytes);
    void* mapped = mmap(nullptr, region.length, PROT_READ | PROT_WRITE, MAP_SHARED, handle, 0);
    if (mapped == MAP_FAILED)
        return SharedRegion();
    region.base = static_cast<unsigned char*>(mapped);
    return region;
}
