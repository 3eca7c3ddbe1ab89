// SPDX-License-Identifier: GPL-3.0-or-later
// Read-only access to the game's registry values, as the Wine prefix stores them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class Hive { LocalMachine, CurrentUser };

class Registry {
public:
    virtual ~Registry() = default;
    // A string value (REG_SZ or REG_EXPAND_SZ, unexpanded) of key "Software\...\...", in UTF-8
    // as are key and name; nullopt when the key or the value is missing.
    virtual std::optional<std::string> readString(
        Hive hive, std::string_view key, std::string_view name) const = 0;
};

// system.reg (HKEY_LOCAL_MACHINE, also its Wow6432Node branch) and user.reg (HKEY_CURRENT_USER)
// of a Wine prefix; files are read at each call, so a changed prefix is seen.
class WineRegistry : public Registry {
public:
    explicit WineRegistry(std::filesystem::path prefix);
    std::optional<std::string> readString(
        Hive hive, std::string_view key, std::string_view name) const override;

private:
    std::filesystem::path prefix_;
};

} // namespace platform
