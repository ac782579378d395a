#!/usr/bin/env python3
"""The module's Kyber-768 against pyca/cryptography's ML-KEM-768, in one process.

Times quorvantis' keypair(), encapsulate(pk) and decapsulate(ct, sk) and the peer's
MLKEM768PrivateKey.generate(), encapsulate() on its public key and decapsulate(ct), each
call timed on its own, the two libraries taking turns call by call, so that both see the
same machine load. Prints the median of each and the three ratios ours / peer. Where the
installed cryptography has no ML-KEM, only our medians are printed, with a message.

The public key of each side is made once, outside the timing: both encapsulate to a key
object they already hold.

    PYTHONPATH=build/release/python python3 bench/python_bindings/kem_vs_peer.py [--rounds N]

(or `cmake --build build/release --target python_kem_bench`).
"""
import argparse
import statistics
import sys
import time

import quorvantis


def peer_operations():
    """The peer's three operations, or None with the reason when it cannot be had."""
    try:
        from cryptography.hazmat.primitives.asymmetric import mlkem
    except ImportError as error:
        return None, f"pyca/cryptography with ML-KEM is not installed here ({error})"
    try:
        private_key = mlkem.MLKEM768PrivateKey.generate()
    except Exception as error:  # the backend may lack the algorithm
        return None, f"pyca/cryptography cannot make ML-KEM-768 keys here ({error})"
    public_key = private_key.public_key()
    _, ciphertext = public_key.encapsulate()
    return {
        "keypair": mlkem.MLKEM768PrivateKey.generate,
        "encapsulate": public_key.encapsulate,
        "decapsulate": lambda: private_key.decapsulate(ciphertext),
    }, None


def our_operations():
    public_key, secret_key = quorvantis.keypair()
    ciphertext, _ = quorvantis.encapsulate(public_key)
    return {
        "keypair": quorvantis.keypair,
        "encapsulate": lambda: quorvantis.encapsulate(public_key),
        "decapsulate": lambda: quorvantis.decapsulate(ciphertext, secret_key),
    }


def time_call(call):
    start = time.perf_counter_ns()
    call()
    return time.perf_counter_ns() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=20000, help="calls of each operation per library")
    parser.add_argument("--warmup", type=int, default=1000, help="untimed calls first")
    args = parser.parse_args()

    ours = our_operations()
    peer, reason = peer_operations()
    print(f"Python {sys.version.split()[0]}, {args.rounds} calls each; medians in microseconds")
    if peer is None:
        print(f"peer skipped: {reason}")

    for name, call in ours.items():
        for _ in range(args.warmup):
            call()
            if peer:
                peer[name]()
        our_times, peer_times = [], []
        for _ in range(args.rounds):
            our_times.append(time_call(call))
            if peer:
                peer_times.append(time_call(peer[name]))
        our_median = statistics.median(our_times) / 1000
        line = f"{name:12s} quorvantis {our_median:8.2f}"
        if peer:
            peer_median = statistics.median(peer_times) / 1000
            line += f"   pyca/cryptography {peer_median:8.2f}   ratio {our_median / peer_median:.3f}"
        print(line)


if __name__ == "__main__":
    main()
