// SPDX-License-Identifier: GPL-3.0-or-later
#include "missionsearch/missionlisting.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace missionsearch {

std::vector<std::string> listMatching(const std::filesystem::path& folder, const MissionMatcher& matcher)
{
    std::vector<std::string> names;
    // readdir with d_type keeps a key's search to one pass over each folder, with no stat per
    // entry on the common file systems.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue;
        const std::string_view view(name, std::strlen(name));
        if (!matcher.matches(view))
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st { };
            regular = ::fstatat(dirFd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            names.emplace_back(view);
    }
    ::closedir(dir);
    return names;
}

} // namespace missionsearch
