// SPDX-License-Identifier: GPL-3.0-or-later
// The text format of Wine's registry files (system.reg, user.reg), read-only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {

struct RegValue {
    std::uint32_t type = 0; // REG_SZ 1, REG_EXPAND_SZ 2, REG_BINARY 3, REG_DWORD 4, REG_MULTI_SZ 7
    std::u16string text; // for str(N) and quoted values
    std::string data; // raw bytes for hex(N) and dword values
    bool isHex = false;
};

struct RegFile {
    bool win64 = false; // "#arch=win64"
    // Folded key path ("software\\codemasters\\...") -> folded value name ("" = default) -> value.
    std::map<std::string, std::map<std::string, RegValue>> keys;
};

// The canonical form of a key path or value name: separators collapsed, case folded, UTF-8.
std::string foldRegName(std::u16string_view name);
std::string foldRegKey(std::u16string_view key);

// Parses the text of a registry file. Only keys for which wantKey(folded key) is true are kept
// (all when wantKey is empty), so looking up one key in a large file stays cheap.
// Malformed lines are skipped; nothing throws.
RegFile parseRegFile(std::string_view text, const std::function<bool(const std::string&)>& wantKey = {});

// The text of a string value (REG_SZ, REG_EXPAND_SZ) up to its first NUL; false for other types.
bool regValueText(const RegValue& value, std::u16string& out);

} // namespace platform
