// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The window's pixels as the tests read them: colours, rectangles and one
// read-back of (part of) the window.

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
    friend bool operator!=(Rgb a, Rgb b) { return !(a == b); }
    sf::Color toColor() const { return sf::Color(r, g, b); }
};
std::string describe(Rgb colour);
// How GoogleTest prints them in a failure.
void PrintTo(Rgb colour, std::ostream* out);

// A half-open pixel rectangle [left, right) x [top, bottom).
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    // The part of this box that lies inside `other`.
    Box clippedTo(const Box& other) const
    {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
    friend bool operator==(const Box& a, const Box& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};
std::string describe(const Box& box);
void PrintTo(const Box& box, std::ostream* out);

// One read-back of (part of) the window, in window coordinates.
class Screenshot {
public:
    Screenshot() = default;
    Screenshot(Box area, std::vector<Rgb> pixels);

    const Box& area() const { return box; }
    int width() const { return box.width(); }
    int height() const { return box.height(); }
    bool valid() const { return !box.empty(); }
    bool contains(int x, int y) const;
    // The pixel at window coordinates (x, y); must lie inside area().
    Rgb at(int x, int y) const;

    // Bounding box of every pixel within `within` for which `match` holds;
    // an empty box when there is none.
    Box boundsOf(const std::function<bool(Rgb)>& match, Box within) const;
    Box boundsOf(Rgb colour, Box within) const;
    Box boundsOf(Rgb colour) const { return boundsOf(colour, box); }
    int count(Rgb colour, Box within) const;
    // The first x in [from, to) on row y whose pixel has `colour`, scanning
    // in the direction from -> to; nullopt when none.
    std::optional<int> firstInRow(Rgb colour, int y, int from, int to) const;
    std::optional<int> firstInColumn(Rgb colour, int x, int from, int to) const;
    // Whether every pixel of `within` equals the other shot's pixel there.
    bool sameAs(const Screenshot& other, Box within) const;

    sf::Image toImage() const;
    bool savePng(const fs::path& file) const;

private:
    Box box;
    std::vector<Rgb> data;
};

// Saves `shot` as <build>/e2e-failures/<name>.png for a person to look at and
// returns the path.
fs::path saveFailureShot(const Screenshot& shot, const std::string& name);

} // namespace e2e
