// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the registry file parser must stay within bounds on any input.
#include "platform/regfile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::RegFile file = platform::parseRegFile(text);
    std::u16string out;
    for (const auto& [key, values] : file.keys) {
        for (const auto& [name, value] : values)
            platform::regValueText(value, out);
    }
    return 0;
}
