// SPDX-License-Identifier: GPL-3.0-or-later
// Small password-protected archives built in memory, for the cases that no fixture covers:
// RAR5 encrypted headers, members with different passwords, wrong passwords on stored data.
#pragma once

#include <string>
#include <vector>

namespace cryptotest {

struct Member {
    std::string name;
    std::string content;
    std::string password; // empty: stored in the clear
};

// Stored members. A header password encrypts every header after the marker (and the members
// that carry no password of their own are then encrypted with it, as RAR does).
std::string rar5Archive(const std::vector<Member>& members, const std::string& headerPassword = {});
std::string rar3Archive(const std::vector<Member>& members, const std::string& headerPassword = {});

// A copy of a real archive (either format) with the data of every file encrypted with
// `password`, as RAR writes it: solid and compressed archives from the fixtures become
// encrypted ones whose contents are known. With `headersToo` the headers are encrypted as well.
std::string encryptMembers(const std::string& archive, const std::string& password, bool headersToo = false);

} // namespace cryptotest
