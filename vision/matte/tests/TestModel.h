#pragma once
// A tiny stand-in for the recurrent matting network, made by python3-onnx:
// "pha" is the mean of "src" over its colours, "fgr" the source, and every
// recurrent output its input plus one.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace pellavo::matte {

inline const char* const kMakeModel = R"(
import sys, onnx
from onnx import helper, TensorProto
shapes = [[1,16,135,240],[1,20,68,120],[1,40,34,60],[1,64,17,30]]
inputs = [helper.make_tensor_value_info('src', TensorProto.FLOAT, [1,3,720,1280])]
outputs = [helper.make_tensor_value_info('pha', TensorProto.FLOAT, [1,1,720,1280]),
           helper.make_tensor_value_info('fgr', TensorProto.FLOAT, [1,3,720,1280])]
nodes = [helper.make_node('ReduceMean', ['src'], ['pha'], axes=[1], keepdims=1),
         helper.make_node('Mul', ['src', 'one'], ['fgr'])]
for j, s in enumerate(shapes, 1):
    inputs.append(helper.make_tensor_value_info('r%di' % j, TensorProto.FLOAT, s))
    outputs.append(helper.make_tensor_value_info('r%do' % j, TensorProto.FLOAT, s))
    nodes.append(helper.make_node('Add', ['r%di' % j, 'one'], ['r%do' % j]))
one = helper.make_tensor('one', TensorProto.FLOAT, [1], [1.0])
graph = helper.make_graph(nodes, 'rvmtest', inputs, outputs, [one])
model = helper.make_model(graph, opset_imports=[helper.make_opsetid('', 11)])
model.ir_version = 6
onnx.save(model, sys.argv[1])
)";

struct TestModel {
  QTemporaryDir dir;
  QString file;
  bool made = false;
  TestModel() {
    file = dir.path() + QStringLiteral("/rvm.onnx");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kMakeModel), file});
    made = p.waitForFinished(60000) && p.exitCode() == 0 && QFile::exists(file);
  }
};

}  // namespace pellavo::matte
