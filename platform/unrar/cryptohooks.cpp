// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/unrar/cryptohooks.h"

namespace unrar {

const CryptoProvider* cryptoProvider() { return nullptr; }

} // namespace unrar
