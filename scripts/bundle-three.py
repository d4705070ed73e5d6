#!/usr/bin/env python3
"""Turns the three package archive into the 3D layer's three.js resource.

The library comes from its minified module builds (the core and the renderer
module over it), each run inside a function whose import and export lists
become reads of the core and a returned object: a third of the bytes of the
CommonJS build, and the script engine's start-up is mostly parsing. Each add-on module has its import lines turned into reads of THREE (or of the
add-ons bundled before it) and its exports attached to THREE. Regular files
only are read from the archive; nothing is extracted to disk.
Usage: bundle-three.py ARCHIVE OUT_JS OUT_LICENSE
"""
import re
import sys
import tarfile

ADDONS = [
    'utils/BufferGeometryUtils.js',
    'loaders/GLTFLoader.js',
    'loaders/MTLLoader.js',
    'loaders/OBJLoader.js',
    'loaders/HDRLoader.js',
    'loaders/RGBELoader.js',
    'loaders/FontLoader.js',
    'geometries/TextGeometry.js',
    # S.bloom's passes, dependencies first.
    'shaders/CopyShader.js',
    'shaders/LuminosityHighPassShader.js',
    'shaders/OutputShader.js',
    'postprocessing/Pass.js',
    'postprocessing/ShaderPass.js',
    'postprocessing/MaskPass.js',
    'postprocessing/EffectComposer.js',
    'postprocessing/RenderPass.js',
    'postprocessing/UnrealBloomPass.js',
    'postprocessing/OutputPass.js',
]

IMPORT = re.compile(r'^import\s*\{([^}]*)\}\s*from\s*[\'"]([^\'"]+)[\'"]\s*;?', re.M)
IMPORT_ALL = re.compile(r'^import\s*\*\s*as\s+(\w+)\s+from\s*[\'"]([^\'"]+)[\'"]\s*;?', re.M)
EXPORT_LIST = re.compile(r'^export\s*\{([^}]*)\}\s*;?', re.M)
EXPORT_DECL = re.compile(r'^export\s+(class|function|const|let|var)\s+(\w+)', re.M)


def names(spec):
    out = []
    for part in spec.split(','):
        part = part.strip()
        if not part:
            continue
        bits = part.split(' as ')
        out.append((bits[0].strip(), bits[-1].strip()))
    return out


def module(path, text):
    exported = []

    def imp(m):
        source = 'THREE' if m.group(2) == 'three' else '__addons'
        pairs = ', '.join(a if a == b else '%s: %s' % (a, b) for a, b in names(m.group(1)))
        return 'const { %s } = %s;' % (pairs, source)

    def imp_all(m):
        source = 'THREE' if m.group(2) == 'three' else '__addons'
        return 'const %s = %s;' % (m.group(1), source)

    def exp_list(m):
        exported.extend(names(m.group(1)))
        return ''

    def exp_decl(m):
        exported.append((m.group(2), m.group(2)))
        return m.group(1) + ' ' + m.group(2)

    text = IMPORT.sub(imp, text)
    text = IMPORT_ALL.sub(imp_all, text)
    text = EXPORT_LIST.sub(exp_list, text)
    text = EXPORT_DECL.sub(exp_decl, text)
    if re.search(r'^\s*(import|export)\b', text, re.M):
        sys.exit('bundle-three: %s has module syntax this script does not know' % path)
    attach = ''.join('__addons.%s = %s;\n' % (b, a) for a, b in exported)
    return '// examples/jsm/%s\n(function () {\n%s\n%s})();\n' % (path, text, attach)


MIN_REEXPORT = re.compile(r'export\s*\{([^}]*)\}\s*from\s*"\./three\.core\.min\.js"\s*;?')
MIN_IMPORT = re.compile(r'import\s*\{([^}]*)\}\s*from\s*"\./three\.core\.min\.js"\s*;?')
MIN_EXPORT = re.compile(r'export\s*\{([^}]*)\}\s*;?')


def minified(path, text, from_core):
    """One minified module as a function expression that returns its exports."""
    exported = []

    def reexp(m):
        exported.extend((('__core.' + a), b) for a, b in names(m.group(1)))
        return ''

    def imp(m):
        return 'const { %s } = __core;' % ', '.join(a if a == b else '%s: %s' % (a, b) for a, b in names(m.group(1)))

    def exp(m):
        exported.extend(names(m.group(1)))
        return ''

    if from_core:
        text, n_re = MIN_REEXPORT.subn(reexp, text)
        text, n_imp = MIN_IMPORT.subn(imp, text)
        if n_re != 1 or n_imp != 1:
            sys.exit('bundle-three: %s does not read the core as this script knows' % path)
    text, n_exp = MIN_EXPORT.subn(exp, text)
    if n_exp != 1 or re.search(r'\b(import|export)\s*[{*]', text):
        sys.exit('bundle-three: %s has module syntax this script does not know' % path)
    result = ', '.join('%s: %s' % (b, a) for a, b in exported)
    return '(function () {\n"use strict";\n%s\nreturn { %s };\n})()' % (text, result)


def main():
    archive, out_js, out_license = sys.argv[1:4]
    files = {}
    with tarfile.open(archive, 'r:gz') as t:
        for m in t.getmembers():
            if m.isfile():
                files[m.name] = m
        def read(name):
            return t.extractfile(files['package/' + name]).read().decode('utf-8')
        core = minified('build/three.core.min.js', read('build/three.core.min.js'), False)
        renderer = minified('build/three.module.min.js', read('build/three.module.min.js'), True)
        parts = [
            '// three.js 0.180.0 (MIT), https://threejs.org: build/three.core.min.js, build/three.module.min.js\n'
            '// and add-ons from examples/jsm.\n',
            'var THREE = (function () {\nconst __core = %s;\nreturn %s;\n})();\n' % (core, renderer),
            'var __addons = {};\n',
        ]
        for path in ADDONS:
            parts.append(module(path, read('examples/jsm/' + path)))
        parts.append('THREE.BufferGeometryUtils = {};\n')
        parts.append('for (const k in __addons) { if (/^[A-Z]/.test(k)) THREE[k] = __addons[k]; '
                     'else THREE.BufferGeometryUtils[k] = __addons[k]; }\n')
        parts.append('self.THREE = THREE;\n')
        with open(out_js, 'w', encoding='utf-8') as f:
            f.write(''.join(parts))
        with open(out_license, 'w', encoding='utf-8') as f:
            f.write(read('LICENSE'))


main()
