// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TestFiles.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

// Reads and writes whole files for tests, splits text into lines and finds fonts through paths set
// at build time. writeBytes goes through writeFile, so both make folders and report failure alike.
void writeBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes)
{
    writeFile(file, std::string(bytes.begin(), bytes.end()));
}

void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    // A file that is empty or did not open inserts nothing, which leaves the string empty.
    bytes << in.rdbuf();
    return bytes.str();
}

std::filesystem::path quicksandFont()
{
    return KORVANDI_TEST_QUICKSAND;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A closing line end adds no element: "a\nb\n" gives two, "a\n\nb" gives three, and empty text
    // gives none.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::filesystem::path testFont(const std::string& name)
{
    return std::filesystem::path(KORVANDI_TEST_FONTS) / name;
}
