// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TempDir.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

// create_directory fails on a name that exists, so a fresh random name makes
// a folder no one else holds, on Linux and on Windows alike.
TempDir::TempDir(const fs::path& parent)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = parent / ("korvandi-test-" + std::to_string(random() % 1000000000000u));
        if (fs::create_directory(candidate)) {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace);
            root = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder in " + parent.string());
}

TempDir::~TempDir()
{
    if (std::getenv("KORVANDI_TEST_KEEP") != nullptr)
        return;
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
