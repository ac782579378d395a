// Kyber-768 parameters and byte sizes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::poly {

inline constexpr std::size_t KYBER_N = 256;
inline constexpr std::size_t KYBER_K = 3;
inline constexpr std::int16_t KYBER_Q = 3329;
// Q_INV times q is 1 mod 2^16: -3327 * 3329 = -11075583 = -169 * 65536 + 1.
inline constexpr std::int16_t Q_INV = -3327;  // q^-1 mod 2^16
inline constexpr std::int32_t BARRETT_V = 20158;
inline constexpr std::int16_t TO_MONT_FACTOR = 1353;  // 2^32 mod q
inline constexpr std::int16_t INV_NTT_FACTOR = 1441;  // 2^32 / 128 mod q
inline constexpr unsigned KYBER_ETA = 2;
inline constexpr unsigned KYBER_DU = 10;
inline constexpr unsigned KYBER_DV = 4;

inline constexpr std::size_t SEED_BYTES = 32;
inline constexpr std::size_t MESSAGE_BYTES = 32;
// 768 bytes are 32 groups of 24 bytes, that is 512 twelve-bit candidates.
inline constexpr std::size_t MATRIX_SAMPLE_BYTES = 768;
// 128 bytes: the AVX2 cbd2 reads them as four 32-byte blocks, each giving 64 coefficients, two per
// byte.
inline constexpr std::size_t NOISE_BYTES = 64 * KYBER_ETA;
// 256 coefficients at 12 bits each: 256 * 12 / 8 = 384.
inline constexpr std::size_t POLY_BYTES = 384;
inline constexpr std::size_t POLYVEC_BYTES = KYBER_K * POLY_BYTES;
// d bits for each of 256 coefficients is 256 d / 8 = 32 d bytes: 320 for d = 10, 128 for d = 4.
inline constexpr std::size_t compressed_poly_bytes(unsigned d) { return 32 * d; }
inline constexpr std::size_t POLY_COMPRESSED_DU_BYTES = compressed_poly_bytes(KYBER_DU);
inline constexpr std::size_t POLY_COMPRESSED_DV_BYTES = compressed_poly_bytes(KYBER_DV);

// 1152 + 32 = 1184.
inline constexpr std::size_t PUBLIC_KEY_BYTES = POLYVEC_BYTES + SEED_BYTES;
// 3 * 320 + 128 = 1088.
inline constexpr std::size_t CIPHERTEXT_BYTES = KYBER_K * POLY_COMPRESSED_DU_BYTES + POLY_COMPRESSED_DV_BYTES;
inline constexpr std::size_t HASH_BYTES = 32;
// 1152 + 1184 + 32 + 32 = 2400.
inline constexpr std::size_t SECRET_KEY_BYTES = POLYVEC_BYTES + PUBLIC_KEY_BYTES + HASH_BYTES + SEED_BYTES;
inline constexpr std::size_t SHARED_SECRET_BYTES = 32;

static_assert(PUBLIC_KEY_BYTES == 1184);
static_assert(SECRET_KEY_BYTES == 2400);
static_assert(CIPHERTEXT_BYTES == 1088);

// Secret-key slices.
inline constexpr std::size_t SK_PUBLIC_KEY_OFFSET = POLYVEC_BYTES;                      // 1152
inline constexpr std::size_t SK_HASH_OFFSET = SK_PUBLIC_KEY_OFFSET + PUBLIC_KEY_BYTES;  // 2336
// The last SEED_BYTES of the secret key start here: 2368 + 32 = 2400.
inline constexpr std::size_t SK_Z_OFFSET = SK_HASH_OFFSET + HASH_BYTES;                 // 2368

}  // namespace qv::poly
