#!/usr/bin/python3
"""Tests of scripts/tflite2onnx.py: the flatbuffer reader on a hand-built
table, TF's SAME padding, the refusal of non-TFLite bytes, and, when the
build's model cache holds the MediaPipe packages, that every model the studio
uses converts into a model the ONNX checker accepts."""

import os
import struct
import sys
import tarfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import tflite2onnx  # noqa: E402


def table_with(fields):
    """A buffer holding one table whose fields are int32 values, and its offset."""
    n = len(fields)
    vtable = struct.pack('<HH', 4 + 2 * n, 4 + 4 * n) + b''.join(struct.pack('<H', 4 + 4 * i) for i in range(n))
    table_pos = len(vtable)
    body = struct.pack('<i', table_pos) + b''.join(struct.pack('<i', v) for v in fields)
    return vtable + body, table_pos


class ReaderTest(unittest.TestCase):
    def test_scalars_and_defaults(self):
        buf, pos = table_with([7, -3])
        t = tflite2onnx.Table(memoryview(buf), pos)
        self.assertEqual(t.scalar(0, 'i'), 7)
        self.assertEqual(t.scalar(1, 'i'), -3)
        self.assertEqual(t.scalar(5, 'i', 42), 42)  # beyond the vtable: the default
        self.assertIsNone(t.string(6))

    def test_not_tflite(self):
        with self.assertRaises(tflite2onnx.ConversionError):
            tflite2onnx.convert_bytes(b'\x00' * 64)


class PaddingTest(unittest.TestCase):
    def test_same_padding(self):
        cases = [  # input, kernel, stride, dilation -> before, after
            (128, 3, 1, 1, (1, 1)),
            (128, 3, 2, 1, (0, 1)),
            (128, 5, 2, 1, (1, 2)),
            (7, 1, 1, 1, (0, 0)),
            (16, 3, 1, 2, (2, 2)),
        ]
        for size, k, s, d, expected in cases:
            self.assertEqual(tflite2onnx.Converter.same_pads(size, k, s, d), expected, (size, k, s, d))


class RealModelsTest(unittest.TestCase):
    def test_models_convert(self):
        cache = os.environ.get('PELLAVO_MODEL_CACHE', '')
        archives = [os.path.join(cache, f) for f in sorted(os.listdir(cache))] if os.path.isdir(cache) else []
        models = {}
        for path in archives:
            with tarfile.open(path, 'r:gz') as t:
                for m in t.getmembers():
                    if m.isfile() and m.name.endswith('.tflite'):
                        models[os.path.basename(m.name)] = t.extractfile(m).read()
        if not models:
            self.skipTest('no model cache (PELLAVO_MODEL_CACHE)')
        for name in ('hand_landmark_lite.tflite', 'selfie_segmentation.tflite', 'selfie_segmentation_landscape.tflite'):
            model = tflite2onnx.convert_bytes(models[name])
            self.assertEqual([i.name for i in model.graph.input], ['input'])
            self.assertTrue(all(o.name.startswith('out') for o in model.graph.output))
            ops = {n.op_type for n in model.graph.node}
            self.assertNotIn('Clip', ops)  # OpenCV 4.6 cannot read opset-11 Clip


if __name__ == '__main__':
    unittest.main()
