"""PublicKey, SecretKey and Ciphertext: construction from bytes, inspection, and the
behaviours they share as immutable, identity-compared value classes."""

import gc
import os
import sys
import unittest
import weakref

from support import VALUE_CLASSES, BytesSubclass, Holder


class FromBytes(unittest.TestCase):
    def test_round_trip_and_inspection(self):
        for vc in VALUE_CLASSES:
            name = vc.cls.__name__
            with self.subTest(name):
                data = os.urandom(vc.length)
                for value in (vc.cls.from_bytes(data), vc.cls.from_bytes(data=BytesSubclass(data))):
                    self.assertIs(type(value), vc.cls)
                    first, second = value.to_bytes(), value.to_bytes()
                    self.assertIs(type(first), bytes)
                    self.assertEqual(first, data)
                    self.assertIsNot(first, second)
                    self.assertEqual(value.size, vc.length)
                    self.assertEqual(repr(value), "%s(%d bytes)" % (name, vc.length))
                    self.assertEqual(str(value), repr(value))

    def test_text_form_shows_no_byte_of_the_value(self):
        for vc in VALUE_CLASSES:
            with self.subTest(vc.cls.__name__):
                value = vc.cls.from_bytes(b"\xab" * vc.length)
                self.assertNotIn("ab", repr(value).lower())

    def test_every_wrong_length_gives_the_class_value_error(self):
        for vc in VALUE_CLASSES:
            others = [o.length for o in VALUE_CLASSES if o is not vc]
            for length in [0, vc.length - 1, vc.length + 1] + others:
                with self.subTest(vc.cls.__name__, length=length):
                    with self.assertRaises(ValueError) as caught:
                        vc.cls.from_bytes(bytes(length))
                    self.assertEqual(str(caught.exception), vc.size_error)

    def test_only_bytes_are_accepted_and_the_type_is_checked_before_the_length(self):
        wrong = [
            (lambda n: bytearray(n), "bytearray"),
            (lambda n: memoryview(bytes(n)), "memoryview"),
            (lambda n: "0" * n, "str"),
            (lambda n: None, "NoneType"),
            (lambda n: [0] * n, "list"),
            (lambda n: bytearray(n + 1), "bytearray"),
            (lambda n: Holder.Nested(), "Holder.Nested"),
        ]
        for vc in VALUE_CLASSES:
            for make, type_name in wrong:
                with self.subTest(vc.cls.__name__, given=type_name):
                    with self.assertRaises(TypeError) as caught:
                        vc.cls.from_bytes(make(vc.length))
                    self.assertEqual(
                        str(caught.exception),
                        "argument 'data': '%s' object cannot be converted to 'bytes'" % type_name,
                    )

    def test_argument_count_and_keyword_errors_name_the_qualified_method(self):
        for vc in VALUE_CLASSES:
            data = bytes(vc.length)
            method = vc.cls.__name__ + ".from_bytes()"
            cases = [
                ((), {}, method + " missing required argument 'data' (pos 1)"),
                ((data, data), {}, method + " takes 1 positional argument but 2 were given"),
                ((), {"bytes": data}, method + " got an unexpected keyword argument 'bytes'"),
                ((data,), {"data": data}, method + " got multiple values for argument 'data'"),
            ]
            for args, kwargs, message in cases:
                with self.subTest(message):
                    with self.assertRaises(TypeError) as caught:
                        vc.cls.from_bytes(*args, **kwargs)
                    self.assertEqual(str(caught.exception), message)


class ClassBehaviour(unittest.TestCase):
    def test_the_class_cannot_be_called(self):
        for vc in VALUE_CLASSES:
            for args, kwargs in [((), {}), ((bytes(vc.length),), {}), ((), {"data": bytes(vc.length)})]:
                with self.subTest(vc.cls.__name__, args=len(args), kwargs=list(kwargs)):
                    with self.assertRaises(TypeError) as caught:
                        vc.cls(*args, **kwargs)
                    self.assertEqual(str(caught.exception), "No constructor defined")

    def test_the_class_cannot_be_subclassed(self):
        for vc in VALUE_CLASSES:
            with self.subTest(vc.cls.__name__):
                with self.assertRaisesRegex(TypeError, "not an acceptable base type"):
                    type("Derived", (vc.cls,), {})

    def test_instances_are_immutable_and_carry_no_dict_or_weak_reference(self):
        for vc in VALUE_CLASSES:
            with self.subTest(vc.cls.__name__):
                value = vc.cls.from_bytes(bytes(vc.length))
                with self.assertRaises(AttributeError):
                    value.size = 1
                with self.assertRaises(AttributeError):
                    del value.size
                with self.assertRaises(AttributeError):
                    value.extra = 1
                self.assertFalse(hasattr(value, "__dict__"))
                with self.assertRaises(TypeError):
                    weakref.ref(value)
                self.assertFalse(gc.is_tracked(value))
                self.assertEqual(value.size, vc.length)

    def test_instances_release_the_reference_they_hold_to_their_type(self):
        for vc in VALUE_CLASSES:
            with self.subTest(vc.cls.__name__):
                data = bytes(vc.length)
                before = sys.getrefcount(vc.cls)
                values = [vc.cls.from_bytes(data) for _ in range(100)]
                self.assertEqual(sys.getrefcount(vc.cls), before + 100)
                del values
                self.assertEqual(sys.getrefcount(vc.cls), before)

    def test_comparison_and_hash_are_by_identity(self):
        for vc in VALUE_CLASSES:
            with self.subTest(vc.cls.__name__):
                data = bytes(vc.length)
                a, b = vc.cls.from_bytes(data), vc.cls.from_bytes(data)
                self.assertNotEqual(a, b)
                self.assertEqual(a, a)
                self.assertEqual(hash(a), object.__hash__(a))
                self.assertEqual(len({a, b}), 2)

    def test_names_and_docs(self):
        for vc in VALUE_CLASSES:
            name = vc.cls.__name__
            with self.subTest(name):
                self.assertEqual(vc.cls.__module__, "builtins")
                self.assertEqual(vc.cls.__qualname__, name)
                self.assertEqual(vc.cls.__doc__, "Python wrapper for " + name)
                self.assertIsNone(vc.cls.__text_signature__)
                self.assertEqual(vc.cls.from_bytes.__doc__, "Create %s from bytes" % name)
                self.assertEqual(vc.cls.from_bytes.__text_signature__, "(data)")
                self.assertEqual(vc.cls.to_bytes.__doc__, "Get %s as bytes" % vc.noun)
                self.assertEqual(vc.cls.to_bytes.__text_signature__, "($self)")
                self.assertEqual(vc.cls.__dict__["size"].__doc__, "Get size of " + vc.noun)
                self.assertIsInstance(vc.cls.__dict__["from_bytes"], staticmethod)


if __name__ == "__main__":
    unittest.main()
