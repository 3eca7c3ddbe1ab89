// SPDX-License-Identifier: GPL-3.0-or-later
// A registry held in memory: set values, read them back as WineRegistry would.
#pragma once

#include "platform/registry.h"

#include <QString>
#include <map>
#include <tuple>

namespace fakes {

class FakeRegistry : public platform::Registry {
public:
    void set(platform::Hive hive, std::string_view key, std::string_view name, std::string value)
    {
        values_[makeKey(hive, key, name)] = std::move(value);
    }
    void remove(platform::Hive hive, std::string_view key, std::string_view name)
    {
        values_.erase(makeKey(hive, key, name));
    }

    std::optional<std::string> readString(
        platform::Hive hive, std::string_view key, std::string_view name) const override
    {
        ++reads;
        auto it = values_.find(makeKey(hive, key, name));
        if (it == values_.end())
            return std::nullopt;
        return it->second;
    }

    mutable int reads = 0;

private:
    using Key = std::tuple<int, std::string, std::string>;
    // Keys and names ignore letter case, as the real registry does.
    static std::string fold(std::string_view s)
    {
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toCaseFolded().toStdString();
    }
    static Key makeKey(platform::Hive hive, std::string_view key, std::string_view name)
    {
        return { static_cast<int>(hive), fold(key), fold(name) };
    }
    std::map<Key, std::string> values_;
};

} // namespace fakes
