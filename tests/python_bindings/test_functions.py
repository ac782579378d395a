"""The six module functions: results, determinism, implicit rejection, and the argument
checks with their exact texts and order."""

import doctest
import inspect
import unittest

import quorvantis
from quorvantis import (
    Ciphertext,
    PublicKey,
    SecretKey,
    decapsulate,
    encapsulate,
    encapsulate_with_coins,
    get_constants,
    keypair,
    keypair_from_seed,
)
from support import COINS, SEED, BytesSubclass


def conversion_error(parameter, given, expected):
    return "argument '%s': '%s' object cannot be converted to '%s'" % (parameter, given, expected)


class KeyGeneration(unittest.TestCase):
    def test_keypair_gives_fresh_keys_of_the_right_classes(self):
        pk1, sk1 = keypair()
        pk2, sk2 = keypair()
        self.assertEqual((type(pk1), type(sk1)), (PublicKey, SecretKey))
        self.assertEqual((pk1.size, sk1.size), (1184, 2400))
        self.assertNotEqual(pk1.to_bytes(), pk2.to_bytes())
        self.assertNotEqual(sk1.to_bytes(), sk2.to_bytes())

    def test_keypair_from_seed_is_deterministic_in_the_seed(self):
        pk1, sk1 = keypair_from_seed(SEED)
        pk2, sk2 = keypair_from_seed(seed=BytesSubclass(SEED))
        self.assertEqual(pk1.to_bytes(), pk2.to_bytes())
        self.assertEqual(sk1.to_bytes(), sk2.to_bytes())
        pk3, _ = keypair_from_seed(bytes(32))
        self.assertNotEqual(pk1.to_bytes(), pk3.to_bytes())

    def test_seed_checks(self):
        cases = [
            (b"\x00" * 31, ValueError, "Seed must be exactly 32 bytes"),
            (b"\x00" * 33, ValueError, "Seed must be exactly 32 bytes"),
            (b"", ValueError, "Seed must be exactly 32 bytes"),
            (bytearray(32), TypeError, conversion_error("seed", "bytearray", "bytes")),
            ("0" * 32, TypeError, conversion_error("seed", "str", "bytes")),
            (memoryview(SEED), TypeError, conversion_error("seed", "memoryview", "bytes")),
        ]
        for seed, error, message in cases:
            with self.subTest(message, seed=type(seed).__name__):
                with self.assertRaises(error) as caught:
                    keypair_from_seed(seed)
                self.assertEqual(str(caught.exception), message)


class Encapsulation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pk, cls.sk = keypair_from_seed(SEED)

    def test_round_trip_with_fresh_coins(self):
        ct1, ss1 = encapsulate(self.pk)
        ct2, ss2 = encapsulate(pk=self.pk)
        self.assertIs(type(ct1), Ciphertext)
        self.assertIs(type(ss1), bytes)
        self.assertEqual((ct1.size, len(ss1)), (1088, 32))
        self.assertNotEqual(ct1.to_bytes(), ct2.to_bytes())
        self.assertNotEqual(ss1, ss2)
        self.assertEqual(decapsulate(ct1, self.sk), ss1)
        self.assertEqual(decapsulate(sk=self.sk, ct=ct2), ss2)

    def test_encapsulate_with_coins_is_deterministic_in_key_and_coins(self):
        ct1, ss1 = encapsulate_with_coins(self.pk, COINS)
        ct2, ss2 = encapsulate_with_coins(coins=BytesSubclass(COINS), pk=self.pk)
        self.assertEqual(ct1.to_bytes(), ct2.to_bytes())
        self.assertEqual(ss1, ss2)
        self.assertEqual(decapsulate(ct=ct1, sk=self.sk), ss1)
        ct3, ss3 = encapsulate_with_coins(self.pk, bytes(32))
        self.assertNotEqual(ct1.to_bytes(), ct3.to_bytes())
        self.assertNotEqual(ss1, ss3)

    def test_implicit_rejection(self):
        ct, ss = encapsulate_with_coins(self.pk, COINS)
        _, other_sk = keypair_from_seed(bytes(32))
        tampered = bytearray(ct.to_bytes())
        tampered[100] ^= 0x01
        tampered = Ciphertext.from_bytes(bytes(tampered))
        for label, ciphertext, secret_key in [("other key", ct, other_sk), ("tampered", tampered, self.sk)]:
            with self.subTest(label):
                rejected = decapsulate(ciphertext, secret_key)
                self.assertEqual(len(rejected), 32)
                self.assertNotEqual(rejected, ss)
                self.assertEqual(decapsulate(ciphertext, secret_key), rejected)

    def test_class_arguments_are_checked_in_parameter_order(self):
        pk, sk = self.pk, self.sk
        ct, _ = encapsulate_with_coins(pk, COINS)
        cases = [
            (encapsulate, (b"\x00" * 1184,), conversion_error("pk", "bytes", "PublicKey")),
            (encapsulate, (sk,), conversion_error("pk", "SecretKey", "PublicKey")),
            (encapsulate_with_coins, (sk, bytearray(33)), conversion_error("pk", "SecretKey", "PublicKey")),
            (encapsulate_with_coins, (pk, bytearray(32)), conversion_error("coins", "bytearray", "bytes")),
            (encapsulate_with_coins, (pk, None), conversion_error("coins", "NoneType", "bytes")),
            (decapsulate, (sk, ct), conversion_error("ct", "SecretKey", "Ciphertext")),
            (decapsulate, (b"", pk), conversion_error("ct", "bytes", "Ciphertext")),
            (decapsulate, (ct, pk), conversion_error("sk", "PublicKey", "SecretKey")),
        ]
        for function, args, message in cases:
            with self.subTest(message, function=function.__name__):
                with self.assertRaises(TypeError) as caught:
                    function(*args)
                self.assertEqual(str(caught.exception), message)

    def test_coins_length(self):
        for length in (0, 31, 33):
            with self.subTest(length=length):
                with self.assertRaises(ValueError) as caught:
                    encapsulate_with_coins(self.pk, bytes(length))
                self.assertEqual(str(caught.exception), "Coins must be exactly 32 bytes")


class ArgumentBinding(unittest.TestCase):
    def test_count_and_keyword_errors(self):
        pk, _ = keypair_from_seed(SEED)
        cases = [
            (keypair_from_seed, (), {}, "keypair_from_seed() missing required argument 'seed' (pos 1)"),
            (keypair_from_seed, (SEED, SEED), {}, "keypair_from_seed() takes 1 positional argument but 2 were given"),
            (keypair_from_seed, (), {"sead": SEED}, "keypair_from_seed() got an unexpected keyword argument 'sead'"),
            (keypair_from_seed, (SEED,), {"seed": SEED}, "keypair_from_seed() got multiple values for argument 'seed'"),
            (encapsulate, (), {}, "encapsulate() missing required argument 'pk' (pos 1)"),
            (encapsulate_with_coins, (pk,), {}, "encapsulate_with_coins() missing required argument 'coins' (pos 2)"),
            (encapsulate_with_coins, (), {"coins": COINS},
             "encapsulate_with_coins() missing required argument 'pk' (pos 1)"),
            (encapsulate_with_coins, (pk, COINS, COINS), {},
             "encapsulate_with_coins() takes 2 positional arguments but 3 were given"),
            (encapsulate_with_coins, (pk,), {"coins": COINS, "pk": pk},
             "encapsulate_with_coins() got multiple values for argument 'pk'"),
            (decapsulate, (None, None), {"key": None}, "decapsulate() got an unexpected keyword argument 'key'"),
        ]
        for function, args, kwargs, message in cases:
            with self.subTest(message):
                with self.assertRaises(TypeError) as caught:
                    function(*args, **kwargs)
                self.assertEqual(str(caught.exception), message)

    def test_functions_without_parameters_refuse_any_argument(self):
        for function in (keypair, get_constants):
            for args, kwargs in [((1,), {}), ((), {"x": 1})]:
                with self.subTest(function.__name__, args=args, kwargs=kwargs):
                    with self.assertRaises(TypeError):
                        function(*args, **kwargs)

    def test_signatures_name_the_parameters_that_keywords_bind(self):
        expected = {
            keypair: [],
            keypair_from_seed: ["seed"],
            encapsulate: ["pk"],
            encapsulate_with_coins: ["pk", "coins"],
            decapsulate: ["ct", "sk"],
            get_constants: [],
        }
        for function, parameters in expected.items():
            with self.subTest(function.__name__):
                signature = inspect.signature(function)
                self.assertEqual(list(signature.parameters), parameters)
                kinds = {p.kind for p in signature.parameters.values()}
                self.assertLessEqual(kinds, {inspect.Parameter.POSITIONAL_OR_KEYWORD})


class Constants(unittest.TestCase):
    EXPECTED = [
        ("public_key_bytes", 1184),
        ("secret_key_bytes", 2400),
        ("ciphertext_bytes", 1088),
        ("shared_secret_bytes", 32),
        ("kyber_k", 3),
        ("kyber_n", 256),
        ("kyber_q", 3329),
    ]

    def test_entries_in_order_and_a_new_dict_each_call(self):
        first = get_constants()
        self.assertIs(type(first), dict)
        self.assertEqual(list(first.items()), self.EXPECTED)
        self.assertTrue(all(type(value) is int for value in first.values()))
        first["kyber_q"] = 0
        del first["kyber_k"]
        second = get_constants()
        self.assertIsNot(first, second)
        self.assertEqual(list(second.items()), self.EXPECTED)

    def test_sizes_agree_with_the_objects(self):
        constants = get_constants()
        pk, sk = keypair()
        ct, ss = encapsulate(pk)
        self.assertEqual(
            (pk.size, sk.size, ct.size, len(ss)),
            tuple(constants[k] for k in ("public_key_bytes", "secret_key_bytes", "ciphertext_bytes",
                                        "shared_secret_bytes")),
        )


class DocExamples(unittest.TestCase):
    def test_doc_examples_run_as_written(self):
        results = doctest.testmod(quorvantis._core, optionflags=doctest.ELLIPSIS)
        self.assertEqual(results.failed, 0)
        self.assertGreaterEqual(results.attempted, 15)

    def test_summary_lines(self):
        summaries = {
            keypair: "Generate a CRYSTALS-Kyber-768 keypair",
            keypair_from_seed: "Generate a keypair from a seed (deterministic)",
            encapsulate: "Encapsulate a shared secret using a public key",
            encapsulate_with_coins: "Encapsulate with provided randomness (for testing/deterministic operations)",
            decapsulate: "Decapsulate a ciphertext to recover the shared secret",
            get_constants: "Get the size constants for Kyber-768",
        }
        for function, summary in summaries.items():
            with self.subTest(function.__name__):
                self.assertEqual(function.__doc__.splitlines()[0], summary)


if __name__ == "__main__":
    unittest.main()
