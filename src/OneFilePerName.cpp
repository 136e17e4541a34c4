// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "OneFilePerName.h"

#include "AssetManager.h"
#include "shared/PrintableText.h"

#include <algorithm>
#include <map>

namespace fs = std::filesystem;

namespace {

// "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += printableText(names[i]);
    }
    return text;
}

} // namespace

// Two passes: the first groups the files by name and picks one from each group, the second walks
// the input again so that the result keeps its order. The message lines follow the map instead,
// sorted by name.
FilesTaken oneFilePerName(const std::vector<fs::path>& files, const std::function<bool(const fs::path&)>& shipped)
{
    std::map<std::string, std::vector<fs::path>> byName;
    for (const fs::path& file : files)
        byName[filenameNoExtension(file)].push_back(file);

    FilesTaken taken;
    std::vector<fs::path> chosen;
    for (auto& [name, sharing] : byName) {
        // Puts the file to take at the front whatever order the files came in: shipped files sort
        // last, then file names decide.
        std::sort(sharing.begin(), sharing.end(), [&shipped](const fs::path& a, const fs::path& b) {
            const bool aShipped = shipped(a), bShipped = shipped(b);
            if (aShipped != bShipped)
                return bShipped;
            return a.filename().string() < b.filename().string();
        });
        chosen.push_back(sharing.front());
        if (sharing.size() == 1)
            continue;
        std::vector<std::string> all, left;
        for (const fs::path& file : sharing) {
            all.push_back(file.filename().string());
            if (file != sharing.front())
                left.push_back(file.filename().string());
        }
        // The group has its taken file first, so the names are sorted again for the message.
        std::sort(all.begin(), all.end());
        std::sort(left.begin(), left.end());
        // Only the first name carries the folder, added after sorting so that it cannot change the
        // order: "img/a.jpg and a.png share the name a".
        all.front() = (sharing.front().parent_path() / all.front()).generic_string();
        taken.lines.push_back(listed(all) + " share the name " + printableText(name) + ": taking " +
                              printableText(sharing.front().filename().string()) + ", leaving " + listed(left));
    }
    for (const fs::path& file : files) {
        if (std::find(chosen.begin(), chosen.end(), file) != chosen.end())
            taken.files.push_back(file);
    }
    return taken;
}

bool shippedWithTheGame(const fs::path& file)
{
    const std::vector<std::string>& own = shippedResources();
    // Compares text without asking the disk: "./img/a.png" is normalised to "img/a.png" and can
    // match, while an absolute path does not match a relative entry.
    return std::find(own.begin(), own.end(), file.lexically_normal().generic_string()) != own.end();
}
