// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Screenshot.h"

#include <ostream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace e2e {

// Reads, searches and compares the pixels of one rectangle of the window, addressed in window
// coordinates. The constructor ties the pixel count to the area, and at() turns a window position
// into an index into the row-by-row data; the searches, the comparison and the image conversion
// read through it. Rectangles to search are first clipped to the shot, while the row and column
// scans test contains(), so parts that reach outside are skipped instead of making at() throw.
// Saving goes through toImage(), which moves the shot's top left corner to (0, 0).
std::string describe(Rgb colour)
{
    std::ostringstream text;
    // The channels are 8-bit integers, which a stream would print as characters without int().
    text << "rgb(" << int(colour.r) << "," << int(colour.g) << "," << int(colour.b) << ")";
    return text.str();
}

void PrintTo(Rgb colour, std::ostream* out)
{
    *out << describe(colour);
}

void PrintTo(const Box& box, std::ostream* out)
{
    *out << describe(box);
}

std::string describe(const Box& box)
{
    if (box.empty())
        return "[empty]";
    std::ostringstream text;
    text << "[" << box.left << "," << box.right << ")x[" << box.top << "," << box.bottom << ")";
    return text.str();
}

Screenshot::Screenshot(Box area, std::vector<Rgb> pixels) : box(area), data(std::move(pixels))
{
    // at() checks only the coordinates before it indexes the data, so the count has to be exact: a
    // 420 x 130 area needs 54600 pixels.
    if (data.size() != static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height()))
        throw std::logic_error("Screenshot: pixel count does not match its area");
}

bool Screenshot::contains(int x, int y) const
{
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

Rgb Screenshot::at(int x, int y) const
{
    if (!contains(x, y))
        throw std::out_of_range("Screenshot::at(" + std::to_string(x) + "," + std::to_string(y) + ") outside " +
                                describe(box));
    // Rows lie one after another without padding. In the area [10,20)x[5,8), pixel (12, 6) is at
    // index (6 - 5) * 10 + (12 - 10) = 12.
    return data[static_cast<std::size_t>(y - box.top) * box.width() + (x - box.left)];
}

Box Screenshot::boundsOf(const std::function<bool(Rgb)>& match, Box within) const
{
    within = within.clippedTo(box);
    Box found{0, 0, 0, 0};
    bool any = false;
    for (int y = within.top; y < within.bottom; ++y) {
        for (int x = within.left; x < within.right; ++x) {
            if (!match(at(x, y)))
                continue;
            if (!any) {
                // The right and bottom edges are exclusive, so a single match at (3, 4) gives
                // [3,4)x[4,5), which does not count as empty.
                found = {x, y, x + 1, y + 1};
                any = true;
            } else {
                found.left = std::min(found.left, x);
                found.right = std::max(found.right, x + 1);
                found.top = std::min(found.top, y);
                found.bottom = std::max(found.bottom, y + 1);
            }
        }
    }
    return found;
}

Box Screenshot::boundsOf(Rgb colour, Box within) const
{
    return boundsOf([colour](Rgb pixel) { return pixel == colour; }, within);
}

int Screenshot::count(Rgb colour, Box within) const
{
    within = within.clippedTo(box);
    int n = 0;
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x)
            n += at(x, y) == colour ? 1 : 0;
    return n;
}

namespace {

// The first of from, from ± 1, ... up to (not including) `to` for which
// `matches` holds; nullopt when none.
template <typename Match>
std::optional<int> firstBetween(int from, int to, Match matches)
{
    // Scanning down from 9 to 5 tries 9, 8, 7 and 6; equal ends try nothing.
    const int step = to >= from ? 1 : -1;
    for (int i = from; i != to; i += step) {
        if (matches(i))
            return i;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> Screenshot::firstInRow(Rgb colour, int y, int from, int to) const
{
    return firstBetween(from, to, [&](int x) { return contains(x, y) && at(x, y) == colour; });
}

std::optional<int> Screenshot::firstInColumn(Rgb colour, int x, int from, int to) const
{
    return firstBetween(from, to, [&](int y) { return contains(x, y) && at(x, y) == colour; });
}

bool Screenshot::sameAs(const Screenshot& other, Box within) const
{
    // Only pixels that both shots hold are compared, so areas without any overlap count as the
    // same.
    within = within.clippedTo(box).clippedTo(other.box);
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x)
            if (at(x, y) != other.at(x, y))
                return false;
    return true;
}

sf::Image Screenshot::toImage() const
{
    sf::Image image;
    // A negative side would turn into a huge unsigned size.
    image.create(static_cast<unsigned>(std::max(width(), 0)), static_cast<unsigned>(std::max(height(), 0)));
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x)
            image.setPixel(static_cast<unsigned>(x), static_cast<unsigned>(y), at(x + box.left, y + box.top).toColor());
    return image;
}

bool Screenshot::savePng(const fs::path& file) const
{
    if (!valid())
        return false;
    // A folder that could not be made shows up as a failed save below.
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
    return toImage().saveToFile(file.string());
}

fs::path saveFailureShot(const Screenshot& shot, const std::string& name)
{
    const fs::path file = fs::path(KORVANDI_E2E_ARTIFACTS) / (name + ".png");
    // The path is empty when the shot holds no pixels or could not be written.
    return shot.savePng(file) ? file : fs::path();
}

} // namespace e2e
