// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// libFuzzer hands a target bytes, but the gate and SFML's loaders read a
// file, as the asset store gives them. This writes the bytes to a file in
// a private temporary directory and returns its path; every call reuses
// the same file.
const std::filesystem::path& fuzzInputFile(const std::uint8_t* data, std::size_t size);

// Whether the target stops at the gate's refusal. With KORVANDI_FUZZ_UNGATED
// set the decoders get every input, as before the gate: how a reproducer the
// gate stops is minimised, and shown still to fault without it.
bool gateRefuses(const std::string& reason);
