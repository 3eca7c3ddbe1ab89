// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/missiongen/ui/shellcopy.h"

#include <system_error>

namespace fs = std::filesystem;

namespace missiongen {
namespace {

    // Copies what is inside one folder into another existing folder, subfolders included, and
    // collects failures as text while going on with the next entry. copyFolderContents checks both
    // folders first; copyInto then walks the source and calls itself for subfolders, passing the
    // same error string down. An empty result means that no failure was noted. For collisions
    // freeName tries "Copy of a.txt", then "Copy (2) of a.txt" and so on until a name is unused.
    fs::path freeName(const fs::path& folder, const fs::path& name)
    {
        fs::path candidate = folder / (fs::path("Copy of ") += name);
        std::error_code ec;
        for (int n = 2; fs::exists(candidate, ec); ++n)
            candidate = folder / (fs::path("Copy (" + std::to_string(n) + ") of ") += name);
        return candidate;
    }

    // The line break goes between messages only, so the text neither starts nor ends with one.
    void note(std::string& errors, const std::string& text)
    {
        if (!errors.empty())
            errors += '\n';
        errors += text;
    }

    void copyInto(
        const fs::path& source, const fs::path& destination, bool renameOnCollision, std::string& errors)
    {
        std::error_code ec;
        fs::directory_iterator it(source, ec);
        if (ec) {
            note(errors, "Cannot read the folder " + source.string() + ": " + ec.message());
            return;
        }
        for (const fs::directory_entry& entry : it) {
            const fs::path name = entry.path().filename();
            fs::path target = destination / name;
            if (entry.is_directory(ec)) {
                // A folder already there is merged into, even with renameOnCollision; that flag
                // concerns files.
                if (!fs::is_directory(target, ec)) {
                    // Something other than a folder holds the name, so the new folder gets a free
                    // one whatever the flag says.
                    if (fs::exists(target, ec))
                        target = freeName(destination, name);
                    // create_directory also returns false without an error when the folder exists
                    // already, so only a set error code counts as failure. The subfolder is then
                    // skipped with all its contents.
                    if (!fs::create_directory(target, ec) && ec) {
                        note(errors, "Cannot create the folder " + target.string() + ": " + ec.message());
                        continue;
                    }
                }
                copyInto(entry.path(), target, renameOnCollision, errors);
                continue;
            }
            if (fs::exists(target, ec)) {
                // Without renaming, an existing file is overwritten by the copy below, but a
                // folder of that name is kept and reported.
                if (renameOnCollision)
                    target = freeName(destination, name);
                else if (fs::is_directory(target, ec)) {
                    note(errors, "Cannot replace the folder " + target.string() + " by a file");
                    continue;
                }
            }
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec);
            if (ec)
                note(errors,
                    "Cannot copy " + entry.path().string() + " to " + target.string() + ": " + ec.message());
        }
    }

} // namespace

std::string copyFolderContents(const fs::path& source, const fs::path& destination, bool renameOnCollision)
{
    std::string errors;
    std::error_code ec;
    // A missing source or destination is the whole result; nothing has been copied by then.
    if (!fs::is_directory(source, ec))
        return "Cannot copy " + source.string() + ": the folder does not exist";
    if (!fs::is_directory(destination, ec))
        return "Cannot copy to " + destination.string() + ": the folder does not exist";
    copyInto(source, destination, renameOnCollision, errors);
    return errors;
}

} // namespace missiongen
