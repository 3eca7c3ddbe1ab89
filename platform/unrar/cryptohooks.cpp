// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/unrar/cryptohooks.h"
#include "platform/unrar/cryptoprovider.h"

namespace unrar {

// Hands out one shared AES provider, built on first call and never null.
const CryptoProvider* cryptoProvider()
{
    static const AesCryptoProvider provider;
    return &provider;
}

} // namespace unrar
