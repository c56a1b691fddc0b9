/*
 * Hashes the whole input in one update with nettle and spells the digest as 64 characters.
 */
#include "cli/sha256.h"

#include <nettle/sha2.h>

#include <array>
#include <cstdint>

std::string Sha256Hex(std::string_view bytes)
{
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&ctx, digest.size(), digest.data());
    constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : digest) {
        // High four bits first: byte 0x0a gives "0a", its leading zero kept.
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}
