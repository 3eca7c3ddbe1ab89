// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of script and mission syntax that the snippet list offers for insertion.
#pragma once

#include <string>
#include <vector>

namespace missiongen {

// The 35 entries of the snippet list, in their order.
const std::vector<std::string>& snippetEntries();

} // namespace missiongen
