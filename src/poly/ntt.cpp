/*
 * Wraps each NTT-domain operation so that it runs the AVX2 kernel when cpu::use_avx2() is true,
 * else the portable one. The vector forms call the single-polynomial wrapper on each of the
 * KYBER_K entries in order, so the check is repeated per entry.
 */
#include "poly/ntt.hpp"

#include "poly/kernels.hpp"
#include "sha3/cpu_dispatch.hpp"

namespace qv::poly {

using cpu::use_avx2;

void ntt(Poly& r) noexcept { use_avx2() ? avx2::ntt(r) : portable::ntt(r); }

void polyvec_ntt(PolyVec& v) noexcept {
  for (Poly& p : v) ntt(p);
}

void inverse_ntt(Poly& r) noexcept { use_avx2() ? avx2::inverse_ntt(r) : portable::inverse_ntt(r); }

void polyvec_basemul_acc(Poly& out, const PolyVec& a, const PolyVec& b) noexcept {
  use_avx2() ? avx2::basemul_acc(out, a, b) : portable::basemul_acc(out, a, b);
}

void poly_tomont(Poly& r) noexcept { use_avx2() ? avx2::tomont(r) : portable::tomont(r); }

void poly_add(Poly& r, const Poly& a, const Poly& b) noexcept {
  use_avx2() ? avx2::add(r, a, b) : portable::add(r, a, b);
}

void poly_sub(Poly& r, const Poly& a, const Poly& b) noexcept {
  use_avx2() ? avx2::sub(r, a, b) : portable::sub(r, a, b);
}

void poly_reduce(Poly& r) noexcept { use_avx2() ? avx2::reduce(r) : portable::reduce(r); }

void polyvec_reduce(PolyVec& v) noexcept {
  for (Poly& p : v) poly_reduce(p);
}

}  // namespace qv::poly
