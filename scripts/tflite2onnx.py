#!/usr/bin/python3
"""Turns a TFLite model into an ONNX model that OpenCV 4.6's DNN module reads.

Only what the vision models need is handled: float models whose weights may be
stored as fp16 (behind DEQUANTIZE) or sparse, the common convolution, pooling,
element-wise and shape operators, and the custom transpose convolution with
bias of the segmentation models. Inside the graph every 4-D tensor is kept as
NCHW; the graph's 4-D input is NCHW, so a blob from cv::dnn::blobFromImage
feeds it directly. Anything else stops the conversion with a plain message.

Usage: tflite2onnx.py MODEL.tflite OUT.onnx
"""

import struct
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper


class ConversionError(Exception):
    pass


# ---------------------------------------------------------------- flatbuffers

class Table:
    """A read-only view of one flatbuffer table."""

    def __init__(self, buf, pos):
        self.buf = buf
        self.pos = pos
        vt = pos - struct.unpack_from('<i', buf, pos)[0]
        self.vt = vt
        self.vt_len = struct.unpack_from('<H', buf, vt)[0]

    def _field(self, index):
        off = 4 + 2 * index
        if off >= self.vt_len:
            return 0
        return struct.unpack_from('<H', self.buf, self.vt + off)[0]

    def scalar(self, index, fmt, default=0):
        f = self._field(index)
        if not f:
            return default
        return struct.unpack_from('<' + fmt, self.buf, self.pos + f)[0]

    def _indirect(self, index):
        f = self._field(index)
        if not f:
            return None
        p = self.pos + f
        return p + struct.unpack_from('<I', self.buf, p)[0]

    def table(self, index):
        p = self._indirect(index)
        return None if p is None else Table(self.buf, p)

    def string(self, index):
        p = self._indirect(index)
        if p is None:
            return None
        n = struct.unpack_from('<I', self.buf, p)[0]
        return bytes(self.buf[p + 4:p + 4 + n]).decode('utf-8', 'replace')

    def vector(self, index, fmt):
        p = self._indirect(index)
        if p is None:
            return []
        n = struct.unpack_from('<I', self.buf, p)[0]
        return list(struct.unpack_from('<%d%s' % (n, fmt), self.buf, p + 4))

    def bytes_(self, index):
        p = self._indirect(index)
        if p is None:
            return b''
        n = struct.unpack_from('<I', self.buf, p)[0]
        return bytes(self.buf[p + 4:p + 4 + n])

    def tables(self, index):
        p = self._indirect(index)
        if p is None:
            return []
        n = struct.unpack_from('<I', self.buf, p)[0]
        out = []
        for i in range(n):
            q = p + 4 + 4 * i
            out.append(Table(self.buf, q + struct.unpack_from('<I', self.buf, q)[0]))
        return out


def root_table(buf):
    if len(buf) < 8 or buf[4:8] != b'TFL3':
        raise ConversionError('not a TFLite model (no TFL3 mark)')
    return Table(buf, struct.unpack_from('<I', buf, 0)[0])


# ---------------------------------------------------------------- TFLite model

OPS = {
    0: 'ADD', 1: 'AVERAGE_POOL_2D', 2: 'CONCATENATION', 3: 'CONV_2D', 4: 'DEPTHWISE_CONV_2D',
    6: 'DEQUANTIZE', 9: 'FULLY_CONNECTED', 14: 'LOGISTIC', 17: 'MAX_POOL_2D', 18: 'MUL',
    19: 'RELU', 21: 'RELU6', 22: 'RESHAPE', 23: 'RESIZE_BILINEAR', 28: 'TANH', 32: 'CUSTOM',
    34: 'PAD', 40: 'MEAN', 41: 'SUB', 42: 'DIV', 54: 'PRELU', 55: 'MAXIMUM', 57: 'MINIMUM',
    117: 'HARD_SWISH',
}
DTYPES = {0: np.float32, 1: np.float16, 2: np.int32, 3: np.uint8, 4: np.int64, 9: np.int8}
ACT_NONE, ACT_RELU, ACT_RELU_N1_TO_1, ACT_RELU6 = 0, 1, 2, 3


class TfTensor:
    def __init__(self, t, buffers, index):
        self.index = index
        self.shape = t.vector(0, 'i')
        self.type = t.scalar(1, 'B')
        self.name = t.string(3) or 't%d' % index
        self.data = None
        b = t.scalar(2, 'I')
        raw = buffers[b].bytes_(0) if 0 < b < len(buffers) else b''
        if raw:
            if self.type not in DTYPES:
                raise ConversionError('tensor %s has unsupported type %d' % (self.name, self.type))
            sparsity = t.table(6)
            values = np.frombuffer(raw, dtype=DTYPES[self.type])
            self.data = densify(values, sparsity, self.shape) if sparsity else values.reshape(self.shape)


def densify(values, sp, shape):
    """Expands a sparse constant (block sparsity is not handled)."""
    order = sp.vector(0, 'i')
    block_map = sp.vector(1, 'i')
    if block_map:
        raise ConversionError('block-sparse weights are not supported')
    dims = sp.tables(2)
    if order and order != list(range(len(shape))):
        raise ConversionError('sparse weights with a traversal order are not supported')
    dense = np.zeros(shape, dtype=values.dtype)

    def index_vector(dm, type_field, value_field):
        kind = dm.scalar(type_field, 'B')
        tab = dm.table(value_field)
        fmt = {1: 'i', 2: 'H', 3: 'B'}.get(kind)
        if tab is None or fmt is None:
            raise ConversionError('sparse weights without index vectors')
        return tab.vector(0, fmt)

    flat = iter(values.tolist())

    def walk(level, prefix):
        dm = dims[level]
        if dm.scalar(0, 'B') == 0:  # dense dimension
            children = range(dm.scalar(1, 'i'))
            for i in children:
                step(level, prefix, i)
        else:
            raise ConversionError('sparse dimension reached without a parent segment')

    def step(level, prefix, i):
        idx = prefix + [i]
        if level + 1 == len(dims):
            dense[tuple(idx)] = next(flat)
            return
        nxt = dims[level + 1]
        if nxt.scalar(0, 'B') == 0:
            walk(level + 1, idx)
        else:
            segments = index_vector(nxt, 2, 3)
            indices = index_vector(nxt, 4, 5)
            pos = segment_position(idx)
            for k in range(segments[pos], segments[pos + 1]):
                leaf = idx + [indices[k]]
                if level + 2 == len(dims):
                    dense[tuple(leaf)] = next(flat)
                else:
                    raise ConversionError('sparse dimension above the last is not supported')

    def segment_position(idx):
        # Segments are numbered over the dense prefix in row-major order.
        pos = 0
        for d, i in enumerate(idx):
            pos = pos * dims[d].scalar(1, 'i') + i
        return pos

    walk(0, [])
    return dense


# ---------------------------------------------------------------- conversion

class Converter:
    def __init__(self, buf):
        model = root_table(buf)
        self.buffers = model.tables(4)
        self.codes = []
        for oc in model.tables(1):
            code = max(oc.scalar(0, 'b'), oc.scalar(3, 'i'))
            self.codes.append((code, oc.string(1)))
        subgraphs = model.tables(2)
        if len(subgraphs) != 1:
            raise ConversionError('expected one subgraph, found %d' % len(subgraphs))
        g = subgraphs[0]
        self.tensors = [TfTensor(t, self.buffers, i) for i, t in enumerate(g.tables(0))]
        self.inputs = g.vector(1, 'i')
        self.outputs = g.vector(2, 'i')
        self.ops = g.tables(3)
        self.nodes = []
        self.inits = []
        self.consts = {}  # tensor index -> fp32/int numpy array (NHWC, as in TFLite)
        self.names = {}
        self.counter = 0
        for t in self.tensors:
            if t.data is not None:
                self.consts[t.index] = t.data

    # names ------------------------------------------------------------
    def fresh(self, stem):
        self.counter += 1
        return '%s__%d' % (stem, self.counter)

    def name(self, index):
        return 'v%d' % index

    def const(self, array, stem='c'):
        n = self.fresh(stem)
        self.inits.append(numpy_helper.from_array(np.ascontiguousarray(array), n))
        return n

    def rank(self, index):
        return len(self.tensors[index].shape)

    def node(self, op, inputs, outputs, **attrs):
        self.nodes.append(helper.make_node(op, inputs, outputs, **attrs))

    # values -----------------------------------------------------------
    def value(self, index):
        """The ONNX name of a tensor; constants become initialisers in NCHW when 4-D."""
        if index in self.consts:
            key = ('const', index)
            if key not in self.names:
                a = self.consts[index].astype(np.float32) if self.consts[index].dtype == np.float16 \
                    else self.consts[index]
                if a.ndim == 4:
                    a = a.transpose(0, 3, 1, 2)
                self.names[key] = self.const(a, 'k%d' % index)
            return self.names[key]
        return self.name(index)

    def channel_const(self, index, other_rank):
        """A constant broadcast against an NCHW tensor: [C] or [1,1,C] becomes [C,1,1]."""
        a = self.consts[index]
        a = a.astype(np.float32) if a.dtype == np.float16 else a
        if other_rank == 4:
            if a.ndim == 4:
                a = a.transpose(0, 3, 1, 2)
            elif a.ndim >= 1 and a.size == a.shape[-1] and a.size > 1:
                a = a.reshape(-1, 1, 1)
            elif a.ndim >= 1 and a.size == 1:
                a = a.reshape(1)
        return self.const(a, 'b%d' % index)

    def activation(self, act, out_name, pre_name):
        if act == ACT_NONE:
            return
        if act == ACT_RELU:
            self.node('Relu', [pre_name], [out_name])
        elif act == ACT_RELU6:
            self.relu6(pre_name, out_name)
        elif act == ACT_RELU_N1_TO_1:
            lo = self.fresh('n1')
            self.node('Max', [pre_name, self.const(np.array([-1.0], np.float32))], [lo])
            self.node('Min', [lo, self.const(np.array([1.0], np.float32))], [out_name])
        else:
            raise ConversionError('fused activation %d is not supported' % act)

    def relu6(self, x, out):
        # OpenCV 4.6 rejects Clip with bounds as inputs; 6·HardSigmoid(x/6) is the same curve.
        h = self.fresh('hs')
        self.node('HardSigmoid', [x], [h], alpha=1.0 / 6.0, beta=0.0)
        self.node('Mul', [h, self.const(np.array([6.0], np.float32))], [out])

    def with_act(self, act, out_index):
        out = self.name(out_index)
        if act == ACT_NONE:
            return out, out
        return self.fresh('pre'), out

    @staticmethod
    def same_pads(in_size, k, s, d=1):
        eff = (k - 1) * d + 1
        out = (in_size + s - 1) // s
        total = max((out - 1) * s + eff - in_size, 0)
        return total // 2, total - total // 2

    def pads_for(self, padding, in_shape, kh, kw, sh, sw, dh=1, dw=1):
        if padding == 1:  # VALID
            return [0, 0, 0, 0]
        t, b = self.same_pads(in_shape[1], kh, sh, dh)
        l, r = self.same_pads(in_shape[2], kw, sw, dw)
        return [t, l, b, r]

    # operators --------------------------------------------------------
    def convert(self):
        for op in self.ops:
            code, custom = self.codes[op.scalar(0, 'I')]
            ins = op.vector(1, 'i')
            outs = op.vector(2, 'i')
            opts = op.table(4)
            name = OPS.get(code, str(code)) if code != 32 else custom
            fn = getattr(self, 'op_' + name, None)
            if fn is None:
                raise ConversionError('operator %s is not supported' % name)
            fn(ins, outs, opts, op)
        return self.finish()

    def op_DEQUANTIZE(self, ins, outs, opts, op):
        src = ins[0]
        if src not in self.consts:
            raise ConversionError('DEQUANTIZE of a non-constant tensor')
        self.consts[outs[0]] = self.consts[src].astype(np.float32)

    def op_CONV_2D(self, ins, outs, opts, op):
        w = self.consts[ins[1]].astype(np.float32)  # O,H,W,I
        x = self.tensors[ins[0]].shape
        pads = self.pads_for(opts.scalar(0, 'b'), x, w.shape[1], w.shape[2], opts.scalar(2, 'i'),
                             opts.scalar(1, 'i'), opts.scalar(5, 'i', 1), opts.scalar(4, 'i', 1))
        pre, out = self.with_act(opts.scalar(3, 'b'), outs[0])
        inputs = [self.value(ins[0]), self.const(w.transpose(0, 3, 1, 2), 'w')]
        if len(ins) > 2 and ins[2] >= 0:
            inputs.append(self.const(self.consts[ins[2]].astype(np.float32), 'bias'))
        self.node('Conv', inputs, [pre], kernel_shape=list(w.shape[1:3]), pads=pads,
                  strides=[opts.scalar(2, 'i'), opts.scalar(1, 'i')],
                  dilations=[opts.scalar(5, 'i', 1), opts.scalar(4, 'i', 1)])
        self.activation(opts.scalar(3, 'b'), out, pre)

    def op_DEPTHWISE_CONV_2D(self, ins, outs, opts, op):
        w = self.consts[ins[1]].astype(np.float32)  # 1,H,W,C*m
        x = self.tensors[ins[0]].shape
        channels = x[3]
        pads = self.pads_for(opts.scalar(0, 'b'), x, w.shape[1], w.shape[2], opts.scalar(2, 'i'),
                             opts.scalar(1, 'i'), opts.scalar(6, 'i', 1), opts.scalar(5, 'i', 1))
        pre, out = self.with_act(opts.scalar(4, 'b'), outs[0])
        inputs = [self.value(ins[0]), self.const(w.transpose(3, 0, 1, 2), 'dw')]
        if len(ins) > 2 and ins[2] >= 0:
            inputs.append(self.const(self.consts[ins[2]].astype(np.float32), 'bias'))
        self.node('Conv', inputs, [pre], kernel_shape=list(w.shape[1:3]), pads=pads, group=channels,
                  strides=[opts.scalar(2, 'i'), opts.scalar(1, 'i')],
                  dilations=[opts.scalar(6, 'i', 1), opts.scalar(5, 'i', 1)])
        self.activation(opts.scalar(4, 'b'), out, pre)

    def op_Convolution2DTransposeBias(self, ins, outs, opts, op):
        raw = op.bytes_(5)
        if len(raw) < 12:
            raise ConversionError('Convolution2DTransposeBias without its parameters')
        padding, stride_w, stride_h = struct.unpack_from('<iii', raw, 0)
        w = self.consts[ins[1]].astype(np.float32)  # O,H,W,I
        x = self.tensors[ins[0]].shape
        y = self.tensors[outs[0]].shape
        pads = [0, 0, 0, 0]
        if padding == 1:  # SAME
            th = max((x[1] - 1) * stride_h + w.shape[1] - y[1], 0)
            tw = max((x[2] - 1) * stride_w + w.shape[2] - y[2], 0)
            pads = [th // 2, tw // 2, th - th // 2, tw - tw // 2]
        inputs = [self.value(ins[0]), self.const(w.transpose(3, 0, 1, 2), 'tw'),
                  self.const(self.consts[ins[2]].astype(np.float32), 'bias')]
        self.node('ConvTranspose', inputs, [self.name(outs[0])], kernel_shape=list(w.shape[1:3]),
                  strides=[stride_h, stride_w], pads=pads)

    def pool(self, onnx_op, ins, outs, opts):
        x = self.tensors[ins[0]].shape
        kh, kw = opts.scalar(4, 'i'), opts.scalar(3, 'i')
        sh, sw = opts.scalar(2, 'i'), opts.scalar(1, 'i')
        pads = self.pads_for(opts.scalar(0, 'b'), x, kh, kw, sh, sw)
        pre, out = self.with_act(opts.scalar(5, 'b'), outs[0])
        self.node(onnx_op, [self.value(ins[0])], [pre], kernel_shape=[kh, kw], strides=[sh, sw],
                  pads=pads)
        self.activation(opts.scalar(5, 'b'), out, pre)

    def op_MAX_POOL_2D(self, ins, outs, opts, op):
        self.pool('MaxPool', ins, outs, opts)

    def op_AVERAGE_POOL_2D(self, ins, outs, opts, op):
        self.pool('AveragePool', ins, outs, opts)

    def binary(self, onnx_op, ins, outs, act):
        a, b = ins[0], ins[1]
        if a in self.consts and b not in self.consts:
            a, b = b, a
            if onnx_op in ('Sub', 'Div'):
                raise ConversionError('%s with a constant first operand is not supported' % onnx_op)
        r = self.rank(outs[0])
        rhs = self.channel_const(b, r) if b in self.consts else self.value(b)
        pre, out = self.with_act(act, outs[0])
        self.node(onnx_op, [self.value(a), rhs], [pre])
        self.activation(act, out, pre)

    def op_ADD(self, ins, outs, opts, op):
        self.binary('Add', ins, outs, opts.scalar(0, 'b') if opts else 0)

    def op_SUB(self, ins, outs, opts, op):
        self.binary('Sub', ins, outs, opts.scalar(0, 'b') if opts else 0)

    def op_MUL(self, ins, outs, opts, op):
        self.binary('Mul', ins, outs, opts.scalar(0, 'b') if opts else 0)

    def op_DIV(self, ins, outs, opts, op):
        self.binary('Div', ins, outs, opts.scalar(0, 'b') if opts else 0)

    def op_MAXIMUM(self, ins, outs, opts, op):
        self.binary('Max', ins, outs, 0)

    def op_MINIMUM(self, ins, outs, opts, op):
        self.binary('Min', ins, outs, 0)

    def op_RELU(self, ins, outs, opts, op):
        self.node('Relu', [self.value(ins[0])], [self.name(outs[0])])

    def op_RELU6(self, ins, outs, opts, op):
        self.relu6(self.value(ins[0]), self.name(outs[0]))

    def op_LOGISTIC(self, ins, outs, opts, op):
        self.node('Sigmoid', [self.value(ins[0])], [self.name(outs[0])])

    def op_TANH(self, ins, outs, opts, op):
        self.node('Tanh', [self.value(ins[0])], [self.name(outs[0])])

    def op_HARD_SWISH(self, ins, outs, opts, op):
        h = self.fresh('hs')
        x = self.value(ins[0])
        self.node('HardSigmoid', [x], [h], alpha=1.0 / 6.0, beta=0.5)
        self.node('Mul', [x, h], [self.name(outs[0])])

    def op_PRELU(self, ins, outs, opts, op):
        slope = self.channel_const(ins[1], self.rank(ins[0]))
        self.node('PRelu', [self.value(ins[0]), slope], [self.name(outs[0])])

    def op_CONCATENATION(self, ins, outs, opts, op):
        axis = opts.scalar(0, 'i')
        r = self.rank(outs[0])
        if axis < 0:
            axis += r
        if r == 4:
            axis = [0, 2, 3, 1][axis]
        pre, out = self.with_act(opts.scalar(1, 'b'), outs[0])
        self.node('Concat', [self.value(i) for i in ins], [pre], axis=axis)
        self.activation(opts.scalar(1, 'b'), out, pre)

    def to_nhwc(self, index):
        x = self.value(index)
        if self.rank(index) != 4:
            return x
        t = self.fresh('nhwc')
        self.node('Transpose', [x], [t], perm=[0, 2, 3, 1])
        return t

    def from_nhwc(self, x, out_index):
        if self.rank(out_index) != 4:
            self.node('Identity', [x], [self.name(out_index)])
            return
        self.node('Transpose', [x], [self.name(out_index)], perm=[0, 3, 1, 2])

    def op_RESHAPE(self, ins, outs, opts, op):
        shape = list(self.tensors[outs[0]].shape)
        x = self.to_nhwc(ins[0])
        r = self.fresh('rs')
        self.node('Reshape', [x, self.const(np.array(shape, np.int64), 'shape')], [r])
        self.from_nhwc(r, outs[0])

    def op_FULLY_CONNECTED(self, ins, outs, opts, op):
        w = self.consts[ins[1]].astype(np.float32)  # O,I
        x = self.to_nhwc(ins[0])
        flat = self.fresh('fc_in')
        self.node('Reshape', [x, self.const(np.array([-1, w.shape[1]], np.int64), 'shape')], [flat])
        inputs = [flat, self.const(w, 'fcw')]
        if len(ins) > 2 and ins[2] >= 0:
            inputs.append(self.const(self.consts[ins[2]].astype(np.float32), 'fcb'))
        else:
            inputs.append(self.const(np.zeros(w.shape[0], np.float32), 'fcb'))
        act = opts.scalar(0, 'b') if opts else 0
        g = self.fresh('fc')
        self.node('Gemm', inputs, [g], transB=1)
        shape = list(self.tensors[outs[0]].shape)
        shaped = self.fresh('fc_out')
        self.node('Reshape', [g, self.const(np.array(shape, np.int64), 'shape')], [shaped])
        if act == ACT_NONE:
            self.from_nhwc(shaped, outs[0])
        else:
            pre = self.fresh('fc_pre')
            self.from_nhwc(shaped, outs[0]) if False else self.node('Identity', [shaped], [pre])
            if self.rank(outs[0]) == 4:
                raise ConversionError('activated 4-D fully connected output')
            self.activation(act, self.name(outs[0]), pre)

    def op_PAD(self, ins, outs, opts, op):
        p = self.consts[ins[1]].astype(np.int64)  # rank x 2, NHWC order
        if len(p) == 4:
            order = [0, 3, 1, 2]
            p = p[order]
        pads = list(p[:, 0]) + list(p[:, 1])
        self.node('Pad', [self.value(ins[0]), self.const(np.array(pads, np.int64), 'pads')],
                  [self.name(outs[0])], mode='constant')

    def op_MEAN(self, ins, outs, opts, op):
        axes = [int(a) for a in np.array(self.consts[ins[1]]).reshape(-1)]
        keep = opts.scalar(0, 'b') if opts else 0
        if self.rank(ins[0]) == 4 and sorted(axes) == [1, 2]:
            g = self.fresh('gap')
            self.node('GlobalAveragePool', [self.value(ins[0])], [g])
            if keep:
                self.node('Identity', [g], [self.name(outs[0])])
            else:
                self.node('Reshape', [g, self.const(np.array(self.tensors[outs[0]].shape, np.int64),
                                                    'shape')], [self.name(outs[0])])
            return
        raise ConversionError('MEAN over axes %s is not supported' % axes)

    def op_RESIZE_BILINEAR(self, ins, outs, opts, op):
        align = opts.scalar(2, 'b') if opts else 0
        half = opts.scalar(3, 'b') if opts else 0
        mode = 'align_corners' if align else ('half_pixel' if half else 'asymmetric')
        o = self.tensors[outs[0]].shape
        sizes = np.array([o[0], o[3], o[1], o[2]], np.int64)
        self.node('Resize', [self.value(ins[0]), self.const(np.array([], np.float32), 'roi'),
                             self.const(np.array([], np.float32), 'scales'),
                             self.const(sizes, 'sizes')], [self.name(outs[0])], mode='linear',
                  coordinate_transformation_mode=mode)

    # graph ------------------------------------------------------------
    def io_info(self, index):
        shape = list(self.tensors[index].shape)
        if len(shape) == 4:
            shape = [shape[0], shape[3], shape[1], shape[2]]
        return helper.make_tensor_value_info(self.name(index), TensorProto.FLOAT, shape)

    def finish(self):
        # Stable names: "input" (or "input1"...) and "out0", "out1"... in the model's own order.
        graph_inputs = []
        for k, i in enumerate(self.inputs):
            info = self.io_info(i)
            name = 'input' if k == 0 else 'input%d' % k
            for n in self.nodes:
                n.input[:] = [name if x == info.name else x for x in n.input]
            info.name = name
            graph_inputs.append(info)
        outputs = []
        for k, i in enumerate(self.outputs):
            if i in self.consts:
                raise ConversionError('a graph output is constant')
            info = self.io_info(i)
            self.node('Identity', [info.name], ['out%d' % k])
            info.name = 'out%d' % k
            outputs.append(info)
        graph = helper.make_graph(self.nodes, 'converted', graph_inputs, outputs, self.inits)
        model = helper.make_model(graph, producer_name='pellavo-tflite2onnx',
                                  opset_imports=[helper.make_opsetid('', 11)])
        model.ir_version = 6
        onnx.checker.check_model(model)
        return model


def convert_bytes(buf):
    return Converter(memoryview(buf)).convert()


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        with open(argv[1], 'rb') as f:
            model = convert_bytes(f.read())
    except (ConversionError, struct.error, KeyError, IndexError) as e:
        print('tflite2onnx: %s: %s' % (argv[1], e), file=sys.stderr)
        return 1
    onnx.save(model, argv[2])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
