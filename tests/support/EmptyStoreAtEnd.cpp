// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Empties the asset store once every test has run, before the program's
// static objects go. What the store holds would otherwise be released in
// their destructors, in no order we choose: on Windows the level tree's
// folder would be removed while its font is still open, which Windows
// refuses and the removal never gets past, and the audio device would be
// closed only then.

#include "LevelAssets.h"

#include <gtest/gtest.h>

namespace {

class EmptyStoreAtEnd : public ::testing::Environment {
public:
    void TearDown() override { emptyAssetStore(); }
};

// GoogleTest owns the environment.
[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new EmptyStoreAtEnd);

} // namespace
